// The vendor browse.
#include <atomic>

#include "data/dictionary/dictionary.h"
#include "data/dictionary/totals.h"
#include "data/globals/globals.h"
#include "data/routines/shell.h"
#include "platform/abc/data/transaction.h"
#include "platform/mail/mail.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "tables/customers/customers.h"
#include "tables/customers/email_customer.h"
#include "tables/customers/lists.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"
#include "tables/vendors/vendors.h"

namespace tables::vendors {

using abc::Level;
using customers::kStateHeader;
using rt::ui::ControlKind;

namespace {

// The frame is given the address of this through the spec, so it has to outlive each browse and
// cannot be a member of VendorBrowse.
std::atomic<int> browse_holder{0};

// The keys leave out vendors whose key fields are all blank.
bool has_city() { return !rt::CLIP(VEN.City).empty(); }
bool has_account() { return !rt::CLIP(VEN.AccountNo).empty(); }
// Includes has_account, so a vendor with an account number but no contact name stays on the POC
// tabs.
bool has_poc() { return !rt::CLIP(VEN.LName).empty() || !rt::CLIP(VEN.FName).empty() || has_account(); }
bool has_phone() { return !rt::CLIP(VEN.PhoneNo).empty(); }
bool has_email() { return !rt::CLIP(VEN.EmailAddress).empty(); }

// Other code depends on the order of these pairs. browse_formats has one layout for each, in the
// same order, and OnShow reaches the city pair by number: it is the fifth, so its tabs are 2*5-1 =
// 9 and 2*5 = 10. Putting a pair in front of it moves both numbers.
std::vector<SortTabSpec> browse_tabs() {
    return tab_pairs({
        {.caption = "&Vendor",
         .tip = "Sort Vendors by Vendor Name...",
         .reverse_tip = "Sort Vendors by Reverse Vendor Name...",
         .key = VEN_Vendor_Key,
         .reverse_key = VEN_VendorR_Key,
         .entry = "?SVENDOR",
         .reverse_entry = "?SVENDOR2",
         .prompt = "Search by Vendor:"},
        {.caption = "Acc&ount #",
         .tip = "Sort Vendors by Vendor Account #...",
         .reverse_tip = "Sort Vendors by Reverse Account #...",
         .key = VEN_VendorNo_Key,
         .reverse_key = VEN_VendorNoR_Key,
         .entry = "?SACCOUNTNO",
         .reverse_entry = "?SACCOUNTNO2",
         .prompt = "Search by Account #:",
         .filter = has_account},
        {.caption = "&POC",
         .tip = "Sort Vendors by Point of Contact...",
         .reverse_tip = "Sort Vendors by Reverse Point of Contact...",
         .key = VEN_VendorName_Key,
         .reverse_key = VEN_VendorNameR_key,
         .entry = "?SPOC",
         .reverse_entry = "?SPOC2",
         .prompt = "Search by POC:",
         .filter = has_poc},
        {.caption = "&Phone #",
         .tip = "Sort Vendors by Phone #...",
         .reverse_tip = "Sort Vendors by Reverse Phone #...",
         .key = VEN_Phone_Key,
         .reverse_key = VEN_PhoneR_key,
         .entry = "?SPHONENO",
         .reverse_entry = "?SPHONENO2",
         .prompt = "Search by Phone #:",
         .filter = has_phone},
        // No search on the city tabs: their entries stay hidden.
        {.caption = "&City and State",
         .tip = "Sort Vendors by City and State...",
         .reverse_tip = "Sort Records by Reverse City and State...",
         .key = VEN_CityState_Key,
         .reverse_key = VEN_CityStateR_Key,
         .entry = "?SCITY",
         .reverse_entry = "?SCITY2",
         .filter = has_city},
        {.caption = "E&mail",
         .tip = "Sort Vendors by Email Address...",
         .reverse_tip = "Sort Vendors by Reverse Vendors Email Address...",
         .key = VEN_EmailAddress_Key,
         .reverse_key = VEN_EmailAddressR_Key,
         .entry = "?SEMAIL",
         .reverse_entry = "?SEMAIL2",
         .prompt = "Search by Email Address:",
         .filter = has_email},
    });
}

// One layout per pair of browse_tabs, looked up by index in FormatOf, with the sorted column
// first. The shared columns carry the usual widths, and a layout adjusts them where it needs to.
std::vector<ListFormatSpec> browse_formats() {
    const ListColumnSpec vendor{"Vendor", 142, "@s40", "VEN:Vendor"}, account{"Account #", 95, "@s20", "VEN:AccountNo"},
        poc{"Vendor POC", 140, "@s40", "VEN:VendorPOC"}, phone{"Phone #", 65, "@s30", "VEN:PhoneNo"},
        city{"City", 135, "@s25", "VEN:City"}, state{kStateHeader, 15, "@s3", "VEN:State"},
        email{"Email Address", 125, "@s35", "VEN:EmailAddress"};
    // Takes the column by value, so the shared one keeps its width for the other layouts. An empty
    // picture leaves the column's own: narrow(phone, 55) stays "@s30", while narrow(account, 95,
    // "@s40") keeps the width of 95 and changes just the picture.
    auto narrow = [](ListColumnSpec c, int width, std::string picture = {}) {
        c.width = width;
        if (!picture.empty()) c.picture = std::move(picture);
        return c;
    };
    return {
        {{vendor, account, city, state, phone}},
        {{narrow(account, 95, "@s40"), poc, narrow(phone, 55), email}},
        {{poc, vendor, narrow(city, 90), state, phone}},
        {{narrow(phone, 65, "@s15"), vendor, poc, narrow(account, 81)}},
        {{narrow(city, 90), state, vendor, poc, phone}},
        {{narrow(email, 145), vendor, narrow(phone, 60), narrow(account, 80)}},
    };
}

BrowseSpec make_spec() {
    BrowseSpec s;
    s.procedure = "Brw:Vendor";
    s.caption = "Vendors...";
    // Nine names with eight bars, then 23 more bars, make 32 places. right_controls counts them
    // from 0: Access is 0 and has no button, Add is 1 and WebSite is 8. A new right has to take
    // the next blank place with one bar fewer in the tail, or the places after it shift.
    s.rights = "Access|Add|Change|Delete|Finance|Inventory|Email|Query|WebSite" + std::string(23, '|');
    s.right_controls = {{1, "?INSERT"},         {2, "?CHANGE"},          {3, "?DELETE"},
                        {4, "?FINANCEBUTTON"},  {5, "?INVENTORYBUTTON"}, {6, "?EMAILBUTTON"},
                        {7, "?QUERY"},          {8, "?WEBSITEBUTTON"}};
    s.file = data::FileId::VENDOR;
    s.related = {data::FileId::SETUP, data::FileId::TOTALINV, data::FileId::VENFIN};
    s.used = {data::FileId::STOCK};
    s.tabs = browse_tabs();
    s.columns = {"VEN:Vendor", "VEN:AccountNo", "VEN:VendorPOC", "VEN:PhoneNo",
                 "VEN:City",   "VEN:State",     "VEN:EmailAddress"};
    // Not list columns, yet the code here uses them: FinancePresent and InventoryPresent switch
    // two buttons, Balance, WebSiteAddress and SalesNo fill the information group, and the two
    // name fields decide the POC filter.
    s.hidden = {"VEN:Comments",       "VEN:Balance",          "VEN:WebSiteAddress", "VEN:SalesNo",
                "VEN:FinancePresent", "VEN:InventoryPresent", "VEN:LName",          "VEN:FName"};
    s.column_colors = false;
    s.formats = browse_formats();
    s.tab_entry = "VenTabChoice";
    s.holder = &browse_holder;
    s.query_family = "Brw:Vendors";
    // Each pair is an expression and the label the person sees for it. UPPER puts the field in
    // capitals, so the case in which a vendor was typed does not matter to a comparison with
    // capitals.
    s.query_items = {{"UPPER(VEN:AccountNo)", "Vendor Account #"}, {"UPPER(VEN:Vendor)", "Vendor Name"},
                     {"UPPER(VEN:LName)", "POC Last Name"},        {"UPPER(VEN:FName)", "POC First Name"},
                     {"UPPER(VEN:City)", "City"},                  {"UPPER(VEN:State)", "State"},
                     {"UPPER(VEN:County)", "County"},              {"UPPER(VEN:Country)", "Country"},
                     {"UPPER(VEN:ZipCode)", "Postal Code"},        {"UPPER(VEN:PhoneNo)", "Phone #"},
                     {"UPPER(VEN:EmailAddress)", "Email Address"}};
    s.totals_record = totals::VendorCount;
    s.buttons = {
        {"?INSERT", "&Add", "Add New Vendors...", "XPINSERT2.ICO"},
        {"?CHANGE", "&Change", "Change Highlighted Vendor...", "XPEDIT2.ICO"},
        {"?DELETE", "&Delete", "Delete Highlighted Vendor...", "XPDELETE2.ICO"},
        {"?QUERY", "&Query", "Search Vendor Records...", "XPQUERY24.ICO"},
        {"?FINANCEBUTTON", "&Finance", "Add/Change/Delete Payments to  Vendors Finance...", "XPFinancing.ico"},
        {"?INVENTORYBUTTON", "&Inventory", "Display Highlighted Vendor Inventory Purchase History...",
         "Inventory1.ico"},
        {"?EMAILBUTTON", "E&Mail", "Send Email to Highlighted Vendor...", "XPEMAIL3.ico"},
        {"?WEBSITEBUTTON", "&Website", "Go to Highlighted Vendors Web Site...", "XPWEB3.ICO"},
        {"?CLOSE", "Close", "Close Vendor Records...", "XPACCEPT4.ICO"},
        {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
    };
    s.close_control = "?CLOSE";
    s.mimics = {{"Finance", "?FINANCEBUTTON"},
                {"Inventory", "?INVENTORYBUTTON"},
                {"Email", "?EMAILBUTTON"},
                {"Website", "?WEBSITEBUTTON"}};
    s.help_topic = "idh_brwvendors.htm";
    s.closing_events = {kEventVendor};
    s.update_form = UPD_VENDOR;
    return s;
}

// The spec is made once, on first use, and shared by every vendor browse; code that needs a
// variation, such as FormatOf, works on a copy.
const BrowseSpec& browse_spec() {
    static const BrowseSpec s = make_spec();
    return s;
}
const bool browse_spec_listed = list_rights_windows({browse_spec});

// Takes the deleted vendor's name off its stock items, all of them or none.
void clear_stock_vendor(abc::ErrorClass* errors, const std::string& name) {
    auto* sto = data::access(data::FileId::STOCK);
    // The loop below uses the STO buffer for its lookups and updates, so the caller's stock item
    // is saved here and put back on both ways out of the loop.
    const StockRecord keep = STO;
    abc::Transaction tx(errors, {&STOCK});
    // Nothing has been changed yet at this point, neither the file nor STO, so there is nothing to
    // restore.
    if (!tx) return;
    // Each pass starts again from the vendor's place in the key instead of stepping on, because
    // clearing the name moves the item out of that place. With three items of "Acme", passes one
    // to three clear one each, and the fourth meets another vendor or the end and leaves. The name
    // must not be empty: a cleared item would then match again and the loop would not end. Run
    // checks this before calling.
    for (;;) {
        STO = StockRecord{};
        STO.Vendor = name;
        rt::file::SET(STO_Vendor_Key, STO_Vendor_Key);
        // Positioning lands on the nearest following entry when the name is no longer present, so
        // the name found has to be compared. Case is ignored, so "ACME" and "Acme" count as one
        // vendor.
        if (sto->TryNext() != Level::Benign || rt::UPPER(rt::CLIP(STO.Vendor)) != rt::UPPER(name)) break;
        STO.Vendor.clear();
        if (sto->TryUpdate() != Level::Benign) {
            // The error details are taken before the rollback, which does file work of its own and
            // could replace them. The report comes after it, so no transaction is held open while
            // the person reads a message.
            int code = rt::ERRORCODE();
            std::string text = rt::ERROR(), key = sto->file().duplicate_key_label();
            tx.rollback();
            sto->ReportWriteError(code, text, key);
            STO = keep;
            return;
        }
    }
    tx.commit();
    STO = keep;
}

// The vendor list with an information group and buttons for finance, inventory, email and web
// site. The highlighted vendor is passed on through GLO fields: AfterNewSelection fills them, the
// email and web site actions read them, and OnClosing clears the shared selection when the window
// goes.
class VendorBrowse : public BrowseFrame {
public:
    VendorBrowse() : BrowseFrame(browse_spec()) {}

protected:
    void BuildInfo(rt::ui::Window& w) override {
        int g = w.add(ControlKind::Group, "?GROUP1", "Miscellaneous Information");
        // Adds a prompt and an entry to the group. The variable is taken by reference and bound to
        // the entry, so it must be a lasting buffer such as VEN or TOT and not a local. The
        // prompt's name is built from the entry's, as in "?VEN:BALANCE:PROMPT".
        auto field = [&](const char* prompt, const char* name, auto& var, const std::string& picture, bool readonly) {
            w.add(ControlKind::Prompt, std::string(name) + ":PROMPT", prompt, g);
            int c = w.add(ControlKind::Entry, name, {}, g);
            w.set_picture(c, picture);
            w.use(c, var);
            if (readonly) w.set_readonly(c, true);
        };
        field("Web Site", "?VEN:WEBSITEADDRESS", VEN.WEBSITEADDRESS, "@s35", true);
        field("Sales ID #", "?VEN:SALESNO", VEN.SalesNo, "@s10", false);
        field("Balance", "?VEN:BALANCE", VEN.Balance, "@n12.2", true);
        field("Total # Vendors", "?TOT:TOTALITEMS", TOT.TOTALITEMS, "@n12", true);
    }

    // Puts the state column's heading from the current window words in place of the fixed one.
    // pair is the index of the tab pair, 0 to 5, and is not checked here.
    ListFormatSpec FormatOf(size_t pair) const override {
        return customers::with_state_header(browse_spec().formats[pair], std::string(window_words().state_column));
    }

    void OnShow() override {
        auto& w = win();
        // Both city tabs read alike: the reverse one has no mark of its own here.
        customers::city_tabs(*this, 9, 0, "Vendors");
        customers::city_tabs(*this, 10, 0, "Vendors");
        w.hide("?SCITY");
        w.hide("?SCITY2");
        std::string money = rt::CLIP(GLO.CURRENCYNAME);
        // The picture set in BuildInfo, "@n12.2", stays in use when no currency picture is set.
        if (!money.empty()) w.set_picture("?VEN:BALANCE", money);
    }

    void AfterUpdateWindow() override {
        auto& w = win();
        // A blank vendor name stands for no highlighted vendor, as in an empty list, and turns off
        // all five buttons. Otherwise each button follows the field it needs, so this has to run
        // again whenever the highlighted record changes.
        if (!rt::CLIP(VEN.Vendor).empty()) {
            w.enable("?QUERY");
            w.set_disabled(w.feq("?FINANCEBUTTON"), !VEN.FinancePresent);
            w.set_disabled(w.feq("?INVENTORYBUTTON"), !VEN.InventoryPresent);
            bool mail = !rt::CLIP(VEN.EmailAddress).empty();
            w.set_disabled(w.feq("?EMAILBUTTON"), !mail);
            if (!mail) GLO.VENDOREMAILADDRESS.clear();
            w.set_disabled(w.feq("?WEBSITEBUTTON"), rt::CLIP(VEN.WEBSITEADDRESS).empty());
        } else {
            for (const char* c : {"?QUERY", "?FINANCEBUTTON", "?INVENTORYBUTTON", "?EMAILBUTTON", "?WEBSITEBUTTON"})
                w.disable(c);
        }
    }

    void AfterNewSelection() override {
        auto& w = win();
        int bal = w.feq("?VEN:BALANCE");
        // Red marks a balance above zero, blue one below and black exactly zero: 12.50 is red,
        // -3.00 is blue.
        w.set_font_color(bal, VEN.Balance > 0   ? rt::Color::Red
                              : VEN.Balance < 0 ? rt::Color::Blue
                                                : rt::Color::Black);
        GLO.VENDORACCOUNTNO = rt::CLIP(VEN.AccountNo);
        GLO.VENDORNAME = rt::CLIP(VEN.Vendor);
        GLO.VENDORWEBSITEADDRESS = rt::CLIP(VEN.WEBSITEADDRESS);
        GLO.VENDOREMAILADDRESS = rt::CLIP(VEN.EmailAddress);
        GLO.QBEFILTER = browse().QueryFilterText();
        // Posted last, so the GLO fields above already describe the new vendor when the event is
        // queued for the menu thread.
        rt::POST(kEventVendor, 0, kMenuThread);
    }

    Level BeforeAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?DELETE")) {
            Update();
            // Run reads this flag to know that the delete began with this button, and clears it
            // when the form returns.
            DeletePending = true;
        } else if (f == w.feq("?WEBSITEBUTTON")) {
            open_web_site();
        }
        return Level::Benign;
    }

    void AfterAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?FINANCEBUTTON")) {
            CallOnThisThread(BRW_VENDORFINANCEHISTORY, true);
        } else if (f == w.feq("?INVENTORYBUTTON")) {
            CallOnThisThread(BRW_VENDORINVENTORYHISTORY, true);
        } else if (f == w.feq("?EMAILBUTTON")) {
            // Update comes first so that the highlighted record is current before the message is
            // made, and Reset brings the list up to date afterwards.
            Update();
            email_vendor();
            Reset();
        }
    }

    // A vendor the form deleted may leave its name on stock items: the person decides.
    int Run(int number, int request) override {
        // Number 1 is the update form; other numbers need none of the handling below.
        if (number != 1) return BrowseFrame::Run(number, request);
        const bool pending = DeletePending && request == abc::Request::Delete;
        // The name and the flag are taken before the form runs, because afterwards VEN may hold
        // another vendor and the flag is cleared.
        const std::string deleted = rt::CLIP(VEN.Vendor);
        int response = BrowseFrame::Run(number, request);
        // Cleared whatever the response, so a delete the person cancelled does not carry over to
        // the next add or change.
        DeletePending = false;
        // The question comes only after a completed delete that began with the button, and only
        // for a vendor with a name, since clear_stock_vendor must not be given an empty one. No is
        // the default answer, so the stock items keep the name unless the person chooses Yes.
        if (pending && response == abc::Response::Completed && !deleted.empty()) {
            int answer = rt::MESSAGE("Do you wish to Remove the Vendors Name from the Stock Items Associated with the Vendor?",
                                     "Pardon me...", rt::Icon::Question, rt::Button::Yes | rt::Button::No, rt::Button::No);
            if (answer == rt::Button::Yes) clear_stock_vendor(Errors, deleted);
        }
        return response;
    }

    void OnClosing() override {
        GLO.QBEFILTER.clear();
        GLO.VENDORACCOUNTNO.clear();
        GLO.VENDORWEBSITEADDRESS.clear();
        GLO.VENDORNAME.clear();
    }

private:
    void open_web_site() {
        // The address comes from the GLO field filled at the last selection. An empty result from
        // web_address means it was not accepted as an http or https address, and nothing is
        // opened.
        std::string target = customers::web_address(rt::CLIP(GLO.VENDORWEBSITEADDRESS));
        if (target.empty()) {
            rt::MESSAGE("Only web addresses (http or https) can be opened:|" + rt::CLIP(GLO.VENDORWEBSITEADDRESS),
                        "Web Site", rt::Icon::Exclamation);
            return;
        }
        if (ShellExecuteHelper(target) != desktop::OpenResult::Started)
            rt::MESSAGE("The web site could not be opened:|" + target, "Web Site", rt::Icon::Exclamation);
    }

    // A fresh message each press, from the company to the highlighted vendor, shown for sending.
    void email_vendor() {
        // MM is emptied first so that nothing from an earlier message remains. Sender and
        // recipient are then set both in MM and in the message object. With no vendor address the
        // recipient list stays empty instead of holding a blank entry.
        MM = {};
        MM.FROM = rt::CLIP(SET.EMAILADDRESS);
        MM.TOADDRESS = rt::CLIP(GLO.VENDOREMAILADDRESS);
        mail::Message m;
        m.from = MM.FROM;
        if (!MM.TOADDRESS.empty()) m.to.push_back(MM.TOADDRESS);
        customers::send_shown(m);
    }
};

const bool registered = rt::register_procedure({"BRW:VENDOR", "Vendors", "Vendors...", BRW_VENDOR});

}  // namespace

}  // namespace tables::vendors

void BRW_VENDOR() {
    // The browse is local to this call, so each call starts with its own window and its own
    // DeletePending; the spec and browse_holder are what the calls share.
    tables::vendors::VendorBrowse b;
    b.Execute();
}
