/*
 * Plays the server side of one SMTP conversation on a thread of its own. The constructor opens the
 * port and starts serve(), which answers command by command and appends what it hears to commands_
 * and data_. Those two have no lock, so a test calls finish(), which joins the thread, before it
 * reads them.
 */
#include "tests/mail/fake_smtp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace mailtest {

namespace {

// Limits each single wait for the client, not the whole conversation.
constexpr int kWaitMs = 5000;
constexpr int kMaxLines = 200;

// One line (without CRLF); false on timeout or close.
bool read_line(int fd, std::string& pending, std::string& line) {
    for (int rounds = 0; rounds < 10000; ++rounds) {
        // pending outlives the call because one recv may bring several lines or part of one:
        // "DATA\r\nSub" yields "DATA" and leaves "Sub" for the next call.
        if (auto eol = pending.find("\r\n"); eol != std::string::npos) {
            line = pending.substr(0, eol);
            pending.erase(0, eol + 2);
            return true;
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kWaitMs) <= 0) return false;
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        pending.append(buf, size_t(n));
    }
    return false;
}

// MSG_NOSIGNAL keeps a client that has already hung up from killing the test process with SIGPIPE;
// the next read_line notices the closed connection.
void say(int fd, const std::string& text) {
    std::string line = text + "\r\n";
    (void)!::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
}

bool starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

FakeSmtp::FakeSmtp(Outcome outcome) : outcome_(outcome) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so parallel test processes don't collide;
    // getsockname reads back the choice.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 1) != 0 || ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("fake SMTP server cannot listen");
    port_ = ntohs(addr.sin_port);
    // Started last, when the socket is listening and the members serve() uses are ready.
    thread_ = std::thread([this] { serve(); });
}

FakeSmtp::~FakeSmtp() { finish(); }

void FakeSmtp::finish() {
    // The joinable and descriptor checks let the destructor call this again after a test did. The
    // socket is closed after the join because serve() polls it.
    if (thread_.joinable()) thread_.join();
    if (listen_fd_ >= 0) ::close(listen_fd_);
    listen_fd_ = -1;
}

void FakeSmtp::serve() {
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, kWaitMs) <= 0) return;
    int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) return;
    std::string pending, line;
    say(fd, "220 fake.test ESMTP");
    for (int n = 0; n < kMaxLines && read_line(fd, pending, line); ++n) {
        commands_.push_back(line);
        if (starts(line, "EHLO")) {
            say(fd, "250-fake.test");
            // The hyphen in "250-" announces a further line and the space in "250 " ends the
            // reply. AUTH is offered only for RejectLogin, and STARTTLS is not offered.
            say(fd, outcome_ == Outcome::RejectLogin ? "250 AUTH PLAIN" : "250 SIZE 10000000");
        } else if (starts(line, "AUTH")) {
            say(fd, "535 5.7.8 Authentication credentials invalid");
        } else if (starts(line, "MAIL FROM")) {
            say(fd, "250 OK");
        } else if (starts(line, "RCPT TO")) {
            say(fd, outcome_ == Outcome::RejectRecipient ? "550 5.1.1 No such user" : "250 OK");
        } else if (line == "DATA") {
            // The message runs up to a line with a lone dot, which is not stored.
            say(fd, "354 End data with <CR><LF>.<CR><LF>");
            while (n++ < 100000 && read_line(fd, pending, line) && line != ".") data_ += line + "\r\n";
            say(fd, outcome_ == Outcome::RejectData ? "554 5.6.0 Message refused" : "250 OK queued");
        } else if (line == "QUIT") {
            say(fd, "221 Bye");
            break;
        } else {
            say(fd, "502 Command not implemented");
        }
    }
    ::close(fd);
}

void use_server(abc::INIClass& ini, const FakeSmtp& server) {
    ini.Update("Mail", "Server", "127.0.0.1");
    ini.Update("Mail", "Port", std::to_string(server.port()));
    ini.Update("Mail", "Security", "none");
    ini.Update("Mail", "Timeout", "10");
}

}  // namespace mailtest
