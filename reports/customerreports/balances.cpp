/*
 * Builds two tables of declarative listings, what customers owe and what they paid by card, and
 * prints one of them on request. Each declaration names its file, key and filter and gives columns
 * whose cells are evaluated against the current INV, FIN or CUS record. Where the rows come from
 * another file but show CUS fields, a lookup copies the row's customer number into CUS first. The
 * tables are built on first use; each PRN_ function finds its member by name and passes it to run.
 * A static initializer at the end registers those functions in the menus.
 */
#include "reports/customerreports/balances.h"

#include "reports/customerreports/declare.h"

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "domain/fields.h"
#include "platform/rt/date.h"
#include "platform/rt/file/file.h"
#include "platform/rt/procedures.h"
#include "reports/listing/menu_places.h"
#include "platform/rt/strings.h"

#include <cstdlib>
#include <stdexcept>

namespace reports {

using namespace listing;

// Dates are day counts, so the subtraction gives whole days. The limits are tested upward and the
// first that holds wins: an age of 29 gives 0, 30 and 59 give 1, 60 gives 2 and 90 gives 3. An
// invoice dated today has age 0 and shares bucket 0. The limits must agree with the captions of
// the aging columns in make_balances.
int aging_bucket(int32_t date, int32_t today) {
    const int32_t age = today - date;
    if (age < 0) return -1;
    return age < 30 ? 0 : age < 60 ? 1 : age < 90 ? 2 : 3;
}

// The number is clipped before it is measured, so trailing spaces cannot take the place of the
// last four characters: "12345678  " becomes "****5678". The test on opened comes first, because
// the empty result is kept for a customer with no number stored.
std::string masked_card(const std::string& number, bool opened) {
    if (!opened) return "****????";
    const std::string n = rt::CLIP(number);
    if (n.empty()) return {};
    // A number of four characters or fewer is no card number to show any part of.
    return n.size() <= 4 ? "****" : "****" + n.substr(n.size() - 4);
}

namespace {

// Labels here take the room the column gives them.
Cell f(const char* field, std::string picture = {}, std::string label = {}) {
    // Unlike declare::f, which gives a labelled cell a width of 900, this leaves label_width at
    // its default. Do not bring declare::f in beside it: two functions with the same parameters
    // would clash.
    return Cell{.field = field, .picture = std::move(picture), .label = std::move(label)};
}
using declare::cut;
// A name of nothing but spaces clips to empty and falls back to the company, so a customer stored
// under a company alone still gets a heading.
std::string name_or_company(const std::string& name, const std::string& company) {
    const std::string n = rt::CLIP(name);
    return n.empty() ? rt::CLIP(company) : n;
}

Listing base(std::string procedure, std::string title, std::string progress, std::string primary, std::string key) {
    Listing l;
    l.procedure = std::move(procedure);
    l.title = std::move(title);
    l.progress = std::move(progress);
    // Chosen before primary is moved from on the next line; after the move these comparisons could
    // no longer rely on its text. A primary other than INVOICE or FINANCE gets the word Customer.
    l.file_word = primary == "INVOICE" ? "Invoice" : primary == "FINANCE" ? "Finance" : "Customer";
    l.primary = std::move(primary);
    l.key = std::move(key);
    return l;
}

// The customer of a ledger or invoice row (blank when the record is gone).
Lookup customer_of(std::string (*number)()) {
    // The function pointer is captured by value, so the lambda stays valid after this returns.
    // When prime runs, it calls number for the current row and puts the result in CUS.CustomerNo,
    // so the row's own record must be loaded before that.
    return {.file = "CUSTOMER", .key = "CUS:CustomerNo_Key", .prime = [number] { CUS.CustomerNo = number(); }};
}
std::string invoice_customer() { return INV.CustomerNo; }
std::string ledger_customer() { return FIN.CustomerNo; }

// The day aging counts to, taken when the run opens so one run ages every invoice alike.
thread_local int32_t t_today = 0;
// Four of these cells spread one amount over the age columns: the cell whose number equals the
// invoice's bucket gives what is owed and the others give 0.0, so the column sums do not count an
// invoice twice. With 250.00 owed at 45 days, bucket(1) gives 250.00 and the other three 0. An
// invoice dated after today has bucket -1 and matches none. t_today is thread-local, so on_open
// must run on the thread that evaluates the rows.
Cell bucket(int which) {
    return Cell{.value = [which] {
                    return Value(aging_bucket(INV.Date, t_today) == which ? domain::amount_owed(INV) : 0.0);
                },
                .picture = kMoney,
                .name = "?BUCKET" + std::to_string(which)};
}

// The order of the members does not matter to the PRN_ functions, which find them by procedure
// name. The lambdas capture no local of this function, so they can be called long after it
// returns.
std::vector<Listing> make_balances() {
    std::vector<Listing> v;

    Listing inv = base("Prn:CustomerOutStandingInvoice", "Customer OutStanding Invoice Listing",
                       "Printing Customers Outstanding Invoices", "INVOICE", "INV:Customer_Key");
    inv.files = {"CUSTOMER", "INVOICE"};
    inv.filter = FilterKind::Query;
    inv.clause = "~INV:VoidInvoice";
    inv.lookups = {customer_of(invoice_customer)};
    // The captions are kept out of the page header because the customer group below prints them
    // itself.
    inv.captions_in_header = false;
    // Total and paid are summed for the whole listing but hidden in the group lines, which leaves
    // the amount due as the one figure beside the group's "Total Due:".
    inv.columns = {
        {.caption = "Invoice #", .width = 1300, .cell = f("INV:InvoiceNo", "@n08")},
        {.caption = "Date", .width = 1300, .cell = f("INV:Date", kDate)},
        {.caption = "Invoice Total", .width = 1800, .cell = f("INV:TOTALDUE", kMoney), .sum = Sum::Shown, .in_groups = {.shown = false}},
        {.caption = "Amount Paid", .width = 1800, .cell = f("INV:AmountPaid", kMoney), .sum = Sum::Shown, .in_groups = {.shown = false}},
        {.caption = "Amount Due", .width = 1800, .cell = f("INV:AmountOwed", kMoney), .sum = Sum::Shown},
    };
    inv.groups = {{.field = "INV:CustomerNo",
                   .cells = {f("INV:CustomerNo", {}, "Customer #:"), f("INV:Customer"), f("INV:Company"),
                             f("CUS:PhoneNo", {}, "Phone #:"), f("CUS:FAXNO", {}, "Fax #:")},
                   .captions = true, .footer = "Total Due:", .rule = true}};
    // The local f sets no label width, so it is given here: labelled cells such as the phone
    // number get 700, and the bare name and company cells get 0, so no room is kept before them.
    for (Cell& c : inv.groups[0].cells) c.label_width = c.label.empty() ? 0 : 700;
    // A quote owes nothing (nor does a void invoice, whatever a handed-over query lets in).
    inv.print_when = [] { return domain::amount_owed(INV) > 0; };
    inv.totals = true;
    v.push_back(inv);

    // The rows are customer records themselves, so no lookup is declared, and the figure is the
    // stored CUS.Balance, not a sum worked out from invoices.
    Listing bal = base("Prn:CustomerOutStandingBalance", "Customer OutStanding Balance Listing",
                       "Printing Customers Outstanding Balance", "CUSTOMER", "CUS:CustomerNo_Key");
    bal.files = {"CUSTOMER"};
    bal.filter = FilterKind::Query;
    bal.columns = {
        {.caption = "Customer #", .width = 1300, .cell = f("CUS:CustomerNo")},
        {.caption = "Customer", .width = 2000, .cell = f("CUS:Customer")},
        {.caption = "Company", .width = 2000, .cell = f("CUS:Company")},
        {.caption = "Phone #", .width = 1500, .cell = f("CUS:PhoneNo")},
        {.caption = "Balance Due", .width = 1200, .cell = f("CUS:Balance", kMoney), .sum = Sum::Shown},
    };
    // The total is the sum of the balances printed: a credit balance is not owed.
    bal.print_when = [] { return CUS.Balance > 0; };
    bal.uses = {"CustomerNo", "Customer", "Company", "PhoneNo", "Balance"};
    bal.totals = true;
    v.push_back(bal);

    Listing aging = base("Prn:CustomerInvoiceAging", "Customer Invoice Aging Listing", "Printing Customers Invoice Aging",
                         "INVOICE", "INV:CustomerName_Key");
    aging.files = {"INVOICE"};
    aging.landscape = true;
    // The query is bracketed whole, so an "or" in it never lets in quotes or voided invoices.
    aging.filter = FilterKind::QueryAnd;
    aging.clause = "Inv:Quotes=0 and ~Inv:VoidInvoice";
    // The first column has a caption but an empty cell: the customer's number and name are printed
    // by the group below, not on each invoice row. Sums are asked for on the four age columns
    // alone, not on the invoice total.
    aging.columns = {
        {.caption = "Customer/ID #", .width = 1300, .cell = {}},
        {.caption = "Date", .width = 1000, .cell = f("INV:Date", kDate)},
        {.caption = "Invoice #", .width = 1000, .cell = f("INV:InvoiceNo", "@n08b")},
        {.caption = "Purchase Order #", .width = 1600, .cell = f("INV:POnumber")},
        {.caption = "Invoice Total", .width = 1100, .cell = f("INV:TOTALDUE", kMoney)},
        {.caption = "1-29 Days", .width = 1000, .cell = bucket(0), .sum = Sum::Shown},
        {.caption = "30-59 Days", .width = 1000, .cell = bucket(1), .sum = Sum::Shown},
        {.caption = "60-89 Days", .width = 1000, .cell = bucket(2), .sum = Sum::Shown},
        {.caption = "90 Days>", .width = 1000, .cell = bucket(3), .sum = Sum::Shown},
    };
    // Name and company are read from the invoice record, which is why this listing needs neither
    // the CUSTOMER file nor a lookup. The chosen name is cut to 40 characters.
    aging.groups = {{.field = "INV:CustomerNo",
                     .cells = {f("INV:CustomerNo"), {.value = [] { return Value(cut(name_or_company(INV.Customer, INV.Company), 40)); },
                                                     .name = "?CUSTOMERNAME"}},
                     .footer = "Customer Totals:", .rule = true}};
    aging.print_when = [] { return domain::amount_owed(INV) > 0; };
    // Company, Quotes and VoidInvoice are the field of no cell here: the first is read inside the
    // name lambda and the other two in the clause, so they are named by hand. Keep the list in
    // step when a lambda or the clause reads another field.
    aging.uses = {"CustomerNo", "Customer", "Company", "Date", "AmountOwed", "LName", "FName", "Quotes", "VoidInvoice"};
    // Must happen before the first row, since bucket compares each invoice with it. Left at 0, a
    // positive invoice date would give a negative age and all four age columns would show 0.
    aging.on_open = [] { t_today = rt::TODAY(); };
    // About one invoice in ten still owes: the file is read in its own order and the owing
    // ones sorted by name, so a file larger than the memory caching it is still read once.
    aging.scan_and_sort = true;
    aging.totals = true;
    v.push_back(aging);

    Listing ini = base("Prn:CustomerInitialBalanceListing", "Customer Listing - Initial Balance",
                       "Printing Customers Initial Balance", "FINANCE", "FIN:CustomerNo_Key");
    ini.files = {"CUSTOMER", "FINANCE"};
    ini.prompt = Prompt::DateRange;
    ini.date_field = "FIN:Date";
    ini.filter = FilterKind::Fixed;
    // Keeps ledger rows whose payment terms read INIBAL and whose customer number is not blank.
    // Without the second test, the lookup would be primed with a blank number and the customer
    // cells would have no customer to show.
    ini.clause = "Fin:DisplayPaymentTerms='INIBAL' and Fin:CustomerNo<>''";
    ini.lookups = {customer_of(ledger_customer)};
    ini.columns = {
        {.caption = "Customer #", .width = 1300, .cell = f("CUS:CustomerNo")},
        {.caption = "Customer Name", .width = 3300, .cell = {.value = [] { return Value(cut(name_or_company(CUS.Customer, CUS.Company), 35)); }}},
        {.caption = "Date Added", .width = 1300, .cell = f("FIN:Date", kDate)},
        {.caption = "Initial Balance", .width = 1500, .cell = f("FIN:AmountDue", "@n-12.2")},
    };
    v.push_back(ini);
    return v;
}

// ---- card payments ----

const char* const kCardKinds = "(Fin:DisplayPaymentTerms='American Express' or Fin:DisplayPaymentTerms='Diners' or "
                               "Fin:DisplayPaymentTerms='Discover' or Fin:DisplayPaymentTerms='MasterCard' or "
                               "Fin:DisplayPaymentTerms='Visa')";

// True unless UNOPENED reports the field for the FINANCE file. The null test comes first so that e
// is not dereferenced when the dictionary has no such entry; the field then counts as opened.
bool opened(const char* field) {
    const data::FileEntry* e = data::find_file("FINANCE");
    return !e || !rt::file::UNOPENED(e->file(), field);
}

// Whether the number could be opened is asked each time the cell is evaluated, not once when the
// table is built. The cell has no field, so its name is given by hand.
Cell card_number() {
    return {.value = [] { return Value(masked_card(FIN.CREDITCARDNO, opened("CREDITCARDNO"))); }, .name = "?FIN:CREDITCARDNO"};
}
Cell card_expiry() {
    return {.value = [] { return Value(opened("CREDITCARDDATE") ? rt::CLIP(FIN.CREDITCARDDATE) : std::string("?\?/?\?")); },
            .name = "?FIN:CREDITCARDDATE"};
}
// The stored text's numeric value, without grouping: it is a number to quote, not an amount.
Cell authorization(bool zero_blank) {
    // The flag is captured by value and decides how a missing number prints. Blank text gives 0
    // from atol, shown as nothing when zero_blank is true and as 0 otherwise; "000123" gives 123
    // either way.
    return {.value = [zero_blank] {
                const long n = std::atol(rt::CLIP(FIN.CreditCardAuthorizeNo).c_str());
                return Value(n == 0 && zero_blank ? std::string() : std::to_string(n));
            },
            .name = "?FIN:CREDITCARDAUTHORIZENO"};
}

// What the three card listings share; the caller still has to add the clause and the columns. The
// lookup is needed because the cardholder's name comes from CUS while the rows come from FINANCE.
Listing card(std::string procedure, std::string title, std::string progress, std::string key) {
    Listing l = base(std::move(procedure), std::move(title), std::move(progress), "FINANCE", std::move(key));
    l.files = {"CUSTOMER", "FINANCE"};
    l.landscape = true;
    l.prompt = Prompt::DateRange;
    l.range_in_header = true;
    l.date_field = "FIN:Date";
    l.filter = FilterKind::Fixed;
    l.lookups = {customer_of(ledger_customer)};
    return l;
}

// The columns are built once and copied into each listing, so a caption or width changed here
// reaches every listing that uses the column.
std::vector<Listing> make_cards() {
    const Column kind{.caption = "CC Name", .width = 1300, .cell = f("FIN:DisplayPaymentTerms")};
    const Column bank{.caption = "Bank Name", .width = 1700, .cell = f("FIN:Bank", "@s30")};
    const Column number{.caption = "CC #", .width = 1000, .cell = card_number()};
    const Column expires{.caption = "Expires", .width = 600, .cell = card_expiry()};
    // Both names are clipped before they are joined, so stored padding does not come between the
    // last name and the comma.
    const Column holder{.caption = "CardHolder Name", .width = 1600, .cell = {.value = [] {
        return Value(cut(rt::CLIP(CUS.LName) + ", " + rt::CLIP(CUS.FName), 30));
    }}};
    const Column invoice{.caption = "Inv #", .width = 900, .cell = f("FIN:InvoiceNo", "@n08")};
    const Column paid{.caption = "Payment", .width = 1100, .cell = f("FIN:AmountPaid", kMoney), .sum = Sum::Shown};
    const Column date{.caption = "Date", .width = 900, .cell = f("FIN:Date", kDate)};
    const Column auth{.caption = "CC Auth #", .width = 900, .cell = authorization(true), .right = true};

    std::vector<Listing> v;
    Listing by_card = card("Prn:CreditCardPaymentListingCreditCard", "Credit Card Payment Listing - By Credit Card",
                           "Printing Credit Card Payments List", "FIN:CreditCardTerms_Key");
    by_card.clause = kCardKinds;
    by_card.columns = {kind, bank, number, expires, holder, invoice, paid, date, auth};
    by_card.totals = true;
    by_card.totals_label = "Total:";
    v.push_back(by_card);

    // Copied once by_card is complete, so its clause, columns and totals carry over. Anything set
    // on by_card after this line would not reach the copy.
    Listing by_bank = by_card;
    by_bank.procedure = "Prn:CreditCardPaymentListingBank";
    by_bank.title = "Credit Card Payment Listing - By Bank";
    by_bank.progress = "Credit Card Payments by Bank";
    by_bank.key = "FIN:BankTerms_Key";
    // Puts the bank name before the card name, to go with the bank key. This relies on kind and
    // bank being the first two columns of by_card.
    std::swap(by_bank.columns[0], by_bank.columns[1]);
    v.push_back(by_bank);

    Listing by_order = card("Prn:CreditCardPaymentListingOrderID", "Credit Card Payment Listing - By Order ID",
                            "Printing Credit Card Payments by Order ID", "FIN:CreditCardTerms_Key");
    // Rows are chosen by having an order ID, not by kCardKinds, so the payment terms do not matter
    // here. The payment column is absent too, so there is nothing to total.
    by_order.clause = "Fin:CreditCardOrderID<>''";
    // Keeps the caption, width and right alignment of auth, but shows 0 for a missing number where
    // the other two listings leave a blank.
    Column auth0 = auth;
    auth0.cell = authorization(false);
    by_order.columns = {{.caption = "Order ID", .width = 1900, .cell = f("FIN:CreditCardOrderID", "@s20")},
                        kind, bank, number, expires, auth0, date, invoice};
    v.push_back(by_order);
    return v;
}

using declare::member;

}  // namespace

// The table is built on the first call and lives until the program ends, so references to its
// members stay valid. It is shared by every later run and must stay unchanged.
const std::vector<Listing>& balance_listings() {
    static const std::vector<Listing> members = make_balances();
    return members;
}
const std::vector<Listing>& card_listings() {
    static const std::vector<Listing> members = make_cards();
    return members;
}

// member compares the upper-cased procedure with this text, so the name here must be in capitals
// and otherwise match the declaration. A mismatch throws std::logic_error when the listing is
// started, not at compile time.
void PRN_CUSTOMEROUTSTANDINGINVOICE() { run(member(balance_listings(), "PRN:CUSTOMEROUTSTANDINGINVOICE")); }
void PRN_CUSTOMEROUTSTANDINGBALANCE() { run(member(balance_listings(), "PRN:CUSTOMEROUTSTANDINGBALANCE")); }
void PRN_CUSTOMERINVOICEAGING() { run(member(balance_listings(), "PRN:CUSTOMERINVOICEAGING")); }
void PRN_CUSTOMERINITIALBALANCELISTING() { run(member(balance_listings(), "PRN:CUSTOMERINITIALBALANCELISTING")); }
void PRN_CREDITCARDPAYMENTLISTINGCREDITCARD() { run(member(card_listings(), "PRN:CREDITCARDPAYMENTLISTINGCREDITCARD")); }
void PRN_CREDITCARDPAYMENTLISTINGBANK() { run(member(card_listings(), "PRN:CREDITCARDPAYMENTLISTINGBANK")); }
void PRN_CREDITCARDPAYMENTLISTINGORDERID() { run(member(card_listings(), "PRN:CREDITCARDPAYMENTLISTINGORDERID")); }

namespace {
// Runs during static initialization. It hands over names and function pointers and touches neither
// table, so no listing is built just to fill the menus.
const bool registered = [] {
    const MenuPlace members[] = {
        {"PRN:CUSTOMEROUTSTANDINGINVOICE", "Reports|Customers", "Outstanding Invoices", PRN_CUSTOMEROUTSTANDINGINVOICE},
        {"PRN:CUSTOMEROUTSTANDINGBALANCE", "Reports|Customers", "Outstanding Balances", PRN_CUSTOMEROUTSTANDINGBALANCE},
        {"PRN:CUSTOMERINVOICEAGING", "Reports|Customers", "Invoice Aging", PRN_CUSTOMERINVOICEAGING},
        {"PRN:CUSTOMERINITIALBALANCELISTING", "Reports|Customers", "Initial Balances", PRN_CUSTOMERINITIALBALANCELISTING},
        {"PRN:CREDITCARDPAYMENTLISTINGCREDITCARD", "Reports|Card Payments", "By Card", PRN_CREDITCARDPAYMENTLISTINGCREDITCARD},
        {"PRN:CREDITCARDPAYMENTLISTINGBANK", "Reports|Card Payments", "By Bank", PRN_CREDITCARDPAYMENTLISTINGBANK},
        {"PRN:CREDITCARDPAYMENTLISTINGORDERID", "Reports|Card Payments", "By Order ID", PRN_CREDITCARDPAYMENTLISTINGORDERID},
    };
    register_in_menus(members);
    return true;
}();
}  // namespace

}  // namespace reports
