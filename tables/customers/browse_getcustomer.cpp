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


std::vector<SortTabSpec> picker_tabs() {
    std::vector<SortTabSpec> t;
    add_tab_pair(t, "Customer &Name", "Sort Customers by Customer Last Name...",
                 "Sort Customers by Reverse Customer Last Name...", CUS_CustomerName_Key, CUS_CustomerNameR_Key,
                 "?SCUSTOMERNAME", "?SCUSTOMERNAME2", "Search by Last Name:", true);
    add_tab_pair(t, "Co&mpany", "Sort Customers by Company...", "Sort Customers by Reverse Company...",
                 CUS_Company_Key, CUS_CompanyR_Key, "?SCOMPANY", "?SCOMPANY2", "Search by Company:", true);
    add_tab_pair(t, "Cust&omer #", "Sort Customers by Customer #...", "Sort Customers by Reverse Customer #...",
                 CUS_CustomerNo_Key, CUS_CustomerNoR_Key, "?SCUSTOMERNO", "?SCUSTOMERNO2", "Search by Customer #:",
                 true);
    add_tab_pair(t, "Count&y", "Sort Customers by County...", "Sort Customers by Reverse County...",
                 CUS_CountyName_Key, CUS_CountyNameR_Key, "?SCOUNTY", "?SCOUNTY2", "Search by County:", false,
                 has_county);
    add_tab_pair(t, "&State", "Sort Customers by State...", "Sort Customers by Reverse State...", CUS_State_Key,
                 CUS_StateR_Key, "?SSTATE", "?SSTATE2", "Search by State:", true, has_state);
    add_tab_pair(t, "&Country", "Sort Customers by Country...", "Sort Customers by Reverse Country...",
                 CUS_CountryName_Key, CUS_CountryNameR_Key, "?SCOUNTRY", "?SCOUNTRY2", "Search by Country:", true,
                 has_country);
    t.back().caption = "Coun&try \xC2\xAB";  // the reverse country tab has a mnemonic of its own
    add_tab_pair(t, "Pos&tal Code", "Sort Customers by Postal Code...", "Sort Customers by Reverse Postal Code...",
                 CUS_ZipCode_Key, CUS_ZipCodeR_Key, "?SZIPCODE", "?SZIPCODE2", "Search by ZipCode:", false);
    return t;
}

std::vector<ListFormatSpec> picker_formats() {
    // Queue fields: 1 Customer, 6 Company, 11 Cust #, 16 City, 21 state, 26 Country, 31 County,
    // 36 Postal Code.
    const ListColumnSpec name{"Customer", 93, "@s40", 1}, no{"Cust #", 38, "@s10", 11}, city{"City", 55, "@s15", 16},
        state{kStateHeader, 20, "@s3", 21};
    return {
        {{name, {"Company", 112, "@s40", 6}, no}},
        {{{"Company", 130, "@s40", 6}, city, state, no}},
        {{no, name, {"Company", 70, "@s40", 6}}},
        {{{"County", 85, "@s15", 31}, no, name}},
        {{state, city, no, name}},
        {{{"Country", 85, "@s15", 26}, no, name}},
        {{{"Postal Code", 45, "@s10", 36}, no, name}},
    };
}

const BrowseSpec& picker_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:GetCustomer";
        b.caption = "Select Customer for Invoice...";
        b.rights = "Access|Add|Change|Delete|Select" + std::string(27, '|');
        b.right_controls = {{1, "?INSERT"}, {2, "?CHANGE"}, {3, "?DELETE"}, {4, "?SELECT"}};
        b.file = data::FileId::CUSTOMER;
        b.related = {data::FileId::SETUP};
        b.tabs = picker_tabs();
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

class CustomerPicker : public BrowseFrame {
public:
    CustomerPicker() : BrowseFrame(picker_spec()) {}

protected:
    void AddFields(abc::BrowseClass& brw) override {
        add_customer_columns(brw, {&CUS.Customer, &CUS.Company, &CUS.CustomerNo, &CUS.City, &CUS.State, &CUS.Country,
                                   &CUS.County, &CUS.ZipCode});
        brw.AddField(CUS.Balance);
        brw.AddField(CUS.LName);
        brw.AddField(CUS.FName);
    }

    ListFormatSpec FormatOf(size_t pair) const override {
        return with_state_header(picker_spec().formats[pair], canadian_gst_pst() ? "PROV" : "ST");
    }

    void SetRowColors(abc::BrowseClass& brw) override { set_balance_colors(brw, 8); }

    void OnShow() override {
        if (!us_tax()) {
            RelabelTab(9, "&City and Prov", "Sort Customers by City and Province...");
            RelabelTab(10, "&City and Prov \xC2\xAB", "Sort Customers by Reverse City and Province...");
        }
        std::string caller = rt::CLIP(GLO.SELECTSTRING);
        if (caller == "CreditMemo") win().set_caption("Select a Customer for the Credit Memo...");
        else if (caller == "Invoice") win().set_caption("Select a Customer for the Invoice...");
        else if (caller == "PurchaseOrder") win().set_caption("Select a Customer for the Purchase Order...");
        GLO.SELECTSTRING.clear();
    }

    void OnOpened() override { Reset(); }
};

const bool registered = rt::register_procedure({"BRW:GETCUSTOMER", "", "", BRW_GETCUSTOMER});

}  // namespace

}  // namespace tables::customers

void BRW_GETCUSTOMER() {
    tables::customers::CustomerPicker p;
    p.Execute();
}
