// Tick count, file age, the single-instance finder and process start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "os/winbase.h"
#include "vcl/controls.h"
#include "vcl/thread.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Args = std::vector<std::string>;

// Sets an environment variable for the life of the object.
class EnvVar {
public:
    // The old value is copied before the variable changes, because the pointer from getenv may
    // refer to storage that setenv reuses. A null value removes the variable for the object's
    // life.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // had_ tells a variable that was absent from one that was empty: the absent one is removed
    // again, not left behind as "". Objects for the same name must nest, since each puts back what
    // it found.
    ~EnvVar() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

struct TempFolder {
    TempFolder() {
        // mkdtemp fills in the six X's in place, so it needs a writable string. The pointer it
        // returns leads into pattern, and path takes its own copy before pattern goes.
        std::string pattern = (fs::temp_directory_path() / "kvx5-os-XXXXXX").string();
        path = mkdtemp(pattern.data());  // mode 0700
    }
    ~TempFolder() { fs::remove_all(path); }
    fs::path path;
};

// A file that is not there reads as "", so a test on its text fails in the comparison and not with
// an exception.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteScript(const fs::path& path, const std::string& body) {
    // The unnamed stream closes at the end of this statement. The text is then on file before the
    // script is started, and no writer holds it open, which could make exec refuse it as busy.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
}

// ---------------------------------------------------------------- time

TEST(TickCountTest, CountsMilliseconds) {
    // This clock is read outside both tick readings, so real covers at least the time between
    // them. Cutting to whole milliseconds can still make the ticks one larger: 10.9 to 131.1
    // counts as 121, though only 120.2 passed. Hence the + 1 below.
    auto before = std::chrono::steady_clock::now();
    std::uint32_t start = os::GetTickCount();
    std::this_thread::sleep_for(120ms);
    // Unsigned subtraction stays right when the counter wraps: from 4294967290 to 114 gives 120.
    std::uint32_t spent = os::GetTickCount() - start;
    auto real = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before);
    EXPECT_GE(spent, 120u);
    EXPECT_LE(spent, static_cast<std::uint32_t>(real.count()) + 1) << "milliseconds, not a finer unit";
}

TEST(FileAgeTest, IsTheLastWriteInLocalTime) {
    TempFolder dir;
    fs::path file = dir.path / "KVX5";
    std::ofstream(file) << "x";
    const std::time_t winter = 1700000000;  // 2023-11-14 22:13:20 UTC
    const std::time_t summer = 1690000000;  // 2023-07-22 04:26:40 UTC
    // POSIX zone strings count westwards, so "JST-9" lies nine hours east of UTC and its offset is
    // added: 1700000000 becomes 1700032400.
    struct Case {
        const char* tz;
        std::time_t mtime;
        std::int64_t offset;
    } cases[] = {
        {"UTC0", winter, 0},
        {"JST-9", winter, 9 * 3600},
        {"CET-1CEST,M3.5.0,M10.5.0/3", winter, 3600},
        {"CET-1CEST,M3.5.0,M10.5.0/3", summer, 7200},  // the file's offset, not today's
        {"EST5EDT,M3.2.0,M11.1.0", summer, -4 * 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tz << " " << c.mtime);
        EnvVar tz("TZ", c.tz);
        // The C library keeps the zone it has read, and tzset makes it take up the new TZ.
        tzset();
        timespec times[2] = {{c.mtime, 0}, {c.mtime, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        EXPECT_EQ(os::FileAge(file), static_cast<std::int64_t>(c.mtime) + c.offset);
    }
    // The last EnvVar has put TZ back by now; this makes the library follow, so later tests do not
    // run in the zone of the last case.
    tzset();
    EXPECT_EQ(os::FileAge((dir.path / "missing").string()), -1);
    EXPECT_EQ(os::FileAge(""), -1);
}

// ---------------------------------------------------------------- single instance

class SingleInstanceTest : public ::testing::Test {
protected:
    // Runs before the members below are destroyed, also when an ASSERT ended the test early, so
    // the registration goes while its folder and variable still exist.
    void TearDown() override { os::UnregisterWindowTitle(); }

    // A second start asks from another thread while this one, the GUI thread
    // of the running program, handles its events.
    bool FindFromAnotherStart(const std::string& title) {
        // Only done is polled by both threads and has to be atomic. found is written before done
        // is set and read after the join, so a plain bool is enough.
        std::atomic<bool> done{false};
        bool found = false;
        std::thread other([&] {
            found = os::FindAndRaiseWindow(title);
            done = true;
            WakeMainThread();
        });
        while (!done) Application->WaitMessages(100);
        other.join();
        return found;
    }

    // Must stand before xdg, whose initializer reads its path. Destruction runs the other way: the
    // variable is restored first, then the folder is removed.
    TempFolder runtime;
    EnvVar xdg{"XDG_RUNTIME_DIR", runtime.path.c_str()};
    const std::string title = "MORKEL K-VX5 Tool";
};

TEST_F(SingleInstanceTest, NobodyRegisteredFindsNothing) {
    EXPECT_FALSE(FindFromAnotherStart(title));
}

TEST_F(SingleInstanceTest, ARegisteredProgramIsAskedToRaise) {
    int raised = 0;
    ASSERT_TRUE(os::RegisterWindowTitle(title, [&] { ++raised; }));
    const std::string socket = os::InstanceSocketPath(title);
    EXPECT_EQ(fs::path(socket).parent_path(), runtime.path);
    struct stat st;
    ASSERT_EQ(lstat(socket.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // 077 selects the group and other bits, none of which may be set.
    EXPECT_EQ(st.st_mode & 077, 0u) << "other users may not connect";

    EXPECT_TRUE(FindFromAnotherStart(title));
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(FindFromAnotherStart(title));
    EXPECT_EQ(raised, 2);
    // The title differs by one added character, so a match on the beginning alone would wrongly
    // find the program.
    EXPECT_FALSE(FindFromAnotherStart("MORKEL K-VX5 Tool2")) << "another title is another program";
    EXPECT_EQ(raised, 2);

    os::UnregisterWindowTitle();
    EXPECT_FALSE(fs::exists(socket));
    EXPECT_FALSE(FindFromAnotherStart(title));
    EXPECT_EQ(raised, 2);
}

TEST_F(SingleInstanceTest, ASocketLeftByADeadProgramIsTakenOver) {
    const std::string socket = os::InstanceSocketPath(title);
    // A plain file takes the socket's name here. bind refuses a name that exists, so registering
    // can succeed only once this entry is out of the way.
    std::ofstream(socket) << "left over";
    int raised = 0;
    ASSERT_TRUE(os::RegisterWindowTitle(title, [&] { ++raised; }));
    EXPECT_TRUE(FindFromAnotherStart(title));
    EXPECT_EQ(raised, 1);
}

TEST_F(SingleInstanceTest, ALiveRegistrationIsNotTakenOver) {
    const std::string socket = os::InstanceSocketPath(title);
    // A listening socket of the test's own plays the running program. A connection to it succeeds
    // although nothing calls accept, because the kernel queues it after listen.
    int other = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(other, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // addr starts zeroed and the last byte is left alone, so the path is terminated whatever its
    // length.
    std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(other, 4), 0);

    EXPECT_FALSE(os::RegisterWindowTitle(title, [] {}));
    // A refused registration must leave the other program's socket file, or later starts could not
    // reach that program.
    EXPECT_TRUE(fs::exists(socket));
    close(other);
    // Closing a Unix socket leaves its file behind, so it is removed by name.
    unlink(socket.c_str());
}

TEST_F(SingleInstanceTest, OnlyAPrivateFolderHoldsTheRegistrations) {
    const std::string fallback = "/tmp/kvx5-" + std::to_string(geteuid());
    EXPECT_EQ(os::PrivateRuntimeFolder(), runtime.path.string());

    // Mode 0755. It stays for the rest of the test, so the folder cannot be accepted again when
    // the inner blocks restore the variable.
    fs::permissions(runtime.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(os::PrivateRuntimeFolder(), fallback) << "a folder others can read is not used";
    {
        EnvVar relative("XDG_RUNTIME_DIR", "relative/dir");
        EXPECT_EQ(os::PrivateRuntimeFolder(), fallback);
    }
    {
        EnvVar none("XDG_RUNTIME_DIR", nullptr);
        EXPECT_EQ(os::PrivateRuntimeFolder(), fallback);
    }
    struct stat st;
    // The calls above must have made the folder as well as named it. lstat looks at the entry
    // itself, so a symbolic link to a folder would not pass.
    ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// ---------------------------------------------------------------- processes

TEST(SplitCommandLineTest, FollowsTheWindowsRules) {
    // The first word has simpler rules than the rest. A leading blank ends it at once, so "  prog"
    // gives an empty program name and then "prog". In later words, backslashes count only before a
    // quote, where each pair yields one: a quoted a with two backslashes before the closing quote
    // gives a and a single backslash.
    struct Case {
        std::string line;
        Args args;
    } cases[] = {
        {"", {}},
        {"prog", {"prog"}},
        {"prog a b", {"prog", "a", "b"}},
        {"  prog", {"", "prog"}},
        {"prog \t a\t\tb  ", {"prog", "a", "b"}},
        {"\"C:/Program Files/x.exe\" a", {"C:/Program Files/x.exe", "a"}},
        {"\"dir/Setup.exe\"", {"dir/Setup.exe"}},
        {"\"no end", {"no end"}},
        {"\"a\"b c", {"a", "b", "c"}},                     // the program name ends at its quote
        {"C:\\dir\\\"x y", {"C:\\dir\\\"x", "y"}},         // and keeps its backslashes
        {"p \"two words\" x", {"p", "two words", "x"}},
        {"p a\"b c\"d", {"p", "ab cd"}},
        {"p \"\"", {"p", ""}},
        {"p \\\"", {"p", "\""}},                           // \"   -> "
        {"p \\\\\"a b\"", {"p", "\\a b"}},                 // \\"  -> \ and a quote that groups
        {"p \\\\\\\"a", {"p", "\\\"a"}},                   // \\\" -> \"
        {"p a\\\\b", {"p", "a\\\\b"}},                     // backslashes before no quote stay
        {"p \"a\\\\\"", {"p", "a\\"}},
        {"p \"a\"\"b\"", {"p", "a\"b"}},                   // "" inside quotes
        {"p \"unterminated arg", {"p", "unterminated arg"}},
        {"explorer.exe pmvDoc/", {"explorer.exe", "pmvDoc/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(os::SplitCommandLine(c.line), c.args);
    }
}

TEST(CreateProcessTest, StartsAQuotedProgramAndWaitsForIt) {
    TempFolder dir;
    fs::path folder = dir.path / "USB Driver";
    fs::create_directory(folder);
    fs::path script = folder / "Set up.sh";
    // It writes only at its end, so the file is there only if the call waited.
    WriteScript(script, "sleep 0.3\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\nexit 3\n");
    std::uint32_t start = os::GetTickCount();
    // The script exits with 3 and the call is still true: the result tells that the program was
    // started, not how it ended.
    EXPECT_TRUE(os::CreateProcessAndWait("\"" + script.string() + "\" one \"two three\" 4\\\"5"));
    // A little under the 300 ms of sleep, to leave room for rounding of the ticks.
    EXPECT_GE(os::GetTickCount() - start, 290u);
    EXPECT_EQ(ReadText(folder / "args.txt"), "one\ntwo three\n4\"5\n") << "no shell between: no splitting again";
}

TEST(CreateProcessTest, NothingToStartIsAFailure) {
    TempFolder dir;
    // The stream creates the file without execute permission, so being present is not enough to be
    // started.
    std::ofstream(dir.path / "plain.txt") << "not a program";
    for (std::string line : {std::string(""), std::string("   "), "\"" + (dir.path / "missing").string() + "\" a",
                             std::string("kvx5-no-such-program-anywhere"), "\"" + (dir.path / "plain.txt").string() + "\""}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(os::CreateProcessAndWait(line));
    }
}

TEST(CreateProcessTest, ExplorerIsTheFoldersViewer) {
    TempFolder dir;
    fs::path bin = dir.path / "bin";
    fs::create_directory(bin);
    // The script appends, so both calls below leave their arguments in order, one per line; "my
    // docs/" on one line shows it came as a single argument.
    WriteScript(bin / "xdg-open", "printf '%s\\n' \"$@\" >> \"" + (dir.path / "opened.txt").string() + "\"\n");
    std::string path = bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    EnvVar pathVar("PATH", path.c_str());
    EXPECT_TRUE(os::CreateProcessAndWait("explorer.exe pmvDoc/"));
    // Neither the letter case nor the Windows folder before the name keeps it from being taken for
    // the viewer.
    EXPECT_TRUE(os::CreateProcessAndWait("\"C:\\Windows\\EXPLORER.EXE\" \"my docs/\""));
    EXPECT_EQ(ReadText(dir.path / "opened.txt"), "pmvDoc/\nmy docs/\n");

    // A program of that name in a folder of this system is that program.
    WriteScript(dir.path / "explorer.exe", "echo own > \"" + (dir.path / "own.txt").string() + "\"\n");
    EXPECT_TRUE(os::CreateProcessAndWait("\"" + (dir.path / "explorer.exe").string() + "\""));
    EXPECT_EQ(ReadText(dir.path / "own.txt"), "own\n");
}

// A bare name is looked for in the current folder before PATH, as the
// system the command lines come from does.
TEST(CreateProcessTest, BareNameIsFoundInTheCurrentFolderFirst) {
    TempFolder dir;
    fs::path bin = dir.path / "bin";
    fs::create_directory(bin);
    // Both scripts write the same file, so its text tells which one ran.
    WriteScript(dir.path / "Setup.exe", "echo here > \"" + (dir.path / "ran.txt").string() + "\"\n");
    WriteScript(bin / "Setup.exe", "echo path > \"" + (dir.path / "ran.txt").string() + "\"\n");
    std::string path = bin.string() + ":/usr/bin:/bin";
    EnvVar pathVar("PATH", path.c_str());
    fs::path old = fs::current_path();
    fs::current_path(dir.path);
    bool ran = os::CreateProcessAndWait("Setup.exe");
    // The current folder belongs to the whole process. It is put back before any check and before
    // TempFolder removes the folder.
    fs::current_path(old);
    EXPECT_TRUE(ran);
    EXPECT_EQ(ReadText(dir.path / "ran.txt"), "here\n");
}

}  // namespace
