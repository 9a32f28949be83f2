#pragma once
// Forms by declaration: a form's controls are one nested declaration that the form frame turns
// into the window, in order (the presenter lays them out from that order: tabs, groups, prompt
// and entry rows, the button bar).
//
//   std::vector<form::Item> Declare() override {
//       using namespace form;
//       return {Sheet{"?CURRENTTAB", {
//           Tab{"?TAB1", "Customer &Information", "Enter Customer Information...", {
//               Field{"Date:", "?CUS:DATE", CUS.Date, "@d02"},
//               Lookup{"Referer:", "?CUS:SHORTNAME", CUS.ShortName, referers},
//               Group{"?BILLINGGROUP", "Billing Address", {
//                   Field{"City:", "?CUS:CITY", CUS.City, "@s25"},
//                   Field{"County:", "?CUS:COUNTY", CUS.County, "@s20"}.hidden(),
//               }},
//               Check{"?CUS:NOPSTTAX", " Do not charge PST.", CUS.NoPSTTax},
//           }},
//       }}};
//   }
//
// A field with a prompt adds the prompt "<name>:PROMPT" before its control. Use variables are
// bound by reference and must outlive the window (record buffers and members of the form).
// The OK / Cancel / Help bar is not declared here: the frame adds it (FormSpec::buttons).
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/managers/managers.h"
#include "platform/rt/ui/window.h"

namespace tables::form {

// A drop-down over a lookup file: every record, in the order of a key (or the file's order).
// Typed text is taken only when it matches an entry without regard to case; with an update
// procedure, text that matches none is offered to the lookup file's form first.
struct LookupList {
    data::FileId file = data::FileId::REFERER;
    const rt::file::Key* order = nullptr;  // nullptr: the file's order
    std::string format;                    // the drop-down's list format; "" one plain column
    // The fields of each entry, as the format shows them; the first is the value the form's
    // field takes (and what the update procedure's record is prepared with).
    std::vector<rt::ui::Binding> columns;
    void (*update)() = nullptr;  // the lookup file's form (request 1); none: unknown text is cleared
    // Keeps a record when it returns true (it reads the lookup file's buffer); none: every record.
    std::function<bool()> filter = {};
};

// One control of the declaration (with its prompt and children).
// No upper bound for within().
inline constexpr double kNoLimit = std::numeric_limits<double>::max();

struct Item {
    rt::ui::ControlKind kind = rt::ui::ControlKind::String;
    std::string name, text, tip, picture;
    std::string prompt;                 // "" none
    rt::ui::Binding use;                // no getter: no use variable
    std::string choices;                // fixed choices of a drop list ("a|b|c")
    std::string value;                  // a radio's value
    bool is_hidden = false;
    bool is_rate = false;               // a fraction of an amount (a tax rate)
    std::vector<Item> children;
    std::shared_ptr<const LookupList> lookup;

    // Hidden as laid out (with its prompt).
    Item hidden() && {
        is_hidden = true;
        return std::move(*this);
    }
    Item with_tip(std::string t) && {
        tip = std::move(t);
        return std::move(*this);
    }
    // A number entry that refuses what is outside low..high (a percent off: 0 to 100).
    Item within(double low, double high) && {
        range_low = low;
        range_high = high;
        return std::move(*this);
    }
    double range_low = 0, range_high = 0;  // both 0: any number
    // An entry that cannot be left blank (a payment's date).
    Item needed() && {
        required = true;
        return std::move(*this);
    }
    bool required = false;
};

// A tab strip; its items are Tabs.
struct Sheet : Item {
    Sheet(std::string name, std::vector<Item> tabs);
};
struct Tab : Item {
    Tab(std::string name, std::string caption, std::string tip, std::vector<Item> items);
};
// A labelled frame around its items.
struct Group : Item {
    Group(std::string name, std::string caption, std::vector<Item> items);
};
// A prompt and a one-line entry with its picture ("" prompt: the entry alone).
struct Field : Item {
    template <class T>
    Field(std::string prompt, std::string name, T& var, std::string picture)
        : Field(std::move(prompt), std::move(name), rt::ui::bind(var), std::move(picture)) {}
    Field(std::string prompt, std::string name, rt::ui::Binding use, std::string picture);
};
// A tax rate, kept as a fraction of the amount (0.0625 for 6.25 %): beside the entry stands what
// the rate typed is as a percent, and the form questions a rate few firms mean (above 25 %, as
// "1" or "6.25" typed for a percent) before it keeps it.
struct Rate : Item {
    Rate(std::string prompt, std::string name, double& var, std::string picture);
};
// Above this a rate is questioned.
inline constexpr double kRateQuestionedAbove = 0.25;
// What a rate's entry says beside it: "= 6.25 % of the amount" for 0.0625.
std::string rate_hint(double rate);

// A prompt and a value shown but not typed.
struct Display : Item {
    template <class T>
    Display(std::string prompt, std::string name, T& var, std::string picture)
        : Display(std::move(prompt), std::move(name), rt::ui::bind(var), std::move(picture)) {}
    Display(std::string prompt, std::string name, rt::ui::Binding use, std::string picture);
};
// A fixed text ("%" after an entry, a heading).
struct Label : Item {
    Label(std::string name, std::string text);
};
// A multi-line text ("" prompt: none).
struct Memo : Item {
    Memo(std::string prompt, std::string name, std::string& var);
};
struct Check : Item {
    Check(std::string name, std::string text, uint8_t& var);
};
// A drop-down list to choose from: fixed choices, or none when the form fills them at opening.
struct Drop : Item {
    Drop(std::string prompt, std::string name, std::string& var, std::string choices = {});
};
// A drop-down combo over a lookup file.
struct Lookup : Item {
    Lookup(std::string prompt, std::string name, std::string& var, LookupList list);
};
// Radio buttons of one use variable; the variable takes the chosen Radio's value.
struct Radio : Item {
    Radio(std::string name, std::string text, std::string value = {});
};
struct Options : Item {
    template <class T>
    Options(std::string name, std::string caption, T& var, std::vector<Item> radios)
        : Options(std::move(name), std::move(caption), rt::ui::bind(var), std::move(radios)) {}
    Options(std::string name, std::string caption, rt::ui::Binding use, std::vector<Item> radios);
};
struct Button : Item {
    Button(std::string name, std::string text, std::string tip = {});
};

// The standard bar every form ends with: ?OK (the default button), ?CANCEL, ?HELPBUTTON.
struct StandardButtons {
    std::string ok_text = "OK";
    std::string ok_tip;
    std::string cancel_tip = "Cancel and Return...";
    std::string help_tip;
    bool help_before_cancel = false;  // the order the form's window gives
};

// A lookup drop-down as built: its control and the queue the window shows.
struct LookupControl {
    int feq = 0;
    std::shared_ptr<const LookupList> list;
    rt::ui::Binding use;
    std::unique_ptr<rt::ui::Queue> queue = std::make_unique<rt::ui::Queue>();
};

// Adds the declared controls to the window (parent 0: the window itself); every lookup
// drop-down built is added to `lookups`.
void build(rt::ui::Window& w, const std::vector<Item>& items, std::vector<LookupControl>& lookups, int parent = 0);
void build_buttons(rt::ui::Window& w, const StandardButtons& buttons);
// The rates among the declared items: each one's control and variable.
struct RateControl {
    int feq = 0;
    rt::ui::Binding use;
};
std::vector<RateControl> rate_controls(const rt::ui::Window& w, const std::vector<Item>& items);

}  // namespace tables::form
