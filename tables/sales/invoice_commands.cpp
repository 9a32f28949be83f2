/*
 * Removes or voids an invoice together with the credit memos raised against it, and builds two
 * texts: the notice about payments kept as credit and the address of a tracking request. Both file
 * commands save the INV buffer, run their steps as a callable inside with_credit_memo, and put the
 * buffer back whatever the outcome. Inside, the memos are taken back before the invoice itself is
 * touched, and the cash they refunded is subtracted from the credit reported to the caller. The
 * first step that fails ends the sequence before the commit. The text functions touch no files.
 */
#include "tables/sales/invoice_commands.h"

#include <cctype>
#include <cstdio>

#include "data/dictionary/totals.h"
#include "data/managers/writes.h"
#include "platform/abc/data/transaction.h"
#include "platform/abc/data/write.h"
#include "platform/rt/error.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"

namespace tables::sales {

using namespace postings::sales;

using abc::Level;
using data::FileId;

namespace {

// Opens the credit memo files (and the orders a delete writes) for the object's life.
struct CreditFiles {
    bool ok = true;
    std::vector<abc::FileManager*> opened;
    CreditFiles() {
        for (FileId id : {FileId::CREDIT, FileId::CRSCRIPTION, FileId::PURORDER}) {
            if (access(id)->Open() == Level::Benign) opened.push_back(access(id));
            else ok = false;
        }
    }
    // Only files whose Open succeeded are in the list, so each successful open is matched by one
    // close.
    ~CreditFiles() {
        for (auto* f : opened) f->Close();
    }
};

// Runs `posting` in a transaction over the files a delete writes plus the two credit memo files.
// The files are declared before the transaction, so they are still open when it ends.
template <class F>
Failure with_credit_memo(F posting) {
    PostingFiles files;
    CreditFiles credit;
    std::vector<rt::file::File*> all = deleting_files();
    all.push_back(&access(FileId::CREDIT)->file());
    all.push_back(&access(FileId::CRSCRIPTION)->file());
    Failure failure;
    {
        abc::Transaction tx(nullptr, all);
        if (!tx) return failure_of(FileId::INVOICE);
        failure = posting();
        // Leaving here skips the commit, so the steps already done by the posting are not kept.
        if (failure) return failure;
        if (!tx.commit()) return failure_of(FileId::INVOICE);
    }
    return std::nullopt;
}

}  // namespace

// The postings work through the INV buffer, so the caller's record is set aside and restored on
// success and on failure alike.
Failure delete_invoice(int32_t invoice_no, bool return_stock, double* kept_as_credit) {
    InvoiceRecord keep = INV;
    Failure f = with_credit_memo([&]() -> Failure {
        INV = InvoiceRecord{};
        INV.InvoiceNo = invoice_no;
        bool exists = access(FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key) == Level::Benign;
        // A quote or an already void invoice skips the memo step but is still deleted.
        const bool ordinary = exists && !INV.Quotes && !INV.VoidInvoice;
        double refunded = 0;
        if (ordinary)
            if (auto f = take_back_memos(invoice_no, return_stock, &refunded)) return f;
        if (auto f = delete_document(invoice_no, return_stock, kept_as_credit)) return f;
        // With 150.00 of payments kept and 40.00 refunded by memos, the caller gets 110.00. It is
        // set before the commit, so it counts only when no failure is returned.
        if (kept_as_credit) *kept_as_credit = rt::round_cents(*kept_as_credit - refunded);
        return std::nullopt;
    });
    INV = keep;
    return f;
}

Failure void_invoice(int32_t invoice_no, int32_t date, const std::string& salesman, double* kept_as_credit) {
    InvoiceRecord keep = INV;
    Failure f = with_credit_memo([&]() -> Failure {
        INV = InvoiceRecord{};
        INV.InvoiceNo = invoice_no;
        // A missing invoice, a quote or one already void counts as success with nothing posted.
        // `kept_as_credit` is then left untouched, so the caller should set it to 0 beforehand.
        if (access(FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key) != Level::Benign || INV.Quotes || INV.VoidInvoice)
            return std::nullopt;
        // The memos first, while the invoice they paid is still posted.
        double refunded = 0;
        if (auto f = take_back_memos(invoice_no, true, &refunded)) return f;
        if (auto f = void_document(invoice_no, date, salesman, kept_as_credit)) return f;
        if (kept_as_credit) *kept_as_credit = rt::round_cents(*kept_as_credit - refunded);
        return std::nullopt;
    });
    INV = keep;
    return f;
}

namespace {

// Works character by character, so the ampersand of an escape is not escaped again: A&B becomes
// A&amp;B.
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
    // The unsigned type matters twice: isalnum is undefined for negative values, and a
    // sign-extended byte would print more than two hex digits and overflow the sense of `buf`,
    // which holds "%", two digits and the terminator. A space becomes %20.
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

std::string kept_credit_message(double kept, const std::string& customer_no) {
    // Rounding comes before the test, so 0.004 gives no message instead of one about 0.00.
    if (rt::round_cents(kept) <= 0) return {};
    char amount[32];
    std::snprintf(amount, sizeof amount, "%.2f", rt::round_cents(kept));
    return std::string("The payments of ") + amount + " received on this invoice stay on the books as a credit " +
           "on the account of customer " + rt::CLIP(customer_no) + ".";
}

std::string tracking_request(const std::string& server, const std::string& user, const std::string& password,
                             const std::string& tracking_no) {
    std::string host = rt::trim(rt::CLIP(server));
    std::string lower = rt::LOWER(host);
    // The lower-case copy serves only this test of the beginning; the request keeps the address as
    // it was typed.
    if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) return {};
    if (host.find_first_of(" \t\r\n\"") != std::string::npos) return {};
    std::string xml = "<TrackRequest USERID=\"" + xml_escaped(rt::CLIP(user)) + "\" PASSWORD=\"" +
                      xml_escaped(rt::CLIP(password)) + "\"><TrackID ID=\"" + xml_escaped(rt::CLIP(tracking_no)) +
                      "\"></TrackID></TrackRequest>";
    // The values are escaped for the XML first and the whole XML is then encoded for the address.
    // An ampersand in a value thus travels as %26amp%3B; in the other order the XML's own marks
    // would stay raw in the address.
    return host + "/ShippingAPITest.dll?API=TrackV2&XML=" + url_encoded(xml);
}

}  // namespace tables::sales
