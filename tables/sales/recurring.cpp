#include "tables/sales/recurring.h"

#include <algorithm>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "platform/abc/window/window_manager.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/frame/calls.h"

namespace tables::sales {

using abc::Level;
using data::FileId;

namespace {

int32_t months_on(int32_t date, int months, bool exact) {
    const int m = rt::MONTH(date) + months, y = rt::YEAR(date);
    if (!exact) return rt::DATE(m, 1, y);
    const int32_t last = rt::DATE(m + 1, 1, y) - 1;  // the target month's last day
    return std::min(rt::DATE(m, 1, y) + rt::DAY(date) - 1, last);
}

}  // namespace

int32_t next_due(const std::string& cycle, int32_t date, bool exact) {
    if (date <= 0) return 0;
    const std::string c = rt::CLIP(cycle);
    if (c == "Daily") return date + 1;
    if (c == "Weekly") return date + 7;
    if (c == "2 Weeks") return date + 14;
    if (c == "3 Weeks") return date + 21;
    if (c == "Monthly") return months_on(date, 1, exact);
    if (c == "Quarterly") return months_on(date, 3, exact);
    if (c == "Semi-Annual") return months_on(date, 6, exact);
    if (c == "Annual") return months_on(date, 12, exact);
    if (c == "Bi-Annual") return months_on(date, 24, exact);
    return 0;
}

Posted renew_invoice(int32_t invoice_no, int32_t today, int32_t& created) {
    created = 0;
    InvoiceRecord keep = INV;
    DescriptionRecord keep_dec = DEC;
    PostingFiles files;
    Posted failure;
    {
        abc::Transaction tx(nullptr, posting_files());
        if (!tx) return PostingFailure{data::access(FileId::INVOICE), rt::ERRORCODE(), rt::ERROR(), {}};
        failure = [&]() -> Posted {
            auto* inv = data::access(FileId::INVOICE);
            INV = InvoiceRecord{};
            INV.InvoiceNo = invoice_no;
            if (inv->TryFetch(INV_InvoiceNo_Key) != Level::Benign) return std::nullopt;
            InvoiceRecord old = INV;
            const auto lines = document_lines(invoice_no);

            // The old invoice hands the recurrence on.
            InvoiceRecord handed = old;
            handed.REBILL = 0;
            handed.DISPLAYREBILLCYCLE = "None";
            if (auto f = save_document(handed).failure) return f;

            // The new one: a number of its own, then the document and its lines posted.
            INV = InvoiceRecord{};
            if (inv->TryPrimeAutoInc() != Level::Benign)
                return PostingFailure{inv, rt::ERRORCODE(), rt::ERROR(), inv->file().duplicate_key_label()};
            InvoiceRecord fresh = old;
            fresh.InvoiceNo = INV.InvoiceNo;
            fresh.RECORDNO = INV.RECORDNO;
            fresh.Date = today;
            fresh.Month = rt::MONTH(today);
            fresh.Year = rt::YEAR(today);
            fresh.REBILL = 1;
            fresh.DISPLAYREBILLCYCLE = old.DISPLAYREBILLCYCLE;
            fresh.AmountPaid = 0;
            fresh.DATEPAID = 0;
            fresh.AmountOwed = fresh.TOTALDUE;
            fresh.USECUSTOMERCREDIT = 0;
            fresh.AMOUNTCUSTOMERCREDIT = 0;
            fresh.PRINTED.clear();
            fresh.ShippingDate = 0;
            fresh.SHIPPINGTRACKINGNO.clear();
            fresh.Memos = rt::CLIP(old.Memos).substr(0, 255);
            if (auto f = save_document(fresh).failure) return f;
            for (auto l : lines) {
                l.RECORDNO = 0;
                l.InvoiceNo = fresh.InvoiceNo;
                l.Date = today;
                l.Month = rt::MONTH(today);
                l.YEAR = rt::YEAR(today);
                // A serial number was sold once, on the old invoice.
                l.SERIALNO.clear();
                if (auto f = store_line(l, false)) return f;
            }
            created = fresh.InvoiceNo;
            return std::nullopt;
        }();
        if (!failure && !tx.commit())
            failure = PostingFailure{data::access(FileId::INVOICE), rt::ERRORCODE(), rt::ERROR(), {}};
    }
    if (failure) created = 0;
    INV = keep;
    DEC = keep_dec;
    return failure;
}

namespace {

void run() {
    GLOBALRESPONSE = abc::Response::Cancelled;
    auto* inv = data::access(FileId::INVOICE);
    auto* rep = data::access(FileId::SETREP);
    if (inv->Open() != Level::Benign) return;
    rep->Open();
    SER = SetRepRecord{};
    SER.RECORDNO = 1;
    rep->TryFetch(SER_RecordNo_Key);
    const int32_t today = rt::TODAY();
    std::vector<int32_t> due;
    rt::file::SET(INV_InvoiceNo_Key);
    while (inv->TryNext() == Level::Benign) {
        if (INV.REBILL != 1 || INV.VoidInvoice || INV.Quotes) continue;
        int32_t next = next_due(INV.DISPLAYREBILLCYCLE, INV.Date, SER.REBILLEXACT != 0);
        if (next != 0 && today >= next) due.push_back(INV.InvoiceNo);
    }
    for (int32_t no : due) {
        int32_t created = 0;
        if (auto f = renew_invoice(no, today, created)) {
            f->report();
            continue;
        }
        if (created) SETTAG_(tags::TagInvoices, created);
    }
    INV = InvoiceRecord{};
    const bool email = SER.EMAILINVOICE, print = SER.PRINTINVOICE;
    rep->Close();
    inv->Close();
    GLOBALRESPONSE = abc::Response::Completed;
    if (email) start_by_name("WIN:PROCESSTAGGEDINVOICE");
    else if (print) start_by_name("PRN:INVOICETAGGED");
}

const bool registered = rt::register_procedure({"WIN:RECURRINGINVOICE", "Invoices", "Recurring Invoices...", WIN_RECURRINGINVOICE});

}  // namespace

}  // namespace tables::sales

void WIN_RECURRINGINVOICE() { tables::sales::run(); }
