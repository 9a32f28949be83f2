#pragma once
// Raw output to a port, a shared printer or a file, and the cash-drawer code built on it.
//
// Windows port names map to device paths through section "Ports" of the settings: an entry
// named after the port ("COM1", "LPT2", "\\server\printer") gives its path; without one COMn is
// /dev/ttyS(n-1) and LPTn is /dev/lp(n-1). "PrinterPort <printer>" (or "PrinterPort", default
// "LPT1:") names the port of the thread's current printer. Any other name is a file (backslashes
// read as "/"), created when missing and appended to.
#include <cstdint>
#include <string>
#include <string_view>

namespace abc {
class INIClass;
}

namespace Device {
inline constexpr uint8_t Ok = 0;
inline constexpr uint8_t OpenFailed = 1;
inline constexpr uint8_t ShortWrite = 2;
inline constexpr uint8_t CloseFailed = 3;
inline constexpr uint8_t SeekFailed = 4;
}  // namespace Device

// Writes text to target (or, when use_printer_port is set, to the current printer's port),
// followed by CR LF when add_line_end is set or line_end_flag is 1, unless the text is a single
// form feed. Returns a Device:: result; tables::devices::last_error() tells why it failed.
uint8_t SendToDevice(const std::string& text, const std::string& target, uint8_t use_printer_port,
                     uint8_t line_end_flag, uint8_t add_line_end);

namespace tables::devices {

// The settings the port map is read from; without one, the program's own settings file.
void set_settings(abc::INIClass* settings);

// The path a port or file name is written to; "" when a network name has no entry.
std::string device_path(std::string_view name);

// This thread's reason for its latest failed SendToDevice (port, path and system message).
const std::string& last_error();

// "<" + code1 + "," + code2 + "," + code3 + ">", each code clipped.
std::string cash_drawer_text(std::string_view code1, std::string_view code2, std::string_view code3);

// Sends the drawer code to the port; the result, with message set to what the caller shows
// ("" for 0).
uint8_t open_cash_drawer(std::string_view code1, std::string_view code2, std::string_view code3,
                         std::string_view port, std::string& message);

// The message for a SendToDevice result on that port ("" for 0).
std::string result_message(uint8_t result, std::string_view port);

}  // namespace tables::devices
