// The two runs behind the back-order list's Print button: collecting the customers with
// back-ordered lines into the list's scratch file, then one new invoice per customer holding
// every back-ordered line the stock now covers (postings::sales::invoice_back_orders).
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/tags/tag_files.h"
#include "platform/abc/data/transaction.h"
#include "platform/abc/window/process.h"
#include "platform/help/help.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/window.h"
#include "tables/frame/sales_rep.h"
#include "tables/frame/startup.h"
#include "domain/amounts.h"
#include "tables/sales/backorders.h"
#include "postings/sales.h"

namespace tables::sales {

using namespace postings::sales;

using namespace domain;

namespace {

namespace fs = rt::file;
using abc::Level;
using data::FileId;
using rt::ui::ControlKind;

// The progress window both runs show.
struct ProgressWindow {
    rt::ui::Window w{"Processing Records"};
    // Control numbers for the process object: bar and pct go to its Init, cancel to its
    // CancelControl.
    int bar, pct, cancel;
    explicit ProgressWindow(const std::string& text) {
        bar = w.add(ControlKind::Progress, "?PROGRESS:THERMOMETER");
        w.add(ControlKind::String, "?PROGRESS:USERSTRING", text);
        pct = w.add(ControlKind::String, "?PROGRESS:PCTTEXT", "0% Completed");
        cancel = w.add(ControlKind::Button, "?PROGRESS:CANCEL", "Cancel");
        w.set_role(cancel, rt::ui::ButtonRole::Cancel);
        w.set_timer(10);
    }
};

// Turns back-ordered lines into a list of customers: five lines of one customer leave one row in
// TEMPFILE. The result of the insert is not looked at, so a refused row does not stop the run.
class CollectProcess : public abc::ProcessClass {
public:
    Level TakeRecord() override {
        TEM = TempFileRecord{};
        TEM.CUSTOMERNO = rt::CLIP(DEC.CustomerNo);
        if (!rt::CLIP(TEM.CUSTOMERNO).empty()) ACCESS_TEMPFILE->TryInsert();  // a customer already listed is dropped
        return Level::Benign;
    }
};

using rt::blank;

// Handles one customer of the scratch file per record, each in a transaction of its own, so a
// failure with one customer leaves the invoices already made for others in place. The fields below
// must be set before the window runs.
class InvoiceProcess : public abc::ProcessClass {
public:
    std::string rep_no, rep_name;
    bool tag = false;

    // Every path returns Benign, including a customer not found and a failed posting, so that one
    // customer cannot end the run for the rest.
    Level TakeRecord() override {
        const std::string customer = rt::CLIP(TEM.CUSTOMERNO);
        CUS = CustomerRecord{};
        CUS.CustomerNo = customer;
        if (customer.empty() || ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) != Level::Benign) return Level::Benign;
        // CUS is a shared buffer that another fetch on the customer file would overwrite, so the
        // posting works from a copy.
        const CustomerRecord cus = CUS;
        // Stays 0 when no invoice was made, and both the commit and the tagging depend on it.
        int32_t made = 0;
        Failure failure;
        {
            abc::Transaction tx(nullptr, posting_files());
            if (!tx) {
                failure = abc::failure_of(ACCESS_INVOICE);
            } else {
                // The commit is reached only when the posting succeeded and made an invoice. A
                // failed commit is reported in the same way as a failed posting.
                failure = invoice_back_orders(cus, rep_no, rep_name, rt::TODAY(), made);
                if (!failure && made && !tx.commit())
                    failure = abc::failure_of(ACCESS_INVOICE);
            }
        }
        if (failure) {
            // Reported once the transaction has given the files back; this customer's lines
            // stay back-ordered and the run goes on with the next.
            failure->report();
            return Level::Benign;
        }
        // Tagging waits until the commit has succeeded, so an invoice that was not kept is never
        // tagged.
        if (made && tag) {
            SETTAG_(tags::TagInvoices, made);
            SETTAGPOS_(tags::TagPosCustomers, customer);
        }
        return Level::Benign;
    }
};

// These constants exist for their initializers, which register the two procedures by name when the
// program loads.
const bool registered_collect =
    rt::register_procedure({"WIN:PROCESSCUSTOMERBACKORDER", "", "", WIN_PROCESSCUSTOMERBACKORDER});
const bool registered_invoices =
    rt::register_procedure({"WIN:PROCESSCUSTOMERNEWINVOICE", "", "", WIN_PROCESSCUSTOMERNEWINVOICE});

}  // namespace

}  // namespace tables::sales

void WIN_PROCESSCUSTOMERBACKORDER() {
    using namespace tables::sales;
    using abc::Level;
    tables::errors()->SetProcedureName("Win:ProcessCustomerBackOrder");
    // Set first, so that a file that cannot be opened reads as a cancelled run to the caller. The
    // result of Run replaces it.
    GLOBALRESPONSE = abc::Response::Cancelled;
    help::tagHTMLHelp help;
    // Each open is tried only if the one before it succeeded, and its flag decides whether the
    // matching Close runs at the end.
    const bool lines = RELATE_DESCRIPTION->Open() == Level::Benign;
    const bool temp = lines && ACCESS_TEMPFILE->Open() == Level::Benign;
    const bool usable = temp && ACCESS_TEMPFILE->UseFile() == Level::Benign;
    if (usable) {
        ProgressWindow p("Process Customer BackOrders");
        rt::file::View view(DESCRIPTION);
        // The filter reads DEC, the buffer of the DESCRIPTION file the view walks, and lets
        // through only lines marked as back-ordered.
        view.order(DEC_CustomerNo_Key).filter([] { return DEC.BACKORDER == 1; });
        abc::WindowManager wm;
        wm.SetWindow(p.w);
        CollectProcess proc;
        proc.CancelControl = p.cancel;
        proc.Init(wm, view, p.bar, p.pct);
        help.Init("qvxman.chm");
        GLOBALRESPONSE = uint8_t(wm.Run());
    }
    if (temp) ACCESS_TEMPFILE->Close();
    if (lines) RELATE_DESCRIPTION->Close();
    help.Kill();
    tables::errors()->SetProcedureName();
}

// Works from the customers in TEMPFILE, so WIN_PROCESSCUSTOMERBACKORDER has to fill it first.
void WIN_PROCESSCUSTOMERNEWINVOICE() {
    using namespace tables::sales;
    using abc::Level;
    tables::errors()->SetProcedureName("Win:ProcessCustomerNewInvoice");
    GLOBALRESPONSE = abc::Response::Cancelled;
    help::tagHTMLHelp help;
    PostingFiles files;
    // Both files are tried whatever happens to the other, so each keeps its own flag for closing.
    const bool rep = ACCESS_SETREP->Open() == Level::Benign;
    const bool temp = ACCESS_TEMPFILE->Open() == Level::Benign;
    const bool usable = temp && ACCESS_TEMPFILE->UseFile() == Level::Benign;
    // The tags are cleared before the files are checked, so tags of an earlier run do not remain
    // even when this one cannot start.
    NEWTAG_(tags::TagInvoices);
    NEWTAGPOS_(tags::TagPosCustomers);
    if (files.ok() && rep && usable) {
        SER = SetRepRecord{};
        SER.RECORDNO = 1;
        // When the fetch fails, a blank record is used in place of whatever the buffer holds.
        if (ACCESS_SETREP->TryFetch(SER_RecordNo_Key) != Level::Benign) SER = SetRepRecord{};
        ProgressWindow p("Create Customer Invoices");
        rt::file::View view(TEMPFILE);
        view.order(TEM_CustomerNo_Key);
        abc::WindowManager wm;
        wm.SetWindow(p.w);
        InvoiceProcess proc;
        // Read once before the run, so all its invoices carry the same sales rep.
        const tables::SalesRep rep = tables::login_sales_rep();  // the operator, when a sales rep
        proc.rep_no = rep.no;
        proc.rep_name = rep.name;
        // Invoices are tagged if they are to be mailed or printed; with both settings off the run
        // leaves no tags.
        proc.tag = SER.EMAILINVOICE || SER.PRINTINVOICE;
        proc.CancelControl = p.cancel;
        proc.RecordsPerCycle = 1;  // Cancel takes effect between customers
        proc.Init(wm, view, p.bar, p.pct);
        help.Init("qvxman.chm");
        GLOBALRESPONSE = uint8_t(wm.Run());
        // A cancelled run prints and mails nothing; the invoices it made stay.
        if (GLOBALRESPONSE == abc::Response::Cancelled) {
            NEWTAG_(tags::TagInvoices);
            NEWTAGPOS_(tags::TagPosCustomers);
        }
    }
    if (temp) ACCESS_TEMPFILE->Close();
    if (rep) ACCESS_SETREP->Close();
    help.Kill();
    tables::errors()->SetProcedureName();
}
