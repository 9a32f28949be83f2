#include "tables/sales/invoice_commands.h"

#include <cctype>
#include <cstdio>

#include "data/dictionary/totals.h"
#include "data/managers/writes.h"
#include "platform/abc/data/transaction.h"
#include "platform/abc/data/write.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"

namespace tables::sales {

using namespace postings::sales;

using abc::Level;
using data::FileId;

namespace {

// Opens the credit memo files for the object's life.
struct CreditFiles {
    bool ok = true;
    std::vector<abc::FileManager*> opened;
    CreditFiles() {
        for (FileId id : {FileId::CREDIT, FileId::CRSCRIPTION}) {
            if (access(id)->Open() == Level::Benign) opened.push_back(access(id));
            else ok = false;
        }
    }
    ~CreditFiles() {
        for (auto* f : opened) f->Close();
    }
};

void lower(TotalInvRecord& t, const CreditRecord& c) {
    t.COST -= c.COST;
    t.RETAIL -= c.RETAIL;
    t.DISCOUNT -= c.TOTALDISCOUNT;
    t.SHIPPING -= c.SHIPPING;
    t.TAX -= c.TAX;
    t.GST -= c.GST;
    t.COUNTYTAX -= c.COUNTYTAX;
    t.CITYTAX -= c.CITYTAX;
    t.LABOR -= c.LABOR;
    t.TOTALDUE -= c.TotalDue;
}

// The first credit memo raised against the invoice goes with its lines and leaves the credit
// memo totals. Its stock and ledger rows are its own and stay.
Posted remove_credit_memo(int32_t invoice_no) {
    abc::KeptBuffers keep{CRE, CRS, TOT};

    CRE = CreditRecord{};
    CRE.INVOICENO = invoice_no;
    rt::file::SET(CRE_Invoice_Key, CRE_Invoice_Key);
    if (access(FileId::CREDIT)->TryNext() != Level::Benign || CRE.INVOICENO != invoice_no) return std::nullopt;
    const CreditRecord memo = CRE;

    for (;;) {
        CRS = CrscriptionRecord{};
        CRS.CreditMemoNo = memo.CreditMemoNo;
        rt::file::SET(CRS_CreditMemoNo_Key, CRS_CreditMemoNo_Key);
        if (access(FileId::CRSCRIPTION)->TryNext() != Level::Benign || CRS.CreditMemoNo != memo.CreditMemoNo) break;
        if (auto f = remove_current(FileId::CRSCRIPTION)) return f;
    }
    CRE = CreditRecord{};
    CRE.CreditMemoNo = memo.CreditMemoNo;
    if (access(FileId::CREDIT)->TryFetch(CRE_CreditMemoNo_Key) != Level::Benign) return failure_of(FileId::CREDIT);
    if (auto f = remove_current(FileId::CREDIT)) return f;

    // As the credit side keeps them: a void memo's amounts already left the totals when it was
    // voided, a reserved number (no date) never entered them, and the counts hold the memos
    // saved (void ones included) by difference.
    const bool posted = memo.Date != 0 && !memo.VoidCreditMemo;
    const int32_t counted = memo.Date != 0 ? 1 : 0;
    const std::pair<int, bool> records[] = {
        {totals::CreditMemos, true},
        {totals::CreditMemosWithCustomerNo, !rt::CLIP(memo.CustomerNo).empty()},
        {totals::CreditMemosWithLastName, !rt::CLIP(memo.LName).empty()},
        {totals::CreditMemosWithCompany, !rt::CLIP(memo.Company).empty()},
        {totals::CreditMemosWithSalesman, !rt::CLIP(memo.SalesmanNo).empty()},
    };
    for (auto [n, holds] : records) {
        TOT = TotalInvRecord{};
        TOT.RECORDNO = uint8_t(n);
        if (access(FileId::TOTALINV)->TryFetch(TOT_RecordNo_Key) != Level::Benign) continue;
        const TotalInvRecord before = TOT;
        if (posted && holds) lower(TOT, memo);
        TOT.TOTALITEMS -= counted;
        if (TOT == before) continue;
        if (auto f = update(FileId::TOTALINV)) return f;
    }
    return std::nullopt;
}

template <class F>
Posted with_credit_memo(F posting) {
    PostingFiles files;
    CreditFiles credit;
    std::vector<rt::file::File*> all = posting_files();
    all.push_back(&access(FileId::CREDIT)->file());
    all.push_back(&access(FileId::CRSCRIPTION)->file());
    Posted failure;
    {
        abc::Transaction tx(nullptr, all);
        if (!tx) return failure_of(FileId::INVOICE);
        failure = posting();
        if (failure) return failure;
        if (!tx.commit()) return failure_of(FileId::INVOICE);
    }
    return std::nullopt;
}

}  // namespace

Posted delete_invoice(int32_t invoice_no, bool return_stock) {
    InvoiceRecord keep = INV;
    Posted f = with_credit_memo([&]() -> Posted {
        INV = InvoiceRecord{};
        INV.InvoiceNo = invoice_no;
        bool exists = access(FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key) == Level::Benign;
        const bool ordinary = exists && !INV.Quotes && !INV.VoidInvoice;
        if (auto f = delete_document(invoice_no, return_stock)) return f;
        if (ordinary) return remove_credit_memo(invoice_no);
        return std::nullopt;
    });
    INV = keep;
    return f;
}

Posted void_invoice(int32_t invoice_no, int32_t date, const std::string& salesman) {
    InvoiceRecord keep = INV;
    Posted f = with_credit_memo([&]() -> Posted {
        INV = InvoiceRecord{};
        INV.InvoiceNo = invoice_no;
        if (access(FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key) != Level::Benign || INV.Quotes || INV.VoidInvoice)
            return std::nullopt;
        if (auto f = void_document(invoice_no, date, salesman)) return f;
        return remove_credit_memo(invoice_no);
    });
    INV = keep;
    return f;
}

namespace {

std::string xml_escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string url_encoded(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

}  // namespace

std::string tracking_request(const std::string& server, const std::string& user, const std::string& password,
                             const std::string& tracking_no) {
    std::string host = rt::trim(rt::CLIP(server));
    std::string lower = rt::LOWER(host);
    if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) return {};
    if (host.find_first_of(" \t\r\n\"") != std::string::npos) return {};
    std::string xml = "<TrackRequest USERID=\"" + xml_escaped(rt::CLIP(user)) + "\" PASSWORD=\"" +
                      xml_escaped(rt::CLIP(password)) + "\"><TrackID ID=\"" + xml_escaped(rt::CLIP(tracking_no)) +
                      "\"></TrackID></TrackRequest>";
    return host + "/ShippingAPITest.dll?API=TrackV2&XML=" + url_encoded(xml);
}

}  // namespace tables::sales
