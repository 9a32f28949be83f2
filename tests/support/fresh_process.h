#pragma once
// Child processes for tests and benchmarks. A process with threads must not fork and then run
// work in the child: a lock another thread held at the fork (the allocator's, SQLite's, the
// storage layer's) stays held there for ever, and the thread sanitizer refuses threads started
// after such a fork. Work like that runs in a fresh process instead: this program started again
// in a worker mode of its own, told what to do through its environment (start_self; a gtest
// binary's worker test through start_worker). A child that needs nothing but the parent's memory
// may still be forked, where the process has one thread (fork_alone).
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// The names of this process's threads ("name, name"), for a message.
inline std::string thread_names() {
    std::string out;
    std::error_code ec;
    for (const auto& t : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::string name;
        std::getline(std::ifstream(t.path() / "comm"), name);
        out += (out.empty() ? "" : ", ") + name;
    }
    return out;
}

// The threads a sanitizer's runtime may keep beside the program's (the thread sanitizer's
// background thread, started with the first thread the program starts): they take no lock the
// child could need. Under that tool one more thread may thus be the program's own and go
// unnoticed here; the tool itself then stops a child that starts threads.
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

// A gtest worker: a test of the binary (by convention "<Suite>.Worker") that skips unless this
// process was started for it, and then does a child's work in the folder of its starter.
inline constexpr const char* kWorkerVariable = "FRESH_PROCESS_WORKER";
inline constexpr const char* kFolderVariable = "FRESH_PROCESS_FOLDER";
inline constexpr const char* kReadyVariable = "FRESH_PROCESS_READY_FD";

struct Worker {
    pid_t pid = -1;
    int from = -1;  // the read end of the worker's pipe to its starter (-1: none)
};

// Starts the worker test `test` ("Suite.Worker") of this binary in the current folder, with `env`
// ("NAME=value") added and a pipe from it (Worker::from; the worker writes through ready_fd()).
// pid -1 when it could not be started.
inline Worker start_worker(const std::string& test, std::vector<std::string> env = {}) {
    Worker w;
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return w;
    env.push_back(std::string(kWorkerVariable) + "=" + test);
    env.push_back(std::string(kFolderVariable) + "=" + std::filesystem::current_path().string());
    env.push_back(std::string(kReadyVariable) + "=" + std::to_string(pipe_ends[1]));
    w.pid = start_self({"--gtest_filter=" + test}, env, pipe_ends[1]);
    ::close(pipe_ends[1]);
    if (w.pid < 0) ::close(pipe_ends[0]);
    else w.from = pipe_ends[0];
    return w;
}

// In a worker test: whether this process was started for `test`, and then, after it has moved
// to its starter's folder, true.
inline bool worker_for(const std::string& test) {
    const char* named = std::getenv(kWorkerVariable);
    if (!named || test != named) return false;
    if (const char* folder = std::getenv(kFolderVariable)) std::filesystem::current_path(folder);
    return true;
}
// In a worker: the pipe to its starter (-1 none).
inline int ready_fd() {
    const char* fd = std::getenv(kReadyVariable);
    return fd && *fd ? std::atoi(fd) : -1;
}
// An environment variable of the worker's ("" when unset).
inline std::string var(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// fork() for a child that runs code of the parent's: only while this process has one thread.
// Else no fork, -1, and `why` says so.
inline pid_t fork_alone(std::string& why) {
    const int n = threads();
    if (n < 1) {
        why = "fork() refused: the threads of this process cannot be counted (/proc/self/status)";
        return -1;
    }
    if (n > 1 + tool_threads()) {
        why = "fork() refused: this process has " + std::to_string(n) + " threads (" + thread_names() +
              "), and a lock one of them holds would stay held in the child; run the child's work in a fresh "
              "process (tests/support/fresh_process.h, start_self)";
        return -1;
    }
    return ::fork();
}

}  // namespace fresh_process
