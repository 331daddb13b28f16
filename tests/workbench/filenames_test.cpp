// Open and Save through the real menu, the real file dialog and the real
// message boxes, in folders whose names do not come back from Shift-JIS as
// they were.
#include <filesystem>
#include <set>
#include <string>

#include "os/paths.h"
#include "qt_driver.h"
#include "tool_fixture.h"

namespace {

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The names in a folder, as the file system gives them.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
}

class FileNameTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        for (WaveInfo& w : WaveTable) w = WaveInfo{};
        StartTool();
        frmMain->Show();
        SetModalSeam(nullptr);
    }

    // Chooses the File menu's item and, in the file dialog it shows, the
    // folder and the name (UTF-8); then further steps, until all have run.
    void Choose(TMenuItem& item, const std::string& folder, const std::string& name,
                const std::function<void(QtSteps&)>& more = {}) {
        QtSteps steps;
        steps.OnPopup("the File menu", [&item] { QtChooseItem(item); });
        steps.OnModal("the file dialog", [folder, name](QWidget* dialog) {
            EXPECT_TRUE(QtChooseInFileDialog(dialog, folder, name)) << "the dialog did not go to " << folder;
        });
        // While the names are typed the dialog's completion list may show.
        steps.When("the file dialog closes", [] { return !QtModalWindow() || QtMessageBoxUp(); }, [] {});
        if (more) more(steps);
        QtOpenMenu(*frmMain, *frmMain->mmFile);
        EXPECT_TRUE(PumpUntil([&] { return steps.AllRan() && !QtModalWindow(); })) << "steps left";
        for (const std::string& w : steps.Unexpected()) ADD_FAILURE() << "unexpected " << w;
    }

    std::vector<std::string> Texts(int r) const {
        std::vector<std::string> t;
        for (int c = 1; c <= 4; ++c) t.push_back(frmMain->sGrid->Cells[c][r]);
        return t;
    }
};

TEST_F(FileNameTest, SaveAndOpenInFoldersWhoseNamesDoNotConvertBack) {
    struct Case {
        std::string folder, file, layout;  // UTF-8, as on the disk
    };
    const Case cases[] = {
        {U8(u8"資料\u301C2024"), U8(u8"表.Csv"), U8(u8"表.VX5")},
        {U8(u8"M\u00FCller"), U8(u8"M\u00FCller.Csv"), U8(u8"M\u00FCller.VX5")},
        {U8(u8"データ"), "t.Csv", "t.VX5"},
    };
    std::set<std::string> top{"KVX5", "ports"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        top.insert(c.folder);
        const std::string folder = dir / c.folder, path = folder + "/" + c.file;
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        frmMain->sGrid->Cells[1][1] = "380";
        frmMain->sGrid->Cells[3][1] = "テレビ";
        frmLayout->sGrid->Cells[1][1] = "001(F03:W01)";

        Choose(*frmMain->mmFileSave, folder, c.file);
        EXPECT_EQ(Names(folder), (std::set<std::string>{c.file, c.layout}));
        EXPECT_EQ(Names(dir.path()), top) << "nothing written elsewhere";
        EXPECT_EQ(frmMain->FilePanel()->Text(), os::SjisPath(path)) << "the panel shows the Shift-JIS text";

        frmMain->mmCleate->Click();
        ASSERT_EQ(frmMain->sGrid->Cells[3][1].str(), "");
        Choose(*frmMain->mmFileOpen, folder, c.file);
        EXPECT_EQ(Texts(1), (std::vector<std::string>{"380", "", "テレビ", ""}));
        EXPECT_EQ(frmLayout->sGrid->Cells[1][1].str(), "001(F03:W01)");
        EXPECT_EQ(frmMain->FilePanel()->Text(), os::SjisPath(path));
        EXPECT_EQ(frmLayout->sBar->Panels(1)->Text(), os::SjisPath(folder + "/" + c.layout));
    }
}

// An Open that fails says so in a message box naming the file and the reason.
TEST_F(FileNameTest, AFailedOpenNamesTheFileAndTheReason) {
    const std::string folder = dir / U8(u8"資料\u301C2024");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    frmMain->sGrid->Cells[1][1] = "kept";
    std::string text, title;
    Choose(*frmMain->mmFileOpen, folder, "missing.Csv", [&](QtSteps& steps) {
        steps.OnBox("the failure", [&](const std::string&) {
            QtMessageBoxUp(&text, &title);
            QtAnswerBox(IDOK);
        });
    });
    EXPECT_EQ(text, os::SjisPath(folder + "/missing.Csv") + " を開けません。\nNo such file or directory");
    EXPECT_EQ(title, "確認");
    EXPECT_EQ(frmMain->sGrid->Cells[1][1].str(), "kept");
    EXPECT_EQ(frmMain->FilePanel()->Text(), "");
}

}  // namespace
