// The recurring run's posting: a recurring invoice handed on to a new one, the new invoice with its
// lines posted as one change through its effects.
#include <set>
#include <string>
#include <vector>

#include "postings/coverage.h"

#include "data/dictionary/serials.h"
#include "data/managers/writes.h"
#include "domain/amounts.h"
#include "domain/fields.h"
#include "domain/money.h"
#include "platform/abc/data/write.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/file/view.h"
#include "platform/rt/strings.h"
#include "postings/sales.h"
#include "postings/sales_change.h"

namespace postings::sales {

using abc::Level;
using data::FileId;

namespace {

// The serial numbers of the item in stock now, in their order on file, but those in `taken`.
std::vector<std::string> numbers_in_stock(const std::string& stock_no, const std::set<std::string>& taken) {
    std::vector<std::string> out;
    rt::file::View v(access(FileId::SERIALNO)->file());
    v.order(SEN_StockNo_Key).range(1);
    SEN = SerialNoRecord{};
    SEN.STOCKNO = rt::CLIP(stock_no);
    rt::file::SET(v);
    for (rt::file::NEXT(v); !rt::ERRORCODE(); rt::file::NEXT(v))
        if (SEN.COUNTER == 1 && !taken.count(rt::UPPER(rt::CLIP(SEN.SERIALNO)))) out.push_back(rt::CLIP(SEN.SERIALNO));
    rt::CLEARERROR();
    return out;
}

// A renewed line of a serial-numbered item sells units of its own: it takes as many numbers
// as the old line held, the first in stock, and its description lists them in place of the old
// ones. Refused when the stock has too few.
Failure renew_numbers(DescriptionRecord& l, size_t needed, int32_t invoice_no, std::set<std::string>& taken) {
    std::vector<std::string> numbers = numbers_in_stock(l.StockNo, taken);
    if (numbers.size() < needed) {
        const auto count = [](size_t n) { return std::to_string(n) + (n == 1 ? " serial number" : " serial numbers"); };
        return abc::refusal("Recurring invoice " + std::to_string(invoice_no) + " was not renewed: its line of Stock # " +
                            rt::CLIP(l.StockNo) + " sells " + count(needed) + " and " + count(numbers.size()) +
                            (numbers.size() == 1 ? " is" : " are") +
                            " in stock. Add its numbers to stock, then run the recurring invoices again.");
    }
    numbers.resize(needed);
    for (const auto& n : numbers) taken.insert(rt::UPPER(n));
    if (!data::serials::hold(l, numbers)) return abc::refusal("Recurring invoice " + std::to_string(invoice_no) +
                                                            " was not renewed: the serial numbers of its line of Stock # " +
                                                            rt::CLIP(l.StockNo) + " do not fit one line.");
    if (numbers.size() > 1) {
        std::string text = rt::CLIP(l.DESCRIPTION);
        if (const size_t at = text.find(kSerialsHeading); at != std::string::npos) text = rt::CLIP(text.substr(0, at));
        text += std::string(" ") + kSerialsHeading;
        for (const auto& n : numbers) text += " " + n + ",";
        text.back() = '.';
        l.DESCRIPTION = text.substr(0, 500);
    }
    return std::nullopt;
}

}  // namespace

Failure renew_invoice(int32_t invoice_no, int32_t today, int32_t& created) {
    POSTING_REACHED();
    created = 0;
    int32_t made = 0;
    Failure f;
    {
        auto keep = kept_buffers();
        SalesPosting posting;
        f = posting.run_with_setup([&](const SetUpRecord& set) -> Failure {
            InvoiceRecord old{};
            if (!stored_document(invoice_no, old)) return std::nullopt;
            const std::vector<DescriptionRecord> lines = document_lines(invoice_no);

            // The old invoice hands the recurrence on.
            InvoiceRecord handed = old;
            handed.REBILL = 0;
            handed.DISPLAYREBILLCYCLE = "None";
            if (auto f = save_document(handed).failure) return f;

            // The new one: a number of its own, a copy unprinted and unpaid, its lines its
            // customer's, new line numbers, serial numbers of their own (the old ones were sold
            // once, on the old invoice).
            auto* inv = access(FileId::INVOICE);
            INV = InvoiceRecord{};
            if (inv->TryPrimeAutoInc() != Level::Benign) return abc::failure_of(inv);
            InvoiceRecord fresh = old;
            fresh.InvoiceNo = INV.InvoiceNo;
            fresh.RECORDNO = INV.RECORDNO;
            fresh.Date = today;
            fresh.Month = rt::MONTH(today);
            fresh.Year = rt::YEAR(today);
            fresh.REBILL = 1;
            fresh.DISPLAYREBILLCYCLE = old.DISPLAYREBILLCYCLE;
            fresh.DATEPAID = 0;
            fresh.USECUSTOMERCREDIT = 0;
            fresh.AMOUNTCUSTOMERCREDIT = 0;
            fresh.PRINTED.clear();
            fresh.ShippingDate = 0;
            fresh.SHIPPINGTRACKINGNO.clear();
            fresh.Memos = rt::CLIP(old.Memos).substr(0, 255);
            DocumentState now;
            std::set<std::string> taken;
            for (auto l : lines) {
                const size_t numbered = data::serials::held(l).size();
                l.RECORDNO = 0;
                l.ItemNo = 0;
                l.InvoiceNo = fresh.InvoiceNo;
                l.CustomerNo = rt::CLIP(fresh.CustomerNo);
                l.Date = today;
                l.Month = rt::MONTH(today);
                l.YEAR = rt::YEAR(today);
                // The units a back-order invoice delivered on its account were sold and charged
                // here too: the renewal sells them again with the rest.
                const bool delivered = l.BACKORDERDELIVERED != 0;
                l.QUANTITY += l.BACKORDERDELIVERED;
                l.BACKORDERLINE = 0;
                l.BACKORDERDELIVERED = 0;
                if (delivered && !l.LABORBUTTON) domain::compute_line(l, domain::line_rules(set, fresh, customer_of(fresh)));
                l.BACKORDERFROM = 0;
                data::serials::hold(l, {});
                if (numbered && !fresh.Quotes)
                    if (auto f = renew_numbers(l, numbered, invoice_no, taken)) return f;
                now.lines.push_back(l);
            }
            // Its lines owe what the stock does not cover now, priced by it; the invoice then
            // totals its lines (its line count as the old one's).
            const DocumentState none;
            now.doc = fresh;
            Pricing pricing = Pricing::on(fresh, set);
            assign_back_orders(none, now, 0, set, &pricing);
            const int32_t items = fresh.TOTALITEMS;
            domain::compute_totals(fresh, domain::sum_lines(now.lines),
                                   domain::document_rules(set, customer_of(fresh), false));
            fresh.TOTALITEMS = items;
            domain::set_paid(fresh, domain::Money{});
            now.doc = fresh;

            // One change from nothing to the whole invoice: the folder judges it, then its
            // difference is posted and the lines and the invoice written.
            if (auto f = post_change(none, now, set)) return f;
            for (const auto& l : now.lines) {
                DEC = l;
                if (auto f = insert(FileId::DESCRIPTION)) return f;
            }
            // The number may be held on file already (primed as reserved): written over, else added.
            InvoiceRecord held{};
            if (stored_document(fresh.InvoiceNo, held)) {
                INV = fresh;
                if (auto f = update(FileId::INVOICE)) return f;
            } else {
                INV = fresh;
                rt::file::ADD(inv->file());
                if (rt::ERRORCODE()) return abc::failure_of(inv);
            }
            made = fresh.InvoiceNo;
            return std::nullopt;
        });
    }
    if (!f) created = made;
    return f;
}

}  // namespace postings::sales
