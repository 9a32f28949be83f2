/*
 * Declares the customer and vendor listings that are each read in the order of one key, such as
 * name, postal code or e-mail address, and runs them by name. Cells get their text in two ways:
 * some name a record field, others read GLO texts that WIN_ROUTINE lays out for the current row. A
 * listing that uses the GLO address blocks therefore needs a row hook that calls the routine
 * before its cells are read. Those globals and the GLO.TESTDATA switch are shared state, so the
 * hooks set them and on_close puts the switch back. The table is built on first use, while the
 * menu entries are registered at start-up.
 */
#include "reports/customerreports/listings_by_key.h"

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/routines/win_routine.h"
#include "platform/rt/procedures.h"
#include "reports/listing/menu_places.h"
#include "platform/rt/strings.h"

namespace reports {

using namespace listing;

namespace {

// A process-wide text the formatting routine filled.
template <class T> Cell glo(const T& text) {
    // Captures a reference, not a copy, so the cell shows what the global holds when the row is
    // printed. The argument must outlive the table; a temporary passed here would leave the
    // reference dangling.
    return Cell{.value = [&text] { return Value(rt::CLIP(std::string(text))); }};
}
// The label comes before the picture here, the other way round from declare::f; both are strings,
// so swapped arguments would still compile. No label width is set, so listings that need one set
// it on the finished cell.
Cell f(const char* field, std::string label = {}, std::string picture = {}) {
    return Cell{.field = field, .picture = std::move(picture), .label = std::move(label)};
}

// The blocks the name, postal code, state and country listings share.
Column customer_block(int width = 2600) {
    // These cells only read the globals. A listing that uses this block must also call
    // with_address_blocks, or each row would repeat whatever address was laid out last.
    return {.caption = "Customer Address", .width = width, .cell = glo(GLO.CUSTOMERCOMPANY),
            .below = {glo(GLO.CUSTOMERADDRESS), glo(GLO.CUSTOMERADDRESS2), glo(GLO.CUSTOMERADDRESS3),
                      glo(GLO.CUSTOMERCITYSTATEANDZIP), glo(GLO.CUSTOMERNAME)}};
}
Column shipping_block(int width = 2600) {
    // Needs GLO.TESTDATA set to 1 when the routine runs, as well as the row hook, since that
    // switch makes it fill the ship-to texts.
    return {.caption = "Shipping Address", .width = width, .cell = glo(GLO.SHIPPINGCOMPANY),
            .below = {glo(GLO.SHIPPINGADDRESS), glo(GLO.SHIPPINGADDRESS2), glo(GLO.SHIPPINGADDRESS3),
                      glo(GLO.SHIPPINGCITYSTATEANDZIP), glo(GLO.SHIPPINGNAME)}};
}
// Phone and fax, the credit lines and the customer number (the e-mail below it or not).
Column phone_block(std::string limit_picture, std::string left_picture, bool email, std::string caption = "Phone/Fax #") {
    // The two credit lines take separate pictures because the postal code listing prints the
    // available credit in another format than the limit.
    Column c{.caption = std::move(caption), .width = 2300, .cell = f("CUS:PhoneNo"),
             .below = {f("CUS:FAXNO"), f("CUS:CreditLimit", "Credit Limit:", std::move(limit_picture)),
                       f("CUS:CreditLeft", "Available:", std::move(left_picture)), f("CUS:CustomerNo", "Customer #:")}};
    // Added last, so the e-mail address falls below the customer number. Listings that pass false
    // either print it in their trailer or leave it out.
    if (email) c.below.push_back(f("CUS:EmailAddress", "EMAIL:"));
    return c;
}
// The comment text can be longer than a line, so the cell is set to wrap.
Cell comment_list(const char* field = "CUS:COMMENTLIST") { return Cell{.field = field, .wrap = true}; }

// WINROUTINE selects which layout WIN_ROUTINE performs. It is set again on each call because the
// selector is global and the vendor listing sets it to another value.
void customer_block_routine() {
    GLO.WINROUTINE = data::WinRoutine::CustomerAddress;
    WIN_ROUTINE();
}

// What the customer listings share. Most callers pass a clause that drops customers whose key
// field is blank; the telephone listing passes an empty one and keeps them.
Listing customer(std::string procedure, std::string title, std::string progress, std::string key, std::string clause,
                 bool landscape) {
    Listing l;
    l.procedure = std::move(procedure);
    l.title = std::move(title);
    l.progress = std::move(progress);
    l.file_word = "Customer";
    l.files = {"CUSTOMER"};
    l.primary = "CUSTOMER";
    l.key = std::move(key);
    l.filter = FilterKind::Query;
    l.clause = std::move(clause);
    l.landscape = landscape;
    return l;
}

// The listings that lay out the address blocks through the formatting routine, with
// GLO:TESTDATA set for the run so it fills the ship-to block too.
void with_address_blocks(Listing& l) {
    // Overwrites all three hooks, so a listing that wants its own must set it after this call, as
    // the state listing does. Clearing the switch on close keeps the ship-to layout from carrying
    // over into later uses of the routine.
    l.row = customer_block_routine;
    l.on_open = [] { GLO.TESTDATA = 1; };
    l.on_close = [] { GLO.TESTDATA = 0; };
}

// Two members are made from earlier ones: the date listing takes the company listing's columns,
// and the vendor e-mail listing starts as a copy of the vendor name listing. Both sources must be
// complete before they are copied.
std::vector<Listing> make_members() {
    std::vector<Listing> v;

    Listing name = customer("Prn:CustomerNameListing", "Customer Listing - Last Name", "Printing Customers by Name",
                            "CUS:CustomerName_Key", "Clip(Cus:LName)<>''", false);
    name.columns = {customer_block(), shipping_block(), phone_block(kMoney, kMoney, true)};
    name.trailer = {comment_list()};
    with_address_blocks(name);
    v.push_back(name);

    Listing phone = customer("Prn:CustomerTelephoneListing", "Customer Listing - Telephone #",
                             "Printing Customers by Telephone #", "CUS:Phone_Key", "", true);
    // The name falls back to the company when it is blank. This listing reads record fields only,
    // so it needs no row hook.
    phone.columns = {
        {.caption = "Customer", .width = 3500, .cell = {.value = [] {
             const std::string c = rt::CLIP(CUS.Customer);
             return Value(c.empty() ? rt::CLIP(CUS.Company) : c);
         }}},
        {.caption = "Cust #", .width = 1300, .cell = f("CUS:CustomerNo")},
        {.caption = "Phone #", .width = 1700, .cell = f("CUS:PhoneNo")},
        {.caption = "Phone 2 #", .width = 1700, .cell = f("CUS:PhoneNo2")},
        {.caption = "Fax #", .width = 1700, .cell = f("CUS:FAXNO")},
    };
    phone.blank_keys_first = true;  // every customer, those without a telephone number first
    phone.trailer = {comment_list()};
    // Company is read only inside the first column's lambda, where no cell names it as a field, so
    // it is listed here by hand.
    phone.uses = {"Customer", "Company", "CustomerNo", "PhoneNo", "PhoneNo2", "FAXNO", "COMMENTLIST"};
    v.push_back(phone);

    Listing zip = customer("Prn:CustomerZipCodeListing", "Customer Listing - Postal Code", "Printing Customers by Zip Code",
                           "CUS:ZipCode_Key", "Clip(CUS:ZipCode)<>''", true);
    zip.columns = {{.caption = "Postal Code", .width = 1300, .cell = f("CUS:ZipCode")}, customer_block(), shipping_block(),
                   phone_block(kMoney, "@n-12.2", false, "Phone/ Fax #")};
    zip.trailer = {f("CUS:EmailAddress", "EMAIL:"), comment_list()};
    // Index 0 is the e-mail cell, the only labelled one in this trailer. Keep the index in step if
    // the cells are reordered.
    zip.trailer[0].label_width = 800;
    with_address_blocks(zip);
    v.push_back(zip);

    Listing email = customer("Prn:CustomerEmailListing", "Customer Listing - Email Address",
                             "Printing Customers by Email Address", "CUS:EmailAddress_Key", "Clip(CUS:EmailAddress)<>''", false);
    email.columns = {
        {.caption = "EMAIL Address", .width = 3000, .cell = f("CUS:EmailAddress"), .below = {f("CUS:CustomerNo", "Customer #:")}},
        {.caption = "Company/Name", .width = 2500, .cell = f("CUS:Company"), .below = {f("CUS:Customer")}},
        {.caption = "Phone/Fax #", .width = 2000, .cell = f("CUS:PhoneNo"), .below = {f("CUS:FAXNO")}},
    };
    v.push_back(email);

    Listing state = customer("Prn:CustomerStateListing", "Customer Listing (By State)", "Printing Customers by State",
                             "CUS:State_Key", "Clip(Cus:State)<>''", true);
    state.columns = {{.caption = "State", .width = 700, .cell = f("CUS:State")},
                     {.caption = "City", .width = 1500, .cell = f("CUS:City")},
                     customer_block(2400), shipping_block(2400), phone_block(kMoney, kMoney, false)};
    // The table is built once and kept, so a caption fixed at that time would miss a later change
    // of the tax setting. The lambda reads SET.DISPLAYTAXTYPE whenever it is called.
    state.columns[0].caption_of = [] {
        return data::tax_system(SET.DISPLAYTAXTYPE) == data::TaxSystem::CanadianGstPst ? "Province" : "State";
    };
    // Makes the same choice as caption_of, so the title and the column heading agree on state or
    // province.
    state.title_of = [] {
        return std::string(data::tax_system(SET.DISPLAYTAXTYPE) == data::TaxSystem::CanadianGstPst
                               ? "Customer Listing (By Province)" : "Customer Listing (By State)");
    };
    state.trailer = {f("CUS:Comments", "Memo:"), f("CUS:EmailAddress", "EMAIL:"), comment_list()};
    // Covers the memo and e-mail cells, the two that carry labels, so their texts start at the
    // same place.
    state.trailer[0].label_width = state.trailer[1].label_width = 800;
    with_address_blocks(state);
    // The state listing sets the ship-to switch before every call of the routine.
    state.row = [] {
        GLO.TESTDATA = 1;
        customer_block_routine();
    };
    // The row hook already sets the switch, so setting it on opening is not needed. The on_close
    // from with_address_blocks stays and still returns it to 0 at the end.
    state.on_open = {};
    v.push_back(state);

    Listing company = customer("Prn:CustomerCompanyListing", "Customer Listing - Company Name",
                               "Printing Customers by Company", "CUS:Company_Key", "Clip(Cus:Company)<>''", false);
    company.columns = {
        {.caption = "Company Name", .width = 3000, .cell = f("CUS:Company"), .below = {f("CUS:CustomerNo", "Customer #:")}},
        {.caption = "Name/Email Address", .width = 2700, .cell = f("CUS:Customer"), .below = {f("CUS:EmailAddress")}},
        {.caption = "Phone/Fax #", .width = 1800, .cell = f("CUS:PhoneNo"), .below = {f("CUS:FAXNO")}},
    };
    company.trailer = {comment_list()};
    v.push_back(company);

    Listing country = customer("Prn:CustomerCountryListing", "Customer Listing - Country", "Printing Customers by Country",
                               "CUS:CountryName_Key", "Clip(Cus:Country)<>''", true);
    country.columns = {customer_block(3000), shipping_block(3000), phone_block(kMoney, kMoney, true)};
    country.trailer = {comment_list()};
    country.captions_in_header = false;
    // The country is printed once as a group heading, so it has no column of its own. The captions
    // move from the page header into the group with it.
    country.groups = {{.field = "CUS:Country", .header = "Country:", .captions = true}};
    with_address_blocks(country);
    v.push_back(country);

    Listing date = customer("Prn:CustomerDateListing", "Customer Listing - Date Added", "Printing Customers by Date",
                            "CUS:Date_Key", "Cus:Date>=Glo:StartDate and Cus:Date<=Glo:EndDate", false);
    // The clause compares Cus:Date with Glo:StartDate and Glo:EndDate, both days included, so the
    // prompt has to fill them before rows are read. No date_field is set, because the clause
    // applies the range itself.
    date.prompt = Prompt::DateRange;
    date.prompt_unless_query = true;
    date.range_in_header = true;
    // A copy of the company listing's columns as they stand here; changing them above changes this
    // listing too.
    date.columns = company.columns;
    date.groups = {{.field = "CUS:Date", .header = "Customer Date:", .label_picture = "@d2"}};
    v.push_back(date);

    // Set up field by field, because customer() fixes the file and the file word to the
    // customer's. No clause is given, so none of the vendors is filtered out by one.
    Listing vname;
    vname.procedure = "Prn:VendorNameListing";
    vname.title = "Vendor Listing";
    vname.progress = "Printing Vendor List by Name";
    vname.file_word = "Vendor";
    vname.files = {"VENDOR"};
    vname.primary = "VENDOR";
    vname.key = "VEN:Vendor_Key";
    vname.blank_keys_first = true;  // every vendor, those without a name first
    vname.filter = FilterKind::Query;
    vname.landscape = true;
    vname.columns = {
        {.caption = "Vendor", .width = 3200, .cell = glo(GLO.VENDORNAME),
         .below = {glo(GLO.VENDORADDRESS), glo(GLO.VENDORADDRESS2), glo(GLO.VENDORADDRESS3), glo(GLO.VENDORCITYSTATEANDZIP)}},
        {.caption = "POC", .width = 2500, .cell = glo(GLO.VENDORPOCNAME)},
        {.caption = "Account #", .width = 1800, .cell = f("VEN:AccountNo")},
        {.caption = "Phone/Fax", .width = 2000, .cell = f("VEN:PhoneNo"), .below = {f("VEN:FAXNO")}},
    };
    // The e-mail cell is written out instead of using glo, which takes no label.
    vname.trailer = {{.value = [] { return Value(rt::CLIP(std::string(GLO.VENDOREMAILADDRESS))); }, .label = "EMAIL:", .label_width = 1000},
                     f("VEN:WEBSITEADDRESS", "Web Site:"), f("VEN:Comments", "Memo:"), f("VEN:CommentList", "Comments:")};
    // f leaves the label width unset, so all four labels get the same 1000 and their texts line
    // up.
    for (auto& t : vname.trailer) t.label_width = 1000;
    // Index 3 is the comment list, the last of the four cells above; adding a cell before it would
    // make the wrong one wrap.
    vname.trailer[3].wrap = true;
    vname.rule_per_row = true;
    // Selects the vendor layout before each call, filling the GLO.VENDOR texts that the first two
    // columns and the e-mail line read.
    vname.row = [] {
        GLO.WINROUTINE = data::WinRoutine::VendorAddress;
        WIN_ROUTINE();
    };
    v.push_back(vname);

    // The copy keeps the file, filter, landscape page, rule under each row and blank_keys_first,
    // so with the e-mail key the vendors without an address come first.
    Listing vemail = vname;
    vemail.procedure = "Prn:VendorEmailListing";
    vemail.title = "Vendor Listing - Email Address";
    vemail.progress = "Printing Vendor Email List";
    vemail.key = "VEN:EmailAddress_Key";
    // The columns below read VEN fields directly, so the layout routine is not needed. The trailer
    // goes as well, since its e-mail line depends on that routine.
    vemail.row = {};
    vemail.trailer = {};
    vemail.columns = {
        {.caption = "EMAIL Address", .width = 3500, .cell = f("VEN:EmailAddress")},
        {.caption = "Vendor/POC", .width = 3200, .cell = f("VEN:Vendor"), .below = {f("VEN:VendorPOC")}},
        {.caption = "Vendor #", .width = 1500, .cell = f("VEN:AccountNo")},
        {.caption = "Phone #", .width = 1800, .cell = f("VEN:PhoneNo")},
    };
    v.push_back(vemail);
    return v;
}

}  // namespace

// Built on the first call and kept until the program ends, which is what makes the pointers from
// listing_by_key lasting.
const std::vector<Listing>& listings_by_key() {
    static const std::vector<Listing> members = make_members();
    return members;
}

// Both names are upper-cased, so the case of the argument does not matter. The result points into
// the shared table and is not the caller's to free; an unknown name gives nullptr.
const Listing* listing_by_key(const std::string& name) {
    for (const Listing& l : listings_by_key())
        if (rt::UPPER(l.procedure) == rt::UPPER(name)) return &l;
    return nullptr;
}

namespace {
// The name must be one that make_members declares, since the result is dereferenced straight away.
// Renaming a procedure there means changing its PRN_ function and its menu entry too.
void run_member(const char* name) { listing::run(*listing_by_key(name)); }
}  // namespace

void PRN_CUSTOMERNAMELISTING() { run_member("PRN:CUSTOMERNAMELISTING"); }
void PRN_CUSTOMERTELEPHONELISTING() { run_member("PRN:CUSTOMERTELEPHONELISTING"); }
void PRN_CUSTOMERZIPCODELISTING() { run_member("PRN:CUSTOMERZIPCODELISTING"); }
void PRN_CUSTOMEREMAILLISTING() { run_member("PRN:CUSTOMEREMAILLISTING"); }
void PRN_CUSTOMERSTATELISTING() { run_member("PRN:CUSTOMERSTATELISTING"); }
void PRN_CUSTOMERCOMPANYLISTING() { run_member("PRN:CUSTOMERCOMPANYLISTING"); }
void PRN_CUSTOMERCOUNTRYLISTING() { run_member("PRN:CUSTOMERCOUNTRYLISTING"); }
void PRN_CUSTOMERDATELISTING() { run_member("PRN:CUSTOMERDATELISTING"); }
void PRN_VENDORNAMELISTING() { run_member("PRN:VENDORNAMELISTING"); }
void PRN_VENDOREMAILLISTING() { run_member("PRN:VENDOREMAILLISTING"); }

namespace {
// The constant exists for its initializer, which does the registering as a side effect. The
// unnamed namespace keeps it apart from the variables of the same name in the other report
// sources.
const bool registered = [] {
    // By name, without building the table: they register before the program's main runs.
    const MenuPlace members[] = {
        {"PRN:CUSTOMERNAMELISTING", "Reports|Customers", "Customers by Name", PRN_CUSTOMERNAMELISTING},
        {"PRN:CUSTOMERTELEPHONELISTING", "Reports|Customers", "Customers by Telephone", PRN_CUSTOMERTELEPHONELISTING},
        {"PRN:CUSTOMERZIPCODELISTING", "Reports|Customers", "Customers by Postal Code", PRN_CUSTOMERZIPCODELISTING},
        {"PRN:CUSTOMEREMAILLISTING", "Reports|Customers", "Customers by E-mail", PRN_CUSTOMEREMAILLISTING},
        {"PRN:CUSTOMERSTATELISTING", "Reports|Customers", "Customers by State", PRN_CUSTOMERSTATELISTING},
        {"PRN:CUSTOMERCOMPANYLISTING", "Reports|Customers", "Customers by Company", PRN_CUSTOMERCOMPANYLISTING},
        {"PRN:CUSTOMERCOUNTRYLISTING", "Reports|Customers", "Customers by Country", PRN_CUSTOMERCOUNTRYLISTING},
        {"PRN:CUSTOMERDATELISTING", "Reports|Customers", "Customers by Date", PRN_CUSTOMERDATELISTING},
        {"PRN:VENDORNAMELISTING", "Reports|Vendors", "Vendors by Name", PRN_VENDORNAMELISTING},
        {"PRN:VENDOREMAILLISTING", "Reports|Vendors", "Vendors by E-mail", PRN_VENDOREMAILLISTING},
    };
    register_in_menus(members);
    return true;
}();
}  // namespace

}  // namespace reports
