// Pictures: the formats by extension, libjpeg's decoding, the failures, and
// where the image control draws. Compiled as UTF-8: it reads Qt's pixels.
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "M_Pictures.h"
#include "menu_fixture.h"
#include "vcl/stdctrls.h"

namespace {

class Pictures : public ::testing::Test {
protected:
    void SetUp() override { Application->Initialize(); }
    std::string Put(const std::string& name, const std::string& bytes) {
        WriteFileBytes(dir / name, bytes);
        return dir / name;
    }
    TempDir dir;
};

// Each colour channel within the loss of a JPEG at quality 100.
void ExpectNear(QRgb got, int r, int g, int b) {
    EXPECT_NEAR(qRed(got), r, 6);
    EXPECT_NEAR(qGreen(got), g, 6);
    EXPECT_NEAR(qBlue(got), b, 6);
}

// A picture 16 wide and 8 high, red on the left, blue on the right.
std::vector<unsigned char> TwoHalves() {
    std::vector<unsigned char> px;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) px.insert(px.end(), x < 8 ? std::initializer_list<unsigned char>{255, 0, 0}
                                                                : std::initializer_list<unsigned char>{0, 0, 255});
    return px;
}

TEST_F(Pictures, JpegIsDecodedInEveryColourModel) {
    TPicture pic;
    pic.LoadFromFile(Put("rgb.jpg", MakeJpeg(16, 8, JCS_RGB, 3, TwoHalves())));
    EXPECT_EQ(pic.Kind(), gkJPEG);
    EXPECT_EQ(pic.Width(), 16);
    EXPECT_EQ(pic.Height(), 8);
    ExpectNear(pic.Image().pixel(2, 4), 255, 0, 0);
    ExpectNear(pic.Image().pixel(13, 4), 0, 0, 255);

    pic.LoadFromFile(Put("grey.JPEG", MakeJpeg(4, 4, JCS_GRAYSCALE, 1, std::vector<unsigned char>(16, 100))));
    EXPECT_EQ(pic.Width(), 4);
    ExpectNear(pic.Image().pixel(1, 1), 100, 100, 100);

    // CMYK as print programs write it: inverted, with Adobe's marker.
    std::vector<unsigned char> cmyk;
    for (int i = 0; i < 16; ++i) cmyk.insert(cmyk.end(), {255, 0, 0, 255});  // no cyan, full magenta and yellow
    pic.LoadFromFile(Put("print.jpg", MakeJpeg(4, 4, JCS_CMYK, 4, cmyk, true)));
    ExpectNear(pic.Image().pixel(2, 2), 255, 0, 0);
}

TEST_F(Pictures, BitmapsAndIconsAreRead) {
    TPicture pic;
    pic.LoadFromFile(Put("p.BMP", std::string(reinterpret_cast<const char*>(MenuPlaceholderBmp), MenuPlaceholderBmpSize)));
    EXPECT_EQ(pic.Kind(), gkBitmap);
    EXPECT_EQ(pic.Width(), 32);
    EXPECT_EQ(pic.Height(), 32);
    EXPECT_LE(pic.Image().colorCount(), 16);
    EXPECT_EQ(pic.Image().pixel(0, 31), qRgb(0, 0, 255)) << "on blue";

    // One 2 x 2 icon of 32 bits: red, green / blue, white from the top.
    std::string ico("\0\0\1\0\1\0" "\2\2\0\0\1\0\x20\0" "\x40\0\0\0" "\x16\0\0\0", 22);
    std::string dib("\x28\0\0\0" "\2\0\0\0" "\4\0\0\0" "\1\0\x20\0" "\0\0\0\0" "\0\0\0\0" "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0",
                    40);
    std::string pixels("\xff\0\0\xff" "\xff\xff\xff\xff" "\0\0\xff\xff" "\0\xff\0\xff", 16);  // bottom row first, BGRA
    std::string mask(8, '\0');
    pic.LoadFromFile(Put("a.ico", ico + dib + pixels + mask));
    EXPECT_EQ(pic.Kind(), gkIcon);
    EXPECT_EQ(pic.Width(), 2);
    EXPECT_EQ(pic.Image().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(pic.Image().pixel(1, 1), qRgb(255, 255, 255));
}

TEST_F(Pictures, FailuresRaiseClearlyAndKeepThePictureThere) {
    std::string jpeg = MakeJpeg(16, 8, JCS_RGB, 3, TwoHalves());
    fs::create_directories(dir / "folder.jpg");
    struct Case {
        std::string name;
        std::string bytes;
        bool writeIt;     // false: no file of that name
        bool namesFile;   // the message names the file
        std::string message;
    } cases[] = {
        {"shot.png", "x", true, false, "Unknown picture file extension (.png)"},
        {"noext", "x", true, false, "Unknown picture file extension (.)"},
        {"gone.jpg", "", false, true, "Cannot open file"},
        {"folder.jpg", "", false, true, "Cannot open file"},
        {"empty.jpg", "", true, true, "JPEG error"},
        {"noise.jpg", "\xff\xd8 this is not the rest of a jpeg", true, true, "JPEG error"},
        {"text.bmp", "hello", true, true, "Bitmap image is not valid"},
        {"text.ico", "hello", true, true, "Icon image is not valid"},
        {"a.wmf", "\xd7\xcd\xc6\x9a", true, true, "Metafile is not valid"},
        {"a.emf", "\1\0\0\0", true, true, "Metafile is not valid"},
    };
    TPicture pic;
    pic.LoadFromFile(Put("good.jpg", jpeg));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.writeIt ? Put(c.name, c.bytes) : dir / c.name;
        try {
            pic.LoadFromFile(path);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
            if (c.namesFile) {
                EXPECT_NE(e.Message().find(path), std::string::npos) << "the message names the file: " << e.Message();
            }
        }
        EXPECT_EQ(pic.Width(), 16) << "the picture before stays";
    }
}

// A cut-off picture is shown as far as it goes, as the picture class shows it.
TEST_F(Pictures, CutOffJpegStillShows) {
    std::string jpeg = MakeJpeg(16, 8, JCS_RGB, 3, TwoHalves());
    TPicture pic;
    size_t scan = jpeg.find("\xff\xda");
    ASSERT_NE(scan, std::string::npos);
    pic.LoadFromFile(Put("cut.jpg", jpeg.substr(0, scan + (jpeg.size() - scan) / 2)));
    EXPECT_EQ(pic.Width(), 16);
    EXPECT_EQ(pic.Height(), 8);
}

TEST_F(Pictures, HugeClaimedSizeIsRefusedBeforeAllocating) {
    std::string jpeg = MakeJpeg(16, 8, JCS_RGB, 3, TwoHalves());
    // The frame header (SOF0) holds the height and width after its length and precision.
    size_t sof = jpeg.find("\xff\xc0");
    ASSERT_NE(sof, std::string::npos);
    jpeg[sof + 5] = '\xff', jpeg[sof + 6] = '\xf0';  // height 65520
    jpeg[sof + 7] = '\xff', jpeg[sof + 8] = '\xf0';  // width 65520
    TPicture pic;
    EXPECT_THROW(pic.LoadFromFile(Put("big.jpg", jpeg)), EInvalidGraphic);
    EXPECT_TRUE(pic.Empty());
}

TEST_F(Pictures, DestRectFollowsStretchProportionalAndCenter) {
    struct Case {
        int pw, ph;
        bool stretch, proportional, center;
        TRect want;
    } cases[] = {
        {32, 32, false, false, false, {0, 0, 32, 32}},     // as it is
        {32, 32, true, false, false, {0, 0, 135, 101}},    // stretched over all
        {32, 32, true, true, false, {0, 0, 101, 101}},     // the placeholder in imgApp
        {154, 34, true, true, false, {0, 0, 135, 29}},     // wide: full width
        {200, 50, true, true, false, {0, 0, 135, 33}},
        {50, 200, true, true, true, {55, 0, 80, 101}},     // tall, centred
        {300, 100, false, true, false, {0, 0, 135, 45}},   // too big: shrinks even unstretched
        {20, 10, false, true, true, {57, 45, 77, 55}},     // small: stays small
    };
    TForm form(nullptr);
    auto* img = new TImage(&form);
    img->SetBounds(0, 0, 135, 101);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pw) + "x" + std::to_string(c.ph));
        std::vector<unsigned char> px(static_cast<size_t>(c.pw * c.ph * 3), 128);
        img->Picture->LoadFromFile(Put("p.jpg", MakeJpeg(c.pw, c.ph, JCS_RGB, 3, px)));
        img->Stretch = c.stretch;
        img->Proportional = c.proportional;
        img->Center = c.center;
        TRect r = img->DestRect();
        EXPECT_EQ(r.Left, c.want.Left);
        EXPECT_EQ(r.Top, c.want.Top);
        EXPECT_EQ(r.Right, c.want.Right);
        EXPECT_EQ(r.Bottom, c.want.Bottom);
    }
}

// The drawn control: the picture where DestRect says, the parent's colour
// around it, and a transparent bitmap's key colour (its bottom-left pixel)
// left out.
TEST_F(Pictures, ImageDrawsOverItsParent) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 200);
    auto* panel = new TPanel(&form);
    panel->SetBounds(0, 0, 150, 150);
    panel->BevelOuter = bvNone;
    panel->SetColor(clRed);
    auto* img = new TImage(panel);
    img->SetBounds(10, 10, 64, 32);
    img->Stretch = true;
    img->Proportional = true;
    img->Picture->LoadFromData("bmp", MenuPlaceholderBmp, MenuPlaceholderBmpSize);
    form.Show();
    QApplication::processEvents();

    QImage opaque = panel->Widget()->grab().toImage();
    EXPECT_EQ(opaque.pixel(12, 40), qRgb(0, 0, 255)) << "the bitmap's blue, scaled to 32 x 32";
    EXPECT_EQ(opaque.pixel(50, 20), qRgb(255, 0, 0)) << "right of the picture the panel shows";

    img->Transparent = true;
    QImage keyed = panel->Widget()->grab().toImage();
    EXPECT_EQ(keyed.pixel(12, 40), qRgb(255, 0, 0)) << "the key colour lets the panel through";
}

}  // namespace
