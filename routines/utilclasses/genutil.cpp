/*
 * Shows message boxes with fixed icons and buttons, appends range or match conditions to filter
 * text, and switches controls on or off by a value. MSG picks a box by number and turns its answer
 * into text. ADDTOFILTER checks both bounds before it appends anything and works on a copy of the
 * filter. RELIES and RELIESRANGE share is_set to decide whether the value counts as given.
 */
#include "routines/utilclasses/genutil.h"

#include <algorithm>
#include <filesystem>

#include "platform/rt/error.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/strings.h"

using utilclasses::upper_bytes;

namespace {

bool is_set(std::string_view value) {
    std::string v = rt::trim(value);
    if (v.empty()) return false;
    // A number that reads as zero is not set; any other text is.
    bool numeric = v.find_first_not_of("+-0123456789.eE ") == std::string::npos;
    // So 0.00 is not set, while 0 kg is, because of its letters.
    return !(numeric && utilclasses::text_number(v) == 0);
}

bool debug_file_present() {
    std::error_code ec;
    // Listing the folder instead of testing one name lets debug.ini in any letter case count on a
    // case-sensitive file system; a folder that cannot be listed counts as having none.
    for (const auto& e : std::filesystem::directory_iterator(".", ec))
        if (rt::equal_nocase(e.path().filename().string(), "DEBUG.INI")) return true;
    return false;
}

// A bound as a literal: '' (no bound), a quoted text with its quotes doubled, or a number.
bool literal_bound(const std::string& b) {
    if (b.empty()) return true;
    if (b.size() >= 2 && b.front() == '\'' && b.back() == '\'') {
        for (size_t i = 1; i + 1 < b.size(); ++i)
            if (b[i] == '\'') {
                // A quote inside needs a second one before the closing quote: 'O''K' passes, 'A'
                // OR 'B' fails at the quote after A.
                if (b[i + 1] != '\'' || i + 2 >= b.size()) return false;
                ++i;
            }
        return true;
    }
    size_t i = (b[0] == '-' || b[0] == '+') ? 1 : 0;
    bool digits = false, point = false;
    for (; i < b.size(); ++i) {
        if (b[i] >= '0' && b[i] <= '9') digits = true;
        else if (b[i] == '.' && !point) point = true;
        else return false;
    }
    // At least one digit is needed: -12.5 passes, a lone sign or point does not.
    return digits;
}

}  // namespace

void VSGENUTILCLASS::MSGINFO(const std::string& text, const std::string& caption) {
    rt::MESSAGE(text, caption, rt::Icon::Asterisk, "&OK", 1);
}

void VSGENUTILCLASS::MSGERROR(const std::string& text, const std::string& caption) {
    rt::MESSAGE(text, caption, rt::Icon::Exclamation, "&OK", 1);
}

int32_t VSGENUTILCLASS::MSGYN(const std::string& text, const std::string& caption) {
    return rt::MESSAGE(text, caption, rt::Icon::Question, "&Yes|&No", 2) == 1 ? 2 : 4;
}

int32_t VSGENUTILCLASS::MSGWARN(const std::string& text, const std::string& caption) {
    return rt::MESSAGE(text, caption, rt::Icon::Question, "&OK|Cancel", 2) == 1 ? 1 : 64;
}

void VSGENUTILCLASS::MSGDEBUG(const std::string& text) {
    if (!debug_file_present()) return;
    rt::MESSAGE(text + "\r\nError:  " + rt::ERROR(), "Debug", rt::Icon::Asterisk, "&OK", 1);
}

// The answer follows kind: empty for 0, "2" or "4" for 1, "Cancel" for 3, "1" or "64" for 5,
// otherwise the number rt::MESSAGE returns.
std::string VSGENUTILCLASS::MSG(const std::string& text, const std::string& caption, int32_t kind) {
    switch (kind) {
    case 0: MSGINFO(text, caption); return {};
    case 1: return std::to_string(MSGYN(text, caption));
    case 3: MSGERROR(text, caption); return "Cancel";
    case 5: return std::to_string(MSGWARN(text, caption));
    default: return std::to_string(rt::MESSAGE(text, caption));
    }
}

// An empty filter with field F, low 1, high 9 and type LONG becomes F>=1 AND F<=9. With type UPPER
// both sides are raised, so low and high 'ny' give UPPER(F)='NY'.
bool VSGENUTILCLASS::ADDTOFILTER(std::string& filter, std::string_view field, std::string_view low_in,
                                 std::string_view high_in, std::string_view type_in) {
    const std::string type = upper_bytes(rt::trim(type_in));
    const bool is_string = type == "STRING" || type == "UPPER" || type.empty();
    const bool upper = type == "UPPER";
    std::string low = rt::trim(low_in), high = rt::trim(high_in);
    const std::string f = rt::CLIP(field);
    if (low == "''") low.clear();
    if (high == "''") high.clear();
    std::string out = rt::CLIP(filter);
    const std::string high_upper = upper_bytes(high);
    const bool wild = high_upper == "'<<WILDCARDS>'", soundex = high_upper == "'<<SOUNDEX>'";
    if (!literal_bound(low) || (!wild && !soundex && !literal_bound(high))) return false;

    bool done = false;
    if (is_string && !low.empty() && (wild || soundex)) {
        out += " AND MATCH(" + f + "," + low + "," + (soundex ? "3" : upper ? "17" : "1") + ")";
        done = true;
    }
    if (!done) {
        if (!is_string) {
            const bool low_zero = utilclasses::text_number(low) == 0, high_zero = utilclasses::text_number(high) == 0;
            // For a number, a zero beside a non-zero bound means no limit on that side: 0 and 10
            // give F<=10, 5 and 0 give F>=5. Two zeros stay and give F=0.
            if (low_zero && !high_zero) low.clear();
            else if (high_zero && !low_zero) high.clear();
        }
        const std::string col = upper ? "UPPER(" + f + ")" : f;
        auto bound = [&](const std::string& b) { return upper ? upper_bytes(b) : b; };
        if (low != high || low.empty()) {
            if (!low.empty()) out += " AND " + col + ">=" + bound(low);
            if (!high.empty()) out += " AND " + col + "<=" + bound(high);
        } else {
            out += " AND " + col + "=" + bound(low);
        }
    }
    // Conditions are added with a leading AND, which must go when the filter was empty; an AND
    // left at the end of the given filter goes too when nothing was added.
    size_t lead = out.find_first_not_of(' ');
    out = lead == std::string::npos ? std::string() : out.substr(lead);
    if (out.starts_with("AND ")) out.erase(0, 4);
    out = rt::CLIP(out);
    if (out.ends_with(" AND")) out.resize(out.size() - 4);
    filter = out;
    return true;
}

void VSGENUTILCLASS::RELIES(rt::ui::Window& window, std::string_view value, std::string& target, int32_t control,
                            std::string_view default_text) {
    if (is_set(value)) {
        if (!is_set(target) && !rt::CLIP(default_text).empty()) target = std::string(default_text);
        window.enable(control);
        // Enabling comes first because Tab may have passed over the control while it was still
        // disabled.
        if (window.keycode() == rt::Key::Tab) window.select(control);
    } else {
        window.disable(control);
        target.clear();
    }
    window.display();
}

void VSGENUTILCLASS::RELIESRANGE(rt::ui::Window& window, std::string_view value, int32_t first, int32_t last) {
    const int32_t lo = std::min(first, last), hi = std::max(first, last);
    const bool set = is_set(value);
    for (int32_t feq = lo; feq <= hi && feq <= window.count(); ++feq) {
        if (feq < 1) continue;
        if (set) window.enable(feq);
        else window.disable(feq);
    }
    // Focus moves only when first directly follows the current field, such as field 7 and first 8.
    if (set && window.keycode() == rt::Key::Tab && first == window.field() + 1) window.select(first);
}
