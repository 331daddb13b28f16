#include "vcl/printers.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QFile>
#include <QPrinter>
#include <cerrno>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>
#include <memory>
#include <utility>
#include <vector>

#include "os/paths.h"
#include "os/wholefile.h"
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

// Qt's PDF engine does not tell when it cannot write its file: on a full disk
// it leaves a short or empty file behind and reports success. So the engine
// writes into memory, and the file is then written here, whole or not at all,
// with the system's reason when it cannot be.
class PdfThroughMemory {
public:
    explicit PdfThroughMemory(QPrinter& printer) : printer_(printer), target_(printer.outputFileName()) {
        fd_ = ::memfd_create("print", MFD_CLOEXEC);
        if (fd_ < 0) throw EPrinter("The print job could not be started");
        printer_.setOutputFileName(QString("/proc/self/fd/%1").arg(fd_));
    }
    ~PdfThroughMemory() {
        printer_.setOutputFileName(target_);
        ::close(fd_);
    }
    PdfThroughMemory(const PdfThroughMemory&) = delete;
    PdfThroughMemory& operator=(const PdfThroughMemory&) = delete;

    // After the engine has ended the document.
    void Write() {
        std::string bytes;
        char buf[65536];
        ssize_t n;
        for (off_t at = 0; (n = ::pread(fd_, buf, sizeof buf, at)) > 0; at += n) bytes.append(buf, static_cast<size_t>(n));
        int err = 0;
        // A document the engine could not finish (a file size limit stops it
        // in memory too): one more byte tells the system's reason.
        if (n < 0) err = errno;
        else if (!Complete(bytes)) err = ::pwrite(fd_, "", 1, static_cast<off_t>(bytes.size())) < 0 ? errno : EIO;
        else if (!os::WriteWholeFile(os::KeepPath(QFile::encodeName(target_).toStdString()), bytes)) err = errno;
        if (err) throw EPrinter("Cannot write the print file " + ToSjis(target_) + "\n" + os::SystemReason(err));
    }

private:
    static bool Complete(const std::string& pdf) {
        size_t end = pdf.rfind("%%EOF");
        return end != std::string::npos && pdf.find_first_not_of("\r\n", end + 5) == std::string::npos;
    }
    QPrinter& printer_;
    QString target_;
    int fd_ = -1;
};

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
        pages_.assign(1, {});
    }
    void NewPage() override { pages_.emplace_back(); }
    void TextOut(const TPrinterFont& font, int x, int y, const std::string& text) override {
        pages_.back().push_back({font, x, y, text});
    }
    void EndDoc() override {
        std::vector<Page> pages = std::exchange(pages_, {});
        QPrinter& printer = QtPrinter();
        printer.setDocName(ToQ(title_));
        std::unique_ptr<PdfThroughMemory> pdf;
        if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
            pdf = std::make_unique<PdfThroughMemory>(printer);
        QPainter painter;
        if (!painter.begin(&printer)) throw EPrinter("The print job could not be started");
        for (size_t i = 0; i < pages.size(); ++i) {
            if (i > 0 && !printer.newPage()) {
                printer.abort();
                painter.end();
                throw EPrinter("The printer did not take the next page");
            }
            for (const Item& item : pages[i]) {
                painter.setFont(QtPrintFont(item.font, printer.resolution()));
                painter.drawText(QPoint(item.x, item.y + painter.fontMetrics().ascent()), ToQ(item.text));
            }
        }
        painter.end();
        if (printer.printerState() == QPrinter::Error) throw EPrinter("The printer reported an error");
        if (pdf) pdf->Write();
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
