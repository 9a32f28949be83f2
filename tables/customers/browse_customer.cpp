// The customer browse.
#include <atomic>
#include <cctype>
#include <mutex>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/routines/shell.h"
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

namespace tables::customers {

using abc::Level;
using rt::ui::ControlKind;

namespace {

// make_spec hands the address of this counter to the browse spec, which lives for the rest of the
// program. It therefore has to stay at namespace scope and can't become a member or a local.
std::atomic<int> browse_holder{0};


// The order matters. The position of a pair here is the index FormatOf uses into browse_formats,
// so both lists hold nine entries in the same order. Pair 4, counting from 0, is County in both.
// Inserting or moving a tab means doing the same there, or a tab would show the columns of its
// neighbour.
std::vector<SortTabSpec> browse_tabs() {
    return tab_pairs({
        {.caption = "Cust&omer #",
         .tip = "Sort Customers by Customer #...",
         .reverse_tip = "Sort Customers by Reverse Customer #...",
         .key = CUS_CustomerNo_Key,
         .reverse_key = CUS_CustomerNoR_Key,
         .entry = "?SCUSTOMERNO",
         .reverse_entry = "?SCUSTOMERNO2",
         .prompt = "Search by Customer #:"},
        {.caption = "Customer &Names",
         .tip = "Sort Customers by Name...",
         .reverse_tip = "Sort Customers by Reverse Customer Name...",
         .key = CUS_CustomerName_Key,
         .reverse_key = CUS_CustomerNameR_Key,
         .entry = "?SCUSTOMERNAME",
         .reverse_entry = "?SCUSTOMERNAME2",
         .prompt = "Search by Last Name:"},
        {.caption = "Co&mpany",
         .tip = "Sort Customers by Company...",
         .reverse_tip = "Sort Customers by Reverse Company...",
         .key = CUS_Company_Key,
         .reverse_key = CUS_CompanyR_Key,
         .entry = "?SCOMPANY",
         .reverse_entry = "?SCOMPANY2",
         .prompt = "Search by Company:"},
        {.caption = "&Phone #",
         .tip = "Sort Customers by Phone #...",
         .reverse_tip = "Sort Customers by Reverse Phone #...",
         .key = CUS_Phone_Key,
         .reverse_key = CUS_PhoneR_Key,
         .entry = "?SPHONENO",
         .reverse_entry = "?SPHONENO2",
         .prompt = "Search by Phone #:"},
        {.caption = "Count&y",
         .tip = "Sort Customers by County...",
         .reverse_tip = "Sort Customers by Reverse County...",
         .key = CUS_CountyName_Key,
         .reverse_key = CUS_CountyNameR_Key,
         .entry = "?SCOUNTY2",  // the forward tab's entry carries the 2 here
         .reverse_entry = "?SCOUNTY",
         .prompt = "Search by County:",
         .filter = has_county},
        {.caption = "&State",
         .tip = "Sort Customers by State...",
         .reverse_tip = "Sort Customers by Reverse State...",
         .key = CUS_State_Key,
         .reverse_key = CUS_StateR_Key,
         .entry = "?SSTATE",
         .reverse_entry = "?SSTATE2",
         .prompt = "Search by State:",
         .filter = has_state},
        {.caption = "Count&ry",
         .tip = "Sort Customers by Country...",
         .reverse_tip = "Sort Customers by Reverse Country...",
         .key = CUS_CountryName_Key,
         .reverse_key = CUS_CountryNameR_Key,
         .entry = "?SCOUNTRY",
         .reverse_entry = "?SCOUNTRY2",
         .prompt = "Search by Country:",
         .filter = has_country},
        {.caption = "&Email",
         .tip = "Sort Customers by Email Address...",
         .reverse_tip = "Sort Customers by Reverse Email Address...",
         .key = CUS_EmailAddress_Key,
         .reverse_key = CUS_EmailAddressR_Key,
         .entry = "?SEMAIL",
         .reverse_entry = "?SEMAIL2",
         .prompt = "Search by Email Address:",
         .step = Step::None},
        {.caption = "Pos&tal Code",
         .tip = "Sort Customers by Postal Code...",
         .reverse_tip = "Sort Customers by Reverse Postal Code...",
         .key = CUS_ZipCode_Key,
         .reverse_key = CUS_ZipCodeR_Key,
         .entry = "?SZIPCODE",
         .reverse_entry = "?SZIPCODE2",
         .prompt = "Search by Zip Code:",
         .step = Step::None},
    });
}

// One column layout per tab pair, in the order of browse_tabs. Each layout starts with the field
// its tab sorts by, so the sorted column stands at the left.
std::vector<ListFormatSpec> browse_formats() {
    // Columns that recur across layouts are defined once. Email and Postal Code as leading columns
    // are written out in their own layouts, with Email 126 wide there instead of the shared 96.
    const ListColumnSpec no{"Cust #", 45, "@s10", "CUS:CustomerNo"}, name{"Customer", 84, "@s40", "CUS:Customer"},
        phone{"Phone #", 55, "@s30", "CUS:PhoneNo"}, company{"Company", 110, "@s35", "CUS:Company"},
        email{"Email", 96, "@s40", "CUS:EmailAddress"}, city{"City", 64, "@s25", "CUS:City"},
        state{kStateHeader, 15, "@s3", "CUS:State"};
    // The first seven layouts leave the last-column treatment at its default. The Email and Postal
    // Code layouts set it, which is why they use named members.
    return {
        {{no, name, phone, company, email}},
        {{name, no, phone, company, email}},
        {{company, no, city, state, phone, email}},
        {{phone, no, name, company, email}},
        {{{"County", 64, "@s25", "CUS:County"}, state, no, phone, company, email}},
        {{state, city, no, phone, company, email}},
        {{{"Country", 64, "@s25", "CUS:Country"}, state, no, phone, company, email}},
        {.columns = {{"Email", 126, "@s40", "CUS:EmailAddress"}, no, name, phone, company},
         .last = LastColumn::BorderedUnlessSpreadsheet},
        {.columns = {{"Postal Code", 55, "@s20", "CUS:ZipCode"}, no, name, phone, company},
         .last = LastColumn::Bordered},
    };
}

BrowseSpec make_spec() {
    BrowseSpec s;
    s.procedure = "Brw:Customer";
    s.caption = "Customers...";
    // Position in this bar-separated list is the number of a right, counted from 0: Access is 0,
    // Add is 1 and Email is 9. The ten names contain nine bars and 22 more follow, which gives 32
    // positions with the last 22 blank. Adding a name means taking one bar off the tail to keep
    // that length.
    s.rights = "Access|Add|Change|Delete|Finance|WebSite|MailMerge|Query|Inventory|Email" + std::string(22, '|');
    // The numbers are positions in the rights list above, so 4 ties Finance to ?FINANCEBUTTON.
    // Reordering the names without changing these pairs would put a right on the wrong button.
    // Position 0, Access, has no button here.
    s.right_controls = {{1, "?INSERT"},         {2, "?CHANGE"},        {3, "?DELETE"},
                        {4, "?FINANCEBUTTON"},  {5, "?WEBSITEBUTTON"}, {6, "?MAILMERGEBUTTON"},
                        {7, "?QUERY"},          {8, "?INVENTORYBUTTON"}, {9, "?EMAILBUTTON"}};
    s.file = data::FileId::CUSTOMER;
    s.related = {data::FileId::SETUP, data::FileId::SETREP, data::FileId::TOTALINV};
    s.used = {data::FileId::FINANCE};
    s.tabs = browse_tabs();
    // These ten fields are the ones the layouts in browse_formats show between them.
    s.columns = {"CUS:CustomerNo", "CUS:Customer", "CUS:PhoneNo", "CUS:Company", "CUS:EmailAddress",
                 "CUS:City",       "CUS:State",    "CUS:Country", "CUS:County",  "CUS:ZipCode"};
    // What the window reads of the row. Card and bank numbers stay out of the list's rows: the
    // form reads the record itself.
    s.hidden = {"CUS:Balance",          "CUS:WebSiteAddress",     "CUS:CreditLimit",
                "CUS:CreditLeft",       "CUS:SalesNo",            "CUS:FinancePresent",
                "CUS:InventoryPresent", "CUS:PaymentPerCentTerms", "CUS:DisplayPaymentTerms1",
                "CUS:DisplayPaymentTerms", "CUS:DefaultPriceLabel", "CUS:LName",
                "CUS:FName"};
    s.formats = browse_formats();
    s.tab_entry = "CusTabChoice";
    s.holder = &browse_holder;
    s.query_family = "Brw:Customers";
    // Pairs of a filter expression and the label shown for it. UPPER around a field makes the
    // comparison work on the upper-cased value.
    s.query_items = {{"UPPER(CUS:CustomerNo)", "Customer #"},     {"UPPER(CUS:LName)", "Last Name"},
                     {"UPPER(CUS:FName)", "First Name"},          {"UPPER(CUS:Company)", "Company"},
                     {"UPPER(CUS:City)", "City"},                 {"UPPER(CUS:State)", "State"},
                     {"UPPER(CUS:County)", "County"},             {"UPPER(CUS:Country)", "Country"},
                     {"UPPER(CUS:ZipCode)", "Postal Code"},       {"UPPER(CUS:PhoneNo)", "Phone #"},
                     {"UPPER(CUS:EmailAddress)", "Email Address"}, {"CUS:SName", "Shipping Name"},
                     {"UPPER(CUS:SCompany)", "Shipping Company"}, {"UPPER(CUS:SCity)", "Shipping City"},
                     {"UPPER(CUS:SState)", "Shipping State"},     {"UPPER(CUS:SCounty)", "Shipping County"},
                     {"UPPER(CUS:SCountry)", "Shipping Country"}, {"UPPER(CUS:SZipCode)", "Shipping Postal Code"}};
    s.totals_record = 19;
    s.buttons = {
        {"?INSERT", "&Add", "Add New Customers...", "XPINSERT2.ICO"},
        {"?CHANGE", "&Change", "Change Highlighted Customer...", "XPEDIT2.ICO"},
        {"?DELETE", "&Delete", "Delete Highlighted Customer...", "XPDELETE2.ICO"},
        {"?QUERY", "&Query", "Search Customer Records...", "XPQUERY24.ICO"},
        {"?FINANCEBUTTON", "&Finance", "Add/Change/Delete Payments to  Highlighted Customers Finance...",
         "XPFinancing.ico"},
        {"?EMAILBUTTON", "E&Mail", "Send Email to Highlighted Customer...", "XPEMAIL3.ico"},
        {"?WEBSITEBUTTON", "&WebSite", "Go to Highlighted Customers Website...", "XPWEB3.ICO"},
        {"?MAILMERGEBUTTON", "Mail Mer&ge", "Starts the Mail Merge Process for Customers...", "xpemail5.ico"},
        {"?INVENTORYBUTTON", "&Inventory", "Display Highlighted Customers Inventory History...", "Inventory1.ico"},
        {"?CLOSE", "Close", "Close Customer Records...", "XPACCEPT4.ICO"},
        {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
    };
    s.close_control = "?CLOSE";
    s.mimics = {{"Finance", "?FINANCEBUTTON"},
                {"Inventory", "?INVENTORYBUTTON"},
                {"Email", "?EMAILBUTTON"},
                {"Website", "?WEBSITEBUTTON"},
                {"MailMerge", "?MAILMERGEBUTTON"}};
    s.help_topic = "idh_brwcustomers.htm";
    s.opening_event = kEventBrowse;
    // Closing lists the selection event too, the same one AfterNewSelection posts, because
    // OnClosing empties the highlighted number and that is also a change of selection.
    s.closing_events = {kEventBrowse, kEventSelection};
    s.update_form = UPD_CUSTOMER;
    return s;
}

// Built on the first call and kept from then on. A local static is initialised once even when
// several threads arrive together, and it is ready for callers that run during start-up, such as
// the registration below. The returned reference stays valid for the open browses.
const BrowseSpec& browse_spec() {
    static const BrowseSpec s = make_spec();
    return s;
}
// The flag exists for its initialiser, which lists this spec among the rights windows at start-up.
const bool browse_spec_listed = list_rights_windows({browse_spec});

// Uses the configured currency picture, or the plain two-decimal "@n-15.2" when that setting is
// blank.
std::string money_picture() {
    std::string p = rt::CLIP(GLO.CURRENCYNAME);
    return p.empty() ? "@n-15.2" : p;
}

// Guards highlighted, which is written through set_highlighted and read through
// highlighted_customer. Code that touches the string directly would bypass the lock.
std::mutex highlight_mutex;
std::string highlighted;  // by the open list, read by entries on other threads

void set_highlighted(const std::string& no) {
    std::lock_guard lock(highlight_mutex);
    highlighted = no;
}

// Adds the customer-specific parts to BrowseFrame, which supplies the window and calls these
// overrides. They work on the shared CUS record, which holds the highlighted row, and pass the
// selection on through GLO, the locked highlighted string and a posted event.
class CustomerBrowse : public BrowseFrame {
public:
    CustomerBrowse() : BrowseFrame(browse_spec()) {}

protected:
    void BuildInfo(rt::ui::Window& w) override {
        int g = w.add(ControlKind::Group, "?INFOGROUP", "Miscellaneous Information");
        // Makes a prompt and a value control inside the group and binds the control to the
        // variable itself, so it shows whatever the record currently holds. The prompt's name is
        // derived: "?CUS:BALANCE" gets "?CUS:BALANCE:PROMPT". The variable is a generic reference
        // because the fields differ in type.
        auto field = [&](const char* prompt, const char* name, auto& var, const std::string& picture) {
            w.add(ControlKind::Prompt, std::string(name) + ":PROMPT", prompt, g);
            int c = w.add(ControlKind::String, name, {}, g);
            // An empty picture leaves the control without one, as for the web site and the sales
            // ID.
            if (!picture.empty()) w.set_picture(c, picture);
            w.use(c, var);
        };
        // The money pictures here are starting values; OnShow replaces them on the three credit
        // and balance controls.
        field("Credit Limit", "?CUS:CREDITLIMIT", CUS.CreditLimit, "@n-15.2");
        field("Available Credit", "?CUS:CREDITLEFT", CUS.CreditLeft, "@n-15.2");
        field("Acct Balance", "?CUS:BALANCE", CUS.Balance, "@n-15.2");
        field("Total # Customers", "?TOT:TOTALITEMS", TOT.TOTALITEMS, "@n12");
        field("Web Site", "?CUS:WEBSITEADDRESS", CUS.WEBSITEADDRESS, "");
        field("Sales ID #", "?CUS:SALESNO", CUS.SalesNo, "");
    }

    // The heading of the State column comes from the window words, so it is put in when a layout
    // is asked for and not stored in the shared spec. The index is not range-checked and must be 0
    // to 8.
    ListFormatSpec FormatOf(size_t pair) const override {
        return with_state_header(browse_spec().formats[pair], std::string(window_words().state_column));
    }

    void SetRowColors(abc::BrowseClass& brw) override { set_balance_colors(brw, ColumnFields()); }

    void OnShow() override {
        auto& w = win();
        city_tabs(*this, 11, 12, "Customers");
        // The currency setting is read when the window is shown, not when the spec is built, so a
        // changed setting applies the next time the browse opens.
        for (const char* c : {"?CUS:CREDITLIMIT", "?CUS:CREDITLEFT", "?CUS:BALANCE"}) w.set_picture(c, money_picture());
        if (no_mail_merge_program()) w.disable("?MAILMERGEBUTTON");
    }

    void AfterUpdateWindow() override {
        auto& w = win();
        // A blank customer number means there is no row to act on, as in an empty list. The
        // buttons that need a customer are then disabled together.
        if (!rt::CLIP(CUS.CustomerNo).empty()) {
            // The empty-list branch disables ?QUERY, so it has to be enabled again once a row is
            // present.
            w.enable("?QUERY");
            // Set in both directions, because the previous row may have left the button in the
            // other state.
            w.set_disabled(w.feq("?FINANCEBUTTON"), !CUS.FinancePresent);
            if (CUS.InventoryPresent) w.enable("?INVENTORYBUTTON");
            contact_buttons();
        } else {
            for (const char* c : {"?QUERY", "?FINANCEBUTTON", "?MAILMERGEBUTTON", "?EMAILBUTTON", "?WEBSITEBUTTON",
                                  "?INVENTORYBUTTON"})
                w.disable(c);
        }
        // Also after the rights enabled it again: without its program there is nothing to start.
        if (no_mail_merge_program()) w.disable("?MAILMERGEBUTTON");
    }

    void AfterNewSelection() override {
        auto& w = win();
        int bal = w.feq("?CUS:BALANCE");
        // A balance of 12.50 shows red, -3.00 shows blue and 0 shows black. The colour stays on
        // the control between rows, so a zero balance has to set black explicitly.
        if (CUS.Balance > 0.01) w.set_font_color(bal, rt::Color::Red);
        else if (CUS.Balance < -0.01) w.set_font_color(bal, rt::Color::Blue);
        else if (CUS.Balance == 0) w.set_font_color(bal, rt::Color::Black);
        // The values are stored before the event is posted at the end. A receiver that reacted
        // before they were stored would read the previous customer.
        GLO.CUSTOMERNO = rt::CLIP(CUS.CustomerNo);
        // The same number again, in the locked copy that other threads read through
        // highlighted_customer.
        set_highlighted(rt::CLIP(CUS.CustomerNo));
        GLO.CUSTOMEREMAILADDRESS = rt::CLIP(CUS.EmailAddress);
        GLO.CUSTOMERWEBSITEADDRESS = rt::CLIP(CUS.WEBSITEADDRESS);
        // Keeps the filter text of the current query alongside the selection, refreshed with every
        // new row.
        GLO.QBEFILTER = browse().QueryFilterText();
        rt::POST(kEventSelection, 0, kMenuThread);
    }

    // Handles the part of a button press that comes before the normal processing; AfterAccepted
    // does the rest. Mail merge appears in both: the start-up purpose is set here and the thread
    // is started there. The result is Benign for every control.
    Level BeforeAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?DELETE")) DeletePending = true;
        else if (f == w.feq("?WEBSITEBUTTON")) open_web_site();
        else if (f == w.feq("?MAILMERGEBUTTON")) {
            GLO.STARTUP = data::Startup::MailMergeOrVendorBackOrders;
            w.select(ListControl);
        }
        return Level::Benign;
    }

    // Starts what the buttons lead to. Mail merge gets a thread of its own, while finance,
    // inventory and e-mail run on the browse's thread.
    void AfterAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?MAILMERGEBUTTON")) {
            Update();
            // The selection's own thread gets its purpose from here, not from GLO.STARTUP later.
            rt::START([] { select_customers(data::Startup::MailMergeOrVendorBackOrders); }, 25000);
            Reset();
        } else if (f == w.feq("?FINANCEBUTTON")) {
            CallOnThisThread(BRW_CUSTOMERFINANCEHISTORY, true);
        } else if (f == w.feq("?INVENTORYBUTTON")) {
            // The procedure is looked up by its registered name. The lambda supplies that name,
            // because CallOnThisThread is given something to call without arguments.
            CallOnThisThread([] { call_by_name("BRW:CUSTOMERINVENTORYHISTORY"); }, false);
        } else if (f == w.feq("?EMAILBUTTON")) {
            Update();
            email_customer();
            Reset();
        }
    }

    // Without this, highlighted_customer would go on returning the last row's number after the
    // browse has closed.
    void OnClosing() override {
        GLO.CUSTOMERNO.clear();
        set_highlighted({});
    }

private:
    // A blank path in the settings means no mail merge program is set up. It is asked afresh on
    // each call, so a path entered while the browse is open counts at the next window update.
    static bool no_mail_merge_program() { return rt::CLIP(SER.MAILMERGEPROGRAMPATH).empty(); }

    // E-mail and web-site buttons follow the highlighted customer's addresses.
    void contact_buttons() {
        auto& w = win();
        bool mail = !rt::CLIP(CUS.EmailAddress).empty();
        w.set_disabled(w.feq("?EMAILBUTTON"), !mail);
        // Clears the address left by an earlier row, so that no message can go to the wrong
        // customer.
        if (!mail) GLO.CUSTOMEREMAILADDRESS.clear();
        bool web = !rt::CLIP(CUS.WEBSITEADDRESS).empty();
        w.set_disabled(w.feq("?WEBSITEBUTTON"), !web);
        // Stored here as well as in AfterNewSelection, since open_web_site reads this global and
        // not the record.
        if (web) GLO.CUSTOMERWEBSITEADDRESS = rt::CLIP(CUS.WEBSITEADDRESS);
        else GLO.CUSTOMERWEBSITEADDRESS.clear();
    }

    void open_web_site() {
        // An empty result means the address was refused; the message then shows the text as it was
        // stored, not the reworked target.
        std::string target = web_address(rt::CLIP(GLO.CUSTOMERWEBSITEADDRESS));
        if (target.empty()) {
            rt::MESSAGE("Only web addresses (http or https) can be opened:|" + rt::CLIP(GLO.CUSTOMERWEBSITEADDRESS),
                        "Web Site", rt::Icon::Exclamation);
            return;
        }
        // Every result other than Started is reported, this time with the exact target that was
        // tried.
        if (ShellExecuteHelper(target) != desktop::OpenResult::Started)
            rt::MESSAGE("The web site could not be opened:|" + target, "Web Site", rt::Icon::Exclamation);
    }
};

// The initialiser registers the procedure at start-up, so it can be reached by the name
// "BRW:CUSTOMER" as well as called directly.
const bool registered = rt::register_procedure({"BRW:CUSTOMER", "Customers", "Customers...", BRW_CUSTOMER});

}  // namespace

// Returns a copy made while the lock is held; a reference would be read after the lock is gone.
// The result is empty when no browse has set a number, after closing, or on a blank row.
std::string highlighted_customer() {
    std::lock_guard lock(highlight_mutex);
    return highlighted;
}

std::string web_address(const std::string& address) {
    std::string a = rt::CLIP(address);
    size_t lead = a.find_first_not_of(' ');
    // A blank address ends here; without this check, substr would be given npos and throw.
    if (lead == std::string::npos) return {};
    a = a.substr(lead);
    std::string lower = rt::LOWER(a);
    if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0)
        return a.find_first_of(" \t\r\n") == std::string::npos && a.size() > lower.find("//") + 2 ? a : std::string();
    // A bare host ("www.example.com/shop"): letters, digits, dots and hyphens up to the first '/'.
    size_t end = a.find('/');
    // With no slash, end is npos and the whole text is the host.
    std::string host = a.substr(0, end);
    // Requiring a dot turns away single words such as "localhost", and a host may not start with a
    // dot or a hyphen.
    if (host.empty() || host.find('.') == std::string::npos || host.front() == '.' || host.front() == '-') return {};
    for (char c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return {};
    // The loop above saw the host alone; this catches white space in the path, as in
    // "example.com/my page".
    if (a.find_first_of(" \t\r\n") != std::string::npos) return {};
    return "http://" + a;
}

}  // namespace tables::customers

// Stands outside the namespace under the name the registration uses. The browse object is local,
// so each call has its own and it is destroyed when Execute returns.
void BRW_CUSTOMER() {
    tables::customers::CustomerBrowse b;
    b.Execute();
}
