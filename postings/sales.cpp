#include "postings/sales.h"
#include "postings/coverage.h"

#include "postings/sales_change.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "data/dictionary/totals.h"
#include "domain/amounts.h"
#include "domain/fields.h"
#include "domain/ledger.h"
#include "domain/money.h"
#include "domain/totals.h"
#include "data/managers/writes.h"
#include "postings/closeout.h"
#include "postings/inventory.h"
#include "postings/sales_effects.h"
#include "platform/abc/data/transaction.h"
#include "platform/abc/data/write.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/strings.h"

namespace postings::sales {

using abc::Level;
using domain::Money;
using data::FileId;
using rt::blank;
namespace fs = rt::file;

namespace {

const FileId kWritten[] = {FileId::INVOICE, FileId::DESCRIPTION, FileId::STOCK,   FileId::SERIALNO,
                           FileId::FINANCE, FileId::CUSTOMER,    FileId::TOTALINV};

// A delete writes the order that names the invoice too (`closeout::forget_invoice`).
std::vector<FileId> deleting_ids() {
    std::vector<FileId> ids(std::begin(kWritten), std::end(kWritten));
    ids.push_back(FileId::PURORDER);
    return ids;
}

}  // namespace

CustomerRecord customer_of(const InvoiceRecord& d) {
    CUS = CustomerRecord{};
    CUS.CustomerNo = rt::CLIP(d.CustomerNo);
    if (blank(CUS.CustomerNo) || access(FileId::CUSTOMER)->TryFetch(CUS_CustomerNo_Key) != Level::Benign)
        return CustomerRecord{};
    return CUS;
}

PostingFiles::PostingFiles() {
    for (FileId id : kWritten) {
        if (access(id)->Open() != Level::Benign) {
            ok_ = false;
            continue;
        }
        opened_.push_back(access(id));
    }
    if (access(FileId::SETUP)->Open() == Level::Benign) opened_.push_back(access(FileId::SETUP));
    else ok_ = false;
}

PostingFiles::~PostingFiles() {
    for (auto* f : opened_) f->Close();
}

const std::vector<FileId>& written_files() {
    static const std::vector<FileId> ids(std::begin(kWritten), std::end(kWritten));
    return ids;
}

std::vector<fs::File*> posting_files() { return files_of(written_files()); }
std::vector<fs::File*> deleting_files() { return files_of(deleting_ids()); }

bool tracked(const StockRecord& item, const SetUpRecord& setup) { return !item.DoNotTrackStock && !setup.DONOTTRACKSTOCK; }

std::vector<std::string> listed_serials(const std::string& description) {
    return data::serials::listed_in_description(description);
}

SaveResult save_document(InvoiceRecord& doc, bool total_lines, const InvoiceRecord* as_read) {
    POSTING_REACHED();
    SaveResult result;
    InvoiceRecord out = doc;
    const std::optional<InvoiceRecord> read = as_read ? std::optional<InvoiceRecord>(*as_read) : std::nullopt;
    {
    auto keep = kept_buffers();
    SalesPosting posting;
    const SetUpRecord set = posting.setup();
    result.failure = posting.run([&]() -> Failure {
        const DocumentState was = stored_state(out.InvoiceNo, out.Quotes != 0);
        const bool exists = was.doc.has_value();
        if (auto f = unchanged_since(FileId::INVOICE, exists ? &*was.doc : nullptr, read ? &*read : nullptr,
                                     (out.Quotes ? "Quote " : "Invoice ") + std::to_string(out.InvoiceNo)))
            return f;
        const InvoiceRecord stored = exists ? *was.doc : InvoiceRecord{};
        const bool was_posted = exists && posted(stored);
        LedgerRows rows = ledger_rows(out.InvoiceNo);

        // The document as it will stand: its lines are its customer's and hold stock as it now
        // does, priced by their back orders; then it totals its lines (the line count is the
        // caller's).
        DocumentState now = was;
        now.doc = out;
        for (auto& l : now.lines)
            if (rt::CLIP(l.CustomerNo) != rt::CLIP(out.CustomerNo)) l.CustomerNo = rt::CLIP(out.CustomerNo);
        Pricing pricing = out.VoidInvoice ? Pricing{} : Pricing::on(out, set);
        assign_back_orders(was, now, 0, set, &pricing);
        if (total_lines || pricing.repriced) {
            const int32_t items = out.TOTALITEMS;
            domain::compute_totals(out, domain::sum_lines(now.lines),
                                   domain::document_rules(set, customer_of(out), false));
            out.TOTALITEMS = items;
        }

        // Payments recorded against a stored document stay; an applied credit pays its part; the
        // credit memos raised against it pay what it still owes, at most their credit, whatever
        // its total has become.
        const double credit_now = posted_invoice(out) ? credit_used(out) : 0;
        if (was_posted && posted_invoice(out)) {
            domain::InvoicePaid paid;
            for (const auto& r : rows.rows)
                if (&r != rows.credit()) paid.add(r);
            paid.add_payment(Money::of(credit_now));
            domain::set_paid(out, paid.paid(out.TOTALDUE));
        } else if (was_posted) {
            const FinanceRecord* c = rows.credit();
            const Money payments = Money::of(stored.AmountPaid) - Money::of(c ? c->AmountPaid : 0);
            domain::set_paid(out, payments + Money::of(credit_now));
        } else if (posted_invoice(out) && credit_now > 0) {
            domain::set_paid(out, Money::of(credit_now));
        }
        if (!out.Quotes && rt::CLIP(out.PRINTED) == "Q") out.PRINTED.clear();
        if (out.Quotes && posted(out)) out.PRINTED = "Q";

        now.doc = out;
        if (auto f = post_change(was, now, set, true, &result.over_credit_limit)) return f;

        // The document itself.
        InvoiceRecord current{};
        if (exists) {
            if (!stored_document(out.InvoiceNo, current)) return failure_of(FileId::INVOICE);
            INV = out;
            return update(FileId::INVOICE);
        }
        INV = out;
        fs::ADD(access(FileId::INVOICE)->file());
        if (rt::ERRORCODE()) return failure_of(FileId::INVOICE);
        return std::nullopt;
    });
    }
    if (!result.failure) doc = out;
    else result.over_credit_limit = false;
    return result;
}

namespace {

// The invoice's ledger rows other than its own charge and credit (those follow its effects) go,
// rows of credit memos staying. A payment received stays on the books: its row moves off the
// invoice onto the customer's account, where it is the customer's credit, adding to the balance
// what it added before; the payment of a number only reserved (a new form given up) goes with it.
// `kept` gets the payments so kept.
Failure take_payments_off(const InvoiceRecord& stored, double* kept, bool keep_payments = true) {
    std::map<std::string, double> balances;
    domain::Cents kept_cents = 0;
    const LedgerRows rows = ledger_rows(stored.InvoiceNo);
    for (const auto& r : rows.rows) {
        if (r.CreditMemoNo != 0 || &r == rows.charge() || &r == rows.credit()) continue;
        // A new document given up in its form takes the payment made in that form back with it.
        const bool kept_row = keep_payments && posted(stored);
        if (payment_row(r) && !kept_row) balances[rt::CLIP(r.CustomerNo)] -= domain::from_cents(domain::ledger_cents(r));
        if (payment_row(r) && kept_row) {
            FinanceRecord moved = r;
            moved.InvoiceNo = 0;
            moved.INVOICETOTAL = 0;
            moved.AmountDue = -r.AmountDue;  // a payment on account takes its amount due off
            balances[rt::CLIP(r.CustomerNo)] += domain::from_cents(domain::ledger_change(&r, &moved));
            kept_cents += domain::to_cents(r.AmountPaid);
            if (auto f = put_row(&r, &moved)) return f;
            continue;
        }
        if (auto f = put_row(&r, nullptr)) return f;
    }
    if (kept) *kept = domain::from_cents(kept_cents);
    return apply_balances(balances, {}, nullptr);
}

}  // namespace

InvoiceRecord copied_document(const InvoiceRecord& source, const InvoiceRecord& fresh) {
    InvoiceRecord copy = source;
    copy.RECORDNO = fresh.RECORDNO;
    copy.InvoiceNo = fresh.InvoiceNo;
    copy.Date = fresh.Date;
    copy.Month = fresh.Month;
    copy.Year = fresh.Year;
    copy.ShippingDate = fresh.Date;
    copy.DATEPAID = 0;
    copy.USECUSTOMERCREDIT = 0;
    copy.AMOUNTCUSTOMERCREDIT = 0;
    copy.SHIPPINGTRACKINGNO.clear();
    copy.PRINTED.clear();
    copy.VoidInvoice = 0;
    copy.VOIDDATE = 0;
    copy.VOIDSALESMAN.clear();
    domain::set_paid(copy, Money{});
    return copy;
}

void apply_customer_credit(InvoiceRecord& doc, double credit) {
    doc.AMOUNTCUSTOMERCREDIT = credit;
    doc.USECUSTOMERCREDIT = 1;
    doc.AmountPaid = credit;
}

Failure mark_charge_row(int32_t invoice_no, const std::string& kind) {
    POSTING_REACHED();
    auto* fin = access(FileId::FINANCE);
    FIN = FinanceRecord{};
    FIN.InvoiceNo = invoice_no;
    fs::SET(FIN_InvoiceNo_Key, FIN_InvoiceNo_Key);
    while (fin->TryNext() == Level::Benign && FIN.InvoiceNo == invoice_no) {
        if (!FIN.CheckInvoice || FIN.CreditMemoNo != 0 || !blank(FIN.DisplayPaymentTerms)) continue;
        FIN.DisplayPaymentTerms = kind;
        return update(FileId::FINANCE);
    }
    return std::nullopt;
}

Failure void_document(int32_t invoice_no, int32_t date, const std::string& salesman, double* kept_as_credit) {
    POSTING_REACHED();
    if (kept_as_credit) *kept_as_credit = 0;
    auto keep = kept_buffers();
    SalesPosting posting;
    const SetUpRecord set = posting.setup();
    return posting.run([&]() -> Failure {
        const DocumentState was = stored_state(invoice_no, false);
        if (!was.doc || !posted_invoice(*was.doc)) return std::nullopt;
        const InvoiceRecord stored = *was.doc;
        InvoiceRecord voided = stored;
        voided.VoidInvoice = 1;
        voided.VOIDDATE = date;
        voided.VOIDSALESMAN = rt::CLIP(salesman);
        DocumentState now = was;
        now.doc = voided;
        assign_back_orders(was, now, 0, set, nullptr);
        double kept = 0;
        if (auto f = take_payments_off(stored, &kept)) return f;
        // What it still holds as paid is what credit memos paid of it; its payments went to the
        // account. It owes by the one rule, its total less that.
        domain::set_paid(voided, Money::of(stored.AmountPaid) - Money::of(kept) - Money::of(credit_used(stored)));
        if (kept_as_credit) *kept_as_credit = kept;
        now.doc = voided;
        if (auto f = post_change(was, now, set)) return f;
        InvoiceRecord current{};
        if (!stored_document(invoice_no, current)) return failure_of(FileId::INVOICE);
        INV = voided;
        return update(FileId::INVOICE);
    });
}

namespace {
MemoTakeBack memo_take_back = nullptr;
}  // namespace

void set_memo_take_back(MemoTakeBack take_back) { memo_take_back = take_back; }

namespace {
MemoReturning memo_returning = nullptr;
}  // namespace

void set_memo_returning(MemoReturning returning) { memo_returning = returning; }

int32_t memo_returning_serial(const std::string& stock_no, const std::string& serial) {
    return memo_returning ? memo_returning(stock_no, serial) : 0;
}

Failure take_back_memos(int32_t invoice_no, bool goods_back, double* refunded) {
    POSTING_REACHED();
    if (refunded) *refunded = 0;
    if (!memo_take_back) return std::nullopt;
    for (int32_t no : memos_against(invoice_no))
        if (auto f = memo_take_back(no, goods_back, refunded)) return f;
    return std::nullopt;
}

std::vector<int32_t> memos_against(int32_t invoice_no) {
    std::vector<int32_t> memos;
    if (invoice_no == 0) return memos;
    auto keep = abc::KeptBuffers{CRE};
    auto* credit = access(FileId::CREDIT);
    const bool opened = credit->Open() == Level::Benign;
    CRE = CreditRecord{};
    CRE.INVOICENO = invoice_no;
    fs::SET(CRE_Invoice_Key, CRE_Invoice_Key);
    while (credit->TryNext() == Level::Benign && CRE.INVOICENO == invoice_no) memos.push_back(CRE.CreditMemoNo);
    if (opened) credit->Close();
    return memos;
}

int32_t order_naming(int32_t invoice_no) {
    if (invoice_no == 0) return 0;
    auto keep = abc::KeptBuffers{PUR};
    auto* orders = access(FileId::PURORDER);
    const bool opened = orders->Open() == Level::Benign;
    PUR = PurOrderRecord{};
    PUR.InvoiceNo = invoice_no;
    const int32_t found = orders->TryFetch(PUR_InvoiceNo_Key) == Level::Benign ? PUR.POrderNo : 0;
    if (opened) orders->Close();
    return found;
}

namespace {
Failure reservation_stands(int32_t invoice_no, int32_t record_no, bool posted_by_form) {
    InvoiceRecord stored{};
    const bool found = stored_document(invoice_no, stored);
    return postings::reservation_stands("Invoice " + std::to_string(invoice_no), found, stored.RECORDNO,
                                        !posted_by_form && posted(stored), record_no);
}
}  // namespace

SaveResult save_reserved_document(InvoiceRecord& doc, int32_t record_no, const InvoiceRecord* as_read) {
    POSTING_REACHED();
    SaveResult result;
    InvoiceRecord out = doc;
    {
        auto keep = kept_buffers();
        SalesPosting posting;
        result.failure = posting.run([&]() -> Failure {
            if (auto f = reservation_stands(out.InvoiceNo, record_no, as_read != nullptr)) return f;
            out.RECORDNO = record_no;
            SaveResult r = save_document(out, false, as_read);
            result.over_credit_limit = r.over_credit_limit;
            return r.failure;
        });
    }
    if (!result.failure) doc = out;
    else result.over_credit_limit = false;
    return result;
}

Failure give_up_document(int32_t invoice_no, int32_t record_no, bool posted_by_form) {
    POSTING_REACHED();
    auto keep = kept_buffers();
    Posting posting(deleting_ids(), FileId::INVOICE);
    return posting.run([&]() -> Failure {
        // The record number alone is no proof: a number deleted and given again may get it again.
        if (reservation_stands(invoice_no, record_no, posted_by_form)) return std::nullopt;  // not this form's
        return delete_document(invoice_no, true, nullptr, false);
    });
}

Failure delete_document(int32_t invoice_no, bool return_stock, double* kept_as_credit, bool keep_payments) {
    POSTING_REACHED();
    if (kept_as_credit) *kept_as_credit = 0;
    auto keep = kept_buffers();
    Posting posting(deleting_ids(), FileId::INVOICE);
    const SetUpRecord set = posting.setup();
    return posting.run([&]() -> Failure {
        const DocumentState was = stored_state(invoice_no, false);
        if (!was.doc) return std::nullopt;
        // An ordinary invoice's memos go with it (take_back_memos, first); a quote or a void
        // invoice takes none along, and a memo left naming it would name a number not on file.
        if (was.doc->Quotes || was.doc->VoidInvoice)
            if (const auto memos = memos_against(invoice_no); !memos.empty())
                return abc::refusal("Credit memo " + std::to_string(memos.front()) + " names " +
                                    (was.doc->Quotes ? "quote " : "void invoice ") + std::to_string(invoice_no) +
                                    ": clear the memo's invoice number before deleting it.");
        DocumentState gone;
        gone.quote_if_none = true;  // nothing left to hold stock
        if (auto f = post_change(was, gone, set, return_stock)) return f;
        // With the goods gone its serial numbers stay sold, to no invoice: the number it leaves may
        // be given to the next new invoice, which holds none of them.
        if (!return_stock)
            for (const auto& [key, h] : effects_of(was, set).serials) {
                SEN = SerialNoRecord{};
                SEN.STOCKNO = h.stock_no;
                SEN.SERIALNO = h.serial;
                if (access(FileId::SERIALNO)->TryFetch(SEN_StockNo_Key) != Level::Benign || SEN.COUNTER != 0 ||
                    SEN.INVOICENO != invoice_no)
                    continue;
                SEN.INVOICENO = 0;
                if (auto f = update(FileId::SERIALNO)) return f;
            }
        for (const auto& l : was.lines) {
            DescriptionRecord s;
            if (!stored_line(l.RECORDNO, s)) continue;
            if (auto f = remove_current(FileId::DESCRIPTION)) return f;
        }
        if (auto f = take_payments_off(*was.doc, kept_as_credit, keep_payments)) return f;
        // An order that made it names it no longer: the number goes to the next new invoice.
        if (auto f = closeout::forget_invoice(invoice_no)) return f;
        InvoiceRecord current{};
        if (!stored_document(invoice_no, current)) return std::nullopt;
        return remove_current(FileId::INVOICE);
    });
}

}  // namespace postings::sales
