// The customer picker of the document forms.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/customers/customers.h"
#include "tables/customers/lists.h"
#include "tables/frame/browse_frame.h"

namespace tables::customers {

namespace {


// Seven pairs, whose order picker_formats must follow. County, State and Country have a filter, so
// a customer whose record fails it is missing from that pair but still found under the others.
// County and Postal Code also turn stepping off with Step::None.
std::vector<SortTabSpec> picker_tabs() {
    return tab_pairs({
        {.caption = "Customer &Name",
         .tip = "Sort Customers by Customer Last Name...",
         .reverse_tip = "Sort Customers by Reverse Customer Last Name...",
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
        {.caption = "Cust&omer #",
         .tip = "Sort Customers by Customer #...",
         .reverse_tip = "Sort Customers by Reverse Customer #...",
         .key = CUS_CustomerNo_Key,
         .reverse_key = CUS_CustomerNoR_Key,
         .entry = "?SCUSTOMERNO",
         .reverse_entry = "?SCUSTOMERNO2",
         .prompt = "Search by Customer #:"},
        {.caption = "Count&y",
         .tip = "Sort Customers by County...",
         .reverse_tip = "Sort Customers by Reverse County...",
         .key = CUS_CountyName_Key,
         .reverse_key = CUS_CountyNameR_Key,
         .entry = "?SCOUNTY",
         .reverse_entry = "?SCOUNTY2",
         .prompt = "Search by County:",
         .step = Step::None,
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
        {.caption = "&Country",
         .reverse_caption = "Coun&try \xC2\xAB",  // a mnemonic of its own
         .tip = "Sort Customers by Country...",
         .reverse_tip = "Sort Customers by Reverse Country...",
         .key = CUS_CountryName_Key,
         .reverse_key = CUS_CountryNameR_Key,
         .entry = "?SCOUNTRY",
         .reverse_entry = "?SCOUNTRY2",
         .prompt = "Search by Country:",
         .filter = has_country},
        {.caption = "Pos&tal Code",
         .tip = "Sort Customers by Postal Code...",
         .reverse_tip = "Sort Customers by Reverse Postal Code...",
         .key = CUS_ZipCode_Key,
         .reverse_key = CUS_ZipCodeR_Key,
         .entry = "?SZIPCODE",
         .reverse_entry = "?SZIPCODE2",
         .prompt = "Search by ZipCode:",
         .step = Step::None},
    });
}

// One layout per pair of picker_tabs, in the same order: the fifth entry, for State, starts with
// the state column. Insert or move a tab pair and its layout must move with it, or the list shows
// the columns of another sort order.
std::vector<ListFormatSpec> picker_formats() {
    // Columns whose width is the same in each layout are shared here. Company is written out each
    // time because its width varies: 112, 130 or 70. The state column carries a fixed header that
    // FormatOf replaces.
    const ListColumnSpec name{"Customer", 93, "@s40", "CUS:Customer"}, no{"Cust #", 38, "@s10", "CUS:CustomerNo"},
        city{"City", 55, "@s15", "CUS:City"}, state{kStateHeader, 20, "@s3", "CUS:State"};
    return {
        {{name, {"Company", 112, "@s40", "CUS:Company"}, no}},
        {{{"Company", 130, "@s40", "CUS:Company"}, city, state, no}},
        {{no, name, {"Company", 70, "@s40", "CUS:Company"}}},
        {{{"County", 85, "@s15", "CUS:County"}, no, name}},
        {{state, city, no, name}},
        {{{"Country", 85, "@s15", "CUS:Country"}, no, name}},
        {{{"Postal Code", 45, "@s10", "CUS:ZipCode"}, no, name}},
    };
}

// Built once on first use and then shared, so the caption here is just the default; OnShow changes
// it on the window and leaves the spec alone.
const BrowseSpec& picker_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:GetCustomer";
        b.caption = "Select Customer for Invoice...";
        // Four bars between the five names and 27 more make 31, the same total as in the ledger's
        // string. Select is field 4 counting from 0, matching its entry in right_controls. Adding
        // a name means taking one bar off the filler.
        b.rights = "Access|Add|Change|Delete|Select" + std::string(27, '|');
        b.right_controls = {{1, "?INSERT"}, {2, "?CHANGE"}, {3, "?DELETE"}, {4, "?SELECT"}};
        b.file = data::FileId::CUSTOMER;
        b.related = {data::FileId::SETUP};
        b.tabs = picker_tabs();
        b.columns = {"CUS:Customer", "CUS:Company", "CUS:CustomerNo", "CUS:City",
                     "CUS:State",    "CUS:Country", "CUS:County",     "CUS:ZipCode"};
        // Fields without a column in any of the layouts, listed apart from the displayed ones.
        b.hidden = {"CUS:Balance", "CUS:LName", "CUS:FName"};
        b.formats = picker_formats();
        b.tab_entry = "GetCusTabChoice";
        b.buttons = {
            {"?INSERT", "&Add", "Add a New Customer...", "XPINSERT2.ICO"},
            {"?CHANGE", "&Change", "Change Highlighted Record...", "XPEDIT2.ICO"},
            {"?DELETE", "&Delete", "Delete Highlighted Record...", "XPDELETE2.ICO"},
            {"?SELECT", "&Select", "Select Highlighted Record...", "XPLOCATE2.ICO"},
            {"?CANCEL", "Cancel", "Cancel and Return...", "XPCANCEL2.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.close_control = "?CANCEL";
        b.help_topic = "idh_brwgetcustomer.htm";
        b.update_form = UPD_CUSTOMER;
        return b;
    }();
    return s;
}
// The initialiser is run for its side effect; the spec function is passed uncalled.
const bool picker_spec_listed = list_rights_windows({picker_spec});

// Nearly everything comes from the spec and the frame. The overrides add what is known only at run
// time: the state column's header, the row colours and a caption that depends on the calling form.
class CustomerPicker : public BrowseFrame {
public:
    CustomerPicker() : BrowseFrame(picker_spec()) {}

protected:
    // The header word is looked up on each call and put into the returned layout, so the shared
    // spec keeps its fixed header and a changed word shows the next time a layout is asked for.
    ListFormatSpec FormatOf(size_t pair) const override {
        return with_state_header(picker_spec().formats[pair], std::string(window_words().chosen_state_column));
    }

    void SetRowColors(abc::BrowseClass& brw) override { set_balance_colors(brw, ColumnFields()); }

    // The caller's word in GLO.SELECTSTRING picks the caption. The match is exact apart from
    // trailing blanks: Invoice gives the invoice caption, while invoice in lower case, or no word,
    // leaves the spec's caption in place.
    void OnShow() override {
        city_tabs(*this, 9, 10, "Customers");
        std::string caller = rt::CLIP(GLO.SELECTSTRING);
        if (caller == "CreditMemo") win().set_caption("Select a Customer for the Credit Memo...");
        else if (caller == "Invoice") win().set_caption("Select a Customer for the Invoice...");
        else if (caller == "PurchaseOrder") win().set_caption("Select a Customer for the Purchase Order...");
        else if (caller == "FinanceStatement") win().set_caption("Select a Customer for the Finance Statement...");
        // The word serves one opening. Left in place, it would give the next caller that sets none
        // the caption of this one. It is cleared even when it matched nothing.
        GLO.SELECTSTRING.clear();
    }

    void OnOpened() override { Reset(); }
};

// Links the name to the function below, so the picker can also be opened by name; the name must
// stay as callers spell it.
const bool registered = rt::register_procedure({"BRW:GETCUSTOMER", "", "", BRW_GETCUSTOMER});

}  // namespace

}  // namespace tables::customers

// The picker lives only as long as Execute runs, so a caller's answer has to come from the shared
// buffers and globals, not from this object.
void BRW_GETCUSTOMER() {
    tables::customers::CustomerPicker p;
    p.Execute();
}
