// The component library's printer object: one job at a time, text only.
#pragma once

#include <memory>
#include <string>

#include "vcl/controls.h"

class EPrinter : public Exception {
public:
    using Exception::Exception;
};

// A font as the printer uses it: a window's font carried over at the same
// point size.
struct TPrinterFont {
    std::string Name;
    int Size = 0;  // points
    int Style = 0;
};

// The point size of a window's font (its Height counts pixels of a 96-dot
// screen), rounded as the component library rounds it: 15 pixels are 11 points.
int FontPointSize(const TFont& font);

class TPrinter;

class TPrinterCanvas {
public:
    // Assign a window's font; the printer uses it at its point size.
    TFont Font;
    // In device dots, with Font.
    int TextWidth(const std::string& text);
    int TextHeight(const std::string& text);
    // (x, y) is the text's top left corner in device dots.
    void TextOut(int x, int y, const std::string& text);

private:
    friend class TPrinter;
    explicit TPrinterCanvas(TPrinter& printer) : printer_(printer) {}
    TPrinter& printer_;
};

class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // The job's name in the printer's queue, taken when the document begins.
    std::string Title;
    TPrinterCanvas* const Canvas;

    // The printable page in device dots.
    int PageWidth() const;
    int PageHeight() const;

    // BeginDoc raises EPrinter while a job is running; NewPage, EndDoc and
    // Abort raise it when none is. NewPage and EndDoc let pending window
    // events run once the page is handed over.
    void BeginDoc();
    void NewPage();
    void EndDoc();
    // Drops the running job: nothing of it reaches the printer.
    void Abort();
    bool Printing() const { return printing_; }

private:
    friend class TPrinterCanvas;
    void RequirePrinting() const;
    std::unique_ptr<TPrinterCanvas> canvas_;
    bool printing_ = false;
};

TPrinter* Printer();

// What the printer object prints on: the Qt printer that the print dialog set
// up, or a test's recorder. A failure raises EPrinter.
class TPrinterBackend {
public:
    virtual ~TPrinterBackend() = default;
    virtual int PageWidth() = 0;
    virtual int PageHeight() = 0;
    virtual int TextWidth(const TPrinterFont& font, const std::string& text) = 0;
    virtual int TextHeight(const TPrinterFont& font, const std::string& text) = 0;
    virtual void BeginDoc(const std::string& title) = 0;
    virtual void NewPage() = 0;
    virtual void TextOut(const TPrinterFont& font, int x, int y, const std::string& text) = 0;
    virtual void EndDoc() = 0;
    virtual void Abort() = 0;
};

// Installs a backend (null restores the Qt one); the caller keeps ownership.
void SetPrinterBackend(TPrinterBackend* backend);

// Sends the Qt printer's next jobs into a PDF file; "" gives them back to the
// printer chosen in the print dialog.
void PrintToPdfFile(const std::string& fileName);
