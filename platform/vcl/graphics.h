// Pictures and the image control.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "vcl/controls.h"

class QImage;

class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

enum TGraphicKind { gkNone, gkBitmap, gkIcon, gkMetafile, gkJPEG };

// A picture of one of the formats the component library reads. Loading
// replaces the picture only when the new one was read whole.
class TPicture {
public:
    TPicture();
    ~TPicture();
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // The extension chooses the format: bmp, ico, wmf, emf, jpg or jpeg (any
    // case). Any other extension raises EInvalidGraphic, a file that cannot be
    // read EFOpenError, a picture that cannot be decoded EInvalidGraphic.
    void LoadFromFile(const std::string& fileName);
    // A picture kept in the program itself (a window description's picture),
    // in the format the extension names, as for files.
    void LoadFromData(const std::string& ext, const void* data, std::size_t size);

    int Width() const;
    int Height() const;
    bool Empty() const;
    TGraphicKind Kind() const;

    // Runs after every load (the image control repaints).
    std::function<void()> OnChange;

    // The decoded pixels, for the platform's drawing.
    const QImage& Image() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Draws a picture inside its bounds. It has no window of its own: where the
// picture leaves room, its parent shows through.
class TImage : public TControl {
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;

    TPicture* const Picture;
    Prop<bool> Stretch{false};
    Prop<bool> Proportional{false};
    Prop<bool> Center{false};
    // Bitmaps leave out the colour of their bottom-left pixel; other formats
    // carry their own transparency or none.
    Prop<bool> Transparent{false};

    // Where the picture lands within the control, as the component library
    // computes it.
    TRect DestRect() const;
};
