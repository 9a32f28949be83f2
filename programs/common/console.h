#pragma once
// The programs run without a display: every message box they raise is also written to the
// terminal (errors to standard error) and answered with its default button, and long passes
// print their progress.
#include <cstdint>
#include <string>
#include <vector>

namespace programs {

// The command line of a program that takes only flags. `known` are the flags it accepts besides
// --help; "-h" is --help too. False when an argument is none of them (told on stderr, with the
// usage); `help` is set when --help was given, and the caller then prints its help and does
// nothing else.
bool read_flags(int argc, char** argv, const std::vector<std::string>& known, std::vector<std::string>& given,
                bool& help);
// Asks a yes-or-no question on the terminal; only "y" or "yes" (any case) is a Yes. No answer
// (the end of the input) is a No.
bool ask_yes(const std::string& question);

// Routes the message boxes of this process to the terminal.
void install_console();
// One line to standard output, flushed at once (a fatal error ends the process without flushing).
void say(const std::string& line);
void warn(const std::string& line);

// Progress of one pass: a line when it starts, one at every tenth on long passes, one at the end.
class Progress {
public:
    Progress(std::string what, int64_t total);
    void step();
    int64_t done() const { return done_; }
    // The closing line, with an optional note ("stopped: ...").
    void finish(const std::string& note = {});

private:
    std::string what_;
    int64_t total_;
    int64_t done_ = 0;
    int next_tenth_ = 1;
    bool finished_ = false;
};

}  // namespace programs
