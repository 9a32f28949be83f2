// The two runs behind the back-order list's Print button: collecting the customers with
// back-ordered lines into the list's scratch file, then one new invoice per customer holding
// every back-ordered line the stock now covers.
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

class InvoiceProcess : public abc::ProcessClass {
public:
    std::string rep_no, rep_name;
    bool tag = false;

    Level TakeRecord() override {
        const std::string customer = rt::CLIP(TEM.CUSTOMERNO);
        CUS = CustomerRecord{};
        CUS.CustomerNo = customer;
        if (customer.empty() || ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) != Level::Benign) return Level::Benign;
        const CustomerRecord cus = CUS;
        int32_t made = 0;
        Posted failure;
        {
            abc::Transaction tx(nullptr, posting_files());
            if (!tx) {
                failure = abc::failure_of(ACCESS_INVOICE);
            } else {
                failure = make_invoice(cus, made);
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
        if (made && tag) {
            SETTAG_(tags::TagInvoices, made);
            SETTAGPOS_(tags::TagPosCustomers, customer);
        }
        return Level::Benign;
    }

private:
    // The customer's back-ordered lines, read before anything moves.
    static std::vector<DescriptionRecord> back_ordered(const std::string& customer) {
        std::vector<DescriptionRecord> out;
        DEC = DescriptionRecord{};
        DEC.CustomerNo = customer;
        DEC.BACKORDER = 1;
        fs::SET(DEC_CustomerNoBackOrder_Key, DEC_CustomerNoBackOrder_Key);
        while (ACCESS_DESCRIPTION->TryNext() == Level::Benign) {
            if (!rt::equal_nocase(rt::CLIP(DEC.CustomerNo), customer) || DEC.BACKORDER != 1) break;
            if (DEC.AMOUNTBACKORDERED > 0) out.push_back(DEC);
        }
        return out;
    }

    // What the back-ordered lines of every customer still owe of the item (lines moved by this
    // run no longer count).
    static double owed_by_lines(const std::string& stock_no) {
        double sum = 0;
        DEC = DescriptionRecord{};
        DEC.StockNo = rt::CLIP(stock_no);
        fs::SET(DEC_StockNoDate_Key, DEC_StockNoDate_Key);
        while (ACCESS_DESCRIPTION->TryNext() == Level::Benign) {
            if (!rt::equal_nocase(rt::CLIP(DEC.StockNo), rt::CLIP(stock_no))) break;
            if (DEC.BACKORDER == 1 && DEC.AMOUNTBACKORDERED > 0) sum += DEC.AMOUNTBACKORDERED;
        }
        return sum;
    }

    // Moves the lines the stock covers onto a new invoice; `made` gets its number (0: nothing
    // was covered and no invoice was made).
    Posted make_invoice(const CustomerRecord& cus, int32_t& made) {
        made = 0;
        SET = SetUpRecord{};
        SET.RECORDNO = 1;
        if (ACCESS_SETUP->TryFetch(SET_RecordNo_Key) != Level::Benign) SET = SetUpRecord{};
        const SetUpRecord setup = SET;
        const int32_t today = rt::TODAY();

        InvoiceRecord doc{};
        std::vector<DescriptionRecord> moved;
        for (DescriptionRecord old : back_ordered(rt::CLIP(cus.CustomerNo))) {
            STO = StockRecord{};
            STO.StockNo = rt::CLIP(old.StockNo);
            if (STO.StockNo.empty() || ACCESS_STOCK->TryFetch(STO_StockNo_Key) != Level::Benign) continue;
            const double owed = old.AMOUNTBACKORDERED;
            // The back-ordered units are already off the stock on hand: what is on the shelf is
            // the on-hand amount plus what the lines still owe. The item's own back-ordered
            // figure cannot say it, as putting the item on order lowers that figure.
            const double shelf = tracked(STO, setup) ? STO.AmountInStock + owed_by_lines(STO.StockNo) : STO.AmountInStock;
            if (owed > shelf) continue;

            if (!made) {
                INV = InvoiceRecord{};
                if (ACCESS_INVOICE->TryPrimeAutoInc() != Level::Benign)
                    return abc::failure_of(ACCESS_INVOICE);
                made = INV.InvoiceNo;
                doc = new_invoice(cus, setup, INV.InvoiceNo, INV.RECORDNO, today);
            }

            // The item now owes the line nothing; the units pass from the old line to the new one
            // (they stay off the stock on hand, sold once).
            if (tracked(STO, setup)) STO.AmountBackOrdered = std::max(0.0, STO.AmountBackOrdered - owed);
            STO.SoldCustomerHistory = 1;
            if (auto f = abc::update(ACCESS_STOCK)) return f;

            DescriptionRecord copy = old;
            old.QUANTITY -= owed;
            old.BACKORDER = 0;
            old.AMOUNTBACKORDERED = 0;
            DEC = DescriptionRecord{};
            DEC.RECORDNO = old.RECORDNO;
            if (ACCESS_DESCRIPTION->TryFetch(DEC_RecordNo_Key) != Level::Benign) return abc::failure_of(ACCESS_DESCRIPTION);
            DEC = old;
            if (auto f = abc::update(ACCESS_DESCRIPTION)) return f;

            copy.RECORDNO = 0;
            copy.ItemNo = 0;
            copy.InvoiceNo = made;
            copy.QUANTITY = owed;
            copy.AMOUNTBACKORDERED = 0;
            copy.BACKORDER = 0;
            data::serials::hold(copy, {});  // a serial number was sold once, on the first invoice
            copy.Date = today;
            copy.Month = rt::MONTH(today);
            copy.YEAR = rt::YEAR(today);
            if (setup.ADDBACKORDERPRICE) {
                // The first invoice charged the back-ordered units already.
                copy.AMOUNT = copy.AMOUNTWITHTAX = copy.DISCOUNTAMOUNT = 0;
                copy.TAX = copy.CITYTAX = copy.COUNTYTAX = copy.GST = copy.LABOR = 0;
                copy.AMOUNTCOST = copy.QUANTITY * copy.COST;
                copy.DELIVERYDATE = today;
            } else {
                compute_line(copy, line_rules(setup, doc, cus));
            }
            DEC = copy;
            if (auto f = abc::insert(ACCESS_DESCRIPTION)) return f;
            moved.push_back(DEC);
        }
        if (!made) return std::nullopt;

        if (setup.ADDBACKORDERPRICE) {
            LineSums s = sum_lines(moved);
            doc.COST = s.cost;
            doc.WEIGHT = s.weight;
            doc.TOTALITEMS = s.items;
        } else {
            compute_totals(doc, sum_lines(moved), document_rules(setup, cus, true));
        }
        if (auto f = save_document(doc).failure) return f;
        // The account row says where the invoice came from.
        return mark_charge_row(made, "BACKORDER");
    }

    InvoiceRecord new_invoice(const CustomerRecord& cus, const SetUpRecord& setup, int32_t no, int32_t record_no,
                              int32_t today) const {
        InvoiceRecord d{};
        d.InvoiceNo = no;
        d.RECORDNO = record_no;
        d.POORGINAL = 0;
        d.CustomerNo = rt::CLIP(cus.CustomerNo);
        d.LName = cus.LName;
        d.FName = cus.FName;
        d.Customer = cus.Customer;
        d.Company = cus.Company;
        d.TERMS30DAYS = cus.Terms30Days;
        d.TERMS60DAYS = cus.Terms60Days;
        d.TERMS90DAYS = cus.Terms90Days;
        d.CURRENCYSYMBOL = cus.CurrencySymbol;
        d.DISPLAYCURRENCYTYPE = cus.DisplayCurrencyType;
        d.CURRENCYRATE = cus.CurrencyRate;
        d.CUSTOMERDISCOUNT = cus.CustomerDiscount;
        d.USEPERCENTDISCOUNT = 1;
        d.Date = today;
        d.Month = rt::MONTH(today);
        d.Year = rt::YEAR(today);
        d.SalesmanNo = rep_no;
        d.Salesman = rep_name;
        d.SCompany = cus.SCompany;
        d.SADDRESS = cus.SADDRESS;
        d.SADDRESS2 = cus.SADDRESS2;
        d.SADDRESS3 = cus.SAddress3;
        d.SCity = cus.SCity;
        d.SCounty = cus.SCounty;
        d.SState = cus.SState;
        d.SCountry = cus.SCountry;
        d.SZipCode = cus.SZipCode;
        d.SPHONENO = cus.SPHONENO;
        d.SUPSCSVALUE = cus.SUPSCSVALUE;
        d.SATTN = cus.SATTN;
        d.BACKORDERINVOICE = 1;
        d.ShippingDate = today;
        rates_from_customer(d, cus, setup);
        return d;
    }
};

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
    GLOBALRESPONSE = abc::Response::Cancelled;
    help::tagHTMLHelp help;
    const bool lines = RELATE_DESCRIPTION->Open() == Level::Benign;
    const bool temp = lines && ACCESS_TEMPFILE->Open() == Level::Benign;
    const bool usable = temp && ACCESS_TEMPFILE->UseFile() == Level::Benign;
    if (usable) {
        ProgressWindow p("Process Customer BackOrders");
        rt::file::View view(DESCRIPTION);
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

void WIN_PROCESSCUSTOMERNEWINVOICE() {
    using namespace tables::sales;
    using abc::Level;
    tables::errors()->SetProcedureName("Win:ProcessCustomerNewInvoice");
    GLOBALRESPONSE = abc::Response::Cancelled;
    help::tagHTMLHelp help;
    PostingFiles files;
    const bool rep = ACCESS_SETREP->Open() == Level::Benign;
    const bool temp = ACCESS_TEMPFILE->Open() == Level::Benign;
    const bool usable = temp && ACCESS_TEMPFILE->UseFile() == Level::Benign;
    NEWTAG_(tags::TagInvoices);
    NEWTAGPOS_(tags::TagPosCustomers);
    if (files.ok() && rep && usable) {
        SER = SetRepRecord{};
        SER.RECORDNO = 1;
        if (ACCESS_SETREP->TryFetch(SER_RecordNo_Key) != Level::Benign) SER = SetRepRecord{};
        ProgressWindow p("Create Customer Invoices");
        rt::file::View view(TEMPFILE);
        view.order(TEM_CustomerNo_Key);
        abc::WindowManager wm;
        wm.SetWindow(p.w);
        InvoiceProcess proc;
        const tables::SalesRep rep = tables::login_sales_rep();  // the operator, when a sales rep
        proc.rep_no = rep.no;
        proc.rep_name = rep.name;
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
