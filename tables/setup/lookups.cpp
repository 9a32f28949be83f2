// The two small lookup tables: shipping methods and referers, each a one-tab list with its form.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/procedures.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"
#include "tables/frame/form_frame.h"
#include "tables/setup/setup.h"

namespace tables::setup {

namespace {

// Delete follows the Change right in both lists (their rights have no Delete slot).
const char* kLookupRights = "Access|Add|Change||Print|||||||||||||||||||||||||||";

// Returned by value, so each browse spec holds its own copy of the row. The control names are the
// link to the rest: right_controls in both specs and the Print check in LookupBrowse find the
// buttons by these strings, so a rename here must be made there too.
std::vector<ButtonSpec> lookup_buttons() {
    return {
        {"?INSERT", "&Add", "Add a New Category...", "XPINSERT2.ICO"},
        {"?CHANGE", "&Change", "Change Highlighted Record...", "XPEDIT2.ICO"},
        {"?DELETE", "&Delete", "Delete Highlighted Record...", "XPDELETE2.ICO"},
        {"?PRINTBUTTON", "&Print", "Print Category Listing...", "XPPRINT2.ICO"},
        {"?CLOSE", "Close", "Close and Return...", "XPCANCEL2.ICO"},
        {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
    };
}

// The spec is built by the lambda on the first call and then shared by reference. Initialization
// of a local static is thread-safe, so lists opened on different threads can ask for it at once;
// being const, it stays the same for all of them.
const BrowseSpec& shipping_browse_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:ShippingMethod";
        b.caption = "Shipping Methods...";
        b.rights = kLookupRights;
        // The numbers are positions in kLookupRights counted from zero: Access is 0, Add 1, Change
        // 2, the empty slot 3 and Print 4. Change and Delete both name slot 2, so one right
        // governs the two buttons. Inserting a slot in the string shifts these numbers.
        b.right_controls = {{1, "?INSERT"}, {2, "?CHANGE"}, {2, "?DELETE"}, {4, "?PRINTBUTTON"}};
        b.file = data::FileId::SHIPPING;
        b.related = {data::FileId::SETUP};
        b.paired = false;
        b.tabs = {{.caption = "Shipping Methods",
                   .tip = "",
                   .key = SHI_ShippingMethod_Key,
                   .entry = "?SMETHOD",
                   .prompt = "Search for Method:",
                   .step = Step::None}};
        // The shown column here and the one in formats name the same field, so a column added to
        // one needs its counterpart in the other. The record number is carried in hidden and has
        // no format entry.
        b.columns = {"SHI:SHIPPINGMETHOD"};
        b.hidden = {"SHI:RECORDNO"};
        b.column_colors = false;
        b.formats = {{{{"Shipping Method", 80, "@s20", "SHI:SHIPPINGMETHOD"}}}};
        b.buttons = lookup_buttons();
        b.help_topic = "idh_brwshipping.htm";
        // Ties the list to its form: the procedure named here is the one defined at the end of the
        // file that runs a LookupForm on the same SHIPPING file.
        b.update_form = UPD_SHIPPINGMETHOD;
        return b;
    }();
    return s;
}
// Runs during static initialization, before any window opens; the bool exists only to give the
// call a place to run. The function is handed over rather than a finished spec, and its local
// static is built on demand, so initialization order does not matter.
const bool shipping_browse_spec_listed = list_rights_windows({shipping_browse_spec});

// Built once on first use, like the shipping spec, with the same rights slots and buttons. It
// differs in having two columns and in setting a locate mode on its tab.
const BrowseSpec& referer_browse_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:Referer";
        b.caption = "Referers...";
        b.rights = kLookupRights;
        b.right_controls = {{1, "?INSERT"}, {2, "?CHANGE"}, {2, "?DELETE"}, {4, "?PRINTBUTTON"}};
        b.file = data::FileId::REFERER;
        b.related = {data::FileId::SETUP};
        b.paired = false;
        b.tabs = {{.caption = "Referers",
                   .tip = "",
                   .key = REF_ShortNamer_Key,
                   .entry = "?SCAGORY",
                   .prompt = "Search for Name:",
                   .step = Step::None,
                   .locate = Locate::OnEntry}};
        b.columns = {"REF:SHORTNAME", "REF:FULLNAME"};
        b.hidden = {"REF:RECORDNO"};
        b.column_colors = false;
        b.formats = {{{{"Name", 25, "@s20", "REF:SHORTNAME"}, {"Full Name", 120, "@s20", "REF:FULLNAME"}}}};
        b.buttons = lookup_buttons();
        b.help_topic = "idh_brwreferers.htm";
        b.update_form = UPD_REFERER;
        return b;
    }();
    return s;
}
const bool referer_browse_spec_listed = list_rights_windows({referer_browse_spec});

// Print starts the list's listing report on a thread of its own.
class LookupBrowse : public BrowseFrame {
public:
    // The report name is kept as a bare pointer, not copied, so it must outlive the browse. Both
    // callers pass string literals, which last for the whole program.
    LookupBrowse(const BrowseSpec& spec, const char* report) : BrowseFrame(spec), report_(report) {}

protected:
    void AfterAccepted(int f) override {
        // The test for a nonzero f keeps an event without a field from matching if the button
        // lookup itself yields zero.
        if (f && f == win().feq("?PRINTBUTTON")) {
            Update();
            // The report is found by its registered name, so the string given to the constructor
            // must match that registration exactly. Reset follows at once and does not wait for
            // the report to finish.
            start_by_name(report_);
            Reset();
        }
    }

private:
    const char* report_;
};

// ---- the forms ----

const FormSpec& shipping_form_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:ShippingMethod";
        f.caption = "Update Records...";
        f.caption_insert = "Record will be Added";
        f.caption_change = "Record will be Changed";
        f.file = data::FileId::SHIPPING;
        f.related = {data::FileId::SETUP};
        // This is the form's entry name with ":PROMPT" added: the field "?SHI:SHIPPINGMETHOD"
        // declared in UPD_SHIPPINGMETHOD gives "?SHI:SHIPPINGMETHOD:PROMPT". Renaming the field
        // means changing both.
        f.first_field = "?SHI:SHIPPINGMETHOD:PROMPT";
        return f;
    }();
    return s;
}

const FormSpec& referer_form_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:Referer";
        f.caption = "";
        f.caption_insert = "Add New Referer...";
        f.caption_change = "Change Referer Information...";
        f.file = data::FileId::REFERER;
        f.related = {data::FileId::SETUP};
        f.first_field = "?REF:SHORTNAME:PROMPT";
        f.buttons.ok_tip = "Save...";
        return f;
    }();
    return s;
}

// One copy per thread, so forms on different threads do not share history. It outlives the form
// object, which is a local of the update procedure, and so carries over to the next form opened on
// the same thread.
thread_local ShippingRecord shipping_history;
thread_local RefererRecord referer_history;

// A form of one lookup record: save and return; no help button.
class LookupForm : public FormFrame {
public:
    // The history pointer is untyped, so the compiler cannot check it: the caller must pass the
    // record type that belongs to the spec's file. The items are taken by value and moved into the
    // member.
    LookupForm(const FormSpec& spec, void* history, std::vector<form::Item> items)
        : FormFrame(spec, history), items_(std::move(items)) {}

protected:
    // Hands out a copy, leaving the stored items intact if the frame asks again.
    std::vector<form::Item> Declare() override { return items_; }
    void OnShow() override { win().hide("?HELPBUTTON"); }
    void AfterAccepted(int f) override {
        // Once OK has been accepted, the second button reads Close instead of Cancel. A form
        // opened only to view keeps its original wording.
        if (f == win().feq("?OK") && Request != abc::Request::View) {
            win().set_text("?CANCEL", "Close");
            win().set_tip("?CANCEL", "Close and Return...");
        }
    }

private:
    std::vector<form::Item> items_;
};

// The && chain registers in order and stops at the first refusal, leaving the later procedures
// unregistered. The two update forms have no menu or caption text, as they are reached through
// their lists.
const bool registered =
    rt::register_procedure({"BRW:SHIPPINGMETHOD", "Setup", "Shipping Methods...", BRW_SHIPPINGMETHOD}) &&
    rt::register_procedure({"UPD:SHIPPINGMETHOD", "", "", UPD_SHIPPINGMETHOD}) &&
    rt::register_procedure({"BRW:REFERER", "Setup", "Referers...", BRW_REFERER}) &&
    rt::register_procedure({"UPD:REFERER", "", "", UPD_REFERER});

}  // namespace

}  // namespace tables::setup

// The browse lives on the stack for one Execute call, so each opening starts with a fresh object
// over the shared spec.
void BRW_SHIPPINGMETHOD() {
    tables::setup::LookupBrowse b(tables::setup::shipping_browse_spec(), "PRN:SHIPPINGMETHODLISTING");
    b.Execute();
}

void BRW_REFERER() {
    tables::setup::LookupBrowse b(tables::setup::referer_browse_spec(), "PRN:REFERERLISTING");
    b.Execute();
}

void UPD_SHIPPINGMETHOD() {
    using namespace tables::form;
    tables::setup::LookupForm f(tables::setup::shipping_form_spec(), &tables::setup::shipping_history,
                                {Field{"Shipping Method:", "?SHI:SHIPPINGMETHOD", SHI.SHIPPINGMETHOD, "@s20"}});
    f.Execute();
}

void UPD_REFERER() {
    using namespace tables::form;
    // Spec, history and fields must all belong to the same record; here all three are the
    // referer's.
    tables::setup::LookupForm f(tables::setup::referer_form_spec(), &tables::setup::referer_history,
                                {Field{"Name:", "?REF:SHORTNAME", REF.SHORTNAME, "@s5"},
                                 Field{"Full Name:", "?REF:FULLNAME", REF.FULLNAME, "@s30"}});
    f.Execute();
}
