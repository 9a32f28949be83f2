// Values: variables bound to controls, shown through their pictures, typing taken back or refused.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/internal.h"
#include "platform/rt/ui/picture_text.h"
#include "platform/rt/ui/window.h"

namespace rt::ui {

namespace {

// The binding holds a reference to v, not a copy, so the variable must outlive the Binding. Set is
// all or nothing: for a uint8_t, "255" is stored, while "256", "-1" and "2.5" return false and
// leave v as it was.
template <class T>
Binding bind_integer(T& v) {
    Binding b;
    b.numeric = true;
    b.get = [&v] { return std::to_string(int64_t(v)); };
    b.set = [&v](const std::string& s) {
        double d = 0;
        // A number the variable cannot hold is refused, not wrapped round.
        if (!parse_number_text(s, d) || d < double(std::numeric_limits<T>::min()) ||
            d > double(std::numeric_limits<T>::max()) || d != std::trunc(d))
            return false;
        // The checks above leave a whole number within T, so the cast loses nothing. NaN is turned
        // away too, since it never equals its own trunc.
        v = T(std::llround(d));
        return true;
    };
    return b;
}

}  // namespace

// The tighter of two limits: the control's max_length and the width of a string picture. A
// max_length of 30 over a width of 20 gives 20; when just one is set it decides, and 0 comes back
// when neither is.
int text_limit(const Control& c) {
    const rt::Picture p = rt::parse_picture(c.picture);
    const int shown = p.kind == rt::PictureKind::String ? p.width : 0;
    if (c.max_length > 0 && shown > 0) return std::min(c.max_length, shown);
    return c.max_length > 0 ? c.max_length : shown;
}

Binding bind(std::string& v) {
    Binding b;
    b.get = [&v] { return v; };
    // Set never refuses a string; its length is checked earlier, in update_one. Typing "AB  "
    // stores "AB", and nothing but blanks stores an empty string.
    b.set = [&v](const std::string& s) {
        v = s;
        while (!v.empty() && v.back() == ' ') v.pop_back();  // buffers keep strings clipped
        return true;
    };
    return b;
}
Binding bind(int32_t& v) { return bind_integer(v); }
Binding bind(int16_t& v) { return bind_integer(v); }
Binding bind(uint8_t& v) { return bind_integer(v); }
Binding bind(double& v) {
    Binding b;
    // numeric steers the code below: pictures format and read the value as a number, and
    // update_one skips the text length check.
    b.numeric = true;
    b.get = [&v] { return rt::number_text(v); };
    b.set = [&v](const std::string& s) { return parse_number_text(s, v); };
    return b;
}

std::string format_value(const std::string& value, const std::string& picture, bool numeric) {
    if (picture.empty()) return value;
    return picture_format(value, picture, numeric);
}

bool deformat_value(const std::string& shown, const std::string& picture, bool numeric, std::string& value) {
    // read_typed answers with a problem text; an empty one means the text was read and value holds
    // the result.
    return read_typed(shown, picture, numeric, value).empty();
}

// ---- values ----

void Window::display_one(int f) {
    // f counts from 1. controls_ is indexed by f - 1, while bindings_, queues_, refusals_ and
    // edited_ use f itself and so need one entry more. There is no bounds test here, so callers
    // check f first.
    Control& c = controls_[size_t(f - 1)];
    const Binding& b = bindings_[size_t(f)];
    // A drop list with both a queue and a variable goes on to the switch, where its choices are as
    // the last format_list left them.
    if (c.kind == ControlKind::List || (queues_[size_t(f)] && !b.get)) {
        format_list(f);
        return;
    }
    if (!b.get) return;
    std::string v = b.get();
    // Refused typing stays for the person to mend while the variable is as it was.
    Refusal& r = refusals_[size_t(f)];
    if (!r.problem.empty()) {
        // After a refused "abc" over a variable of 5, a display while it is still 5 returns here
        // and keeps "abc". Once the program sets 6, the refusal is dropped and 6 is shown.
        if (v == r.variable) return;
        r = {};
    }
    // The control is about to show the variable again, so update has nothing to take back until
    // the next typing.
    edited_[size_t(f)] = false;
    touch();
    switch (c.kind) {
    case ControlKind::Check: {
        double d = 0;
        bool on = parse_number_text(v, d) ? d != 0 : !v.empty();
        c.value = on ? "1" : "0";
        break;
    }
    case ControlKind::Option: {
        int index = 0;
        c.selected = 0;
        c.value = v;
        for (const auto& r : controls_)
            if (r.parent == f && r.kind == ControlKind::Radio) {
                ++index;
                // A numeric variable may also match by position among this option's radios, when a
                // radio's choice is just its text. With radios Red and Blue and a variable of 2,
                // Blue is selected and the value becomes "Blue"; update_one turns that back into
                // 2.
                if (r.choice == v || (b.numeric && std::to_string(index) == v && r.choice == r.text)) {
                    c.selected = index;
                    c.value = r.choice;
                }
            }
        break;
    }
    case ControlKind::DropList: case ControlKind::DropCombo: {
        c.value = format_value(v, c.picture, b.numeric);
        c.selected = 0;
        // The formatted value is compared, without regard to case. The last of several equal
        // choices wins, and selected stays 0 when none matches.
        for (size_t i = 0; i < c.choices.size(); ++i)
            if (rt::equal_nocase(c.choices[i], c.value)) c.selected = int(i) + 1;
        break;
    }
    case ControlKind::Progress:
        c.value = v;
        break;
    case ControlKind::Prompt: case ControlKind::String: case ControlKind::Button: case ControlKind::Group:
    case ControlKind::Tab: case ControlKind::Item: case ControlKind::Image:
        c.text = format_value(v, c.picture, b.numeric);
        break;
    default:
        c.value = format_value(v, c.picture, b.numeric);
        break;
    }
}

void Window::display(int f) {
    if (f) {
        if (control(f)) display_one(f);
        return;
    }
    for (int i = 1; i <= int(controls_.size()); ++i) display_one(i);
}

// Returns the problem to tell the person, or an empty string when the variable was set or there
// was nothing to set. It leaves edited_ and refusals_ alone; those are the callers' to change.
std::string Window::update_one(int f) {
    Control& c = controls_[size_t(f - 1)];
    const Binding& b = bindings_[size_t(f)];
    if (!b.set || !takes_value(c.kind)) return {};
    std::string v;
    if (c.kind == ControlKind::Check) {
        v = c.value == "1" ? "1" : "0";
    } else if (c.kind == ControlKind::Option) {
        v = c.value;
        // A numeric option variable takes the radio's number when radios have no values.
        if (b.numeric) {
            double d;
            if (!parse_number_text(v, d)) v = std::to_string(c.selected);
        }
    } else if (c.required && c.kind == ControlKind::Entry && rt::trim(c.value).empty()) {
        return rt::parse_picture(c.picture).kind == rt::PictureKind::Date ? "A date is needed here"
                                                                           : "This field cannot be left blank";
    } else if (std::string problem = read_typed(c.value, c.picture, b.numeric, v, c.keeps_decimals); !problem.empty()) {
        return problem;
    } else if (c.kind == ControlKind::Entry && b.numeric && (c.range_low != 0 || c.range_high != 0)) {
        // An entry given a range takes only the numbers a person can mean there.
        double d = 0;
        if (parse_number_text(v, d) && (d < c.range_low || d > c.range_high)) {
            // A limit at the far end of double stands for an open side, so the message names just
            // the other one: a range from 0 up to that maximum gives "The number cannot be below
            // 0".
            const double most = std::numeric_limits<double>::max();
            if (c.range_high >= most) return "The number cannot be below " + rt::number_text(c.range_low);
            if (c.range_low <= -most) return "The number cannot be above " + rt::number_text(c.range_high);
            return "The number must be from " + rt::number_text(c.range_low) + " to " + rt::number_text(c.range_high);
        }
    } else if (!b.numeric && (c.kind == ControlKind::Entry || c.kind == ControlKind::DropCombo ||
                               c.kind == ControlKind::Text)) {
        const int most = text_limit(c);
        problem = c.kind == ControlKind::Text ? text_length_problem(v, most) : one_line_problem(v, most);
        if (!problem.empty()) return problem;
    }
    // The binding has the last word: a well-formed number can still be too large for its variable,
    // as 40000 is for an int16_t.
    return b.set(v) ? std::string() : out_of_range(v);
}

void Window::take_typed(int f) {
    const Control& c = controls_[size_t(f - 1)];
    edited_[size_t(f)] = true;
    std::string problem;
    // update_one checks ranges for entries only, so a spin's range is tested here, before the
    // variable is touched.
    if (c.kind == ControlKind::Spin && (c.range_low != 0 || c.range_high != 0)) {
        double d;
        if (!parse_number_text(c.value, d) || d < c.range_low || d > c.range_high)
            problem = "The number must be from " + rt::number_text(c.range_low) + " to " +
                      rt::number_text(c.range_high);
    }
    if (problem.empty()) problem = update_one(f);
    if (!problem.empty()) {
        refuse(f, problem);
        return;
    }
    // The refusal must go before display_one. If the accepted value equals the one recorded at the
    // refusal, display_one would return early and leave the typing unformatted.
    refusals_[size_t(f)] = {};
    display_one(f);
    queue(Event::Accepted, f);
}

void Window::refuse(int f, const std::string& problem) {
    const Binding& b = bindings_[size_t(f)];
    // The message names the field it is about, by the prompt the person sees beside it, each
    // time it is told.
    std::string label;
    if (int p = optional_feq(controls_[size_t(f - 1)].name + ":PROMPT")) {
        for (char ch : controls_[size_t(p - 1)].text)
            if (ch != '&') label += ch;
        label = rt::trim(label);
        while (!label.empty() && (label.back() == ':' || label.back() == ' ')) label.pop_back();
    }
    const std::string told = label.empty() ? problem : label + ": " + problem;
    // The variable's present value is kept beside the message, so that display_one can tell
    // whether the program has changed it since.
    refusals_[size_t(f)] = {told, b.get ? b.get() : std::string()};
    focus_ = f;
    touch();
    queue(Event::Rejected, f);
    tell(told);
}

// Only what a person typed since the last display goes back: re-reading a shown value through
// its picture would round the variable (1234.567 shown as 1,234.57) without anyone typing.
void Window::update(int f) {
    if (f) {
        // The problem text is dropped here: no refusal is recorded, no message is told, and
        // edited_ stays set until the next display.
        if (control(f) && edited_[size_t(f)]) update_one(f);
        return;
    }
    for (int i = 1; i <= int(controls_.size()); ++i)
        if (edited_[size_t(i)]) update_one(i);
}

// Works like typing, but queues no event and tells no message. A refused value stays in the
// control with edited_ set, so a later update tries it again.
void Window::change(int f, const std::string& value) {
    Control* c = edit(f);
    if (!c) return;
    c->value = c->upper ? rt::UPPER(value) : value;
    edited_[size_t(f)] = true;
    if (update_one(f).empty()) {
        refusals_[size_t(f)] = {};
        display_one(f);
    }
}

std::string Window::contents(int f) const {
    const Control* c = control(f);
    if (!c) return {};
    return takes_value(c->kind) ? c->value : c->text;
}

void Window::refresh_list(int f) {
    if (control(f)) format_list(f);
}

void Window::format_list(int f) {
    Control& c = controls_[size_t(f - 1)];
    Queue* q = queues_[size_t(f)];
    touch();
    if (c.kind == ControlKind::List) {
        c.rows.clear();
        if (q) {
            c.rows.reserve(q->size());
            for (const auto& row : *q) c.rows.push_back(format_row(c.columns, row));
        }
        // The selection survives a refill but cannot point past the last row: 5 over 3 rows
        // becomes 3, and an empty list gives 0.
        c.selected = std::clamp(c.selected, 0, int(c.rows.size()));
    } else if (q) {
        // Drop lists over a queue take the first column (or the first field) as their value;
        // with a format, the rows keep every column for the drop-down to show.
        c.choices.clear();
        c.rows.clear();
        for (const auto& row : *q) {
            if (!c.columns.columns.empty()) {
                // choices and rows grow together, so one index finds the same queue row in both.
                auto view = format_row(c.columns, row);
                c.choices.push_back(view.empty() ? std::string() : view[0].text);
                c.rows.push_back(std::move(view));
            } else {
                c.choices.push_back(row.empty() ? std::string() : row[0]);
            }
        }
    }
}

}  // namespace rt::ui
