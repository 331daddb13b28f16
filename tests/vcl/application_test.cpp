// The application object's start-up as the desktop sees it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "vcl/controls.h"
#include "vcl/dialogs.h"
#include "tempdir.h"

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Qt's own dialogs speak the desktop's language. The language is read once per
// process, so each case starts the test program anew with its environment.
TEST(Application, QtDialogsSpeakTheDesktopsLanguage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* locale;
        const char* cancel;    // a message box's Cancel button
        const char* fileName;  // the start of the file dialog's name label
    };
    const Case cases[] = {
        {"ja_JP.UTF-8", "キャンセル", "ファイル名"},
        {"de_DE.UTF-8", "Abbrechen", "Dateiname"},
        {"C", "Cancel", "File name"},
        {"xx_YY.UTF-8", "Cancel", "File name"},  // no translation: Qt's own words
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        ScopedEnv all("LC_ALL", c.locale), language("LANGUAGE", nullptr);
        EXPECT_EXIT(
            {
                Application->Initialize();
                QMessageBox box;
                box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
                QFileDialog files;
                files.setOption(QFileDialog::DontUseNativeDialog, true);
                QString label;
                for (QLabel* l : files.findChildren<QLabel*>())
                    if (l->objectName() == "fileNameLabel") label = l->text().remove('&');
                std::fprintf(stderr, "[%s] [%s]\n", box.button(QMessageBox::Cancel)->text().toUtf8().constData(),
                             label.toUtf8().constData());
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), std::string("\\[") + c.cancel + "\\] \\[" + c.fileName);
    }
}

// The open and save dialogs and the save dialog's overwrite question carry
// Qt's own titles in the desktop's language unless the program gives one.
TEST(Application, FileDialogsKeepQtsTitlesUnlessGivenOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* locale;
        const char* given;  // the dialog's Title
        const char* open;
        const char* save;  // also the overwrite question's
    };
    const Case cases[] = {
        {"ja_JP.UTF-8", "", "開く", "名前を付けて保存"},
        {"C", "", "Open", "Save As"},
        {"ja_JP.UTF-8", "Table", "Table", "Table"},
    };
    TempDir dir;
    const std::string existing = dir / "t.Csv";
    std::ofstream(existing) << "x";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " [" + c.given + "]");
        ScopedEnv all("LC_ALL", c.locale), language("LANGUAGE", nullptr);
        EXPECT_EXIT(
            {
                Application->Initialize();
                // Each modal window as it comes up: its title is printed, then it is answered.
                std::string seen;
                QTimer poll;
                QObject::connect(&poll, &QTimer::timeout, [&] {
                    QWidget* w = QApplication::activeModalWidget();
                    if (!w || !w->isVisible() || w->property("seen").toBool()) return;
                    w->setProperty("seen", true);
                    seen += "[" + w->windowTitle().toStdString() + "]";
                    if (auto* box = qobject_cast<QMessageBox*>(w)) box->button(QMessageBox::No)->click();
                    else if (auto* files = qobject_cast<QFileDialog*>(w)) {
                        if (files->acceptMode() == QFileDialog::AcceptSave && seen.find("?") == std::string::npos) {
                            seen += "?";
                            files->setProperty("seen", false);
                            // Onto the existing file: the overwrite question, once this timer is done.
                            QTimer::singleShot(0, files, [files] { static_cast<QDialog*>(files)->accept(); });
                        } else files->reject();
                    }
                });
                poll.start(10);
                TOpenDialog open(nullptr);
                open.Title = c.given;
                open.Execute();
                TSaveDialog save(nullptr);
                save.Title = c.given;
                save.Options |= ofOverwritePrompt;
                save.FileName = existing;
                save.Execute();
                std::fprintf(stderr, "%s\n", seen.c_str());
                std::exit(0);
            },
            ::testing::ExitedWithCode(0),
            std::string("\\[") + c.open + "\\]\\[" + c.save + "\\]\\?\\[" + c.save + "\\]\\[" + c.save + "\\]");
    }
}

}  // namespace
