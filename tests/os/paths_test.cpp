#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/paths.h"

namespace {

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Two folders whose names are one Shift-JIS text: the wave dash and the
// fullwidth tilde are both 0x8160, "ü" and "ö" both "?". A name made from a
// kept path (the layout beside a table, another extension) finds the folder
// of the kept path it was made from, not merely the newest of the two.
TEST(Paths, ANameFindsTheFolderOfThePathItWasMadeFrom) {
    struct Case {
        const char* name;
        std::vector<std::string> kept;  // in the order the program keeps them
        std::string asked;              // a file system name, given as Shift-JIS text
        std::string native;
    };
    const std::string dash = U8(u8"資料\u301C2024"), tilde = U8(u8"資料\uFF5E2024");
    const std::string ue = U8(u8"M\u00FCller"), oe = U8(u8"M\u00F6ller");
    const Case cases[] = {
        {"beside the older of two kept tables", {"/a/" + dash + "/t.Csv", "/a/" + tilde + "/u.Csv"},
         "/a/" + dash + "/t.VX5", "/a/" + dash + "/t.VX5"},
        {"beside the newer one", {"/b/" + dash + "/t.Csv", "/b/" + tilde + "/u.Csv"},
         "/b/" + tilde + "/u.VX5", "/b/" + tilde + "/u.VX5"},
        {"letters Shift-JIS lacks", {"/c/" + ue + "/t.Csv", "/c/" + oe + "/u.Csv"}, "/c/" + ue + "/t.VX5",
         "/c/" + ue + "/t.VX5"},
        {"both beside a file of that name: the newer", {"/d/" + ue + "/t.Csv", "/d/" + oe + "/t.Csv"},
         "/d/" + ue + "/t.VX5", "/d/" + oe + "/t.VX5"},
        {"another file in the folder: the newer", {"/e/" + ue + "/t.Csv", "/e/" + oe + "/u.Csv"},
         "/e/" + ue + "/v.Csv", "/e/" + oe + "/v.Csv"},
        {"the kept path itself", {"/f/" + ue + "/t.Csv", "/f/" + oe + "/u.Csv"}, "/f/" + ue + "/t.Csv",
         "/f/" + ue + "/t.Csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& k : c.kept) os::KeepPath(k);
        EXPECT_EQ(os::NativePath(os::SjisPath(c.asked)), c.native);
    }
}

}  // namespace

// The program's own path is kept at start; however many files the operator
// chooses afterwards, the settings file beside the program keeps its folder.
TEST(Paths, TheProgramsFolderOutlastsManyChosenFiles) {
    const std::string folder = "/g/" + U8(u8"M\u00FCller");
    os::KeepPath(folder + "/KVX5");
    for (int n : {1, 63, 64, 65, 1000}) {
        SCOPED_TRACE(n);
        for (int i = 0; i < n; ++i) os::KeepPath("/g/tables/" + std::to_string(n) + "-" + std::to_string(i) + ".Csv");
        EXPECT_EQ(os::NativePath(os::SjisPath(folder + "/KVX5.ini")), folder + "/KVX5.ini");
    }
}
