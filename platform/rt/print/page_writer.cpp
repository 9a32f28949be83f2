/*
 * Moves finished pages through a queue to one thread that stores them. submit queues a page, run
 * stores it and puts the result and the emptied-of-duty page aside, and collect and take_spare
 * hand those back. All of these lists and flags are guarded by mu_.
 */
#include "platform/rt/print/page_writer.h"

#include "platform/rt/print/printer.h"

namespace rt::print {
namespace {
// Pages waiting before the writer is woken (one wake-up for several pages), and at most.
constexpr size_t kBatch = 4, kMost = 16;
}  // namespace

// Settled first, because postponed numbers have empty texts until then.
StoredPage store_page(Page& page, int page_no, const std::string& name) {
    page.settle();
    StoredPage s;
    if (!name.empty()) {
        if (page.save(name, &s.error)) s.name = name;
        return s;
    }
    s.name = make_page_file(page_no, page.serialize());
    if (s.name.empty()) s.error = "The page could not be written in " + page_folder() + ".";
    return s;
}

// run tests stop_ only after emptying the queue, so pages already submitted are still stored
// before the join returns.
PageWriter::~PageWriter() {
    {
        std::lock_guard lk(mu_);
        stop_ = true;
    }
    work_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void PageWriter::submit(Page&& page, int page_no, std::string name) {
    std::unique_lock lk(mu_);
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    if (jobs_.size() >= kMost) {
        // Wakes the writer even for less than a batch; without the flag its wait condition could
        // keep it asleep.
        flush_ = true;
        work_.notify_one();
        done_.wait(lk, [&] { return jobs_.size() < kMost; });
    }
    jobs_.push_back(Job{std::move(page), page_no, std::move(name)});
    if (jobs_.size() >= kBatch) work_.notify_one();
}

bool PageWriter::take_spare(Page& into) {
    std::lock_guard lk(mu_);
    if (spares_.empty()) return false;
    into = std::move(spares_.back());
    spares_.pop_back();
    return true;
}

void PageWriter::collect(std::vector<StoredPage>& out, bool wait) {
    std::unique_lock lk(mu_);
    if (wait && (!jobs_.empty() || busy_)) {
        flush_ = true;
        work_.notify_one();
        // A page being stored has left jobs_ already, so busy_ must be zero too.
        done_.wait(lk, [&] { return jobs_.empty() && busy_ == 0; });
    }
    for (auto& s : stored_) out.push_back(std::move(s));
    stored_.clear();
}

void PageWriter::run() {
    std::unique_lock lk(mu_);
    for (;;) {
        work_.wait(lk, [&] { return stop_ || flush_ || jobs_.size() >= kBatch; });
        while (!jobs_.empty()) {
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            ++busy_;
            // Storing runs unlocked, so submit can queue pages meanwhile.
            lk.unlock();
            StoredPage s = store_page(job.page, job.page_no, job.name);
            lk.lock();
            --busy_;
            stored_.push_back(std::move(s));
            spares_.push_back(std::move(job.page));
            done_.notify_all();
        }
        flush_ = false;
        if (stop_) return;
    }
}

}  // namespace rt::print
