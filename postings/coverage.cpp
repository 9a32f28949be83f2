/*
 * Tallies, for each marked function, its calls and how the transaction frames run under it ended.
 * A Site registers once under a mutex; counting afterwards takes no lock, only relaxed atomics and
 * a thread-local pointer to the innermost site.
 */
#include "postings/coverage.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace postings::coverage {
namespace {

std::mutex& sites_lock() {
    static std::mutex m;
    return m;
}
std::vector<Site*>& sites() {
    // Holds bare pointers that are not removed, so a Site must live as long as counts() or reset()
    // may run.
    static std::vector<Site*> all;
    return all;
}
thread_local Site* innermost = nullptr;

}  // namespace

std::string qualified_name(const char* function_name) {
    std::string s = function_name;
    // The argument list starts at the first '(' outside template brackets.
    int depth = 0;
    size_t open = s.size();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '<') ++depth;
        else if (s[i] == '>') --depth;
        else if (s[i] == '(' && depth == 0) {
            open = i;
            break;
        }
    }
    s.resize(open);
    depth = 0;
    // Scanned backwards, so '>' opens a bracket: in "std::map<int, int> ns::f" the space after the
    // comma is skipped and "ns::f" remains.
    for (size_t i = s.size(); i-- > 0;) {
        if (s[i] == '>') ++depth;
        else if (s[i] == '<') --depth;
        else if (s[i] == ' ' && depth == 0) return s.substr(i + 1);
    }
    return s;
}

Site::Site(const std::source_location& at) : function(qualified_name(at.function_name())) {
    std::lock_guard<std::mutex> hold(sites_lock());
    sites().push_back(this);
}

Reached::Reached(Site& site) : outer_(innermost) {
    site.calls.fetch_add(1, std::memory_order_relaxed);
    innermost = &site;
}
// Restoring the outer site lets a caller's later frames count for it again.
Reached::~Reached() { innermost = outer_; }

void frame_ended(bool written) {
    // A frame outside marked functions counts for none.
    if (!innermost) return;
    (written ? innermost->written : innermost->not_written).fetch_add(1, std::memory_order_relaxed);
}

std::vector<Count> counts() {
    std::map<std::string, Count> by_name;
    {
        std::lock_guard<std::mutex> hold(sites_lock());
        for (const Site* s : sites()) {
            // Overloads have separate sites but one name, so their counts add up here.
            Count& c = by_name[s->function];
            c.function = s->function;
            c.calls += s->calls.load(std::memory_order_relaxed);
            c.written += s->written.load(std::memory_order_relaxed);
            c.not_written += s->not_written.load(std::memory_order_relaxed);
        }
    }
    std::vector<Count> out;
    for (auto& [name, c] : by_name) out.push_back(c);
    return out;
}

void reset() {
    std::lock_guard<std::mutex> hold(sites_lock());
    for (Site* s : sites()) s->calls = 0, s->written = 0, s->not_written = 0;
}

}  // namespace postings::coverage
