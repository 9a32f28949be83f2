#pragma once
// Where mail goes, from section "Mail" of the settings:
//   Server    SMTP host; blank = no server: messages are written to the outbox folder
//   Port      default 587 (starttls), 465 (tls), 25 (none)
//   Security  starttls (default), tls, none
//   User      account name for the login; blank = no login
//   Password  sealed (see store_password); never stored in the clear
//   From      sender when a message names none; when it is blank too, the compose window asks
//             for one and keeps the answer here
//   Outbox    folder for .eml files; default "outbox" under the working folder
//   Timeout   seconds for a whole SMTP conversation; default 60
//   CAFile    certificate bundle for the server's certificate; blank = the system's
//
// The password is sealed by the secrets layer under a key kept in a key file of the user's
// configuration folder (mode 0600), not in the data folder: $APP_MAIL_KEY_FILE, else "mail.key"
// in the settings file's folder (abc::INIClass::config_dir()).
#include <string>
#include <string_view>

namespace abc {
class INIClass;
}

namespace mail {

inline constexpr std::string_view kSection = "Mail";

struct Settings {
    std::string server;
    int port = 0;
    std::string security = "starttls";
    std::string user;
    std::string password;  // plain, in memory only
    std::string from;
    std::string outbox = "outbox";
    int timeout = 60;
    std::string ca_file;
};

// The settings object mail reads; without one, the program's own settings file
// ("Software\VazezivOzuzuduz").
void set_settings(abc::INIClass* settings);
abc::INIClass& settings();

// Reads section "Mail". false when the values cannot be used (error says why, never the password).
bool load_settings(abc::INIClass& ini, Settings& out, std::string& error);

// Seals and stores the password (blank removes it); false with a reason when it cannot.
bool store_password(abc::INIClass& ini, std::string_view plain, std::string& error);

std::string key_file();

}  // namespace mail
