/*
 * Turns a numeric error id into a message box and an outcome the caller can branch on. A shared
 * table gives each id its level, title and text; a per-thread state holds the file, key, message,
 * captured error and procedure names that fill the placeholders. Callers set what the text needs,
 * then Throw builds both strings under the lock, shows the box without it and maps the level and
 * the button to the result. Fatal errors end in Halt, whose function is process-wide and guarded
 * by its own mutex.
 */
#include "platform/abc/data/error.h"

#include <cstdio>
#include <cstdlib>

#include "platform/rt/error.h"
#include "platform/rt/ui/message.h"

namespace abc {
namespace {

// Function-local, so it is constructed on first use whatever the order of static initialization.
// quick_exit ends the process without running static destructors, so objects other threads still
// use are not torn down under them.
std::function<void(int)>& halt_fn() {
    static std::function<void(int)> fn = [](int) { std::quick_exit(EXIT_FAILURE); };
    return fn;
}
std::mutex halt_lock;

const std::vector<ErrorEntry>& default_table() {
    // Entries are looked up by id, so their order has no meaning; AddErrors or SetFatality on an
    // ErrorClass changes that object's copy, never this list.
    static const std::vector<ErrorEntry> t{
        {Msg::RebuildKey, Level::Notify, "Invalid Key", "%File key file is invalid. Key must be rebuilt."},
        {Msg::RebuildFailed, Level::Fatal, "Key was not built", "Error: (%ErrorText) repairing key for %File."},
        {Msg::CreateFailed, Level::Fatal, "File Creation Error", "Error: (%ErrorText) creating %File."},
        {Msg::OpenFailed, Level::Fatal, "File Access Error", "File %File could not be opened.  Error: %ErrorText."},
        {Msg::ConfirmCancel, Level::User, "Update Cancelled", "Do you want to save the changes to this record?"},
        {Msg::RetryAutoInc, Level::User, "Auto Increment Error",
         "Attempts to automatically number this record have failed.|File: %File|Key: %Key|Error: %ErrorText.|Try Again?"},
        {Msg::AddFailed, Level::Notify, "Record Insert Error",
         "An error was experienced during the creation of a record.|File: %File|Error: %ErrorText."},
        {Msg::DeleteFailed, Level::Notify, "Record was not deleted",
         "An error (%ErrorText) was experienced when deleting a record from the %File file."},
        {Msg::AbortReading, Level::Notify, "File Read Error", "Error: (%ErrorText) reading %File."},
        {Msg::RetryDelete, Level::User, "Record Delete Error",
         "An error was experienced deleting this record. Do you want to try to delete it again?"},
        {Msg::RestrictUpdate, Level::Notify, "Referential Integrity Update Error",
         "This record is referenced from the file %File. Linking field(s) have been restricted from change and "
         "have been reset to original values."},
        {Msg::RestrictDelete, Level::Notify, "Referential Integrity Delete Error",
         "This record is referenced from the file %File. This record cannot be deleted while these references "
         "exist."},
        {Msg::LogoutFailed, Level::Notify, "Transaction cancelled",
         "Error: (%ErrorText) attempting to frame the transaction on %File."},
        {Msg::PutFailed, Level::Notify, "Record was not updated",
         "An error (%ErrorText) was experienced when making changes to the %File file."},
        {Msg::DuplicateKey, Level::Notify, "Duplicate Key Error",
         "Adding this record creates a duplicate entry for the key: %Message"},
        {Msg::ConfirmDelete, Level::User, "Confirm Delete", "Are you sure you want to delete the highlighted record?"},
        {Msg::ConcurrencyFailed, Level::Notify, "Record Was Not Updated", "This record was changed by another station."},
        {Msg::ConcurrencyFailedFromForm, Level::Notify, "Record Was Not Updated",
         "This record was changed by another station.|Those changes will now be displayed. Use the Ditto Button or "
         "Ctrl+H to recall your changes."},
        {Msg::UseClosedFile, Level::Program, "File Usage Error", "Attempt to use file (%File) before it was opened"},
        {Msg::OpenReadOnly, Level::Notify, "Access Denied", "Could not get write access to %File so trying read-only."},
        {Msg::CloseFailed, Level::Notify, "File Close Error", "Error: (%ErrorText) closing %File."},
    };
    return t;
}

void replace_all(std::string& s, const std::string& what, const std::string& with) {
    // Searching resumes after the inserted text, so a value that contains its own placeholder is
    // not expanded without end. The pattern must not be empty.
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

// Drops everything up to the first colon and a trailing _Key, then splits at underscores, blanks
// and each step from a lower-case to an upper-case letter. CUS:LName_Key becomes LName in one
// word, because the N follows a capital; ORD:Ship_DateNo gives Ship, Date and No, so Ship Date #.
std::string readable_key(const std::string& label) {
    std::string k = label.substr(label.find(':') == std::string::npos ? 0 : label.find(':') + 1);
    // The length test keeps a label that is nothing but _Key, which then reads as Key instead of
    // blank.
    if (k.size() > 4 && k.compare(k.size() - 4, 4, "_Key") == 0) k.resize(k.size() - 4);
    std::vector<std::string> words(1);
    for (size_t i = 0; i < k.size(); ++i) {
        const char c = k[i];
        const bool upper = c >= 'A' && c <= 'Z', lower_before = i > 0 && k[i - 1] >= 'a' && k[i - 1] <= 'z';
        if (c == '_' || c == ' ' || (upper && lower_before)) {
            if (!words.back().empty()) words.emplace_back();
            if (c == '_' || c == ' ') continue;
        }
        words.back() += c;
    }
    std::string out;
    for (const auto& w : words) {
        if (w.empty()) continue;
        if (!out.empty()) out += ' ';
        out += w == "No" ? "#" : w;
    }
    return out;
}

ErrorClass::ErrorClass() { AddErrors(default_table()); }
ErrorClass::~ErrorClass() = default;

void ErrorClass::AddErrors(const std::vector<ErrorEntry>& entries) {
    std::lock_guard lk(lock_);
    for (const auto& e : entries) table_[e.id] = e;
}

void ErrorClass::SetFatality(int id, Level level) {
    std::lock_guard lk(lock_);
    auto it = table_.find(id);
    // An unknown id is ignored rather than added without a text.
    if (it != table_.end()) it->second.level = level;
}

// The pointer stays valid after the lock is released, since map nodes do not move and entries are
// not erased, but a later AddErrors or SetFatality changes what it points to.
const ErrorEntry* ErrorClass::Find(int id) const {
    std::lock_guard lk(lock_);
    auto it = table_.find(id);
    return it == table_.end() ? nullptr : &it->second;
}

// Creates an empty state on a thread's first use, which is why threads_ is mutable and even the
// const readers need lock_ held.
ErrorClass::ThreadState& ErrorClass::state() const { return threads_[std::this_thread::get_id()]; }

void ErrorClass::SetProcedureName(const std::string& name) {
    std::lock_guard lk(lock_);
    auto& procs = state().procedures;
    if (!name.empty())
        procs.push_back(rtrim(name));
    else if (!procs.empty())
        procs.pop_back();
    // The whole state goes with the last name, including a file, key, message or captured error
    // set earlier, so set those after this call.
    if (procs.empty()) threads_.erase(std::this_thread::get_id());  // threads come and go
}

std::string ErrorClass::GetProcedureName() const {
    std::lock_guard lk(lock_);
    const auto& procs = state().procedures;
    return procs.empty() ? std::string{} : procs.back();
}

void ErrorClass::SetFile(const std::string& file) {
    std::lock_guard lk(lock_);
    state().file = file;
}

void ErrorClass::SetKey(const std::string& key) {
    std::lock_guard lk(lock_);
    state().key = key;
}

void ErrorClass::SetMessage(const std::string& message) {
    std::lock_guard lk(lock_);
    state().message = message;
}

void ErrorClass::SetErrors() { SetErrors(rt::ERRORCODE(), rt::ERROR()); }

void ErrorClass::SetErrors(int code, const std::string& text) {
    std::lock_guard lk(lock_);
    auto& st = state();
    st.captured = true;
    st.code = code;
    st.error_text = text;
}

std::string ErrorClass::substitute(const std::string& templ, const ThreadState& st) const {
    std::string s = templ;
    // Without a capture the runtime's live error is read, so a runtime call made between the
    // failure and the message can change what is shown.
    int code = st.captured ? st.code : rt::ERRORCODE();
    std::string text = st.captured ? st.error_text : rt::ERROR();
    replace_all(s, "%File", st.file);
    replace_all(s, "%Key", readable_key(st.key));
    replace_all(s, "%ErrorText", text);
    replace_all(s, "%ErrorCode", std::to_string(code));
    replace_all(s, "%Message", st.message);
    replace_all(s, "%Procedure", st.procedures.empty() ? std::string{} : st.procedures.back());
    return s;
}

std::string ErrorClass::SubsString(int id) const {
    // Locks again when called from Throw or Message, which works because lock_ is recursive.
    std::lock_guard lk(lock_);
    auto it = table_.find(id);
    if (it == table_.end()) return "Unknown error " + std::to_string(id);
    return substitute(it->second.text, state());
}

std::string ErrorClass::SubsTitle(int id) const {
    std::lock_guard lk(lock_);
    auto it = table_.find(id);
    std::string title = it == table_.end() ? std::string("Error") : substitute(it->second.title, state());
    // The registered procedure names the window the error came from.
    const auto& procs = state().procedures;
    // With Customers registered, File Access Error reads File Access Error (Customers).
    if (!procs.empty() && !procs.back().empty()) title += " (" + procs.back() + ")";
    return title;
}

int ErrorClass::Show(const std::string& text, const std::string& caption, const char* icon, int buttons,
                     int default_button) {
    return rt::MESSAGE(text, caption, icon, buttons, default_button);
}

Level ErrorClass::Throw(int id) {
    Level level;
    std::string text, caption;
    {
        // Snapshot under the lock; the box itself is shown without it so other threads go on.
        std::lock_guard lk(lock_);
        auto it = table_.find(id);
        // An id missing from the table is treated as a programming mistake: it is shown with the
        // text Unknown error and its number, and returns Program.
        level = it == table_.end() ? Level::Program : it->second.level;
        text = SubsString(id);
        caption = SubsTitle(id);
        // The capture serves one message only; file, key and message text stay set for later ones.
        state().captured = false;
    }
    switch (level) {
    // No box is shown, though the captured error has been used up all the same.
    case Level::Benign:
    case Level::Cancel:
        return level;
    case Level::User: {
        // A question to try again defaults to No: unanswered (no display, a box left to its
        // default) it gives up rather than asking without end.
        const bool retry = id == Msg::RetryAutoInc || id == Msg::RetryDelete;
        int b = Show(text, caption, rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                     retry ? rt::Button::No : rt::Button::Yes);
        return b == rt::Button::Yes ? Level::Benign : Level::Cancel;
    }
    case Level::Fatal: {
        // Written out as well: a station without a display would end without a word.
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), rt::message_lines(text).c_str());
        std::fflush(stderr);
        Show(text + "  Press OK to end this application", caption, rt::Icon::Hand, rt::Button::Ok, rt::Button::Ok);
        // Returns only when SetHalt installed a function that returns, or an empty one; the caller
        // then sees Fatal.
        Halt(id);
        return Level::Fatal;
    }
    case Level::Program:
        Show(text, caption, rt::Icon::Hand, rt::Button::Ok, rt::Button::Ok);
        return Level::Program;
    case Level::Notify:
    default:
        Show(text, caption, rt::Icon::Exclamation, rt::Button::Ok, rt::Button::Ok);
        return Level::Notify;
    }
}

Level ErrorClass::ThrowFile(int id, const std::string& file) {
    SetFile(file);
    return Throw(id);
}

Level ErrorClass::ThrowMessage(int id, const std::string& message) {
    SetMessage(message);
    return Throw(id);
}

// The entry's level plays no part here: the caller picks the buttons and acts on the one pressed.
int ErrorClass::Message(int id, int buttons, int default_button) {
    std::string text, caption;
    {
        std::lock_guard lk(lock_);
        text = SubsString(id);
        caption = SubsTitle(id);
        state().captured = false;
    }
    return Show(text, caption, rt::Icon::Question, buttons, default_button);
}

void ErrorClass::Halt(int id) {
    std::function<void(int)> halt;
    {
        std::lock_guard hk(halt_lock);
        // Copied so the call runs without halt_lock, which is not recursive: a halt function may
        // itself call SetHalt.
        halt = halt_fn();
    }
    if (halt) halt(id);
}

void ErrorClass::SetHalt(std::function<void(int)> halt) {
    std::lock_guard hk(halt_lock);
    halt_fn() = std::move(halt);
}

}  // namespace abc
