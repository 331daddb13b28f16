// The receive thread seen from outside: the process's only thread of the
// batch scheduling class (its idle priority), and what it is blocked in. A
// test that pumps until the thread sleeps in its wait for input, and then
// stops pumping, knows that the thread's next poll runs only in a later pump:
// never between a poll and the thread's look at a termination request.
#pragma once

#include <dirent.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

inline std::vector<pid_t> IdlePriorityThreads() {
    std::vector<pid_t> tids;
    DIR* d = opendir("/proc/self/task");
    if (!d) return tids;
    while (dirent* e = readdir(d)) {
        pid_t tid = std::atoi(e->d_name);
        if (tid <= 0) continue;
        if (sched_getscheduler(tid) == SCHED_BATCH) tids.push_back(tid);
    }
    closedir(d);
    return tids;
}

// True while the receive thread sleeps in its wait for input (poll), not on
// the way to it nor in a hand-over to the GUI thread.
inline bool ReceiverWaitsForInput() {
    std::vector<pid_t> tids = IdlePriorityThreads();
    if (tids.size() != 1) return false;
    std::ifstream in("/proc/self/task/" + std::to_string(tids[0]) + "/syscall");
    long number = -1;
    if (!(in >> number)) return false;  // "running"
    return number == SYS_poll || number == SYS_ppoll;
}
