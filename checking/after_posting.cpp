// The debug build's check after each posting: what a posting left wrong is written out once,
// when it first shows, so a fault points at the posting that made it.
#include <cstdio>
#include <mutex>
#include <set>

#include "checking/check.h"

namespace checking {

void after_posting(const std::filesystem::path& data_folder) {
    static std::mutex guard;
    static std::set<std::string> reported;
    thread_local Cache cache;
    thread_local std::filesystem::path cached;
    const std::filesystem::path folder = std::filesystem::absolute(data_folder);
    if (folder != cached) {
        cache.close();
        cached = folder;
    }
    Options options;
    options.integrity = false;  // the posting's own commit checked its pages
    const auto found = check_folder(folder, options, &cache);
    std::lock_guard<std::mutex> lock(guard);
    for (const auto& v : found)
        if (reported.insert(folder.string() + "\n" + v).second)
            std::fprintf(stderr, "folder check: %s: %s\n", folder.c_str(), v.c_str());
}

}  // namespace checking
