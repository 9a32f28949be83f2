#pragma once
// The plumbing of a posting that writes several files in one abc::Transaction: its writes fail
// quietly and come back as a WriteFailure, which the caller reports once the transaction has
// ended (rolled back), so no other station waits on the files while a message waits for its
// answer; and the record buffers it works in go back to the caller as they were.
//
//   abc::KeptBuffers keep{INV, FIN, CUS};        // put back when `keep` ends
//   abc::Transaction tx(nullptr, files);
//   if (!tx) return abc::failure_of(primary);
//   if (abc::Failure f = abc::update(invoices)) return f;   // the destructor rolls back
//   if (!tx.commit()) return abc::failure_of(primary);
//   ...
//   if (failure) failure->report();              // after the transaction
#include <optional>
#include <string>
#include <tuple>

#include "platform/abc/data/file_manager.h"

namespace abc {

// A write that failed, as the runtime reported it; or, with no file, a posting that refused
// what it was asked (nothing written), `text` saying why.
struct WriteFailure {
    FileManager* file = nullptr;
    int code = 0;
    std::string text, duplicate_key;
    // The file manager's message for the failure, or the refusal's own.
    void report() const;
};
using Failure = std::optional<WriteFailure>;  // nullopt: everything was written

// A posting's refusal: what the clerk asked would lose or double a record.
WriteFailure refusal(std::string why);

// The failure the runtime holds now, on `file` (its duplicate key named); a failure the runtime
// gave no code (a write refused outside a transaction) counts as "no transaction".
WriteFailure failure_of(FileManager* file);

// The quiet writes of the record in the file's buffer: changed, added, or the current record
// (the one last read) deleted.
Failure update(FileManager* file);
Failure insert(FileManager* file);
Failure remove_current(FileManager* file);

// Copies of record buffers, each put back as it was when the object ends.
template <class... Records>
class KeptBuffers {
public:
    explicit KeptBuffers(Records&... buffers) : buffers_(buffers...), copies_(buffers...) {}
    ~KeptBuffers() { buffers_ = copies_; }
    KeptBuffers(const KeptBuffers&) = delete;
    KeptBuffers& operator=(const KeptBuffers&) = delete;

private:
    std::tuple<Records&...> buffers_;
    std::tuple<Records...> copies_;
};

}  // namespace abc
