/*
 * Runs one text-only print job at a time. TPrinter guards the order of calls and hands the work to
 * whatever Backend() picks: the installed backend, or else the Qt one. Text goes from the canvas
 * through PrinterFont, which turns a window's font into a point size, to the backend. The Qt
 * backend collects the items page by page and paints them in EndDoc, so errors from painting
 * surface there. Measuring text or the page needs no running job; drawing does.
 */
#include "vcl/printers.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <cstdlib>
#include <utility>
#include <vector>

#include "vcl/dialogs.h"

namespace {

// a * b / c rounded half away from zero, as the system's MulDiv.
int MulDiv(int a, int b, int c) {
    long long n = static_cast<long long>(a) * b;
    // Half the divisor is added to the absolute value and the sign put back later, so c must be
    // positive. A Height of 15 gives (1080 + 48) / 96 = 11 points.
    long long q = (std::llabs(n) + c / 2) / c;
    return static_cast<int>(n < 0 ? -q : q);
}

QFont QtPrintFont(const TPrinterFont& f, int dpi) {
    TFont font;
    font.Name = f.Name;
    font.Style = f.Style;
    // A point is 1/72 inch, so 11 points at 600 dpi become (6600 + 36) / 72 = 92 dots.
    return QtFont(font, MulDiv(f.Size, dpi, 72));
}

// Keeps the job's pages until it ends and only then paints them on the Qt
// printer: neither the PDF nor the CUPS engine can take back a page it was
// given, so an aborted job must never have reached it.
class QtPrinterBackend : public TPrinterBackend {
public:
    int PageWidth() override { return QtPrinter().width(); }
    int PageHeight() override { return QtPrinter().height(); }
    int TextWidth(const TPrinterFont& font, const std::string& text) override {
        return Metrics(font).horizontalAdvance(ToQ(text));
    }
    int TextHeight(const TPrinterFont& font, const std::string&) override { return Metrics(font).height(); }

    void BeginDoc(const std::string& title) override {
        if (!QtPrinter().isValid()) throw EPrinter("Printer selected is not valid");
        title_ = title;
        // The job starts with one empty page, so that TextOut finds a last page to add to.
        pages_.assign(1, {});
    }
    void NewPage() override { pages_.emplace_back(); }
    void TextOut(const TPrinterFont& font, int x, int y, const std::string& text) override {
        pages_.back().push_back({font, x, y, text});
    }
    void EndDoc() override {
        // The pages leave the member before anything can throw, so a failed job keeps none of
        // them.
        std::vector<Page> pages = std::exchange(pages_, {});
        QPrinter& printer = QtPrinter();
        printer.setDocName(ToQ(title_));
        QPainter painter;
        if (!painter.begin(&printer)) throw EPrinter("The print job could not be started");
        for (size_t i = 0; i < pages.size(); ++i) {
            // Starting the painter opens the first page; newPage is needed from the second on.
            if (i > 0 && !printer.newPage()) {
                printer.abort();
                painter.end();
                throw EPrinter("The printer did not take the next page");
            }
            for (const Item& item : pages[i]) {
                painter.setFont(QtPrintFont(item.font, printer.resolution()));
                // Qt takes y as the baseline; adding the ascent makes the item's y the top of the
                // text.
                painter.drawText(QPoint(item.x, item.y + painter.fontMetrics().ascent()), ToQ(item.text));
            }
        }
        painter.end();
        if (printer.printerState() == QPrinter::Error) throw EPrinter("The printer reported an error");
    }
    void Abort() override { pages_.clear(); }

private:
    QFontMetrics Metrics(const TPrinterFont& font) {
        QPrinter& printer = QtPrinter();
        // Measured against the printer as the paint device, so that the results are in its dots.
        return QFontMetrics(QtPrintFont(font, printer.resolution()), &printer);
    }

    struct Item {
        TPrinterFont font;
        int x, y;
        std::string text;
    };
    using Page = std::vector<Item>;
    std::string title_;
    std::vector<Page> pages_;
};

TPrinterBackend* g_backend = nullptr;

TPrinterBackend& Backend() {
    static QtPrinterBackend qt;
    // Looked up on each call, so a backend exchanged during a job would get the rest of that job.
    return g_backend ? *g_backend : qt;
}

TPrinterFont PrinterFont(const TFont& f) { return {f.Name, FontPointSize(f), f.Style}; }

}  // namespace

int FontPointSize(const TFont& font) { return MulDiv(std::abs(font.Height), 72, 96); }

void SetPrinterBackend(TPrinterBackend* backend) { g_backend = backend; }

void PrintToPdfFile(const std::string& fileName) {
    QPrinter& printer = QtPrinter();
    printer.setOutputFormat(fileName.empty() ? QPrinter::NativeFormat : QPrinter::PdfFormat);
    printer.setOutputFileName(ToQ(fileName));
}

int TPrinterCanvas::TextWidth(const std::string& text) { return Backend().TextWidth(PrinterFont(Font), text); }

int TPrinterCanvas::TextHeight(const std::string& text) { return Backend().TextHeight(PrinterFont(Font), text); }

void TPrinterCanvas::TextOut(int x, int y, const std::string& text) {
    printer_.RequirePrinting();
    Backend().TextOut(PrinterFont(Font), x, y, text);
}

// Canvas is declared before canvas_ and so is set first; canvas_ then takes ownership of the same
// object.
TPrinter::TPrinter() : Canvas(new TPrinterCanvas(*this)), canvas_(Canvas) {}

TPrinter::~TPrinter() = default;

int TPrinter::PageWidth() const { return Backend().PageWidth(); }

int TPrinter::PageHeight() const { return Backend().PageHeight(); }

void TPrinter::RequirePrinting() const {
    if (!printing_) throw EPrinter("Printer is not currently printing");
}

void TPrinter::BeginDoc() {
    if (printing_) throw EPrinter("Printing in progress");
    // printing_ is set after this call, so a backend that throws leaves the printer idle.
    Backend().BeginDoc(Title);
    printing_ = true;
}

void TPrinter::NewPage() {
    RequirePrinting();
    Backend().NewPage();
    Application->ProcessMessages();
}

void TPrinter::EndDoc() {
    RequirePrinting();
    // The job is over even when the printer refuses it.
    printing_ = false;
    Backend().EndDoc();
    Application->ProcessMessages();
}

void TPrinter::Abort() {
    RequirePrinting();
    printing_ = false;
    Backend().Abort();
}

TPrinter* Printer() {
    static TPrinter printer;
    return &printer;
}
