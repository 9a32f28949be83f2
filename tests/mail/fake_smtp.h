#pragma once
// A one-connection SMTP server on 127.0.0.1 for tests: it answers one client with a scripted
// outcome, records what it was told, and stops by itself (bounded lines, poll timeouts).
#include <string>
#include <thread>
#include <vector>

#include "platform/abc/ini/ini.h"

namespace mailtest {

class FakeSmtp {
public:
    enum class Outcome { Accept, RejectRecipient, RejectData, RejectLogin };
    explicit FakeSmtp(Outcome outcome);
    ~FakeSmtp();
    int port() const { return port_; }
    // Waits for the conversation to end; the lines the client sent and the message data.
    void finish();
    const std::vector<std::string>& commands() const { return commands_; }
    const std::string& data() const { return data_; }

private:
    void serve();
    Outcome outcome_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::vector<std::string> commands_;
    std::string data_;
};

// Mail settings that send through `server`: no TLS, a short timeout.
void use_server(abc::INIClass& ini, const FakeSmtp& server);

}  // namespace mailtest
