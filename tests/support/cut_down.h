#pragma once
// A failing sequence of steps cut down to the shortest that still fails, as far as removing runs
// of steps, then single steps, finds; the failing step itself stays last. `replay(steps)` runs a
// sequence from the start and says whether it held (`ok`) and, when not, at which step it failed
// (`failed_at`). Each walk (the postings' and the clerk's through the windows) replays its own way.
#include <algorithm>
#include <chrono>
#include <vector>

namespace walk_support {

template <class Step, class Replay>
std::vector<Step> cut_down(std::vector<Step> failing, Replay replay, std::chrono::seconds budget) {
    const auto until = std::chrono::steady_clock::now() + budget;
    const auto first = replay(failing);
    if (first.ok) return failing;
    failing.resize(first.failed_at + 1);
    for (size_t chunk = std::max<size_t>(1, failing.size() / 2);; chunk = std::max<size_t>(1, chunk / 2)) {
        bool removed = false;
        for (size_t at = 0; at + 1 < failing.size() && std::chrono::steady_clock::now() < until;) {
            std::vector<Step> without(failing.begin(), failing.begin() + long(at));
            const size_t end = std::min(failing.size() - 1, at + chunk);  // the failing step stays
            without.insert(without.end(), failing.begin() + long(end), failing.end());
            if (end <= at) {
                at += chunk;
                continue;
            }
            const auto o = replay(without);
            if (!o.ok) {
                without.resize(o.failed_at + 1);
                failing = std::move(without);
                removed = true;
            } else {
                at += chunk;
            }
        }
        if ((chunk == 1 && !removed) || std::chrono::steady_clock::now() >= until) break;
    }
    return failing;
}

}  // namespace walk_support
