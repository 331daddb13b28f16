// A program a test starts as a process of its own. The test ends it whatever
// happens: a child still running when the object goes is killed and reaped.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class ChildProcess {
public:
    using milliseconds = std::chrono::milliseconds;

    // Starts the program with these variables set over this process's own.
    ChildProcess(const std::string& program, const std::map<std::string, std::string>& vars) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            if (!vars.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
        }
        for (const auto& [name, value] : vars) env.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string arg0 = program;
        char* argv[] = {arg0.data(), nullptr};
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
            throw std::runtime_error("cannot start " + program);
    }
    ~ChildProcess() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        int status;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The wait status once the child has ended; nothing while it still runs
    // after the time-out.
    std::optional<int> WaitExit(milliseconds timeout) {
        if (pid_ <= 0) return status_;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            int status = 0;
            pid_t got = waitpid(pid_, &status, WNOHANG);
            if (got == pid_) {
                pid_ = 0;
                status_ = status;
                return status_;
            }
            if (got < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(milliseconds(10));
        }
    }

    // Asks the child to end (SIGTERM) and waits for it; the wait status, or
    // nothing when it did not end in time (the destructor then kills it).
    std::optional<int> Stop(milliseconds timeout) {
        if (pid_ > 0) kill(pid_, SIGTERM);
        return WaitExit(timeout);
    }

private:
    pid_t pid_ = 0;
    std::optional<int> status_;
};
