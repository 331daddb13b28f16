// Whole-or-nothing writes: new and replaced files, links written through, and
// every way the system refuses a write leaving the old file and its folder as
// they were.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "os/wholefile.h"
#include "refusing_folder.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// Checks that a file is replaced completely or not at all. WholeFiles takes the new bytes with
// Add, which is where a refusal shows, and puts them in place with Commit; WriteWholeFile does the
// job for a single file. Tests compare names, bytes, mode and owner around the write, so a
// leftover temporary is noticed as well as wrong content. RefusingFolder has its own order: put
// the files, arm it, try the write, disarm it, then read back.
Names NamesIn(const std::string& folder) {
    Names names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The struct starts zeroed, so a path that cannot be examined gives 0. The mask removes the file
// type and keeps the permission, set-id and sticky bits.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(WholeFile, NewFilesTakeTheUmaskAndReplacedOnesKeepTheirMode) {
    TempDir dir;
    // The umask belongs to the whole process, so the old one is kept and put back below; the
    // checks in between do not end the test when they fail.
    const mode_t saved = ::umask(027);
    EXPECT_TRUE(os::WriteWholeFile(dir / "new", "fresh\r\n"));
    // 0666 without the bits of 027 is 0640.
    EXPECT_EQ(ModeOf(dir / "new"), 0640u);

    // The old file is longer than the new text, so leftover bytes would show. Its mode 0604
    // differs from the 0640 a new file gets here, so it can only have been carried over.
    WriteFileBytes(dir / "old", std::string(5000, 'o'));
    ::chmod((dir / "old").c_str(), 0604);
    EXPECT_TRUE(os::WriteWholeFile(dir / "old", "short"));
    ::umask(saved);
    EXPECT_EQ(ReadFileBytes(dir / "old"), "short");
    EXPECT_EQ(ModeOf(dir / "old"), 0604u);
    EXPECT_EQ(NamesIn(dir.path()), (Names{"new", "old"})) << "no temporary left";
}

TEST(WholeFile, ALinkIsWrittenThroughAndStaysALink) {
    struct Case {
        const char* name;
        std::string linkTo;  // what links/link holds
        std::string target;  // the file that gets the bytes, in the test folder
    };
    TempDir dir;
    const Case cases[] = {
        {"relative", "../real.txt", "real.txt"},
        {"absolute", dir / "real.txt", "real.txt"},
        {"into another folder", "../other/real.txt", "other/real.txt"},
        {"a link to a link", "hop", "real.txt"},
        {"a link whose file is not there yet", "../later.txt", "later.txt"},
    };
    fs::create_directories(dir / "links");
    fs::create_directories(dir / "other");
    // The target is relative to the folder of the link, not to the working directory, and the case
    // that goes through hop has to follow two links in turn.
    fs::create_symlink("../real.txt", dir / "links/hop");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(dir / "real.txt", "old");
        WriteFileBytes(dir / "other/real.txt", "old");
        // Each round starts from the same state; remove accepts a missing file, which is what the
        // first round finds.
        fs::remove(dir / "later.txt");
        fs::remove(dir / "links/link");
        fs::create_symlink(c.linkTo, dir / "links/link");
        ASSERT_TRUE(os::WriteWholeFile(dir / "links/link", "new")) << std::strerror(errno);
        // The text of the link is compared, so a link rewritten to an equal place in other words
        // would be noticed.
        EXPECT_EQ(fs::read_symlink(dir / "links/link").string(), c.linkTo);
        EXPECT_EQ(ReadFileBytes(dir / c.target), "new");
        EXPECT_EQ(NamesIn(dir / "links"), (Names{"hop", "link"}));
    }
}

// An empty list marks the case in which the write has to succeed. Otherwise one of the listed
// values is enough, as a full disk may be reported as ENOSPC or EFBIG.
struct RefusalCase {
    Refusal how;
    std::vector<int> errors;  // what the failure may be called
};

class Refused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refused, TheOldFileAndItsFolderStayAsTheyWere) {
    const RefusalCase& c = GetParam();
    RefusingFolder place(c.how);
    // A refusal that cannot be set up in this environment skips the test with its reason instead
    // of letting it pass unproved.
    if (!place.SkipReason().empty()) GTEST_SKIP() << place.SkipReason();
    const std::string old = "old bytes\r\n" + std::string(3000, 'x');
    place.Put("f.txt", old);
    std::string why = place.Arm();
    if (!why.empty()) GTEST_SKIP() << why;
    // The state is taken after arming, since arming may itself change names, mode or owner, and
    // the write is judged against what it met.
    const Names before = place.Names();
    const mode_t armedMode = ModeOf(place / "f.txt");
    const uid_t armedOwner = place.OwnerOf("f.txt");

    os::WholeFiles files;
    const bool added = files.Add(place / "f.txt", std::string(20000, 'n'));
    // Commit is called even when Add has failed: it must refuse as well and leave the first error
    // and path to be reported.
    const bool committed = files.Commit();
    const int err = files.Error();
    // Names and owner are read while the folder is still armed, because disarming may change them.
    const Names after = place.Names();
    const uid_t ownerAfter = place.OwnerOf("f.txt");
    place.Disarm();

    if (c.errors.empty()) {
        EXPECT_TRUE(added && committed) << std::strerror(err);
        EXPECT_EQ(ReadFileBytes(place / "f.txt"), std::string(20000, 'n'));
        EXPECT_EQ(ownerAfter, armedOwner);
        return;
    }
    EXPECT_FALSE(added);
    EXPECT_FALSE(committed);
    EXPECT_EQ(files.FailedPath(), place / "f.txt");
    EXPECT_NE(std::find(c.errors.begin(), c.errors.end(), err), c.errors.end()) << std::strerror(err);
    EXPECT_EQ(ReadFileBytes(place / "f.txt"), old);
    EXPECT_EQ(after, before) << "nothing added, nothing left behind";
    EXPECT_EQ(ownerAfter, armedOwner) << "the file stays its owner's";
    EXPECT_EQ(ModeOf(place / "f.txt"), armedMode);
}

// The None case runs the same steps with nothing refused, which shows that the failures of the
// others come from the refusal and not from the set-up.
INSTANTIATE_TEST_SUITE_P(
    Ways, Refused,
    ::testing::Values(RefusalCase{Refusal::None, {}}, RefusalCase{Refusal::FullDisk, {ENOSPC, EFBIG}},
                      RefusalCase{Refusal::ReadOnlyFile, {EACCES}}, RefusalCase{Refusal::ReadOnlyFolder, {EACCES}},
                      RefusalCase{Refusal::OthersFile, {EACCES}}, RefusalCase{Refusal::OthersOpenFile, {EPERM}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return RefusalTestName(info.param.how); });

TEST(WholeFile, OnlyARegularFileIsReplaced) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    WriteFileBytes(dir / "folder/inside", "x");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    WriteFileBytes(dir / "plain", "not a folder");
    // The link points to itself, so following it never reaches a file.
    fs::create_symlink("loop", dir / "loop");
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {"", ENOENT},
        {dir / "folder", EISDIR},
        {dir / "pipe", EINVAL},
        {dir / "plain/below", ENOTDIR},
        {dir / "missing/f.txt", ENOENT},
        {dir / "loop", ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Clearing errno keeps a value left by the case before from passing as this one's.
        errno = 0;
        EXPECT_FALSE(os::WriteWholeFile(c.path, "new"));
        EXPECT_EQ(errno, c.error) << std::strerror(errno);
    }
    // The list also shows that the folder called missing was not created on the way.
    EXPECT_EQ(NamesIn(dir.path()), (Names{"folder", "loop", "pipe", "plain"}));
    EXPECT_EQ(ReadFileBytes(dir / "plain"), "not a folder");
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
}

// Files added together are replaced together: when the second cannot be
// written, the first keeps its old bytes too.
TEST(WholeFile, FilesAddedTogetherAreReplacedTogether) {
    RefusingFolder place(Refusal::ReadOnlyFile);
    if (!place.SkipReason().empty()) GTEST_SKIP() << place.SkipReason();
    place.Put("a", "old a");
    place.Put("b", "old b");
    // Only b is made to refuse, so a is accepted first and the failure comes with the second file.
    std::string why = place.Arm({"b"});
    if (!why.empty()) GTEST_SKIP() << why;
    {
        os::WholeFiles files;
        EXPECT_TRUE(files.Add(place / "a", "new a"));
        EXPECT_FALSE(files.Add(place / "b", "new b"));
        EXPECT_FALSE(files.Add(place / "c", "new c")) << "nothing more after a failure";
        EXPECT_FALSE(files.Commit());
        EXPECT_EQ(files.FailedPath(), place / "b");
        EXPECT_EQ(files.Error(), EACCES);
    }
    {
        // A failure sticks to its object, so a new one is needed; a and c then go through while b
        // is still refused.
        os::WholeFiles files;
        EXPECT_TRUE(files.Add(place / "a", "new a"));
        EXPECT_TRUE(files.Add(place / "c", "new c"));
        EXPECT_TRUE(files.Commit());
    }
    place.Disarm();
    EXPECT_EQ(ReadFileBytes(place / "a"), "new a");
    EXPECT_EQ(ReadFileBytes(place / "b"), "old b");
    EXPECT_EQ(ReadFileBytes(place / "c"), "new c");
    EXPECT_EQ(place.Names(), (Names{"a", "b", "c"}));
}

// Added but never committed: the target stays, the new file goes.
TEST(WholeFile, AnUncommittedWriteLeavesNothing) {
    TempDir dir;
    WriteFileBytes(dir / "f", "old");
    {
        os::WholeFiles files;
        // The block ends without Commit, so it is left to the destructor to remove what Add
        // prepared.
        EXPECT_TRUE(files.Add(dir / "f", "new"));
    }
    EXPECT_EQ(ReadFileBytes(dir / "f"), "old");
    EXPECT_EQ(NamesIn(dir.path()), (Names{"f"}));
}

}  // namespace
