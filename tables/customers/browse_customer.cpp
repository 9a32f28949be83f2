// The customer browse.
#include <atomic>
#include <cctype>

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

std::atomic<int> browse_holder{0};


std::vector<SortTabSpec> browse_tabs() {
    std::vector<SortTabSpec> t;
    add_tab_pair(t, "Cust&omer #", "Sort Customers by Customer #...", "Sort Customers by Reverse Customer #...",
                 CUS_CustomerNo_Key, CUS_CustomerNoR_Key, "?SCUSTOMERNO", "?SCUSTOMERNO2", "Search by Customer #:", true);
    add_tab_pair(t, "Customer &Names", "Sort Customers by Name...", "Sort Customers by Reverse Customer Name...",
                 CUS_CustomerName_Key, CUS_CustomerNameR_Key, "?SCUSTOMERNAME", "?SCUSTOMERNAME2",
                 "Search by Last Name:", true);
    add_tab_pair(t, "Co&mpany", "Sort Customers by Company...", "Sort Customers by Reverse Company...",
                 CUS_Company_Key, CUS_CompanyR_Key, "?SCOMPANY", "?SCOMPANY2", "Search by Company:", true);
    add_tab_pair(t, "&Phone #", "Sort Customers by Phone #...", "Sort Customers by Reverse Phone #...",
                 CUS_Phone_Key, CUS_PhoneR_Key, "?SPHONENO", "?SPHONENO2", "Search by Phone #:", true);
    add_tab_pair(t, "Count&y", "Sort Customers by County...", "Sort Customers by Reverse County...",
                 CUS_CountyName_Key, CUS_CountyNameR_Key, "?SCOUNTY2", "?SCOUNTY", "Search by County:", true,
                 has_county);
    add_tab_pair(t, "&State", "Sort Customers by State...", "Sort Customers by Reverse State...", CUS_State_Key,
                 CUS_StateR_Key, "?SSTATE", "?SSTATE2", "Search by State:", true, has_state);
    add_tab_pair(t, "Count&ry", "Sort Customers by Country...", "Sort Customers by Reverse Country...",
                 CUS_CountryName_Key, CUS_CountryNameR_Key, "?SCOUNTRY", "?SCOUNTRY2", "Search by Country:", true,
                 has_country);
    add_tab_pair(t, "&Email", "Sort Customers by Email Address...", "Sort Customers by Reverse Email Address...",
                 CUS_EmailAddress_Key, CUS_EmailAddressR_Key, "?SEMAIL", "?SEMAIL2", "Search by Email Address:",
                 false);
    add_tab_pair(t, "Pos&tal Code", "Sort Customers by Postal Code...", "Sort Customers by Reverse Postal Code...",
                 CUS_ZipCode_Key, CUS_ZipCodeR_Key, "?SZIPCODE", "?SZIPCODE2", "Search by Zip Code:", false);
    return t;
}

std::vector<ListFormatSpec> browse_formats() {
    // Queue fields: 1 Cust #, 6 Customer, 11 Phone #, 16 Company, 21 Email, 26 City, 31 state,
    // 36 Country, 41 County, 46 Zip.
    const ListColumnSpec no{"Cust #", 45, "@s10", 1}, name{"Customer", 84, "@s40", 6}, phone{"Phone #", 55, "@s30", 11},
        company{"Company", 110, "@s35", 16}, email{"Email", 96, "@s40", 21}, city{"City", 64, "@s25", 26},
        state{kStateHeader, 15, "@s3", 31};
    return {
        {{no, name, phone, company, email}},
        {{name, no, phone, company, email}},
        {{company, no, city, state, phone, email}},
        {{phone, no, name, company, email}},
        {{{"County", 64, "@s25", 41}, state, no, phone, company, email}},
        {{state, city, no, phone, company, email}},
        {{{"Country", 64, "@s25", 36}, state, no, phone, company, email}},
        {{{"Email", 126, "@s40", 21}, no, name, phone, company}, true, false},
        {{{"Postal Code", 55, "@s20", 46}, no, name, phone, company}, true, true},
    };
}

BrowseSpec make_spec() {
    BrowseSpec s;
    s.procedure = "Brw:Customer";
    s.caption = "Customers...";
    s.rights = "Access|Add|Change|Delete|Finance|WebSite|MailMerge|Query|Inventory|Email" + std::string(22, '|');
    s.right_controls = {{1, "?INSERT"},         {2, "?CHANGE"},        {3, "?DELETE"},
                        {4, "?FINANCEBUTTON"},  {5, "?WEBSITEBUTTON"}, {6, "?MAILMERGEBUTTON"},
                        {7, "?QUERY"},          {8, "?INVENTORYBUTTON"}, {9, "?EMAILBUTTON"}};
    s.file = data::FileId::CUSTOMER;
    s.related = {data::FileId::SETUP, data::FileId::SETREP, data::FileId::TOTALINV};
    s.used = {data::FileId::FINANCE};
    s.tabs = browse_tabs();
    s.formats = browse_formats();
    s.tab_entry = "CusTabChoice";
    s.holder = &browse_holder;
    s.query_family = "Brw:Customers";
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
    s.closing_events = {kEventBrowse, kEventSelection};
    s.update_form = UPD_CUSTOMER;
    return s;
}

const BrowseSpec& browse_spec() {
    static const BrowseSpec s = make_spec();
    return s;
}

std::string money_picture() {
    std::string p = rt::CLIP(GLO.CURRENCYNAME);
    return p.empty() ? "@n-15.2" : p;
}

class CustomerBrowse : public BrowseFrame {
public:
    CustomerBrowse() : BrowseFrame(browse_spec()) {}

protected:
    void BuildInfo(rt::ui::Window& w) override {
        int g = w.add(ControlKind::Group, "?INFOGROUP", "Miscellaneous Information");
        auto field = [&](const char* prompt, const char* name, auto& var, const std::string& picture) {
            w.add(ControlKind::Prompt, std::string(name) + ":PROMPT", prompt, g);
            int c = w.add(ControlKind::String, name, {}, g);
            if (!picture.empty()) w.set_picture(c, picture);
            w.use(c, var);
        };
        field("Credit Limit", "?CUS:CREDITLIMIT", CUS.CreditLimit, "@n-15.2");
        field("Available Credit", "?CUS:CREDITLEFT", CUS.CreditLeft, "@n-15.2");
        field("Acct Balance", "?CUS:BALANCE", CUS.Balance, "@n-15.2");
        field("Total # Customers", "?TOT:TOTALITEMS", TOT.TOTALITEMS, "@n12");
        field("Web Site", "?CUS:WEBSITEADDRESS", CUS.WEBSITEADDRESS, "");
        field("Sales ID #", "?CUS:SALESNO", CUS.SalesNo, "");
    }

    void AddFields(abc::BrowseClass& brw) override {
        add_customer_columns(brw, {&CUS.CustomerNo, &CUS.Customer, &CUS.PhoneNo, &CUS.Company, &CUS.EmailAddress,
                                   &CUS.City, &CUS.State, &CUS.Country, &CUS.County, &CUS.ZipCode});
        // Hidden fields the window reads. Card and bank numbers stay out of the list's rows:
        // the form reads the record itself.
        brw.AddField(CUS.Balance);
        brw.AddField(CUS.WEBSITEADDRESS);
        brw.AddField(CUS.CreditLimit);
        brw.AddField(CUS.CreditLeft);
        brw.AddField(CUS.SalesNo);
        brw.AddField(CUS.FinancePresent);
        brw.AddField(CUS.InventoryPresent);
        brw.AddField(CUS.PaymentPerCentTerms);
        brw.AddField(CUS.DisplayPaymentTerms1);
        brw.AddField(CUS.DisplayPaymentTerms);
        brw.AddField(CUS.DefaultPriceLabel);
        brw.AddField(CUS.LName);
        brw.AddField(CUS.FName);
    }

    ListFormatSpec FormatOf(size_t pair) const override { return with_state_header(browse_spec().formats[pair], us_tax() ? "ST" : "PROV"); }

    void SetRowColors(abc::BrowseClass& brw) override { set_balance_colors(brw, 10); }

    void OnShow() override {
        auto& w = win();
        if (!us_tax()) {
            RelabelTab(11, "&City and Prov", "Sort Customers by City and Province...");
            RelabelTab(12, "&City and Prov \xC2\xAB", "Sort Customers by Reverse City and Province...");
        }
        for (const char* c : {"?CUS:CREDITLIMIT", "?CUS:CREDITLEFT", "?CUS:BALANCE"}) w.set_picture(c, money_picture());
        if (rt::CLIP(SER.MAILMERGEPROGRAMPATH).empty()) w.disable("?MAILMERGEBUTTON");
    }

    void OnOpened() override {
        auto& w = win();
        if (!rt::CLIP(CUS.CustomerNo).empty()) {
            w.enable("?QUERY");
            w.enable("?FINANCEBUTTON");
            contact_buttons();
        } else {
            for (const char* c : {"?QUERY", "?FINANCEBUTTON", "?MAILMERGEBUTTON", "?EMAILBUTTON", "?WEBSITEBUTTON"})
                w.disable(c);
        }
    }

    void AfterUpdateWindow() override {
        auto& w = win();
        if (!rt::CLIP(CUS.CustomerNo).empty()) {
            w.enable("?QUERY");
            w.set_disabled(w.feq("?FINANCEBUTTON"), !CUS.FinancePresent);
            if (CUS.InventoryPresent) w.enable("?INVENTORYBUTTON");
            contact_buttons();
        } else {
            for (const char* c : {"?QUERY", "?FINANCEBUTTON", "?MAILMERGEBUTTON", "?EMAILBUTTON", "?WEBSITEBUTTON",
                                  "?INVENTORYBUTTON"})
                w.disable(c);
        }
    }

    void AfterNewSelection() override {
        auto& w = win();
        int bal = w.feq("?CUS:BALANCE");
        if (CUS.Balance > 0.01) w.set_font_color(bal, rt::Color::Red);
        else if (CUS.Balance < -0.01) w.set_font_color(bal, rt::Color::Blue);
        else if (CUS.Balance == 0) w.set_font_color(bal, rt::Color::Black);
        GLO.CUSTOMERNO = rt::CLIP(CUS.CustomerNo);
        GLO.CUSTOMEREMAILADDRESS = rt::CLIP(CUS.EmailAddress);
        GLO.CUSTOMERWEBSITEADDRESS = rt::CLIP(CUS.WEBSITEADDRESS);
        GLO.QBEFILTER = browse().QueryFilterText();
        rt::POST(kEventSelection, 0, kMenuThread);
    }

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

    void AfterAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?MAILMERGEBUTTON")) {
            Update();
            rt::START(BRW_GETCUSTOMERPRINTBILLINGLABELINVENTORYENVELOPE, 25000);
            Reset();
        } else if (f == w.feq("?FINANCEBUTTON")) {
            CallOnThisThread(BRW_CUSTOMERFINANCEHISTORY, true);
        } else if (f == w.feq("?INVENTORYBUTTON")) {
            CallOnThisThread([] { call_by_name("BRW:CUSTOMERINVENTORYHISTORY"); }, false);
        } else if (f == w.feq("?EMAILBUTTON")) {
            Update();
            email_customer();
            Reset();
        }
    }

    void OnClosing() override { GLO.CUSTOMERNO.clear(); }

private:
    // E-mail and web-site buttons follow the highlighted customer's addresses.
    void contact_buttons() {
        auto& w = win();
        bool mail = !rt::CLIP(CUS.EmailAddress).empty();
        w.set_disabled(w.feq("?EMAILBUTTON"), !mail);
        if (!mail) GLO.CUSTOMEREMAILADDRESS.clear();
        bool web = !rt::CLIP(CUS.WEBSITEADDRESS).empty();
        w.set_disabled(w.feq("?WEBSITEBUTTON"), !web);
        if (web) GLO.CUSTOMERWEBSITEADDRESS = rt::CLIP(CUS.WEBSITEADDRESS);
        else GLO.CUSTOMERWEBSITEADDRESS.clear();
    }

    void open_web_site() {
        std::string target = web_address(rt::CLIP(GLO.CUSTOMERWEBSITEADDRESS));
        if (target.empty()) {
            rt::MESSAGE("Only web addresses (http or https) can be opened:|" + rt::CLIP(GLO.CUSTOMERWEBSITEADDRESS),
                        "Web Site", rt::Icon::Exclamation);
            return;
        }
        if (ShellExecuteHelper(target) != desktop::OpenResult::Started)
            rt::MESSAGE("The web site could not be opened:|" + target, "Web Site", rt::Icon::Exclamation);
    }
};

const bool registered = rt::register_procedure({"BRW:CUSTOMER", "Customers", "Customers...", BRW_CUSTOMER});

}  // namespace

std::string web_address(const std::string& address) {
    std::string a = rt::CLIP(address);
    size_t lead = a.find_first_not_of(' ');
    if (lead == std::string::npos) return {};
    a = a.substr(lead);
    std::string lower = rt::LOWER(a);
    if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0)
        return a.find_first_of(" \t\r\n") == std::string::npos && a.size() > lower.find("//") + 2 ? a : std::string();
    // A bare host ("www.example.com/shop"): letters, digits, dots and hyphens up to the first '/'.
    size_t end = a.find('/');
    std::string host = a.substr(0, end);
    if (host.empty() || host.find('.') == std::string::npos || host.front() == '.' || host.front() == '-') return {};
    for (char c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return {};
    if (a.find_first_of(" \t\r\n") != std::string::npos) return {};
    return "http://" + a;
}

}  // namespace tables::customers

void BRW_CUSTOMER() {
    tables::customers::CustomerBrowse b;
    b.Execute();
}
