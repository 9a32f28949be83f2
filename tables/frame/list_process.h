#pragma once
// A process over a list of records' keys (the tagged ones) rather than the whole file: each key
// is read in turn, and one no longer in the file is passed over. The progress counts the list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/abc/window/process.h"
#include "platform/rt/file/file.h"

namespace tables {

template <class Key>
class ListProcess : public abc::ProcessClass {
public:
    std::vector<Key> keys;

    void Reset() override {
        RecordsToProcess = int64_t(keys.size());
        RecordsProcessed = 0;
        PercentProgress = 0;
        started_ = true;
        done_ = false;
        next_ = 0;
        show_progress();
    }
    bool Next() override {
        while (next_ < keys.size()) {
            const Key& key = keys[next_++];
            if (Fetch(key)) return true;
            Missing(key);
        }
        return false;
    }

protected:
    // The record of `key` into its buffer; false when it is no longer in the file.
    virtual bool Fetch(const Key& key) = 0;
    virtual void Missing(const Key&) {}

private:
    size_t next_ = 0;
};

// Runs `process` over `records` records of `file` (whose view it does not walk) in the
// "Processing Records" window: the bar, `user_text`, the percentage and Cancel, `per_cycle`
// records a tick. The window's response (Completed, or Cancelled by the person).
int run_process_window(abc::ProcessClass& process, int64_t records, rt::file::File& file, const std::string& user_text,
                       int per_cycle);

template <class Key>
int run_list_process(ListProcess<Key>& process, rt::file::File& file, const std::string& user_text, int per_cycle) {
    return run_process_window(process, int64_t(process.keys.size()), file, user_text, per_cycle);
}

}  // namespace tables
