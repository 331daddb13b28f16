// The application object's start-up as the desktop sees it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "vcl/controls.h"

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

}  // namespace
