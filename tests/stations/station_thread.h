// One station of a test beside another over one folder: a thread with its own file managers and
// connections to the folder's files.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "data/managers/managers.h"

namespace stations_test {

// A station: a thread of its own, with its own file managers and connections to the folder's
// files, doing what it is handed one piece at a time.
class Station {
public:
    Station() : thread_([this] { loop(); }) {}
    ~Station() {
        run({});
        thread_.join();
    }
    // Runs `work` at the station and waits for it.
    void operator()(const std::function<void()>& work) { run(work); }

private:
    void run(const std::function<void()>& work) {
        std::unique_lock lock(m_);
        work_ = work;
        end_ = !work;
        given_ = true;
        cv_.notify_all();
        cv_.wait(lock, [&] { return !given_; });
    }
    void loop() {
        for (;;) {
            std::unique_lock lock(m_);
            cv_.wait(lock, [&] { return given_; });
            if (end_) {
                data::DataLayerKill();
                given_ = false;
                cv_.notify_all();
                return;
            }
            lock.unlock();
            work_();
            lock.lock();
            given_ = false;
            cv_.notify_all();
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::function<void()> work_;
    bool given_ = false, end_ = false;
    std::thread thread_;
};

}  // namespace stations_test
