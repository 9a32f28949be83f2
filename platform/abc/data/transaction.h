#pragma once
// A save that writes several files: all of it or none of it.
//
//   abc::Transaction tx(Errors, {&FINANCE, &INVOICE, &CUSTOMER});
//   if (!tx) return Level::Notify;            // could not start: already reported
//   ... writes; on any failure just return ... // the destructor rolls back
//   if (!tx.commit()) return Level::Notify;   // reported; every file is as it was
//
// Inside another transaction of the same thread the object joins it: its commit leaves the
// decision to the outer one, and a joined transaction that ends without committing makes the
// outer commit roll back and fail instead of writing half a save.
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/abc/data/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/file/waits.h"

namespace abc {

class Transaction {
public:
    // errors: where a failure to start or to commit is reported (nullptr: not shown, the
    // runtime's error state still tells). seconds: how long it waits for another station's
    // locks; unless given, as long as the station waits for any lock (rt::file::lock_wait).
    Transaction(ErrorClass* errors, std::initializer_list<rt::file::File*> files,
                int seconds = rt::file::kStationWait);
    Transaction(ErrorClass* errors, const std::vector<rt::file::File*>& files, int seconds = rt::file::kStationWait);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Whether the transaction is open: started (or joined) and not yet ended.
    explicit operator bool() const { return state_ == State::Open; }
    bool joined() const { return joined_; }

    // Writes everything; false when the commit failed (reported; nothing was written) or the
    // transaction was not open.
    bool commit();
    // Undoes everything written since the start.
    void rollback();

private:
    void begin(const std::vector<rt::file::File*>& files, int seconds);
    void report(int msg);

    enum class State { Failed, Open, Committed, RolledBack };
    ErrorClass* errors_;
    State state_ = State::Failed;
    bool joined_ = false;
};

}  // namespace abc
