// The tagged customer selection: labels, envelopes, statements, listings, mail.
#include <string>
#include <utility>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/tags/tag_files.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/customers/customers.h"
#include "tables/customers/lists.h"
#include "tables/frame/selection_frame.h"

namespace tables::customers {

namespace {

// The purpose of the selection open on this thread: the window keeps the code its caller gave
// it, whatever another thread puts into GLO.STARTUP meanwhile.
thread_local int window_code = 0;

// Code 39 lists only customers with an e-mail address, on every tab, in place of the tab's filter.
std::function<bool()> with_bulk_mail(std::function<bool()> own) {
    // The code is read each time a row is tested, not when the filter is built: the spec is built
    // once and then serves selections of different codes. A tab without a filter of its own passes
    // an empty function and accepts every customer.
    return [own] {
        if (window_code == data::Startup::EmailCustomers) return !rt::CLIP(CUS.EmailAddress).empty();
        return own ? own() : true;
    };
}

// Built at the first call and shared by all later selections, so nothing in it may depend on one
// window's code. What differs by code is set in CustomerSelection.
const BrowseSpec& selection_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:GetCustomerPrintBillingLabelInventoryEnvelope";
        b.caption = "Select Customer(s)...";
        // Print stands at position 1, counted from 0, which is the number right_controls ties to
        // the button. The padding makes 32 positions, as in the memo list.
        b.rights = "Access|Print" + std::string(30, '|');
        b.right_controls = {{1, "?PRINTBUTTON"}};
        b.file = data::FileId::CUSTOMER;
        b.related = {data::FileId::SETUP, data::FileId::SETREP, data::FileId::TAGFILEPOS_};
        // These tabs have no reverse twins, which is why city_tabs is later called with 0 for the
        // reverse tab.
        b.paired = false;
        // The order matters elsewhere: FormatOf picks columns by position from 0, while OnShow and
        // OnOpened count tabs from 1. County is case 5 there and ?TAB6 here, so moving a tab means
        // changing all three.
        b.tabs = {
            {.caption = "Customer &Name",
             .tip = "Sort Customers by Last Name...",
             .key = CUS_CustomerName_Key,
             .entry = "?SCUSTOMERNAME",
             .filter = with_bulk_mail({})},
            {.caption = "Co&mpany",
             .tip = "Sort Customers by Company...",
             .key = CUS_Company_Key,
             .entry = "?SCOMPANY",
             .filter = with_bulk_mail({})},
            {.caption = "Cust&omer #",
             .tip = "Sort Customers by Customer #...",
             .key = CUS_CustomerNo_Key,
             .entry = "?SCUSTOMERNO",
             .filter = with_bulk_mail({})},
            {.caption = "E&mail",
             .tip = "Sorts Customers by Email Addresses...",
             .key = CUS_EmailAddress_Key,
             .entry = "?SEMAILADDRESS",
             .filter = with_bulk_mail({})},
            {.caption = "Dat&e",
             .tip = "Sort Customers by Date...",
             .key = CUS_Date_Key,
             .entry = "?SDATE",
             .step = Step::None,
             .filter = with_bulk_mail([] { return CUS.Date != 0; })},
            {.caption = "Count&y",
             .tip = "Sort Customers by County...",
             .key = CUS_County_Key,
             .entry = "?SCOUNTY",
             .filter = with_bulk_mail(has_county)},
            {.caption = "St&ate",
             .tip = "Sort Customers by State...",
             .key = CUS_State_Key,
             .entry = "?SSTATE",
             .filter = with_bulk_mail(has_state)},
            {.caption = "&Country",
             .tip = "Sort Customers by Country...",
             .key = CUS_CountryName_Key,
             .entry = "?SCOUNTRY",
             .filter = with_bulk_mail(has_country)},
        };
        b.columns = {"CUS:Customer", "CUS:Company", "CUS:CustomerNo", "CUS:EmailAddress", "CUS:Date",
                     "CUS:City",     "CUS:State",   "CUS:Country",    "CUS:County"};
        b.hidden = {"CUS:LName", "CUS:FName"};
        // Only the number of formats is fixed here, one empty entry to a tab. The widths and
        // headings depend on settings that can change after this spec is built.
        b.formats.resize(b.tabs.size());  // built as the window shows them (FormatOf)
        b.tab_entry = "GetCusPrnTabChoice";
        b.buttons = {
            {"?TAGONE", "&Tag", "Tag highlighted item...", "XPTAG.ICO"},
            {"?UNTAGONE", "&Untag", "Untag highlighted item...", "XPUNTAG.ICO"},
            {"?TAGALL", "Tag &All", "Tag all items...", "XPTAGALL.ICO"},
            {"?UNTAGALL", "Unta&g All", "Untag all items...", "XPUNTAGALL.ICO"},
            {"?PRINTBUTTON", "&Print", "Print tagged items...", "XPPRINT.ICO"},
            {"?CANCEL", "Cancel", "Close Customer List...", "XPCANCEL2.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.close_control = "?CANCEL";
        b.mimics = {{"Print", "?PRINTBUTTON"}};
        b.help_topic = "idh_brwcustomersinvenv.htm";
        return b;
    }();
    return s;
}
const bool selection_spec_listed = list_rights_windows({selection_spec});

const SelectionSpec& tag_spec() {
    // A tag is kept under the trimmed customer number, so the procedures that print the tagged
    // customers must look it up in the same form. Cancelling the window drops the tags.
    static const SelectionSpec s{.tag_list = tags::TagPosCustomers,
                                 .identity = [] { return rt::CLIP(CUS.CustomerNo); },
                                 .cancel_clears = true};
    return s;
}

// The wording of the window for one purpose; the procedure behind Print is chosen apart from it,
// in chosen_procedure.
struct CodeEntry {
    int code;
    const char* caption;
    const char* print;  // nullptr: "&Print"
};
// A code without a row here keeps the spec's plain caption and its Print button, as 29, 47 and 56
// do. A new purpose usually needs a row here, a case in chosen_procedure and a menu entry.
const CodeEntry kCodes[] = {
    {1, "Select Customer(s) for Address/Shipping Labels...", nullptr},
    {2, "Select Customer(s) for Address/Shipping Labels...", nullptr},
    {3, "Select Customer(s) for Inventory Consolidation...", nullptr},
    {4, "Select Customer(s) for Billing...", nullptr},
    {6, "Select Customer(s) for Envelopes...", nullptr},
    {9, "Select Customer(s) for Finance Statement(s)...", nullptr},
    {26, "Select Customer(s) to Email Catalog(s)...", "Email"},
    {31, "Select Customer(s) to Email Finance Statement(s)...", "Email"},
    {38, "Select Customer(s) to Email...", "Email"},
    {39, "Select Customer(s) to Email...", "Email"},
    {41, "Select Customer(s) for BackOrder Listing...", nullptr},
    {44, "Select Customer(s) for MailMerge...", "&Merge"},
    {49, "Select Customer(s) for Inventory Consolidation...", nullptr},
};

// One opening of the selection for one purpose. The code decides the caption, the starting tab,
// the rows let through and the procedure that Print starts.
class CustomerSelection : public SelectionFrame {
public:
    // Puts this window's code where the shared filters read it and remembers the one it replaces.
    // The base is built first, while window_code still holds the outer value, so the filters are
    // right only once this constructor has finished.
    explicit CustomerSelection(int code)
        : SelectionFrame(selection_spec(), tag_spec()), code_(code), outer_code_(std::exchange(window_code, code)) {}
    // Gives the filters back to the selection underneath: if one for code 9 opens over one for
    // code 39, the outer list goes on showing only customers with an e-mail address.
    ~CustomerSelection() override { window_code = outer_code_; }

protected:
    // Builds the columns when the window asks for them, so that the date picture, the state
    // heading and the spreadsheet width follow the current settings. Each format begins with the
    // column its tab sorts by.
    ListFormatSpec FormatOf(size_t tab) const override {
        std::string date = rt::CLIP(GLO.DATENAME);
        const ListColumnSpec name{"Customer", 93, "@s40", "CUS:Customer"}, company{"Company", 110, "@s40", "CUS:Company"},
            no{"Cust #", 45, "@s10", "CUS:CustomerNo"}, city{"City", 55, "@s15", "CUS:City"},
            state{std::string(window_words().chosen_state_column), 20, "@s3", "CUS:State"};
        switch (tab) {
        case 0: return {{name, no, company}};
        case 1: return {{company, city, state, {"Cust #", SET.SPREADSHEETSTYLE ? 38 : 45, "@s10", "CUS:CustomerNo"}}};
        case 2: return {{no, name, company}};
        case 3: return {{{"Email Address", 140, "@s35", "CUS:EmailAddress"}, name}};
        // GLO.DATENAME holds the date picture to use; when it is blank, @d02 takes its place so
        // that the column still has one.
        case 4: return {{{"Date", 45, date.empty() ? "@d02" : date, "CUS:Date"}, name, company}};
        case 5: return {{{"County", 70, "@s15", "CUS:County"}, no, name}};
        case 6: return {{state, city, no, name}};
        default: return {{{"Country", 70, "@s15", "CUS:Country"}, no, name}};
        }
    }

    void SetRowColors(abc::BrowseClass& brw) override { set_balance_colors(brw, ColumnFields()); }

    void OnShow() override {
        auto& w = win();
        // The county tab goes where the tax system's wording has no counties. The tabs after it
        // keep their numbers, so the state tab is still 7 below.
        if (!window_words().counties) w.hide("?TAB6");
        city_tabs(*this, 7, 0, "Customers");
        for (const auto& c : kCodes)
            if (c.code == code_) {
                w.set_caption(c.caption);
                if (c.print) w.set_text("?PRINTBUTTON", c.print);
            }
    }

    void OnOpened() override {
        // Catalogs and finance statements sent by e-mail open on the Email tab, the fourth. The
        // colours, columns and sort are renewed after the tab is chosen, since the list was
        // already set up for another one.
        if (code_ == 26 || code_ == 31) {
            ChooseTab(4);
            ColorTabs();
            SetListFormat();
            browse().ResetSort(true);
        }
    }

    // The tab forced in OnOpened is not the person's choice, so it must not replace the tab
    // remembered for the other purposes.
    bool SaveTab() const override { return code_ != 26 && code_ != 31; }

    void StartChosen() override {
        std::string name = chosen_procedure();
        // An empty name means there is nothing to start: the code has no procedure, the setup
        // record could not be read, or the envelope size is unknown.
        if (!name.empty()) start_by_name(name);
    }

private:
    // Maps the purpose to the name of a registered procedure. It uses the code kept by the window,
    // not GLO.STARTUP, which may have changed while the window was open.
    std::string chosen_procedure() const {
        switch (code_) {
        // With SER.UPSCSVALUE set the labels carry a barcode; code 2 prints the plain label
        // whatever that setting is.
        case 1: return SER.UPSCSVALUE ? "PRN:CUSTOMERLABELWITHBARCODE" : "PRN:CUSTOMERLABEL";
        case 2: return "PRN:CUSTOMERLABEL";
        case 3: return "PRN:INVENTORYCONSOLIDATIONCUSTOMER";
        case 4: return SER.REVERSELOGO ? "PRN:CUSTOMERBILLINGREVERSE" : "PRN:CUSTOMERBILLING";
        case 6: return envelope();
        case 9: return "PRN:CUSTOMERFINANCESTATEMENTTAGGED";
        case 26: {
            // Reads setup record 1 afresh so that MAKEPDF is the stored value and not what the
            // buffer happened to hold. If the read fails, no catalog is started.
            SET.RECORDNO = 1;
            if (data::access(data::FileId::SETUP)->TryFetch(SET_RecordNo_Key) != abc::Level::Benign) return {};
            return SET.MAKEPDF ? "BRW:GETINVENTORYPRINTLABLEALLONHAND" : "WIN:EMAILCUSTOMERCATALOGTAGGED";
        }
        case 29: return "PRN:CUSTOMERDATELISTING";
        case 31: return SET.MAKEPDF ? "WIN:PROCESSTAGGEDFINANCE" : "WIN:EMAILFINANCESTATEMENTTAGGED";
        case 39: return "WIN:EMAILCUSTOMERBULK";
        case 41: return "PRN:CUSTOMERBACKORDERLISTING";
        case 44: return "WIN:MAILMERGE";
        case 47: return "PRN:CUSTOMERINVOICENOLISTING";
        case 49: return "PRN:INVENTORYCONSOLIDATIONCUSTOMERBYDATE";
        case 56: return "PRN:CUSTOMERINVOICENOPAIDINFULLLISTING";
        default: return {};
        }
    }
    // Finds the envelope procedure from the size text kept in the settings. The text must match an
    // entry exactly, inch mark included: the entry for size 10 gives PRN:ENVELOPENO10, or
    // PRN:ENVELOPEREVERSENO10 with ENVELOPEREVERSE set. Any other text gives an empty name.
    static std::string envelope() {
        static const std::pair<const char*, const char*> sizes[] = {
            {"09 - 3 7/8 x 8 7/8\"", "09"}, {"10 - 4 1/8 x 9 1/2\"", "10"}, {"11 - 4 1/2 x 10 3/8\"", "11"},
            {"14 - 5 x 11 1/2\"", "14"},    {"C5 - 162 x 229mm", "C5"},     {"C6 - 114 x 162mm", "C6"},
            {"DL - 110 x 220mm", "DL"},
        };
        std::string size = rt::CLIP(SER.DISPLAYENVELOPESIZE);
        for (const auto& [text, suffix] : sizes)
            if (size == text) return std::string(SER.ENVELOPEREVERSE ? "PRN:ENVELOPEREVERSENO" : "PRN:ENVELOPENO") + suffix;
        return {};
    }

    int code_;
    // The code of the selection this one opened over, put back by the destructor.
    int outer_code_;
};

// The menu program's entries: each opens the selection for its own purpose and sets
// GLO.STARTUP for the procedure that Print starts, which reads it as it begins.
bool register_menu_entries() {
    // The bare name has no menu path or caption. It is for callers that put the code into
    // GLO.STARTUP themselves; the entries below carry their own.
    rt::register_procedure({"BRW:GETCUSTOMERPRINTBILLINGLABELINVENTORYENVELOPE", "", "",
                            BRW_GETCUSTOMERPRINTBILLINGLABELINVENTORYENVELOPE});
    const std::pair<int, const char*> entries[] = {
        {data::Startup::CustomerAddressLabels, "Address/Shipping Labels..."},
        {data::Startup::CustomerEnvelopes, "Envelopes..."},
        {data::Startup::CustomerBilling, "Billing..."},
        {data::Startup::FinanceStatements, "Finance Statement(s)..."},
        {data::Startup::StockSoldByCustomer, "Inventory Consolidation..."},
        {data::Startup::StockSoldByCustomerByDate, "Inventory Consolidation by Date..."},
        {data::Startup::CustomerBackOrders, "BackOrder Listing..."},
        {data::Startup::CustomerInvoiceListing, "Invoice Listing..."},
        {data::Startup::CustomerPaidInFullListing, "Paid In Full Invoice Listing..."},
        {data::Startup::EmailCustomers, "Email..."},
        {data::Startup::CatalogByStockNo, "Email Catalog(s)..."},
        {data::Startup::EmailFinanceStatements, "Email Finance Statement(s)..."},
        {data::Startup::MailMergeOrVendorBackOrders, "MailMerge..."},
    };
    // The code at the end of the name keeps the entries apart, since they all open the same
    // window. Each handler holds its own copy of the code, because the loop's values are gone when
    // the menu calls it.
    for (auto [code, caption] : entries)
        rt::register_procedure({"BRW:GETCUSTOMERPRINTBILLINGLABELINVENTORYENVELOPE:" + std::to_string(code),
                                "Customers|Select Customer(s)", caption, [code] {
                                    // The cast keeps only 8 bits, so a new code has to stay within
                                    // 0 to 255; the window itself gets the full number.
                                    GLO.STARTUP = uint8_t(code);
                                    select_customers(code);
                                }});
    return true;
}
// Registration happens as this constant is initialized at program start; the value itself says
// only that the function ran.
const bool registered = register_menu_entries();

}  // namespace

// The selection lives on the stack for the length of Execute, so the previous window_code is back
// by the time this returns, even after an exception that is caught further up.
void select_customers(int code) {
    CustomerSelection s(code);
    s.Execute();
}

}  // namespace tables::customers

// Reads GLO.STARTUP once, at the call; from then on the window goes by its own copy.
void BRW_GETCUSTOMERPRINTBILLINGLABELINVENTORYENVELOPE() { tables::customers::select_customers(GLO.STARTUP); }
