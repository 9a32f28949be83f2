#pragma once
// The error manager: one per process (or per library), shared by every thread. It keeps the
// message table, the procedure names the windows register, and shows a message for an error id
// with the file, key and error text of the calling thread filled in.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace abc {

// Outcome of a manager operation; Benign (0) is success.
enum class Level : int { Benign = 0, User = 1, Program = 2, Fatal = 3, Cancel = 4, Notify = 5 };

// Ids of the message table. The numbers are fixed: callers and texts refer to them.
namespace Msg {
inline constexpr int RebuildKey = 1;
inline constexpr int RebuildFailed = 2;
inline constexpr int CreateFailed = 3;
inline constexpr int OpenFailed = 4;
inline constexpr int ConfirmCancel = 10;
inline constexpr int RetryAutoInc = 11;
inline constexpr int AddFailed = 12;
inline constexpr int DeleteFailed = 13;
inline constexpr int AbortReading = 18;
inline constexpr int RetryDelete = 20;
inline constexpr int RestrictUpdate = 22;
inline constexpr int RestrictDelete = 23;
inline constexpr int LogoutFailed = 24;
inline constexpr int PutFailed = 25;
inline constexpr int DuplicateKey = 26;
inline constexpr int ConfirmDelete = 27;
inline constexpr int ConcurrencyFailed = 28;
inline constexpr int ConcurrencyFailedFromForm = 29;
inline constexpr int UseClosedFile = 30;
inline constexpr int OpenReadOnly = 31;
inline constexpr int CloseFailed = 32;
}  // namespace Msg

struct ErrorEntry {
    int id = 0;
    Level level = Level::Notify;  // how it is shown: User asks yes/no, Fatal ends the program
    std::string title;            // the message box caption
    std::string text;             // "|" breaks lines; %File %Key %ErrorText %ErrorCode %Message %Procedure
};

// A key as a person reads it in a message: "SEN:StockNo_Key" is "Stock #", never the label.
std::string readable_key(const std::string& label);

class ErrorClass {
public:
    ErrorClass();
    virtual ~ErrorClass();
    ErrorClass(const ErrorClass&) = delete;
    ErrorClass& operator=(const ErrorClass&) = delete;

    // Adds entries to the table (an entry with an existing id replaces it).
    void AddErrors(const std::vector<ErrorEntry>& entries);
    void SetFatality(int id, Level level);
    const ErrorEntry* Find(int id) const;  // the table entry, nullptr for an unknown id

    // Registers the calling thread's procedure name (trailing blanks dropped); with no name,
    // removes the thread's latest entry. Entries nest: a form on a browse's thread shows its own
    // name until it clears it.
    void SetProcedureName(const std::string& name = {});
    std::string GetProcedureName() const;

    // The calling thread's substitutions for the next message.
    void SetFile(const std::string& file);
    void SetKey(const std::string& key);
    void SetMessage(const std::string& message);
    // Captures the runtime's current error (code and text) for the next message; without it the
    // message shows the runtime's error as it stands when thrown.
    void SetErrors();
    void SetErrors(int code, const std::string& text);

    // Shows the message of `id` as its level says and returns the outcome: Benign (no message,
    // or User answered yes), Cancel (User answered no), Notify, Program, Fatal (after the halt).
    Level Throw(int id);
    Level ThrowFile(int id, const std::string& file);
    Level ThrowMessage(int id, const std::string& message);
    // Shows the message of `id` with the given buttons and returns the button pressed.
    int Message(int id, int buttons, int default_button = 0);
    // The texts of `id` with the thread's substitutions made (as the box would show them).
    std::string SubsString(int id) const;
    std::string SubsTitle(int id) const;

    // What a fatal error does after its message; the default ends the process. Tests replace it.
    static void SetHalt(std::function<void(int id)> halt);
    // Ends the program as a fatal error does (id: the message that ended it, 0 none).
    static void Halt(int id);

protected:
    struct ThreadState {
        std::string file, key, message;
        bool captured = false;
        int code = 0;
        std::string error_text;
        std::vector<std::string> procedures;
    };
    ThreadState& state() const;  // the calling thread's (callers hold lock_)
    std::string substitute(const std::string& templ, const ThreadState& st) const;
    virtual int Show(const std::string& text, const std::string& caption, const char* icon, int buttons,
                     int default_button);

private:
    mutable std::recursive_mutex lock_;
    std::map<int, ErrorEntry> table_;
    mutable std::map<std::thread::id, ThreadState> threads_;
};

}  // namespace abc
