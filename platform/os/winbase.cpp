#include "os/winbase.h"
#include "os/paths.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>

extern char** environ;

namespace os {

std::uint32_t GetTickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

std::int64_t FileAge(const std::string& path) {
    struct stat st;
    if (stat(NativePath(path).c_str(), &st) != 0) return -1;
    time_t t = st.st_mtime;
    tm local{};
    if (!localtime_r(&t, &local)) return -1;
    return static_cast<std::int64_t>(t) + local.tm_gmtoff;
}

// ---------------------------------------------------------------- single instance

namespace {

bool PrivateFolder(const std::string& path, bool mayFixMode) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
    if ((st.st_mode & 0777) == 0700) return true;
    return mayFixMode && chmod(path.c_str(), 0700) == 0;
}

const char kRaise[] = "raise\n";
const char kDone[] = "ok\n";
constexpr int kAnswerMs = 500;

QPointer<QLocalServer> gServer;
std::function<void()> gOnRaise;

// True when a program listens at the path and says it raised its window.
bool AskToRaise(const QString& path, bool sendRaise) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kAnswerMs)) return false;
    if (!sendRaise) return true;
    socket.write(kRaise);
    QDeadlineTimer deadline(kAnswerMs);
    if (!socket.waitForBytesWritten(kAnswerMs)) return false;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    return socket.readLine().trimmed() == "ok";
}

void Serve(QLocalSocket* client) {
    QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    // A client that says nothing does not keep its connection.
    QTimer::singleShot(2000, client, [client] { client->abort(); });
    QObject::connect(client, &QLocalSocket::readyRead, client, [client] {
        if (!client->canReadLine()) return;
        QByteArray line = client->readLine();
        if (line == kRaise) {
            if (gOnRaise) gOnRaise();
            client->write(kDone);
            client->flush();
        }
        client->disconnectFromServer();
    });
}

}  // namespace

std::string PrivateRuntimeFolder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && *xdg == '/' && PrivateFolder(xdg, false)) return xdg;
    std::string own = "/tmp/kvx5-" + std::to_string(geteuid());
    if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return PrivateFolder(own, true) ? own : std::string();
}

std::string InstanceSocketPath(const std::string& title) {
    std::string folder = PrivateRuntimeFolder();
    if (folder.empty()) return {};
    QByteArray hash = QCryptographicHash::hash(QByteArray(title.data(), static_cast<qsizetype>(title.size())),
                                               QCryptographicHash::Sha256)
                          .toHex()
                          .left(32);
    std::string path = folder + "/kvx5-" + hash.toStdString() + ".sock";
    if (path.size() >= sizeof(sockaddr_un{}.sun_path)) return {};
    return path;
}

bool FindAndRaiseWindow(const std::string& title) {
    std::string path = InstanceSocketPath(title);
    if (path.empty()) return false;
    return AskToRaise(QString::fromStdString(path), true);
}

bool RegisterWindowTitle(const std::string& title, std::function<void()> onRaise) {
    UnregisterWindowTitle();
    std::string path = InstanceSocketPath(title);
    if (path.empty()) return false;
    QString name = QString::fromStdString(path);

    // A live program keeps its name; a socket left by one that died is
    // removed. (With socket options Qt binds elsewhere and renames over the
    // path, so listen() itself would not notice the live one.)
    if (AskToRaise(name, false)) return false;
    QLocalServer::removeServer(name);
    auto server = new QLocalServer(QCoreApplication::instance());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        delete server;
        return false;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket* client = server->nextPendingConnection()) Serve(client);
    });
    gServer = server;
    gOnRaise = std::move(onRaise);
    return true;
}

void UnregisterWindowTitle() {
    delete gServer.data();  // closing removes the socket file
    gServer = nullptr;
    gOnRaise = nullptr;
}

// ---------------------------------------------------------------- processes

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> args;
    const char* s = commandLine.c_str();
    auto blank = [](char c) { return c == ' ' || c == '\t'; };

    // The program name ends at the closing quote or the first blank, and a
    // backslash in it is just a character.
    std::string program;
    if (*s == '"') {
        ++s;
        while (*s && *s != '"') program += *s++;
        if (*s == '"') ++s;
    } else {
        while (*s && !blank(*s)) program += *s++;
    }
    if (program.empty() && !*s) return args;
    args.push_back(program);

    for (;;) {
        while (blank(*s)) ++s;
        if (!*s) break;
        std::string arg;
        bool quoted = false;
        while (*s && (quoted || !blank(*s))) {
            if (*s == '\\') {
                std::size_t backslashes = 0;
                while (*s == '\\') {
                    ++backslashes;
                    ++s;
                }
                if (*s == '"') {
                    arg.append(backslashes / 2, '\\');
                    if (backslashes % 2) {
                        arg += '"';
                        ++s;
                    }
                } else {
                    arg.append(backslashes, '\\');
                }
            } else if (*s == '"') {
                ++s;
                if (quoted && *s == '"') {
                    // "" inside quotes is a literal quote, and the quoted part goes on.
                    arg += '"';
                    ++s;
                } else {
                    quoted = !quoted;
                }
            } else {
                arg += *s++;
            }
        }
        args.push_back(arg);
    }
    return args;
}

namespace {

// The bare name, or a Windows path to it, means the system's folder viewer; a
// program of that name in a folder of this system is that program.
bool IsFolderViewer(const std::string& program) {
    std::string name = program;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.find('/') != std::string::npos) return false;
    return name == "explorer.exe" || (name.size() > 13 && name.compare(name.size() - 13, 13, "\\explorer.exe") == 0);
}

bool IsProgram(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A bare program name is looked for where the system looks first: beside the
// running program, then in the current folder, and only then along PATH.
std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string dir(self, static_cast<size_t>(n));
        dir = dir.substr(0, dir.find_last_of('/') + 1);
        if (IsProgram(dir + name)) return dir + name;
    }
    if (IsProgram("./" + name)) return "./" + name;
    return name;
}

// The folder viewer takes the rest of its line as one folder, blanks and all,
// unless the folder is quoted.
std::string UnquotedFolder(const std::string& commandLine) {
    size_t at = 0;
    if (commandLine[0] == '"') {
        at = commandLine.find('"', 1);
        at = at == std::string::npos ? commandLine.size() : at + 1;
    } else {
        at = commandLine.find_first_of(" \t");
        if (at == std::string::npos) at = commandLine.size();
    }
    size_t begin = commandLine.find_first_not_of(" \t", at);
    if (begin == std::string::npos || commandLine[begin] == '"') return {};
    return commandLine.substr(begin, commandLine.find_last_not_of(" \t") + 1 - begin);
}

}  // namespace

bool CreateProcessAndWait(const std::string& commandLine) {
    std::vector<std::string> args = SplitCommandLine(commandLine);
    if (args.empty() || args[0].empty()) return false;
    if (IsFolderViewer(args[0])) {
        std::string folder = UnquotedFolder(commandLine);
        if (!folder.empty()) args = {args[0], folder};
        args[0] = "xdg-open";
    }

    // The command line is the system's text; the programs get the file system's names.
    for (auto& a : args) a = NativePath(a);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::string program = args[0] == "xdg-open" ? args[0] : FindProgram(args[0]);
    pid_t pid;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

}  // namespace os
