#include "vcl/dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>
#include <sys/stat.h>

#include "os/paths.h"

namespace {

bool IsReadOnlyFile(const std::string& sjisPath) {
    // Read-only means that neither owner, group nor others have a write bit. A name that does not
    // exist yet fails stat and is accepted.
    struct stat st {};
    return ::stat(os::NativePath(sjisPath).c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & 0222);
}

}  // namespace

bool TOpenDialog::Execute() {
    for (;;) {
        if (!ModalSeam().ExecuteFileDialog(*this)) return false;
        // A save dialog that refuses read-only files asks for another name.
        if (IsSave() && (Options & ofNoReadOnlyReturn) && IsReadOnlyFile(FileName)) {
            std::string text = FileName + ToSjis(QString::fromUtf8("\nこのファイルは読み取り専用に設定されています。\n別の名前を使用して下さい。"));
            ModalSeam().MessageBox(text, Title.empty() ? ToSjis(QString::fromUtf8("名前を付けて保存")) : Title,
                                   MB_OK | MB_ICONEXCLAMATION);
            // FileName still holds the refused name, so the Qt dialog opens again with it
            // selected.
            continue;
        }
        return true;
    }
}

bool TPrintDialog::Execute() { return ModalSeam().ExecutePrintDialog(*this); }

namespace {

// "desc|pattern|desc|pattern" as Qt's name filters, one per entry.
QStringList NameFilters(const std::string& filter) {
    QStringList parts = ToQ(filter).split('|');
    QStringList out;
    // "Text|*.txt;*.log" becomes "Text (*.txt *.log)". A description's own parenthesis is cut off,
    // because Qt reads the patterns from there; a last part without a pattern is ignored.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i], pattern = parts[i + 1];
        pattern.replace(';', ' ');
        out << (desc.contains('(') ? desc.left(desc.indexOf('(')).trimmed() : desc) + " (" + pattern + ")";
    }
    return out;
}

}  // namespace

bool ExecuteQtFileDialog(TOpenDialog& d) {
    QFileDialog dlg;
    // Without a title of its own the dialog keeps Qt's, in the desktop's language.
    if (!d.Title.empty()) dlg.setWindowTitle(ToQ(d.Title));
    dlg.setAcceptMode(d.IsSave() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(d.Options & ofFileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !(d.Options & ofOverwritePrompt));
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    QStringList filters = NameFilters(d.Filter);
    dlg.setNameFilters(filters);
    if (d.FilterIndex >= 1 && d.FilterIndex <= filters.size()) dlg.selectNameFilter(filters[d.FilterIndex - 1]);
    dlg.setDefaultSuffix(ToQ(d.DefaultExt));
    // Names go to the dialog and come back as the file system's own bytes.
    if (!d.InitialDir.empty()) dlg.setDirectory(QFile::decodeName(os::NativePath(d.InitialDir).c_str()));
    if (!d.FileName.empty()) dlg.selectFile(QFile::decodeName(os::NativePath(d.FileName).c_str()));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    d.FileName = os::KeepPath(QFile::encodeName(dlg.selectedFiles().first()).toStdString());
    int index = static_cast<int>(filters.indexOf(dlg.selectedNameFilter()));
    if (index >= 0) d.FilterIndex = index + 1;
    return true;
}

QPrinter& QtPrinter() {
    // Created at the first call and then kept, so settings chosen in the print dialog last until
    // the next one.
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

bool ExecuteQtPrintDialog(TPrintDialog&) {
    QPrinter& printer = QtPrinter();
    QPrintDialog dlg(&printer);
    return dlg.exec() == QDialog::Accepted;
}
