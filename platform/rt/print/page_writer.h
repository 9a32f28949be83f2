#pragma once
// A long report's finished pages are turned into page files by a thread of its own while the
// report lays out the next ones: serializing and storing a page is about a quarter of a long
// listing's time. Pages come out in the order they went in; the pages handed back are the
// report's to clear (their texts were allocated on its thread and are freed there).
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/rt/print/page.h"

namespace rt::print {

struct StoredPage {
    std::string name;   // the page file; empty when it could not be written
    std::string error;  // why, then
};
// Writes the page to `name` (a report that names its pages), else makes it a page file; its
// numbers made text first.
StoredPage store_page(Page& page, int page_no, const std::string& name);

class PageWriter {
public:
    PageWriter() = default;
    ~PageWriter();
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    // Hands over a finished page: written to `name` when the report names its pages, else made a
    // page file. Waits while several pages are still to be written (memory stays bounded).
    void submit(Page&& page, int page_no, std::string name);
    // A page handed back after writing (its operations still there, their room kept), if any.
    bool take_spare(Page& into);
    // The pages stored since the last call, in order; with `wait`, every page handed over.
    void collect(std::vector<StoredPage>& out, bool wait);

private:
    struct Job {
        Page page;
        int page_no = 0;
        std::string name;
    };
    void run();

    std::mutex mu_;
    std::condition_variable work_, done_;
    std::deque<Job> jobs_;
    std::vector<StoredPage> stored_;
    std::vector<Page> spares_;
    size_t busy_ = 0;  // jobs taken and not yet stored
    bool flush_ = false, stop_ = false;
    std::thread thread_;
};

}  // namespace rt::print
