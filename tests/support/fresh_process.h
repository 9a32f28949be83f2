#pragma once
// Child processes for tests and benchmarks. A process with threads must not fork and then run
// work in the child: a lock another thread held at the fork (the allocator's, SQLite's, the
// storage layer's) stays held there for ever, and the thread sanitizer refuses threads started
// after such a fork. Work like that runs in a fresh process instead: this program started again
// in a worker mode of its own, told what to do through its environment (start_self). A child
// that needs nothing but the parent's memory may still be forked, where the process has one
// thread (fork_alone).
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace fresh_process {

// The threads of this process now, as /proc/self/status counts them; 0 when unreadable.
inline int threads() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
    return 0;
}

// The threads a sanitizer's runtime keeps beside the program's (the thread sanitizer's
// background thread): they take no lock the child could need.
inline int tool_threads() {
#if defined(__SANITIZE_THREAD__)
    return 1;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return 1;
#else
    return 0;
#endif
#else
    return 0;
#endif
}

// Starts this program again (/proc/self/exe) with `args` after its name and this process's
// environment with `env` ("NAME=value", replacing a variable of that name). `keep_fd`, when not
// negative, stays open in it under the same number. Everything is built before the fork: the
// child only execs. Its pid, or -1.
inline pid_t start_self(const std::vector<std::string>& args, const std::vector<std::string>& env,
                        int keep_fd = -1) {
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return -1;
    std::vector<char*> argv{self};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        const size_t name = eq ? size_t(eq - *e) + 1 : std::strlen(*e);
        bool replaced = false;
        for (const auto& mine : env) replaced = replaced || mine.compare(0, name, *e, name) == 0;
        if (!replaced) envp.push_back(*e);
    }
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (keep_fd >= 0) ::fcntl(keep_fd, F_SETFD, 0);
        ::execve(self, argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// fork() for a child that runs code of the parent's: only while this process has one thread.
// Else no fork, -1, and `why` says so.
inline pid_t fork_alone(std::string& why) {
    const int n = threads() - tool_threads();
    if (n != 1) {
        why = "fork() refused: this process has " + std::to_string(n) +
              " threads, and a lock one of them holds would stay held in the child; run the child's work in a "
              "fresh process (tests/support/fresh_process.h, start_self)";
        return -1;
    }
    return ::fork();
}

}  // namespace fresh_process
