/*
 * Makes text fit a width as text_width measures it in a given font: wrap spreads it over as many
 * lines as it needs, while fit keeps one line and drops the end. Neither keeps any state here.
 */
#include "platform/rt/print/text_fit.h"

#include <algorithm>
#include <string_view>

#include "platform/rt/print/fonts.h"

namespace rt::print {

std::vector<std::string> wrap(const std::string& text, const Font& f, int width) {
    std::vector<std::string> lines;
    // A width of 0 or less means no limit, so only the text's own line breaks split it.
    auto fits = [&](const std::string& s) { return width <= 0 || text_width(f.face, f.style, f.size, s) <= width; };
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find_first_of("\r\n", start);
        std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        std::string line;
        size_t i = 0;
        while (i < para.size()) {
            size_t sp = para.find(' ', i);
            std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
            std::string trial = line.empty() ? word : line + " " + word;
            if (fits(trial)) {
                line = trial;
            } else {
                // The line so far goes out first, so an overlong word starts on a line of its own.
                if (!line.empty()) lines.push_back(line);
                line.clear();
                // A word too long for a line is cut where it must be (never inside a UTF-8 character).
                while (!fits(word)) {
                    size_t cut = word.size();
                    while (cut > 1 && !fits(word.substr(0, cut))) {
                        --cut;
                        while (cut > 1 && (static_cast<unsigned char>(word[cut]) & 0xc0) == 0x80) --cut;
                    }
                    lines.push_back(word.substr(0, cut));
                    word.erase(0, cut);
                }
                // What is left of a cut word stays open, and the next words may join it.
                line = word;
            }
            if (sp == std::string::npos) break;
            i = sp + 1;
        }
        lines.push_back(line);
        if (nl == std::string::npos) break;
        // CR LF counts as one break: "a\r\nb" gives two lines, "a\n\nb" three with a blank
        // between.
        start = nl + ((text[nl] == '\r' && nl + 1 < text.size() && text[nl + 1] == '\n') ? 2 : 1);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::string fit(const std::string& text, const std::string& face, int style, double size, int width) {
    if (text_width(face, style, size, text) <= width) return text;
    std::vector<size_t> ends;  // where a character ends
    for (size_t i = 1; i <= text.size(); ++i)
        if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) ends.push_back(i);
    // The first end whose text is too wide: the one before it is the longest that fits.
    auto too_wide = std::partition_point(ends.begin(), ends.end(), [&](size_t e) {
        // The binary search relies on a longer prefix never measuring narrower.
        return text_width(face, style, size, std::string_view(text).substr(0, e)) <= width;
    });
    // For "abc" the ends are 1, 2, 3; if only "ab" fits, too_wide points at 3 and 2 bytes stay.
    // When even the first character is too wide, the result is empty.
    std::string s = text.substr(0, too_wide == ends.begin() ? 0 : *(too_wide - 1));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace rt::print
