/*
 * Handles terminal input and output for programs that run without a display. install_console
 * registers a handler that turns each message box into one text sent through say or warn and picks
 * the answer itself, so no box waits for a person. read_flags, ask_yes and Progress use the same
 * terminal directly.
 */
#include "programs/common/console.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "platform/rt/ui/message.h"

namespace programs {

void say(const std::string& line) { std::cout << line << std::endl; }
void warn(const std::string& line) { std::cerr << line << std::endl; }

bool read_flags(int argc, char** argv, const std::vector<std::string>& known, std::vector<std::string>& given,
                bool& help) {
    help = false;
    given.clear();
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            help = true;
        } else if (std::find(known.begin(), known.end(), a) != known.end()) {
            given.push_back(a);
        } else {
            // The loop goes on after an unknown argument, so one run names all of them.
            warn("Unknown argument: " + a + " (--help lists what the program takes)");
            ok = false;
        }
    }
    return ok;
}

bool ask_yes(const std::string& question) {
    std::cout << question << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) {
        std::cout << std::endl;
        return false;
    }
    // Case and trailing blanks are dropped, so "Yes " and "Y\r" are a Yes; a leading blank stays,
    // and " y" is a No.
    for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back()))) answer.pop_back();
    return answer == "y" || answer == "yes";
}

void install_console() {
    rt::set_message_handler([](const rt::MessageRequest& r) {
        std::string text;
        for (char c : r.text) text += c == '\n' ? std::string("\n  ") : std::string(1, c);
        std::string line = r.caption.empty() ? text : r.caption + ": " + text;
        if (r.icon == rt::Icon::Hand || r.icon == rt::Icon::Exclamation) warn(line);
        else say(line);
        if (r.default_button) return r.default_button;
        if (!r.button_texts.empty()) return 1;
        // With no default and no custom texts the lowest set bit wins: buttons of 6 fail the test
        // of 1 and return 2.
        for (int b = 1; b <= rt::Button::Help; b <<= 1)
            if (r.buttons & b) return b;
        return rt::Button::Ok;
    });
}

Progress::Progress(std::string what, int64_t total) : what_(std::move(what)), total_(total) {
    say(what_ + " (" + std::to_string(total_) + " records)");
}

void Progress::step() {
    ++done_;
    if (total_ < 1000 || next_tenth_ > 9) return;
    // This is done/total >= next/10 without division: of 2500 records the first line comes at 250,
    // the next at 500. The last tenth is left to finish().
    if (done_ * 10 >= total_ * next_tenth_) {
        say("  " + std::to_string(next_tenth_ * 10) + "% Completed (" + std::to_string(done_) + ")");
        ++next_tenth_;
    }
}

void Progress::finish(const std::string& note) {
    if (finished_) return;
    finished_ = true;
    say("  " + std::to_string(done_) + " records done" + (note.empty() ? std::string{} : ", " + note));
}

}  // namespace programs
