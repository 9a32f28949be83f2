#pragma once
// Which posting functions ran, and how their transactions ended: what the clerk's walks read to
// tell the postings they never reached. Each posting function opens with POSTING_REACHED(); in
// use that costs an atomic increment (and a pointer kept for the thread), nothing is reported.
//
// The walks name a posting function by its qualified name ("postings::sales::save_document"),
// the list of all of them coming from the headers of postings/ (posting_functions in
// tests/support/posting_coverage.h), so one added later shows at 0.
#include <atomic>
#include <cstdint>
#include <source_location>
#include <string>
#include <vector>

namespace postings::coverage {

// One marked function: registered the first time it runs.
struct Site {
    explicit Site(const std::source_location& at);
    std::string function;  // qualified name, no return type or arguments
    std::atomic<uint64_t> calls{0};
    // The branches a posting's frame ends in: its writes committed (or joined to the caller's
    // transaction), or refused or failed and rolled back.
    std::atomic<uint64_t> written{0}, not_written{0};
};

// The innermost marked function running on this thread, while it runs: a frame's outcome is
// counted for it (a helper that frames the transaction counts for the posting that called it).
class Reached {
public:
    explicit Reached(Site& site);
    ~Reached();
    Reached(const Reached&) = delete;
    Reached& operator=(const Reached&) = delete;

private:
    Site* outer_;
};

// The Posting frame's end, counted for the innermost marked function.
void frame_ended(bool written);

struct Count {
    std::string function;
    uint64_t calls = 0, written = 0, not_written = 0;
};
// Every function reached so far in this process, by name.
std::vector<Count> counts();
// Every count back to 0 (the sites stay registered).
void reset();

// "postings::Failure postings::sales::save_document(InvoiceRecord&, bool, const InvoiceRecord*)"
// -> "postings::sales::save_document".
std::string qualified_name(const char* function_name);

}  // namespace postings::coverage

#define POSTING_REACHED()                                                                                   \
    static ::postings::coverage::Site posting_coverage_site_{std::source_location::current()};             \
    const ::postings::coverage::Reached posting_coverage_reached_ { posting_coverage_site_ }
