/*
 * Turns the bytes of a picture file or an embedded picture into a QImage and paints it inside a
 * control. The extension alone picks the decoder: libjpeg for JPEG, Qt's readers for bitmaps and
 * icons, and the metafile player for the rest. Decoder failures surface as EInvalidGraphic, and
 * the picture is replaced only after decoding has succeeded. OnChange then marks the widget's
 * cached copy stale, and the next paint rebuilds that copy and places it where DestRect says.
 */
#include "vcl/graphics.h"

#include "vcl/classes.h"
#include "metafile/metafile.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QWidget>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h wants size_t and FILE declared first.
#include <jpeglib.h>

namespace {

// Pictures beyond this are refused before their pixels are allocated: a
// damaged header may claim gigabytes.
constexpr long long kMaxPixels = 64LL * 1024 * 1024;

// Gives the extension without its dot and in lower case, so "Photo.JPG" becomes "jpg"; a name
// without an extension gives an empty string. Only A to Z are changed, whatever the locale.
std::string LowerExt(const std::string& fileName) {
    std::string ext = ExtractFileExt(fileName);
    if (!ext.empty()) ext.erase(0, 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// Compares exact lower-case names, so callers pass the text through LowerExt first. gkNone is the
// signal for both loaders to refuse the picture.
TGraphicKind KindOf(const std::string& ext) {
    if (ext == "bmp") return gkBitmap;
    if (ext == "ico") return gkIcon;
    if (ext == "wmf" || ext == "emf") return gkMetafile;
    if (ext == "jpg" || ext == "jpeg") return gkJPEG;
    return gkNone;
}

// ---------------------------------------------------------------- JPEG

struct JpegError {
    // Must stay the first member: libjpeg knows only the address of pub, and JpegFail casts that
    // address back to the whole JpegError.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default error exit, which would end the process. libjpeg requires that this
// handler never returns, so it jumps back into DecodeJpeg, whose frame is still active during any
// libjpeg call. The text is formatted before the jump because the cleanup there destroys cinfo.
[[noreturn]] void JpegFail(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings (a cut-off file, bytes lost between markers) leave a picture that
// still shows; only what libjpeg cannot decode at all is an error.
void JpegMessage(j_common_ptr, int) {}

// Carries a decoded picture out of DecodeJpeg. After a successful call the receiver owns data and
// must release it with std::free.
struct RawPixels {
    unsigned char* data = nullptr;  // malloc'd, rows of width * components bytes
    int width = 0, height = 0, components = 0;
    bool adobeCmyk = false;
};

// Only plain C state lives in this frame, since a libjpeg error leaves it by
// longjmp. Returns false with message set when the data is no JPEG picture.
bool DecodeJpeg(const unsigned char* data, unsigned long size, RawPixels* out, char* message) {
    jpeg_decompress_struct cinfo;
    JpegError jerr;
    // Volatile because it is assigned after setjmp and read after longjmp; otherwise its value
    // there would be indeterminate and the buffer could leak. While it is still null, the free in
    // the error branch does nothing.
    unsigned char* volatile pixels = nullptr;
    cinfo.err = jpeg_std_error(&jerr.pub);
    jerr.pub.error_exit = JpegFail;
    jerr.pub.emit_message = JpegMessage;
    // The first pass returns 0 and goes on. A libjpeg error in the calls below comes back here
    // with 1, and this branch does the cleanup for all of them.
    if (setjmp(jerr.jump)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", jerr.message);
        jpeg_destroy_decompress(&cinfo);
        std::free(pixels);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // The source reads straight from data without copying it, so the caller's bytes must outlive
    // the decoding.
    jpeg_mem_src(&cinfo, data, size);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        std::snprintf(message, JMSG_LENGTH_MAX, "No picture in the JPEG data");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // libjpeg turns YCCK into CMYK but neither of them into RGB, so those pictures come out with
    // four components and JpegImage does the last step. The others are asked for as
    // three-component RGB.
    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    long long w = cinfo.output_width, h = cinfo.output_height;
    // The product is formed in long long, so large dimensions cannot overflow before they are
    // compared with the limit.
    if (w <= 0 || h <= 0 || w * h > kMaxPixels) {
        std::snprintf(message, JMSG_LENGTH_MAX, "Picture too large (%lld x %lld)", w, h);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    size_t stride = static_cast<size_t>(w) * static_cast<size_t>(cinfo.output_components);
    pixels = static_cast<unsigned char*>(std::malloc(stride * static_cast<size_t>(h)));
    if (!pixels) {
        std::snprintf(message, JMSG_LENGTH_MAX, "Out of memory for the picture");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels + stride * cinfo.output_scanline;
        // Reads one row and advances output_scanline, which both ends the loop and selects the
        // next row's place in the buffer.
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    // The buffer is handed over only after jpeg_finish_decompress, which may itself raise an
    // error; until then the error branch still owns it.
    out->data = pixels;
    out->width = static_cast<int>(w);
    out->height = static_cast<int>(h);
    out->components = cinfo.output_components;
    out->adobeCmyk = cinfo.saw_Adobe_marker;
    jpeg_destroy_decompress(&cinfo);
    return true;
}

QImage JpegImage(const std::string& bytes) {
    RawPixels raw;
    char message[JMSG_LENGTH_MAX] = {};
    if (!DecodeJpeg(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), &raw,
                    message))
        throw EInvalidGraphic(std::string("JPEG error: ") + message);
    // Takes the malloc'd buffer at once, so it is released on return and also if something below
    // throws.
    std::unique_ptr<unsigned char, void (*)(void*)> hold(raw.data, std::free);
    QImage image(raw.width, raw.height, QImage::Format_RGB32);
    for (int y = 0; y < raw.height; ++y) {
        const unsigned char* src = raw.data + static_cast<size_t>(y) * raw.width * raw.components;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < raw.width; ++x, src += raw.components) {
            if (raw.components == 4) {
                // Adobe writes CMYK inverted.
                int c = src[0], m = src[1], yl = src[2], k = src[3];
                // Brings both conventions to the inverted form, where 255 means no ink. Each
                // colour is then scaled by the black channel: c = 128 with k = 255 gives red 128,
                // while k = 0 gives black whatever the inks are.
                if (!raw.adobeCmyk) c = 255 - c, m = 255 - m, yl = 255 - yl, k = 255 - k;
                dst[x] = qRgb(c * k / 255, m * k / 255, yl * k / 255);
            } else {
                dst[x] = qRgb(src[0], src[1], src[2]);
            }
        }
    }
    return image;
}

// ---------------------------------------------------------------- Qt's readers

QImage QtImage(const std::string& bytes, const char* format, const char* invalid) {
    QByteArray array(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&array);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Keeps Qt from trying other formats by content: a PNG renamed to .bmp is refused rather than
    // shown.
    reader.setDecideFormatFromContent(false);
    QSize size = reader.size();
    // Checks the size from the header before read() allocates pixels. A reader that cannot tell
    // the size in advance goes on to read().
    if (size.isValid() && static_cast<long long>(size.width()) * size.height() > kMaxPixels)
        throw EInvalidGraphic(invalid);
    QImage image = reader.read();
    if (image.isNull()) throw EInvalidGraphic(invalid);
    return image;
}

// Each branch returns an image or throws. Metafile errors are converted to EInvalidGraphic, so
// LoadFromFile can add the file name to them as well.
QImage Decode(TGraphicKind kind, const std::string& bytes) {
    switch (kind) {
        case gkJPEG: return JpegImage(bytes);
        case gkBitmap: return QtImage(bytes, "BMP", "Bitmap image is not valid");
        case gkIcon: return QtImage(bytes, "ICO", "Icon image is not valid");
        case gkMetafile:
            try {
                return metafile::Play(bytes, kMaxPixels);
            } catch (const metafile::Error& e) {
                throw EInvalidGraphic(e.what());
            }
        default: throw EInvalidGraphic("Unknown picture format");
    }
}

}  // namespace

// ---------------------------------------------------------------- picture

struct TPicture::Impl {
    QImage image;
    TGraphicKind kind = gkNone;
};

TPicture::TPicture() : impl_(new Impl) {}
TPicture::~TPicture() = default;

void TPicture::LoadFromFile(const std::string& fileName) {
    std::string ext = LowerExt(fileName);
    TGraphicKind kind = KindOf(ext);
    if (kind == gkNone) throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
    // Read outside the try block, so a file error passes through unchanged and does not get the
    // file name appended.
    std::string bytes = LoadFileBytes(fileName);
    try {
        impl_->image = Decode(kind, bytes);
    } catch (const EInvalidGraphic& e) {
        throw EInvalidGraphic(e.Message() + ": " + fileName);
    }
    impl_->kind = kind;
    // Called once image and kind both describe the new picture, since the paint it leads to reads
    // the two together.
    if (OnChange) OnChange();
}

void TPicture::LoadFromData(const std::string& ext, const void* data, std::size_t size) {
    // The dot is put back because LowerExt expects a file name and strips the first character of
    // its extension.
    TGraphicKind kind = KindOf(LowerExt("." + ext));
    if (kind == gkNone) throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
    impl_->image = Decode(kind, std::string(static_cast<const char*>(data), size));
    impl_->kind = kind;
    if (OnChange) OnChange();
}

int TPicture::Width() const { return impl_->image.width(); }
int TPicture::Height() const { return impl_->image.height(); }
bool TPicture::Empty() const { return impl_->image.isNull(); }
TGraphicKind TPicture::Kind() const { return impl_->kind; }
const QImage& TPicture::Image() const { return impl_->image; }

// ---------------------------------------------------------------- image control

namespace {

class ImageWidget : public QWidget {
public:
    TImage* image = nullptr;
    // The picture as drawn: a transparent bitmap without its key colour.
    QImage shown;
    // Starts true so that the first paint builds shown; later paints reuse it until TImage's
    // repaint sets this again.
    bool stale = true;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!image || image->Picture->Empty()) return;
        if (stale) {
            const QImage& src = image->Picture->Image();
            shown = src;
            if (image->Transparent() && image->Picture->Kind() == gkBitmap) {
                // The key is taken from the source's last row, first column. The comparison below
                // masks off the top byte, so alpha plays no part, and a matching pixel becomes 0,
                // which is fully transparent.
                QRgb key = src.pixel(0, src.height() - 1);
                shown = src.convertToFormat(QImage::Format_ARGB32);
                for (int y = 0; y < shown.height(); ++y) {
                    auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
                    for (int x = 0; x < shown.width(); ++x)
                        if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
                }
            }
            stale = false;
        }
        TRect d = image->DestRect();
        QPainter p(this);
        // Enlarged pictures keep their crisp pixels, as the component library
        // draws them; reduced ones are smoothed.
        p.setRenderHint(QPainter::SmoothPixmapTransform, d.Width() < shown.width() || d.Height() < shown.height());
        p.drawImage(QRect(d.Left, d.Top, d.Width(), d.Height()), shown);
    }
};

}  // namespace

TImage::TImage(TComponent* AOwner) : TControl(AOwner, new ImageWidget), Picture(new TPicture) {
    auto* w = static_cast<ImageWidget*>(Widget());
    w->image = this;
    // Shared by the picture and the four properties. It captures the widget, not the control, and
    // only schedules a paint, so several changes in a row cost one rebuild.
    auto repaint = [w] {
        w->stale = true;
        w->update();
    };
    Picture->OnChange = repaint;
    for (Prop<bool>* p : {&Stretch, &Proportional, &Center, &Transparent}) p->Bind([repaint](const bool&) { repaint(); });
    SetBounds(0, 0, 105, 105);
}

TImage::~TImage() {
    // Done before Picture is deleted: the widget still exists here, and a paint with a null image
    // returns early instead of touching the freed picture.
    if (auto* w = static_cast<ImageWidget*>(Widget())) w->image = nullptr;
    delete Picture;
}

// Without Stretch the picture keeps its size, except that Proportional alone still shrinks one
// that is too large. A 200 x 100 picture in a 105 x 105 control with Stretch, Proportional and
// Center gets w = 105, h = 52 and dy = 26, so the result is {0, 26, 105, 78}.
TRect TImage::DestRect() const {
    int w = Picture->Width(), h = Picture->Height();
    int cw = Width, ch = Height;
    if (Stretch() || (Proportional() && (w > cw || h > ch))) {
        if (Proportional() && w > 0 && h > 0) {
            double aspect = static_cast<double>(w) / h;
            if (w > h) {
                w = cw;
                h = static_cast<int>(cw / aspect);
                // Fitting the longer side can still overflow the other one. A 200 x 100 picture in
                // a 100 x 20 control first becomes 100 x 50, then is refitted by height to 40 x
                // 20.
                if (h > ch) {
                    h = ch;
                    w = static_cast<int>(ch * aspect);
                }
            } else {
                h = ch;
                w = static_cast<int>(ch * aspect);
                if (w > cw) {
                    w = cw;
                    h = static_cast<int>(cw / aspect);
                }
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    TRect r{0, 0, w, h};
    if (Center()) {
        int dx = (cw - w) / 2, dy = (ch - h) / 2;
        r = {dx, dy, dx + w, dy + h};
    }
    return r;
}
