#pragma once
// Test documents made as a clerk's save makes them: the lines' amounts and the document's totals
// computed by the firm's rules (domain/) under the company's tax system, so no test data holds a
// figure the system never writes.
#include <functional>
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/managers/managers.h"
#include "domain/amounts.h"
#include "platform/abc/data/transaction.h"
#include "platform/abc/data/write.h"
#include "platform/rt/date.h"
#include "platform/rt/strings.h"
#include "postings/bookkeeping.h"
#include "postings/credits.h"
#include "postings/customers.h"
#include "postings/inventory.h"
#include "postings/purchasing.h"
#include "postings/sales.h"

namespace test_posting {

// An invoice or quote: its terms set (customer discount, rates, shipping, COD, payment), its
// lines their quantity, price, cost and flags; afterwards every amount is the invoice form's.
inline void make_invoice(InvoiceRecord& doc, std::vector<DescriptionRecord>& lines, const SetUpRecord& setup,
                         const CustomerRecord& customer = {}) {
    const domain::LineRules rules = domain::line_rules(setup, doc, customer);
    for (DescriptionRecord& l : lines) {
        if (rules.system == domain::TaxSystem::Other) l.AMOUNT = l.AMOUNTWITHTAX = l.QUANTITY * l.PRICE;
        domain::compute_line(l, rules);
    }
    // Not a new document: its payment is the one given, and it owes its total less that.
    domain::compute_totals(doc, domain::sum_lines(lines), domain::document_rules(setup, customer, false));
}

// A credit memo the same way (its discount a percentage, or an invoice's amount carried by the
// lines' shares).
inline void make_memo(CreditRecord& memo, std::vector<CrscriptionRecord>& lines, const SetUpRecord& setup,
                      const CustomerRecord& customer = {}) {
    const domain::CreditLineRules rules = domain::credit_line_rules(setup, memo, customer);
    for (CrscriptionRecord& l : lines) domain::compute_credit_line(l, rules);
    const domain::TaxSystem system = domain::tax_system(setup.DISPLAYTAXTYPE);
    domain::compute_credit_totals(memo, domain::sum_credit_lines(lines),
                                  domain::CreditRules{.system = system, .pst_on_gst = customer.LongDistance != 0,
                                                      .tax_shipping = memo.TAXSHIPPING != 0});
}

// A purchase order the same way.
inline void make_order(PurOrderRecord& order, std::vector<PurDescriptionRecord>& lines, const SetUpRecord& setup,
                       const VendorRecord& vendor = {}) {
    domain::LineSums sums;
    for (PurDescriptionRecord& l : lines) {
        domain::order_line_amounts(l, order, vendor, setup);
        domain::add_line(sums, l);
    }
    domain::order_totals(order, sums, vendor, setup);
}

// ---- Postings as the clerk's saves make them -----------------------------------------------
// Each goes through the functions the windows call; a failed posting returns 0 (or false).

inline SetUpRecord setup_on_file() {
    SetUpRecord set{};
    ACCESS_SETUP->Open();
    SET = {};
    SET.RECORDNO = 1;
    if (ACCESS_SETUP->TryFetch(SET_RecordNo_Key) == abc::Level::Benign) set = SET;
    ACCESS_SETUP->Close();
    return set;
}

inline CustomerRecord customer_on_file(const std::string& no) {
    CustomerRecord c{};
    if (no.empty()) return c;
    ACCESS_CUSTOMER->Open();
    CUS = {};
    CUS.CustomerNo = no;
    if (ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) == abc::Level::Benign) c = CUS;
    ACCESS_CUSTOMER->Close();
    return c;
}

// Records as stored (cleared when there is none).
inline InvoiceRecord invoice_on_file(int32_t no) {
    InvoiceRecord d{};
    ACCESS_INVOICE->Open();
    INV = {};
    INV.InvoiceNo = no;
    if (ACCESS_INVOICE->TryFetch(INV_InvoiceNo_Key) == abc::Level::Benign) d = INV;
    ACCESS_INVOICE->Close();
    return d;
}
inline DescriptionRecord line_on_file(int32_t record_no) {
    DescriptionRecord l{};
    ACCESS_DESCRIPTION->Open();
    DEC = {};
    DEC.RECORDNO = record_no;
    if (ACCESS_DESCRIPTION->TryFetch(DEC_RecordNo_Key) == abc::Level::Benign) l = DEC;
    ACCESS_DESCRIPTION->Close();
    return l;
}
inline StockRecord stock_on_file(const std::string& no) {
    StockRecord s{};
    ACCESS_STOCK->Open();
    STO = {};
    STO.StockNo = no;
    if (ACCESS_STOCK->TryFetch(STO_StockNo_Key) == abc::Level::Benign) s = STO;
    ACCESS_STOCK->Close();
    return s;
}

// The company setup's "Add BackOrder Price to Total Price on Invoices." as its form saves it;
// false when there is no setup to change.
inline bool charge_back_orders(bool on) {
    ACCESS_SETUP->Open();
    SET = {};
    SET.RECORDNO = 1;
    bool ok = ACCESS_SETUP->TryFetch(SET_RecordNo_Key) == abc::Level::Benign;
    if (ok) {
        SET.ADDBACKORDERPRICE = on;
        ok = ACCESS_SETUP->TryUpdate() == abc::Level::Benign;
    }
    ACCESS_SETUP->Close();
    return ok;
}

// A document number reserved as an open form reserves it.
inline int32_t reserve_invoice() {
    ACCESS_INVOICE->Open();
    INV = {};
    const bool ok = ACCESS_INVOICE->PrimeAutoInc() == abc::Level::Benign;
    const int32_t no = ok ? INV.InvoiceNo : 0;
    ACCESS_INVOICE->Close();
    return no;
}
inline int32_t reserve_memo() {
    ACCESS_CREDIT->Open();
    CRE = {};
    const bool ok = ACCESS_CREDIT->PrimeAutoInc() == abc::Level::Benign;
    const int32_t no = ok ? CRE.CreditMemoNo : 0;
    ACCESS_CREDIT->Close();
    return no;
}
inline int32_t reserve_order() {
    ACCESS_PURORDER->Open();
    PUR = {};
    const bool ok = ACCESS_PURORDER->PrimeAutoInc() == abc::Level::Benign;
    const int32_t no = ok ? PUR.POrderNo : 0;
    ACCESS_PURORDER->Close();
    return no;
}

// The document's totals from its lines as stored, as the invoice form totals them before it
// saves (a line's store may have priced it by its back order).
inline void total_stored(InvoiceRecord& doc) {
    domain::compute_totals(doc, domain::sum_lines(postings::sales::document_lines(doc.InvoiceNo)),
                           domain::document_rules(setup_on_file(), customer_on_file(rt::CLIP(doc.CustomerNo)), false));
}

// An invoice (or quote) with its lines, as the invoice form saves it: the number reserved, the
// lines stored, the amounts computed by the firm's rules, the document saved. `doc` and `lines`
// are left as stored. Returns the number, 0 when a posting failed.
inline int32_t post_invoice(InvoiceRecord& doc, std::vector<DescriptionRecord>& lines) {
    if (doc.InvoiceNo == 0) doc.InvoiceNo = reserve_invoice();
    if (doc.InvoiceNo == 0) return 0;
    if (doc.Date == 0) doc.Date = rt::TODAY();
    doc.Month = rt::MONTH(doc.Date);
    doc.Year = rt::YEAR(doc.Date);
    if (doc.DISPLAYREBILLCYCLE.empty()) doc.DISPLAYREBILLCYCLE = "None";
    for (auto& l : lines) {
        l.InvoiceNo = doc.InvoiceNo;
        if (l.Date == 0) l.Date = doc.Date;
        l.CustomerNo = doc.CustomerNo;
    }
    make_invoice(doc, lines, setup_on_file(), customer_on_file(doc.CustomerNo));
    for (auto& l : lines)
        if (postings::sales::store_line(l, doc.Quotes != 0, &doc)) return 0;
    total_stored(doc);
    if (postings::sales::save_document(doc).failure) return 0;
    return doc.InvoiceNo;
}

// A stored line changed as the forms do it: the line form computes and stores it (its stock and
// back order moved), the invoice form totals its lines as stored and saves. False when a posting
// refused or failed.
inline bool change_line(int32_t invoice_no, int32_t record_no, const std::function<void(DescriptionRecord&)>& edit) {
    InvoiceRecord doc = invoice_on_file(invoice_no);
    for (auto l : postings::sales::document_lines(invoice_no)) {
        if (l.RECORDNO != record_no) continue;
        edit(l);
        domain::compute_line(l, domain::line_rules(setup_on_file(), doc, customer_on_file(rt::CLIP(doc.CustomerNo))));
        if (postings::sales::store_line(l, false)) return false;
    }
    total_stored(doc);
    return !postings::sales::save_document(doc).failure;
}

// The back-order run for one customer, as the back-order list's Print button runs it: the number
// of the invoice it made (0: none, or the run failed).
inline int32_t run_back_orders(const std::string& customer) {
    int32_t made = 0;
    const CustomerRecord cus = customer_on_file(customer);
    postings::sales::PostingFiles files;
    if (!files.ok()) return 0;
    abc::Transaction tx(nullptr, postings::sales::posting_files());
    if (!tx || postings::sales::invoice_back_orders(cus, "boss", "Boss", rt::TODAY(), made) || !tx.commit()) return 0;
    return made;
}

// A payment of an invoice (or, with invoice 0, on the customer's account), as the payment form
// stores it: the row, its invoice's amount paid and its customer's balance in one transaction.
inline bool post_payment(int32_t invoice_no, const std::string& customer, double amount, int32_t date = 0,
                         int32_t* record_no = nullptr) {
    FinanceRecord row{};
    row.InvoiceNo = invoice_no;
    row.CustomerNo = customer;
    row.Date = date ? date : rt::TODAY();
    row.MONTH = rt::MONTH(row.Date);
    row.Year = rt::YEAR(row.Date);
    row.DisplayPaymentTerms = "Cash";
    row.AmountPaid = amount;
    // Against an invoice the row carries what it leaves of the invoice's total; on account, the
    // amount itself (either way the balance loses the payment).
    row.AmountDue = invoice_no ? postings::customers::left_of_invoice(row) : amount;
    ACCESS_FINANCE->Open();
    ACCESS_INVOICE->Open();
    ACCESS_CUSTOMER->Open();
    bool ok = false;
    {
        abc::Transaction tx(nullptr, {&FINANCE, &INVOICE, &CUSTOMER});
        if (tx) {
            FIN = row;
            ok = !abc::insert(ACCESS_FINANCE) && (row = FIN, !postings::customers::apply_ledger_row(row, nullptr)) &&
                 tx.commit();
        }
    }
    if (ok && record_no) *record_no = row.RECORDNO;
    ACCESS_CUSTOMER->Close();
    ACCESS_INVOICE->Close();
    ACCESS_FINANCE->Close();
    return ok;
}

// A customer's initial balance, as the payment form stores a row marked "Initial Customer
// Balance": the row (its amount due the new balance, kind "INIBAL") and the balance it adds.
inline bool post_initial_balance(const std::string& customer, double amount, int32_t date = 0) {
    FinanceRecord row{};
    row.CustomerNo = customer;
    row.Date = date ? date : rt::TODAY();
    row.MONTH = rt::MONTH(row.Date);
    row.Year = rt::YEAR(row.Date);
    row.InitialBalance = 1;
    postings::customers::set_row_amount(row, amount);
    ACCESS_FINANCE->Open();
    ACCESS_INVOICE->Open();
    ACCESS_CUSTOMER->Open();
    bool ok = false;
    {
        abc::Transaction tx(nullptr, {&FINANCE, &INVOICE, &CUSTOMER});
        if (tx) {
            FIN = row;
            ok = !abc::insert(ACCESS_FINANCE) && (row = FIN, !postings::customers::apply_ledger_row(row, nullptr)) &&
                 tx.commit();
        }
    }
    ACCESS_CUSTOMER->Close();
    ACCESS_INVOICE->Close();
    ACCESS_FINANCE->Close();
    return ok;
}

// A payment row changed to `amount`, or (amount < 0) deleted, as the payment form does.
inline bool change_payment(int32_t record_no, double amount) {
    ACCESS_FINANCE->Open();
    ACCESS_INVOICE->Open();
    ACCESS_CUSTOMER->Open();
    bool ok = false;
    {
        abc::Transaction tx(nullptr, {&FINANCE, &INVOICE, &CUSTOMER});
        FIN = {};
        FIN.RECORDNO = record_no;
        if (tx && ACCESS_FINANCE->TryFetch(FIN_RecordNo_Key) == abc::Level::Benign) {
            const FinanceRecord before = FIN;
            if (amount < 0) {
                ok = !abc::remove_current(ACCESS_FINANCE) && !postings::customers::reverse_ledger_row(before) && tx.commit();
            } else {
                FinanceRecord after = before;
                after.AmountPaid = amount;
                after.AmountDue = after.InvoiceNo ? postings::customers::left_of_invoice(after) : amount;
                FIN = after;
                ok = !abc::update(ACCESS_FINANCE) && !postings::customers::apply_ledger_row(after, &before) && tx.commit();
            }
        }
    }
    ACCESS_CUSTOMER->Close();
    ACCESS_INVOICE->Close();
    ACCESS_FINANCE->Close();
    return ok;
}

// A memo line stored as its line form's save stores it: in one transaction over the memo
// posting's files, what the line moves posted (postings::credits::move_credit_line, which leaves
// the line noting it) and the line written, a new one numbered by the file. `l` is left as stored.
inline abc::Failure store_memo_line(CrscriptionRecord& l) {
    postings::credits::CreditFiles files;
    if (!files.ok()) return abc::refusal("the memo's files could not be opened");
    abc::Transaction tx(nullptr, postings::credits::credit_files());
    if (!tx) return abc::failure_of(ACCESS_CRSCRIPTION);
    CRS = {};
    CRS.RECORDNO = l.RECORDNO;
    const bool change = l.RECORDNO != 0 && ACCESS_CRSCRIPTION->TryFetch(CRS_RecordNo_Key) == abc::Level::Benign;
    CrscriptionRecord line = l;
    if (auto f = postings::credits::move_credit_line(change ? l.RECORDNO : 0, &line)) return f;
    if (change) {
        // The posting read other lines: the write goes over this one, as the form's does.
        CRS = {};
        CRS.RECORDNO = l.RECORDNO;
        if (ACCESS_CRSCRIPTION->TryFetch(CRS_RecordNo_Key) != abc::Level::Benign) return abc::failure_of(ACCESS_CRSCRIPTION);
        CRS = line;
        if (auto f = abc::update(ACCESS_CRSCRIPTION)) return f;
    } else {
        CRS = line;
        CRS.RECORDNO = 0;
        CRS.ItemNo = 0;
        if (auto f = abc::insert(ACCESS_CRSCRIPTION)) return f;
    }
    line = CRS;
    if (!tx.commit()) return abc::failure_of(ACCESS_CRSCRIPTION);
    l = line;
    return std::nullopt;
}

// A credit memo with its lines, as the memo form saves it. Returns the number, 0 on a failure.
inline int32_t post_memo(CreditRecord& memo, std::vector<CrscriptionRecord>& lines) {
    if (memo.CreditMemoNo == 0) memo.CreditMemoNo = reserve_memo();
    if (memo.CreditMemoNo == 0) return 0;
    if (memo.Date == 0) memo.Date = rt::TODAY();
    memo.MONTH = rt::MONTH(memo.Date);
    if (memo.DISPLAYPAYMENTTERMS.empty()) memo.DISPLAYPAYMENTTERMS = postings::credits::kCreditToAccount;
    for (auto& l : lines) {
        l.CreditMemoNo = memo.CreditMemoNo;
        if (l.DATE == 0) l.DATE = memo.Date;
        l.CUSTOMERNO = memo.CustomerNo;
    }
    make_memo(memo, lines, setup_on_file(), customer_on_file(memo.CustomerNo));
    for (auto& l : lines)
        if (store_memo_line(l)) return 0;
    if (postings::credits::save_credit_memo(memo, "boss")) return 0;
    return memo.CreditMemoNo;
}

// A purchase order with its lines, as the order form saves it.
inline int32_t post_order(PurOrderRecord& order, std::vector<PurDescriptionRecord>& lines) {
    if (order.POrderNo == 0) order.POrderNo = reserve_order();
    if (order.POrderNo == 0) return 0;
    if (order.Date == 0) order.Date = rt::TODAY();
    VendorRecord vendor{};
    ACCESS_VENDOR->Open();
    VEN = {};
    VEN.Vendor = order.Vendor;
    if (ACCESS_VENDOR->TryFetch(VEN_Vendor_Key) == abc::Level::Benign) vendor = VEN;
    ACCESS_VENDOR->Close();
    for (auto& l : lines) {
        l.PurOrderNo = order.POrderNo;
        if (l.Date == 0) l.Date = order.Date;
        l.Vendor = order.Vendor;
        l.ACCOUNTNO = order.AccountNo;
    }
    make_order(order, lines, setup_on_file(), vendor);
    for (auto& l : lines)
        if (postings::purchasing::store_order_line(l, order, false)) return 0;
    if (postings::purchasing::save_order(order)) return 0;
    return order.POrderNo;
}

// Receives `amount` of each of the order's received-stock rows named (by stock number), as the
// receive form does: the rows made when the order has none, the amounts entered, the rows posted.
inline int receive(int32_t order_no, const std::vector<std::pair<std::string, double>>& amounts, int32_t today = 0) {
    postings::purchasing::make_receipt_rows(order_no);
    std::vector<int32_t> tagged;
    ACCESS_STSTREND->Open();
    for (const auto& [stock, amount] : amounts) {
        STS = {};
        STS.PORDERNO = order_no;
        rt::file::SET(STS_PurOrderNo_Key, STS_PurOrderNo_Key);
        while (ACCESS_STSTREND->TryNext() == abc::Level::Benign && STS.PORDERNO == order_no) {
            if (!rt::equal_nocase(rt::CLIP(STS.StockNo), stock)) continue;
            STS.AMOUNTRECEIVED = amount;
            postings::purchasing::enter_receipt(STS);
            ACCESS_STSTREND->TryUpdate();
            tagged.push_back(STS.RECORDNO);
            break;
        }
    }
    ACCESS_STSTREND->Close();
    return postings::purchasing::receive_rows(tagged, order_no, today ? today : rt::TODAY()).posted;
}

// A payment of a purchase order, as its payment form stores it.
inline bool pay_order(int32_t order_no, double amount, int32_t date = 0) {
    PurOrderRecord order{};
    ACCESS_PURORDER->Open();
    PUR = {};
    PUR.POrderNo = order_no;
    const bool found = ACCESS_PURORDER->TryFetch(PUR_POrderNo_Key) == abc::Level::Benign;
    order = PUR;
    ACCESS_PURORDER->Close();
    if (!found) return false;
    VenFinRecord row{};
    row.POrderNo = order_no;
    row.Vendor = order.Vendor;
    row.AccountNo = order.AccountNo;
    row.Date = date ? date : rt::TODAY();
    row.Month = rt::MONTH(row.Date);
    row.Year = rt::YEAR(row.Date);
    row.AmountPaid = amount;
    row.AmountDue = -amount;
    return postings::purchasing::store_payment(row, 0).result == postings::purchasing::PaymentResult::Stored;
}

// A check-book entry as the check-book form stores it: the entry, record 18 and the business
// expense a numbered check is recorded as, in one transaction. `entry` is left as stored.
inline bool post_check_entry(ChckBookRecord& entry) {
    for (auto* m : {ACCESS_CHCKBOOK, ACCESS_TOTALINV, ACCESS_ACCOUNT}) m->Open();
    bool ok = false;
    {
        abc::Transaction tx(nullptr, {&CHCKBOOK, &TOTALINV, &ACCOUNT});
        if (tx) {
            CHE = entry;
            ok = ACCESS_CHCKBOOK->TryInsert() == abc::Level::Benign && (entry = CHE, true) &&
                 !postings::bookkeeping::post_check_entry(nullptr, entry) && tx.commit();
        }
    }
    for (auto* m : {ACCESS_ACCOUNT, ACCESS_TOTALINV, ACCESS_CHCKBOOK}) m->Close();
    return ok;
}

// The entry of that record number voided, as the check register voids it.
inline bool void_check_entry(int32_t record_no) {
    for (auto* m : {ACCESS_CHCKBOOK, ACCESS_TOTALINV}) m->Open();
    bool ok = false;
    {
        abc::Transaction tx(nullptr, {&CHCKBOOK, &TOTALINV});
        CHE = {};
        CHE.RECORDNO = record_no;
        if (tx && ACCESS_CHCKBOOK->TryFetch(CHE_RecordNo_Key) == abc::Level::Benign) {
            const ChckBookRecord before = CHE;
            CHE.VoidCheck = 1;
            CHE.VoidCheckDate = rt::TODAY();
            const ChckBookRecord after = CHE;
            ok = !postings::bookkeeping::post_entry(&before, &after) && (CHE = after, true) &&
                 ACCESS_CHCKBOOK->TryUpdate() == abc::Level::Benign && tx.commit();
        }
    }
    for (auto* m : {ACCESS_TOTALINV, ACCESS_CHCKBOOK}) m->Close();
    return ok;
}

// A business expense as the expense form stores it: the record and record 17 together.
inline bool post_expense(AccountRecord& expense) {
    for (auto* m : {ACCESS_ACCOUNT, ACCESS_TOTALINV}) m->Open();
    bool ok = false;
    {
        abc::Transaction tx(nullptr, {&ACCOUNT, &TOTALINV});
        if (tx) {
            ACC = expense;
            ok = ACCESS_ACCOUNT->TryInsert() == abc::Level::Benign && (expense = ACC, true) &&
                 !postings::bookkeeping::post_expense(nullptr, &expense) && tx.commit();
        }
    }
    for (auto* m : {ACCESS_TOTALINV, ACCESS_ACCOUNT}) m->Close();
    return ok;
}

// A stock item added as the stock form stores a new one: the item with no figures of its own,
// then its on hand (`item.AmountInStock`) posted as the units it adds, and record 21.
inline bool add_stock_item(const StockRecord item) {
    for (auto* m : {ACCESS_STOCK, ACCESS_SPECIAL, ACCESS_STSTREND, ACCESS_TOTALINV}) m->Open();
    bool ok = false;
    {
        abc::Transaction tx(nullptr, {&STOCK, &SPECIAL, &STSTREND, &TOTALINV});
        if (tx) {
            STO = item;
            postings::inventory::keep_figures(STO, StockRecord{});
            ok = ACCESS_STOCK->TryInsert() == abc::Level::Benign &&
                 !postings::inventory::save_item(std::nullopt, item.StockNo, item.AmountInStock, {}) && tx.commit();
        }
    }
    for (auto* m : {ACCESS_TOTALINV, ACCESS_STSTREND, ACCESS_SPECIAL, ACCESS_STOCK}) m->Close();
    return ok;
}

// A serial number added (in stock) as its form stores it: the record and its item's count together.
inline bool add_serial(const std::string& stock_no, const std::string& serial, const std::string& comments = {}) {
    for (auto* m : {ACCESS_SERIALNO, ACCESS_STOCK}) m->Open();
    bool ok = false;
    {
        abc::Transaction tx(nullptr, {&SERIALNO, &STOCK});
        if (tx) {
            SEN = {};
            SEN.COUNTER = 1;
            SEN.STOCKNO = stock_no;
            SEN.SERIALNO = serial;
            SEN.COMENTS = comments;
            ok = ACCESS_SERIALNO->TryInsert() == abc::Level::Benign;
            const SerialNoRecord stored = SEN;
            ok = ok && !postings::inventory::move_serial_row(nullptr, &stored) && tx.commit();
        }
    }
    for (auto* m : {ACCESS_STOCK, ACCESS_SERIALNO}) m->Close();
    return ok;
}

// Many serial numbers of one item added (in stock) as add_serial adds each, in one transaction.
inline bool add_serials(const std::string& stock_no, const std::vector<std::string>& serials) {
    for (auto* m : {ACCESS_SERIALNO, ACCESS_STOCK}) m->Open();
    bool ok = false;
    {
        abc::Transaction tx(nullptr, {&SERIALNO, &STOCK});
        ok = bool(tx);
        for (const std::string& serial : serials) {
            if (!ok) break;
            SEN = {};
            SEN.COUNTER = 1;
            SEN.STOCKNO = stock_no;
            SEN.SERIALNO = serial;
            ok = ACCESS_SERIALNO->TryInsert() == abc::Level::Benign;
            const SerialNoRecord stored = SEN;
            ok = ok && !postings::inventory::move_serial_row(nullptr, &stored);
        }
        ok = ok && tx.commit();
    }
    for (auto* m : {ACCESS_STOCK, ACCESS_SERIALNO}) m->Close();
    return ok;
}

// A kit's component row stored as its form stores it: the row and the component's stock (the
// kits on hand hold kits x the row's amount) in one transaction.
inline bool add_kit_row(const std::string& kit, const std::string& component, double amount,
                        const std::string& description = {}) {
    for (auto* m : {ACCESS_SPECIAL, ACCESS_STOCK}) m->Open();
    bool ok = false;
    {
        abc::Transaction tx(nullptr, {&SPECIAL, &STOCK});
        if (tx) {
            SPE = {};
            SPE.STOCKNO = kit;
            SPE.STOCKNO1 = component;
            SPE.AMOUNT = amount;
            SPE.DESCRIPTION = description;
            ok = ACCESS_SPECIAL->TryInsert() == abc::Level::Benign;
            const SpecialRecord stored = SPE;
            ok = ok && !postings::inventory::move_row_stock(nullptr, &stored) && tx.commit();
        }
    }
    for (auto* m : {ACCESS_STOCK, ACCESS_SPECIAL}) m->Close();
    return ok;
}

// An item's on hand counted as the mass stock change counts it (a kit's components following).
inline bool count_item(const std::string& stock_no, double on_hand) {
    for (auto* m : {ACCESS_STOCK, ACCESS_SPECIAL}) m->Open();
    bool ok = false;
    {
        abc::Transaction tx(nullptr, {&STOCK, &SPECIAL});
        ok = tx && !postings::inventory::count_item(stock_no, on_hand) && tx.commit();
    }
    for (auto* m : {ACCESS_SPECIAL, ACCESS_STOCK}) m->Close();
    return ok;
}

}  // namespace test_posting
