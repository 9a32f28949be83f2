/*
 * Builds six listing declarations (three of purchase orders, two payment ledgers, one of recurring
 * invoices) and starts them by exported name. The shared builders orders() and ledger() return a
 * half-filled Listing, which the specific builders complete with clause, columns, groups and sums.
 * po_listings() makes the table once; the functions stored in it are called later, during a run,
 * and read the record buffers, settings and tax system as they stand then. In the ledgers the
 * order of a run matters: the opening hook resets the thread's document state, the row hook works
 * out each row's share of the total, and the sums read it. The PRN_ procedures look their listing
 * up and pass it to listing::run, and a static initialiser puts them in the menus.
 */
#include "reports/salesreports/po_listings.h"


#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/routines/recurrence.h"
#include "data/tax/tax_system.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "reports/listing/menu_places.h"
#include "reports/salesreports/sales_columns.h"

namespace reports {

using namespace listing;

namespace {

// The same sign opens the "Void" legends below, so a change to one needs a change to the other.
const char* const kVoidMark = "\u00B9";

using sales::money;
using sales::tax;
using sales::text;

// The column hooks call this during a run. Read while the table is being built, the setting would
// stay frozen, since the table is made once for the life of the program.
bool taxed() { return SET.TAXPURCHASEORDER != 0; }
// County and city tax have columns of their own only here. Under a graduated tax a United States
// company that taxes its orders keeps the single "State Tax" column.
bool us_itemised() { return tax() == data::TaxSystem::UnitedStates && !SET.GRADUATEDTAX; }

// ---- purchase orders ----

Listing orders(const char* procedure, const char* title, const char* progress, const char* key) {
    // The part common to the three purchase order listings. It sets neither clause nor columns, so
    // the caller must add both; the key passed in gives the order of the walk.
    Listing l;
    l.procedure = procedure;
    l.title = title;
    l.progress = progress;
    l.file_word = "PurOrder";
    l.files = {"PURORDER"};
    l.primary = "PURORDER";
    l.key = key;
    l.filter = FilterKind::Query;
    l.prompt = Prompt::DateRange;
    l.prompt_unless_query = true;
    l.range_in_header = true;
    l.starting_ending_captions();
    l.cancel_prints_made = false;  // a cancelled direct print prints nothing
    // Names fields that are read in code as well as those in columns: VoidPurchaseOrder serves the
    // mark and the sums, JobOrderNo the job order group.
    l.uses = {"POrderNo", "JobOrderNo", "Date", "Vendor", "SHIPPING", "TAX", "GST", "COUNTYTAX", "CITYTAX", "TOTALDUE",
              "AmountOwed", "VoidPurchaseOrder"};
    return l;
}

// The number as printed: eight digits at least, a voided order marked.
Column marked_number() {
    // An order in force passes an empty mark, so both kinds go through the same formatting. The
    // cell is computed and has no field, so it carries a name of its own.
    return {.caption = "PO #", .width = 1000, .cell = {.value = [] {
                return Value(sales::numbered(PUR.VoidPurchaseOrder ? kVoidMark : "", PUR.POrderNo));
            }, .name = "?POSTRINGNO"}};
}

// The tax columns of a company that taxes its purchase orders, by its tax system.
std::vector<Column> po_tax_columns() {
    // PUR:GST has a column only under the Canadian GST/PST system, beside the one headed PST.
    // Where a single tax is called GST, as in Australia, the amount comes from PUR:TAX in the next
    // column.
    Column gst = money("GST", "PUR:GST", 950, kMoney4);
    gst.shown = [] { return taxed() && tax() == data::TaxSystem::CanadianGstPst; };
    Column state = money("State Tax", "PUR:TAX", 950, kMoney4);
    state.shown = taxed;
    // One stored amount goes by different names, so the heading is chosen during the run. A
    // European company sees PUR:TAX headed VAT, one under HST sees the same field headed HST.
    state.caption_of = [] {
        switch (tax()) {
        case data::TaxSystem::CanadianGstPst: return std::string("PST");
        case data::TaxSystem::CanadianHst: return std::string("HST");
        case data::TaxSystem::European: return std::string("VAT");
        case data::TaxSystem::International:
        case data::TaxSystem::Australia: return std::string("GST");
        default: return std::string("State Tax");
        }
    };
    Column county = money("County Tax", "PUR:COUNTYTAX", 950, kMoney4);
    county.shown = [] { return taxed() && us_itemised(); };
    Column city = money("City Tax", "PUR:CITYTAX", 950, kMoney4);
    // Takes over the county column's condition, so the two appear and disappear together.
    city.shown = county.shown;
    // Returns all four whatever the tax system; each column's shown hook decides during the run
    // whether it appears.
    return {gst, state, county, city};
}

// Makes two listings over the same key. The full one prints voided orders with a mark and leaves
// them out of the sums; the unpaid one bars them in its clause and needs neither mark nor legend.
Listing by_number(bool unpaid) {
    Listing l = unpaid ? orders("Prn:PurOrderListingUnPaidPurOrderNo", "UnPaid Purchase Order Listing",
                                "Printing UnPaid Purchase Orders List", "PUR:POrderNo_Key")
                       : orders("Prn:PurOrderListingPurOrderNo", "Purchase Order Listing - Purchase Order #",
                                "Printing Purchase Order List", "PUR:POrderNo_Key");
    l.landscape = true;
    l.totals = true;
    if (unpaid) {
        l.clause = "Pur:Date>=Glo:StartDate and Pur:Date<=Glo:EndDate and PUR:AmountOwed>0 and ~PUR:VoidPurchaseOrder";
        // A query may bring orders with nothing owed: they are neither printed nor counted.
        l.print_when = [] { return PUR.AmountOwed > 0; };
        l.columns = {text("PO #", "PUR:POrderNo", 1000, "@n08")};
    } else {
        l.clause = "Pur:Date>=Glo:StartDate and Pur:Date<=Glo:EndDate";
        l.legend = "\u00B9Void - Voids are not included in totals.";
        l.legend_in_footer = true;
        // A voided order is still printed. With orders of 100, 50 (voided) and 30, three lines
        // appear and the total is 130, as the legend says.
        l.sum_when = [] { return !PUR.VoidPurchaseOrder; };
        l.columns = {marked_number()};
    }
    l.columns.push_back(text("Date", "PUR:Date", 900, kDate));
    l.columns.push_back(text("Vendor", "PUR:Vendor", 3000));
    l.columns.push_back(money("Shipping", "PUR:SHIPPING", 950));
    for (Column& c : po_tax_columns()) l.columns.push_back(c);
    l.columns.push_back(unpaid ? money("Amount Owed", "PUR:AmountOwed", 1000) : money("Total", "PUR:TOTALDUE", 1000));
    return l;
}

// The group's key is in capitals while its label keeps the letters as entered: "ab-1" and "AB-1"
// both give the key "AB-1" and share one heading and one footer. This works because the file is
// walked in job order number order, which brings the rows of a job together.
Listing by_job_order() {
    Listing l = orders("Prn:PurOrderListingJobOrderNo", "Purchase Order Listing - Job Order #",
                       "Printing Purchase Order Job # List", "PUR:JobOrderNo_Key");
    l.clause = "(Pur:Date>=glo:StartDate and Pur:Date<=glo:EndDate)";
    l.legend = "\u00B9Void - Voids are not included in totals.";
    l.legend_in_footer = true;
    l.sum_when = [] { return !PUR.VoidPurchaseOrder; };
    l.columns = {marked_number(), text("Date", "PUR:Date", 1000, kDate), text("Vendor", "PUR:Vendor", 3500),
                 money("Total", "PUR:TOTALDUE", 2000)};
    // Job order numbers that differ in letter case only sort together: one group.
    l.groups = {{.key = [] { return Value(rt::UPPER(rt::CLIP(PUR.JobOrderNo))); }, .header = "Job Order #:",
                 .label = [] { return Value(rt::CLIP(PUR.JobOrderNo)); }, .footer = "Job Order # Totals:", .rule = true}};
    return l;
}

// ---- payment histories ----

// A document's total counts once: every ledger row of it carries the same total.
thread_local int64_t last_document = -1;
// Set by the row hook in history() and read by the group and report sums: the document's total on
// its first row, 0 on the rows after it.
thread_local double document_total_once = 0;

// The rows of one ledger file in the range, a group per document with its sums.
Listing ledger(const char* procedure, const char* title, const char* file_word, const char* file, const char* key,
               const std::string& prefix) {
    // The part common to both histories. The key must bring the rows of a document together,
    // because the row hook compares a row only with the one before it; in another order a
    // document's total would be counted again each time it came back.
    Listing l;
    l.procedure = procedure;
    l.title = title;
    l.progress = std::string("Printing ") + title;
    l.file_word = file_word;
    l.files = {file};
    l.primary = file;
    l.key = key;
    // The prefix is the file's own, so "FIN" gives "FIN:Date" as the field the date range applies
    // to.
    l.date_field = prefix + ":Date";
    l.prompt = Prompt::DateRange;
    l.range_in_header = true;
    l.starting_ending_captions();
    l.totals = true;
    l.totals_label = "Reports Total:";
    l.cancel_prints_made = false;
    // Forgets the last run's document. Without this, a second run on the same thread that began
    // with the document the first one ended on would count its total as 0.
    l.on_open = [] { last_document = -1; };
    return l;
}

// The flag picks the invoice ledger (FIN) or the purchase order ledger (VEF). Each branch sets its
// row hook, total column and group; the amounts are then added the same way for both.
Listing history(bool invoices) {
    Listing l = invoices ? ledger("Prn:InvoicePaymentHistory", "Invoice Payment History", "Finance", "FINANCE",
                                  "FIN:InvoiceNo_Key", "FIN")
                         : ledger("Prn:PurchaseOrderPaymentHistory", "Purchase Order Payment History", "VenFin", "VENFIN",
                                  "VEF:POrderNo_Key", "VEF");
    Column total;
    if (invoices) {
        l.uses = {"InvoiceNo", "CustomerNo", "Date", "DisplayPaymentTerms", "INVOICETOTAL", "AmountPaid", "AmountDue"};
        l.row = [] {
            // A credit applied to the invoice owes nothing: this run's buffer only.
            if (rt::CLIP(FIN.DisplayPaymentTerms) == "CREDIT") FIN.AmountDue = 0;
            // An invoice of 500 with two payment rows gives 500 on the first and 0 on the second,
            // so its footer sums to 500 and not 1000.
            document_total_once = FIN.InvoiceNo != last_document ? double(FIN.INVOICETOTAL) : 0.0;
            // Must follow the comparison above; set earlier, it would make each row look like a
            // repeat and bring the totals to 0.
            last_document = FIN.InvoiceNo;
        };
        total = money("Invoice Total", "FIN:INVOICETOTAL", 1300);
        l.columns = {{.width = 3000, .cell = {.value = [] {
                          return Value(std::string(rt::CLIP(FIN.DisplayPaymentTerms) == "CREDIT" ? "Credit Applied to Invoice (CREDIT)" : ""));
                      }, .name = "?CATIPAYMENT"}},
                     text("Date", "FIN:Date", 1000, kDate)};
        l.groups = {{.field = "FIN:InvoiceNo",
                     .cells = {{.field = "FIN:InvoiceNo", .picture = "@n08b", .label = "Invoice #:", .label_width = 900},
                               {.field = "FIN:CustomerNo", .label = "Customer #:", .label_width = 1000}},
                     .footer = "Invoice Total:"}};
    } else {
        l.uses = {"POrderNo", "Vendor", "Date", "AMOUNTTOTAL", "AmountPaid", "AmountDue"};
        l.row = [] {
            document_total_once = VEF.POrderNo != last_document ? double(VEF.AMOUNTTOTAL) : 0.0;
            last_document = VEF.POrderNo;
        };
        total = money("PO Total", "VEF:AMOUNTTOTAL", 1300);
        // The first column is empty but as wide as the credit text's in the invoice history, so
        // the date and the amounts stand in the same places in both.
        l.columns = {{.width = 3000}, text("Date", "VEF:Date", 1000, kDate)};
        l.groups = {{.field = "VEF:POrderNo",
                     .cells = {{.field = "VEF:POrderNo", .picture = "@n08", .label = "PO #:", .label_width = 600},
                               {.field = "VEF:Vendor", .label = "Vendor:", .label_width = 700}},
                     .footer = "Purchase Order Totals:"}};
    }
    // Replaces the value in the sums only: the column's own cell keeps the field and shows the
    // stored total on a detail row.
    total.in_groups.value = total.in_totals.value = [] { return Value(document_total_once); };
    l.columns.push_back(total);
    l.columns.push_back(money("Amount Paid", invoices ? "FIN:AmountPaid" : "VEF:AmountPaid", 1300));
    // On a credit row the row hook has already set the amount due to 0, so the credit adds nothing
    // here.
    l.columns.push_back(money("Amount Due", invoices ? "FIN:AmountDue" : "VEF:AmountDue", 1300));
    return l;
}

// ---- recurring invoices ----

Listing recurring() {
    // Starts from the shared invoice listing, not from orders() or ledger(), and switches its
    // totals off.
    Listing l = sales::invoices("Prn:InvoiceRecurringStatus", "Invoice Recurring Status", "Printing Recurring Invoice Status",
                                "INV:Date_Key");
    l.totals = false;
    // A voided invoice or a quote is never renewed, so it has no status to show.
    // A recurring invoice a closeout kept (2) renews as the others do.
    l.clause = "(Inv:ReBill=1 or Inv:ReBill=2) and (Inv:Date>=Glo:StartDate and Inv:Date<=Glo:EndDate) and ~Inv:VoidInvoice and ~Inv:Quotes";
    // LName and FName are read by the code of the name cell and are named by no column.
    l.uses = {"Date", "CustomerNo", "LName", "FName", "Company", "DISPLAYREBILLCYCLE", "TOTALDUE"};
    Column date = text("Date/", "INV:Date", 900, "@d2");
    date.caption2 = "Invoice #";
    l.columns = {date,
                 text("Cust #", "INV:CustomerNo", 900),
                 {.caption = "Name", .width = 2800, .cell = {.value = [] {
                      // The cut comes after joining: a last name of 30 letters and the ", " leave
                      // room for 8 letters of the first name.
                      return Value((rt::CLIP(INV.LName) + ", " + rt::CLIP(INV.FName)).substr(0, 40));
                  }, .name = "?FULLNAME"}},
                 text("Company", "INV:Company", 2800),
                 text("Type Recurring", "INV:DISPLAYREBILLCYCLE", 1300),
                 // The day the recurring run renews it, by the run's own rule; none when it never does.
                 {.caption = "Due Date", .width = 900, .cell = {.value = [] {
                      const int32_t d = routines::next_renewal(INV.DISPLAYREBILLCYCLE, INV.Date, SER.REBILLEXACT != 0);
                      // Zero means there is no renewal day. It becomes empty text, so the cell
                      // stays blank rather than passing a zero to the date picture.
                      return d ? Value(int64_t(d)) : Value(std::string());
                  }, .picture = "@d2", .name = "?DUEDATE"}, .right = true},
                 {.caption = "Amount", .width = 1000, .cell = {.field = "INV:TOTALDUE", .picture = kMoney}, .right = true}};
    return l;
}

// The menu entries at the end list the procedures in this same order; keep the two in step when
// adding one.
std::vector<Listing> make_members() {
    return {by_number(false), by_number(true), by_job_order(), history(true), history(false), recurring()};
}

}  // namespace

// Built on the first call and kept until the program ends, so pointers to its members stay good.
// Anything that may change between runs belongs in a hook, not in a value set by a builder.
const std::vector<Listing>& po_listings() {
    static const std::vector<Listing> members = make_members();
    return members;
}

// The callers below pass capitals while the table spells its names in mixed case, so the lookup
// has to ignore letter case.
const Listing* po_listing(const std::string& name) { return sales::member(po_listings(), name); }

namespace {
// The result is dereferenced at once, so the name must be that of a member of the table.
void run_member(const char* name) { listing::run(*po_listing(name)); }
}  // namespace

// These take no arguments and return nothing, so their addresses can stand in the menu entries
// below.
void PRN_PURORDERLISTINGPURORDERNO() { run_member("PRN:PURORDERLISTINGPURORDERNO"); }
void PRN_PURORDERLISTINGUNPAIDPURORDERNO() { run_member("PRN:PURORDERLISTINGUNPAIDPURORDERNO"); }
void PRN_PURORDERLISTINGJOBORDERNO() { run_member("PRN:PURORDERLISTINGJOBORDERNO"); }
void PRN_INVOICEPAYMENTHISTORY() { run_member("PRN:INVOICEPAYMENTHISTORY"); }
void PRN_PURCHASEORDERPAYMENTHISTORY() { run_member("PRN:PURCHASEORDERPAYMENTHISTORY"); }
void PRN_INVOICERECURRINGSTATUS() { run_member("PRN:INVOICERECURRINGSTATUS"); }

namespace {
// The value is of no use in itself: initialising it runs the registration as the program loads.
const bool registered = [] {
    const MenuPlace entries[] = {
        {"PRN:PURORDERLISTINGPURORDERNO", "Reports|Purchasing", "Purchase Orders by PO #", PRN_PURORDERLISTINGPURORDERNO},
        {"PRN:PURORDERLISTINGUNPAIDPURORDERNO", "Reports|Purchasing", "Unpaid Purchase Orders", PRN_PURORDERLISTINGUNPAIDPURORDERNO},
        {"PRN:PURORDERLISTINGJOBORDERNO", "Reports|Purchasing", "Purchase Orders by Job Order #", PRN_PURORDERLISTINGJOBORDERNO},
        {"PRN:INVOICEPAYMENTHISTORY", "Reports|Sales", "Invoice Payment History", PRN_INVOICEPAYMENTHISTORY},
        {"PRN:PURCHASEORDERPAYMENTHISTORY", "Reports|Purchasing", "Purchase Order Payment History", PRN_PURCHASEORDERPAYMENTHISTORY},
        {"PRN:INVOICERECURRINGSTATUS", "Reports|Sales", "Recurring Invoice Status", PRN_INVOICERECURRINGSTATUS},
    };
    // Passes each procedure with its name, menu path and caption; the invoice reports go under
    // Sales, those of purchase orders under Purchasing.
    register_in_menus(entries);
    return true;
}();
}  // namespace

}  // namespace reports
