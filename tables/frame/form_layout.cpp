/*
 * Turns a nested declaration of controls into a window. The constructors fill plain Items; build
 * then walks the tree depth first, adding controls in declared order and collecting lookups, and
 * rate_controls walks it again to find the rates by name. Names tie the parts together: prompts,
 * rate hints and the record field that limits an entry's length are all derived from the control's
 * name.
 */
#include "tables/frame/form_layout.h"

#include <cstdio>
#include <string_view>

#include "data/dictionary/dictionary.h"

namespace tables::form {

using rt::ui::ControlKind;

namespace {

// Shared start of the constructors below. The types derived from Item add no data of their own, so
// storing them in a vector of Item loses nothing; a member added to one of them would be cut off
// there.
Item make(ControlKind kind, std::string name, std::string text = {}) {
    Item i;
    i.kind = kind;
    i.name = std::move(name);
    i.text = std::move(text);
    return i;
}

}  // namespace

Sheet::Sheet(std::string name, std::vector<Item> tabs) : Item(make(ControlKind::Sheet, std::move(name))) {
    children = std::move(tabs);
}

Tab::Tab(std::string name, std::string caption, std::string tip_text, std::vector<Item> items)
    : Item(make(ControlKind::Tab, std::move(name), std::move(caption))) {
    tip = std::move(tip_text);
    children = std::move(items);
}

Group::Group(std::string name, std::string caption, std::vector<Item> items)
    : Item(make(ControlKind::Group, std::move(name), std::move(caption))) {
    children = std::move(items);
}

Field::Field(std::string prompt_text, std::string name, rt::ui::Binding b, std::string pic)
    : Item(make(ControlKind::Entry, std::move(name))) {
    prompt = std::move(prompt_text);
    use = std::move(b);
    picture = std::move(pic);
}

Rate::Rate(std::string prompt_text, std::string name, double& var, std::string pic)
    : Item(make(ControlKind::Entry, std::move(name))) {
    prompt = std::move(prompt_text);
    use = rt::ui::bind(var);
    picture = std::move(pic);
    // Sets three things going: build keeps the entry's decimals and adds the ":UNIT" hint beside
    // it, and rate_controls reports it to the form, which questions high values.
    is_rate = true;
    tip = "The rate as a fraction of the amount: 0.0625 for 6.25 %";
}

// The same control kind as Label, but with a variable bound, so what it shows follows the value.
Display::Display(std::string prompt_text, std::string name, rt::ui::Binding b, std::string pic)
    : Item(make(ControlKind::String, std::move(name))) {
    prompt = std::move(prompt_text);
    use = std::move(b);
    picture = std::move(pic);
}

Label::Label(std::string name, std::string text) : Item(make(ControlKind::String, std::move(name), std::move(text))) {}

Memo::Memo(std::string prompt_text, std::string name, std::string& var) : Item(make(ControlKind::Text, std::move(name))) {
    prompt = std::move(prompt_text);
    use = rt::ui::bind(var);
}

Check::Check(std::string name, std::string text, uint8_t& var)
    : Item(make(ControlKind::Check, std::move(name), std::move(text))) {
    use = rt::ui::bind(var);
}

Drop::Drop(std::string prompt_text, std::string name, std::string& var, std::string list)
    : Item(make(ControlKind::DropList, std::move(name))) {
    prompt = std::move(prompt_text);
    use = rt::ui::bind(var);
    choices = std::move(list);
}

Lookup::Lookup(std::string prompt_text, std::string name, std::string& var, LookupList list)
    : Item(make(ControlKind::DropCombo, std::move(name))) {
    prompt = std::move(prompt_text);
    use = rt::ui::bind(var);
    // Shared, so that copies of the item and the LookupControl made by build use one list, which
    // lives on after the declaration is gone.
    lookup = std::make_shared<const LookupList>(std::move(list));
}

Radio::Radio(std::string name, std::string text, std::string v)
    : Item(make(ControlKind::Radio, std::move(name), std::move(text))) {
    value = std::move(v);
}

Options::Options(std::string name, std::string caption, rt::ui::Binding b, std::vector<Item> radios)
    : Item(make(ControlKind::Option, std::move(name), std::move(caption))) {
    use = std::move(b);
    children = std::move(radios);
}

Button::Button(std::string name, std::string text, std::string tip_text)
    : Item(make(ControlKind::Button, std::move(name), std::move(text))) {
    tip = std::move(tip_text);
}

// The width of the record field a control is named after ("?CUS:COMMENTLIST"), 0 when it
// names none: typing past it would be cut without a word when the record is stored.
static int stored_width(std::string_view name) {
    // Dictionary names have no question mark: "?CUS:CITY" is looked up as "CUS:CITY".
    if (!name.empty() && name.front() == '?') name.remove_prefix(1);
    if (name.find(':') == std::string_view::npos) return 0;
    // Two different colons mean a suffix: "X:F:2" has them at 1 and 3 and is cut to "X:F". With a
    // single colon both searches meet and the name stays whole.
    if (const size_t last = name.rfind(':'); name.find(':') != last) name = name.substr(0, last);  // "?X:F:2"
    const auto ref = data::find_field(name);
    if (!ref || !ref->field) return 0;
    const auto type = ref->field->type;
    // Only text fields have a width that counts typed characters; other types give 0, like an
    // unknown name.
    return type == rt::file::FieldType::String || type == rt::file::FieldType::CString ? ref->field->width : 0;
}

// Six significant digits hide the noise of binary fractions, and keep even the largest double well
// within the buffer: 0.0625 gives "= 6.25 % of the amount".
std::string rate_hint(double rate) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "= %.6g %% of the amount", rate * 100);
    return buf;
}

// Adds, for each item, its prompt, the control, its children and then a rate's hint. Prompt and
// hint go under the same parent as the control, so the order of these calls is the order of the
// layout. Hiding is applied to all three, or a hidden entry would leave its wording behind.
void build(rt::ui::Window& w, const std::vector<Item>& items, std::vector<LookupControl>& lookups, int parent) {
    for (const Item& i : items) {
        if (!i.prompt.empty()) {
            int p = w.add(ControlKind::Prompt, i.name + ":PROMPT", i.prompt, parent);
            if (i.is_hidden) w.hide(p);
        }
        int f = w.add(i.kind, i.name, i.text, parent);
        if (!i.tip.empty()) w.set_tip(f, i.tip);
        if (!i.picture.empty()) w.set_picture(f, i.picture);
        if (!i.choices.empty()) w.from(f, i.choices);
        if (i.kind == ControlKind::Radio && !i.value.empty()) w.edit(f)->choice = i.value;
        if (i.lookup) {
            LookupControl l;
            l.feq = f;
            l.list = i.lookup;
            l.use = i.use;
            if (!i.lookup->format.empty()) w.set_format(f, i.lookup->format);
            // The window is given the queue's address. Moving the LookupControl into the vector,
            // or the vector growing, moves the pointer but not the queue, so the address stays
            // good.
            w.from(f, l.queue.get());
            lookups.push_back(std::move(l));
        }
        // Tabs, groups and labels have no getter and are left unbound.
        if (i.use.get) w.use(f, i.use);
        // The limit is for typed text alone: a city field 25 wide stops typing at 25. A number's
        // length is a matter of its picture, not of a field width.
        if (i.use.get && !i.use.numeric &&
            (i.kind == ControlKind::Entry || i.kind == ControlKind::Text || i.kind == ControlKind::DropCombo))
            w.edit(f)->max_length = stored_width(i.name);
        if (i.range_low != 0 || i.range_high != 0) w.set_range(f, i.range_low, i.range_high);
        if (i.required) w.edit(f)->required = true;
        if (i.is_rate) w.edit(f)->keeps_decimals = true;
        if (i.is_hidden) w.hide(f);
        // The control's own number becomes the parent, so nesting in the declaration becomes
        // nesting in the window.
        build(w, i.children, lookups, f);
        if (i.is_rate) {
            // Starts with the wording for 0; the form replaces it with the real percent, finding
            // it by this suffix.
            int hint = w.add(ControlKind::String, i.name + ":UNIT", rate_hint(0), parent);
            if (i.is_hidden) w.hide(hint);
        }
    }
}

// Needs a window that build has already filled, as controls are found by name. Rates inside tabs
// and groups are included, in declared order.
std::vector<RateControl> rate_controls(const rt::ui::Window& w, const std::vector<Item>& items) {
    std::vector<RateControl> out;
    for (const Item& i : items) {
        if (i.is_rate) out.push_back({w.feq(i.name), i.use});
        auto inner = rate_controls(w, i.children);
        out.insert(out.end(), inner.begin(), inner.end());
    }
    return out;
}

// The form finds these buttons by the names given here, so they must stay as they are. Help is
// added at one of two points, since the order of adding is the order of the bar.
void build_buttons(rt::ui::Window& w, const StandardButtons& b) {
    int ok = w.add(ControlKind::Button, "?OK", b.ok_text);
    if (!b.ok_tip.empty()) w.set_tip(ok, b.ok_tip);
    w.set_role(ok, rt::ui::ButtonRole::Ok);
    w.set_default(ok);
    auto help = [&] {
        int h = w.add(ControlKind::Button, "?HELPBUTTON", "&Help");
        if (!b.help_tip.empty()) w.set_tip(h, b.help_tip);
        w.set_role(h, rt::ui::ButtonRole::Help);
    };
    if (b.help_before_cancel) help();
    int cancel = w.add(ControlKind::Button, "?CANCEL", "Cancel");
    w.set_tip(cancel, b.cancel_tip);
    w.set_role(cancel, rt::ui::ButtonRole::Cancel);
    if (!b.help_before_cancel) help();
}

}  // namespace tables::form
