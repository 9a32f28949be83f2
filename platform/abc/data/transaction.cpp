/*
 * Runs a group of file writes as one unit, nesting within a thread by a flag rather than by real
 * inner transactions. The outermost object issues LOGOUT and later COMMIT or ROLLBACK. An object
 * begun while a transaction is running only joins it, and its rollback sets t_doomed, which the
 * outer commit reads. An object still open when destroyed rolls back.
 */
#include "platform/abc/data/transaction.h"

#include "platform/rt/error.h"

namespace abc {

namespace fs = rt::file;

namespace {
// Transactions of this thread that joined an outer one and ended without committing.
thread_local bool t_doomed = false;
}  // namespace

Transaction::Transaction(ErrorClass* errors, std::initializer_list<fs::File*> files, int seconds) : errors_(errors) {
    begin(std::vector<fs::File*>(files), seconds);
}

Transaction::Transaction(ErrorClass* errors, const std::vector<fs::File*>& files, int seconds) : errors_(errors) {
    begin(files, seconds);
}

void Transaction::begin(const std::vector<fs::File*>& files, int seconds) {
    if (fs::in_transaction()) {
        joined_ = true;
        state_ = State::Open;
        return;
    }
    fs::LOGOUT(seconds, files);
    // state_ stays Failed here, so the object tests false, commit refuses and the destructor has
    // nothing to undo.
    if (rt::ERRORCODE()) return report(Msg::LogoutFailed);
    state_ = State::Open;
    t_doomed = false;
}

Transaction::~Transaction() {
    if (state_ == State::Open) rollback();
}

void Transaction::report(int msg) {
    if (!errors_) return;
    int code = rt::ERRORCODE();
    std::string text = rt::ERROR(), file = rt::ERRORFILE();
    errors_->SetErrors(code, text);
    errors_->ThrowFile(msg, file);
    // The message box must not leave a success behind it.
    rt::SETERROR(code, file, text);
}

bool Transaction::commit() {
    if (state_ != State::Open) return false;
    if (joined_) {
        state_ = State::Committed;
        return true;
    }
    // Leaving Open before the outcome is known keeps the destructor from rolling back again after
    // a failed COMMIT or the doomed branch.
    state_ = State::Committed;
    if (t_doomed) {
        t_doomed = false;
        fs::ROLLBACK();
        rt::SETERROR(rt::err::NoTransaction, {}, "a part of the save failed");
        return false;
    }
    fs::COMMIT();
    if (!rt::ERRORCODE()) return true;
    report(Msg::PutFailed);
    return false;
}

void Transaction::rollback() {
    if (state_ != State::Open) return;
    state_ = State::RolledBack;
    if (joined_) {
        // The joined writes stay in place until the outer object ends; its commit() then does a
        // ROLLBACK and returns false.
        t_doomed = true;
        return;
    }
    t_doomed = false;
    // Keeps the error that made the caller give up.
    int code = rt::ERRORCODE();
    std::string text = rt::ERROR(), file = rt::ERRORFILE();
    fs::ROLLBACK();
    if (code) rt::SETERROR(code, file, text);
    else rt::CLEARERROR();
}

}  // namespace abc
