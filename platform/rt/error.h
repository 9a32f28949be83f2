#pragma once
// The runtime's error state: set by each file operation, read by the caller right after it.
// One state per thread.
#include <string>

namespace rt {

// Codes the system tests (same numbers as the runtime it was written for).
namespace err {
inline constexpr int NoError = 0;
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int NoMemory = 8;
inline constexpr int EntryNotFound = 30;       // queue entry / printer not found
inline constexpr int FileLocked = 32;          // file is already locked
inline constexpr int RecordNotAvailable = 33;  // NEXT/PREVIOUS ran off the end
inline constexpr int RecordNotFound = 35;
inline constexpr int InvalidDataFile = 36;
inline constexpr int FileNotOpen = 37;
inline constexpr int InvalidKeyLength = 38;
inline constexpr int DuplicateKey = 40;
inline constexpr int RecordHeld = 43;
inline constexpr int InvalidKeyFile = 46;      // keys must be rebuilt
inline constexpr int InvalidRecordDecl = 47;
inline constexpr int FileAlreadyOpen = 52;
inline constexpr int TransactionActive = 56;   // LOGOUT already active
inline constexpr int NotSupported = 80;
inline constexpr int RecordChanged = 89;       // changed by another station since it was read
inline constexpr int FileSystemError = 90;
inline constexpr int NoTransaction = 91;       // COMMIT/ROLLBACK without LOGOUT
}  // namespace err

int ERRORCODE();
std::string ERROR();        // the text of the current error ("" when none)
std::string ERRORFILE();    // the file the error is about ("" when none)
int FILEERRORCODE();        // the driver's own code behind ERRORCODE 90
std::string FILEERROR();    // the driver's own text behind ERRORCODE 90

// Setting the state (the runtime's own parts do this after each operation).
void SETERROR(int code, std::string file = {}, std::string detail = {});
void CLEARERROR();
// The standard text of a code.
std::string error_text(int code);

}  // namespace rt
