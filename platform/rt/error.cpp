/*
 * Keeps the last error of the current thread and turns it into text. A setter overwrites the whole
 * record and the getters read it without clearing it, so an error stays until the next set or
 * CLEARERROR on the same thread. error_text works from the code alone and touches no state.
 */
#include "platform/rt/error.h"
#include "platform/rt/error_saying.h"

namespace rt {
namespace {
struct ErrorState {
    int code = 0;
    std::string file;
    std::string detail;
    bool saying = false;  // ERROR() gives the detail
};
// Being thread_local, the record needs no lock, but an error set on a worker thread has to be read
// on that same thread.
thread_local ErrorState state;
}  // namespace

std::string error_text(int code) {
    switch (code) {
    case err::NoError: return "";
    case err::FileNotFound: return "File Not Found";
    case err::PathNotFound: return "Path Not Found";
    case err::TooManyOpenFiles: return "Too Many Open Files";
    case err::AccessDenied: return "Access Denied";
    case err::NoMemory: return "Insufficient Memory";
    case err::EntryNotFound: return "Entry Not Found";
    case err::FileLocked: return "File Is Already Locked";
    case err::RecordNotAvailable: return "Record Not Available";
    case err::RecordNotFound: return "Record Not Found";
    case err::InvalidDataFile: return "Invalid Data File";
    case err::FileNotOpen: return "File Not Open";
    case err::InvalidKeyLength: return "Invalid Key Length";
    case err::DuplicateKey: return "Creates Duplicate Key";
    case err::RecordHeld: return "Record Is Already Held";
    case err::InvalidKeyFile: return "Invalid Key File";
    case err::InvalidRecordDecl: return "Invalid Record Declaration";
    case err::FileAlreadyOpen: return "File Already Open";
    case err::TransactionActive: return "LOGOUT Already Active";
    case err::NotSupported: return "Function Not Supported";
    case err::RecordChanged: return "Record Changed By Another Station";
    case err::FileSystemError: return "File System Error";
    case err::NoTransaction: return "LOGOUT Not Active";
    // A code without a case still gives a usable text: 7 becomes "Error 7".
    default: return "Error " + std::to_string(code);
    }
}

int ERRORCODE() { return state.code; }
std::string ERROR() {
    // The detail wins only for code 90 or after SETERROR_SAYING, and only when it is not empty.
    // Code 5 set through SETERROR with a detail still reads "Access Denied".
    if ((state.code == err::FileSystemError || state.saying) && !state.detail.empty()) return state.detail;
    return error_text(state.code);
}
std::string ERRORFILE() { return state.file; }
int FILEERRORCODE() { return state.code == err::FileSystemError ? 1 : 0; }
std::string FILEERROR() { return state.detail; }

void SETERROR(int code, std::string file, std::string detail) {
    state.code = code;
    state.file = std::move(file);
    state.detail = std::move(detail);
    state.saying = false;
}

void SETERROR_SAYING(int code, std::string file, std::string text) {
    SETERROR(code, std::move(file), std::move(text));
    // Has to come after SETERROR, which puts the flag back to false.
    state.saying = true;
}

void CLEARERROR() { state = ErrorState{}; }

}  // namespace rt
