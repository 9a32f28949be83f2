#pragma once
// A clerk's random walk: seeded, reproducible steps of a day's work, each made through the
// postings the windows' saves call (tests/support/posting.h and the documents' own postings),
// with a model of its own of what the clerk did: money received from each customer and what
// each owes, what the firm owes its vendor and paid it, units received, sold and returned,
// serial numbers sold. After every step the folder is checked against itself and against the
// model. A step is a kind and a few random numbers read against the model's state when it runs,
// so any subsequence of a walk replays: a failing walk is cut down to the shortest sequence that
// still fails, which is printed.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/routines/recurrence.h"
#include "platform/rt/date.h"
#include "postings/credits.h"
#include "postings/purchasing.h"
#include "postings/sales.h"
#include "tables/sales/invoice_commands.h"
#include "tables/sales/recurring.h"
#include "tables/sales/backorders.h"
#include "data/globals/globals.h"
#include "platform/abc/window/window_manager.h"
#include "postings/inventory.h"
#include "routines/exchange/csv.h"
#include "routines/exchange/exchange.h"
#include "routines/exchange/closeout.h"
#include "postings/customers.h"
#include "tests/support/cut_down.h"
#include "tests/support/folder_invariants.h"
#include "tests/support/posting.h"

namespace walk {

using domain::Cents;

enum class Kind : uint8_t {
    Invoice,        // a new invoice of one to three lines
    SerialInvoice,  // an invoice selling one or several serial numbers of one item
    Quote,          // a quote
    ConvertQuote,   // a quote turned into an invoice
    ChangeLine,     // a line's quantity changed and the invoice saved again
    Cancelled,      // a new invoice with lines, given up before it was saved
    Payment,        // a payment of what an invoice owes, or part of it
    ChangePayment,  // a payment's amount changed
    DeletePayment,  // a payment taken back
    VoidInvoice,    // an invoice voided
    DeleteInvoice,  // an invoice deleted, its goods back in stock
    Memo,           // a credit memo to account returning goods of an invoice
    VoidMemo,       // a credit memo voided
    Order,          // a purchase order
    Receive,        // part of an order line received (sometimes more than was due)
    Repost,         // the received rows posted again without a new amount
    PayOrder,       // a payment of an order
    Recurring,      // a recurring invoice dated back, renewed by a run that may come late
    KitComponent,   // a component row of the kit added, changed or deleted (the kits on hand hold it)
    FinanceCharge,  // a statement's finance charge booked on a customer's ledger
    Import,         // a comma file of stock items imported: new items, or descriptions of old ones
    BackOrders,     // the back-order run: lines the stock now covers onto a new invoice per customer
    Closeout,       // the year closed out some days back (the recurring invoices dated before it stay)
    BackOrderForm,  // a back-ordered line's amount lowered or raised, or its units marked in stock
    Count
};
inline const char* name(Kind k) {
    static const char* names[] = {"invoice", "serial invoice", "quote", "convert quote", "change line", "cancelled form",
                                  "payment", "change payment", "delete payment", "void invoice", "delete invoice",
                                  "credit memo", "void memo", "purchase order", "receive", "re-post", "pay order",
                                  "recurring", "kit component", "finance charge", "import",
                                  "back orders", "closeout", "back-order form"};
    return names[size_t(k)];
}

struct Step {
    Kind kind;
    uint32_t a, b, c;
};
inline std::string describe(const Step& s) {
    return std::string(name(s.kind)) + " (" + std::to_string(s.a) + ", " + std::to_string(s.b) + ", " +
           std::to_string(s.c) + ")";
}

// The steps of a seed: every kind about as often, the bookkeeping ones a little more; the
// back-order run (its progress windows take their timer's time) rarely.
inline std::vector<Step> steps(uint64_t seed, size_t n) {
    std::mt19937_64 rng(seed);
    std::vector<Step> out;
    static const int weights[] = {24, 12, 8, 8, 12, 8, 24, 8, 8, 8, 8, 12, 4, 12, 16, 4, 12, 8, 8, 8, 4, 1, 1, 6};
    std::discrete_distribution<int> kind(std::begin(weights), std::end(weights));
    for (size_t i = 0; i < n; ++i)
        out.push_back({Kind(kind(rng)), uint32_t(rng()), uint32_t(rng()), uint32_t(rng())});
    return out;
}

// What the clerk knows of one document.
struct Sold {
    std::string stock;
    double quantity = 0, returned = 0;
    std::vector<std::string> serials;
    int32_t record_no = 0;
    double price = 0;
    // A firm that charges back-ordered units when it records them: the line whose charged units
    // this line of a back-order invoice delivers, and the units of this line others delivered.
    int32_t from = 0;
    double delivered = 0;
    // Otherwise the line whose back order this line of a back-order invoice filled (and charges).
    int32_t filled = 0;
};
struct Invoice {
    int32_t no = 0;
    std::string customer;
    Cents total = 0;
    bool quote = false, gone = false, voided = false;
    std::vector<Sold> lines;
    std::map<int32_t, Cents> payments;  // by ledger row
    std::vector<int32_t> memos;
    bool recurring = false;
    int32_t date = 0;  // 0: today
};
struct Memo {
    int32_t no = 0, invoice = 0;
    Cents credit = 0;
    bool voided = false, gone = false;
    std::vector<std::pair<size_t, double>> returned;  // invoice line, quantity
    std::vector<std::string> serials;
};
struct OrderLine {
    std::string stock;
    double quantity = 0, received = 0;
};
struct Order {
    int32_t no = 0;
    Cents total = 0, paid = 0;
    std::vector<OrderLine> lines;
};

// The firm of an odd seed charges back-ordered units on the invoice that records them ("Add
// BackOrder Price to Total Price on Invoices."); of an even seed, when the back-order run
// invoices them.
inline bool charges_back_orders(uint64_t seed) { return seed % 2 == 1; }

// The firm of the walk: three customers (one with a credit limit), stock with and without
// tracking, a kit made of S1 and S3 (its components come with the kits on hand), a
// serial-numbered item, a vendor.
struct Firm {
    static constexpr const char* kVendor = "Acme Supply";
    static constexpr const char* kKit = "KIT";
    static constexpr double kFinanceCharge = 1.5;  // the firm's finance charge, a percent a statement
    static std::vector<std::string> customers() { return {"C1", "C2", "C3"}; }
    static std::vector<std::pair<std::string, double>> items() {
        return {{"S1", 40}, {"S2", 0}, {"S3", 15}, {"NT", 5}, {kKit, 6}};
    }
    static std::vector<std::string> serials() {
        std::vector<std::string> out;
        for (int i = 1; i <= 40; ++i) out.push_back("SN-" + std::to_string(i));
        return out;
    }
};

class Walk {
public:
    explicit Walk(std::filesystem::path data) : data_(std::move(data)) {
        for (const auto& c : Firm::customers()) model.customer_balance[c] = 0, model.received[c] = 0;
        model.vendor_balance[Firm::kVendor] = 0;
        model.paid_out[Firm::kVendor] = 0;
        for (const auto& [no, on_hand] : Firm::items()) model.on_hand[no] = on_hand, model.on_order[no] = 0;
        model.on_hand["SER"] = double(Firm::serials().size());
        model.on_order["SER"] = 0;
        for (const auto& s : Firm::serials()) model.serial_sold[{"SER", s}] = false;
        setup_ = test_posting::setup_on_file();
    }

    invariants::Expected model;
    std::string failure;  // why the last step could not be made as the clerk makes it
    // Runs before an operation that wants the folder to itself (the checks' files let go).
    std::function<void()> before_whole_folder;

    // Makes the step; false when the postings refused or failed what a clerk may do.
    bool apply(const Step& s) {
        failure.clear();
        switch (s.kind) {
        case Kind::Invoice: return new_invoice(s, false);
        case Kind::SerialInvoice: return serial_invoice(s);
        case Kind::Quote: return new_invoice(s, true);
        case Kind::ConvertQuote: return convert_quote(s);
        case Kind::ChangeLine: return change_line(s);
        case Kind::Cancelled: return cancelled(s);
        case Kind::Payment: return payment(s);
        case Kind::ChangePayment: return change_payment(s);
        case Kind::DeletePayment: return delete_payment(s);
        case Kind::VoidInvoice: return void_or_delete(s, true);
        case Kind::DeleteInvoice: return void_or_delete(s, false);
        case Kind::Memo: return memo(s);
        case Kind::VoidMemo: return void_memo(s);
        case Kind::Order: return order(s);
        case Kind::Receive: return receive(s, false);
        case Kind::Repost: return receive(s, true);
        case Kind::PayOrder: return pay_order(s);
        case Kind::Recurring: return recurring(s);
        case Kind::KitComponent: return kit_component(s);
        case Kind::FinanceCharge: return finance_charge(s);
        case Kind::Import: return import(s);
        case Kind::BackOrders: return back_orders(s);
        case Kind::Closeout: return closeout(s);
        case Kind::BackOrderForm: return back_order_form(s);
        case Kind::Count: break;
        }
        return true;
    }

private:
    bool fail(const std::string& why) {
        failure = why;
        return false;
    }
    static Cents cents(double v) { return domain::to_cents(v); }

    // Posted invoices (not quotes, not void, not gone), in the order they were made.
    std::vector<Invoice*> live(bool quotes = false) {
        std::vector<Invoice*> out;
        for (auto& i : invoices_)
            if (!i.gone && !i.voided && i.quote == quotes) out.push_back(&i);
        return out;
    }
    Cents memo_credit(const Invoice& inv) const {
        Cents c = 0;
        for (int32_t m : inv.memos)
            for (const auto& memo : memos_)
                if (memo.no == m && !memo.voided && !memo.gone) c += memo.credit;
        return c;
    }
    Cents paid(const Invoice& inv) const {
        Cents p = 0;
        for (const auto& [row, amount] : inv.payments) p += amount;
        return p;
    }
    Cents owed(const Invoice& inv) const {
        const Cents p = paid(inv);
        return inv.total - p - std::clamp<Cents>(memo_credit(inv), 0, std::max<Cents>(0, inv.total - p));
    }
    bool tracked(const std::string& stock) const { return stock != "NT"; }
    // The line the walk made with that record number, on a live invoice.
    Sold* line_of(int32_t record_no) {
        for (Invoice* i : live())
            for (Sold& l : i->lines)
                if (l.record_no == record_no) return &l;
        return nullptr;
    }
    void sell(const Sold& l, double sign) {
        if (tracked(l.stock)) model.on_hand[l.stock] -= sign * l.quantity;
        for (const auto& s : l.serials) model.serial_sold[{l.stock, s}] = sign > 0;
    }
    // Numbers in stock the clerk may sell. One a credit memo brought back is not sold again
    // here: taking the memo back (with its invoice voided) would sell it to that invoice again.
    std::vector<std::string> free_serials() const {
        std::set<std::string> returned;
        for (const auto& m : memos_) returned.insert(m.serials.begin(), m.serials.end());
        std::vector<std::string> out;
        for (const auto& [key, sold] : model.serial_sold)
            if (!sold && !returned.count(key.second)) out.push_back(key.second);
        return out;
    }

    InvoiceRecord head(const std::string& customer, bool quote) const {
        InvoiceRecord d{};
        d.CustomerNo = customer;
        d.LName = "Last " + customer;
        d.Customer = d.LName;
        d.SalesmanNo = "boss";
        d.Quotes = quote;
        d.TAXRATE = 0.0725;
        return d;
    }
    static DescriptionRecord line(const std::string& stock, double quantity, double price) {
        DescriptionRecord l{};
        l.StockNo = stock;
        l.QUANTITY = quantity;
        l.PRICE = price;
        l.COST = std::round(price * 40) / 100;
        l.TAXABLE = 1;
        l.DESCRIPTION = "Item " + stock;
        return l;
    }

    bool post(Invoice& inv, InvoiceRecord& doc, std::vector<DescriptionRecord>& lines) {
        if (test_posting::post_invoice(doc, lines) == 0) return fail("the invoice was not posted");
        inv.no = doc.InvoiceNo;
        inv.total = cents(doc.TOTALDUE);
        for (size_t i = 0; i < lines.size(); ++i) inv.lines[i].record_no = lines[i].RECORDNO;
        return true;
    }

    bool new_invoice(const Step& s, bool quote) {
        const auto customers = Firm::customers();
        const auto items = Firm::items();
        Invoice inv;
        inv.customer = customers[s.a % customers.size()];
        inv.quote = quote;
        InvoiceRecord doc = head(inv.customer, quote);
        std::vector<DescriptionRecord> lines;
        std::mt19937 r(s.b);
        const int n = 1 + int(s.c % 3);
        for (int i = 0; i < n; ++i) {
            const std::string stock = items[r() % items.size()].first;
            const double q = 1 + double(r() % 4), price = double(100 + r() % 9900) / 100;
            lines.push_back(line(stock, q, price));
            inv.lines.push_back({stock, q, 0, {}, 0, price});
        }
        if (!post(inv, doc, lines)) return false;
        if (!quote) {
            model.customer_balance[inv.customer] += inv.total;
            for (const auto& l : inv.lines) sell(l, +1);
        }
        invoices_.push_back(inv);
        return true;
    }

    // One serial number on the line's own field, or several listed in its description.
    bool serial_invoice(const Step& s) {
        auto free = free_serials();
        if (free.empty()) return true;
        const auto customers = Firm::customers();
        Invoice inv;
        inv.customer = customers[s.a % customers.size()];
        std::mt19937 r(s.b);
        std::shuffle(free.begin(), free.end(), r);
        const size_t n = std::min(free.size(), size_t(s.c % 4 == 0 ? 1 + s.c % 6 : 1));
        std::vector<std::string> picked(free.begin(), free.begin() + long(n));
        InvoiceRecord doc = head(inv.customer, false);
        DescriptionRecord l = line("SER", double(n), 120);
        if (n > 1) {
            // As the line form writes the numbers the clerk tagged.
            std::string text = rt::CLIP(l.DESCRIPTION) + " " + postings::sales::kSerialsHeading;
            for (const auto& p : picked) text += " " + p + ",";
            text.back() = '.';
            l.DESCRIPTION = text;
        }
        data::serials::hold(l, picked);
        std::vector<DescriptionRecord> lines{l};
        inv.lines.push_back({"SER", double(n), 0, picked, 0, 120});
        if (!post(inv, doc, lines)) return false;
        model.customer_balance[inv.customer] += inv.total;
        sell(inv.lines[0], +1);
        invoices_.push_back(inv);
        return true;
    }

    bool convert_quote(const Step& s) {
        auto quotes = live(true);
        if (quotes.empty()) return true;
        Invoice& q = *quotes[s.a % quotes.size()];
        InvoiceRecord doc{};
        if (!fetch(q.no, doc)) return fail("the quote is gone");
        doc.Quotes = 0;
        if (postings::sales::save_document(doc).failure) return fail("the quote was not turned into an invoice");
        q.quote = false;
        q.total = cents(doc.TOTALDUE);
        model.customer_balance[q.customer] += q.total;
        for (const auto& l : q.lines) sell(l, +1);
        return true;
    }

    // A line's quantity changed in the form: the line stored, the totals computed again, the
    // invoice saved.
    bool change_line(const Step& s) {
        auto docs = live();
        std::vector<Invoice*> plain;
        for (Invoice* i : docs)
            if (i->memos.empty() && !i->lines.empty() && i->lines[0].serials.empty() && i->lines[0].stock != "SER")
                plain.push_back(i);
        if (plain.empty()) return true;
        Invoice& inv = *plain[s.a % plain.size()];
        Sold& sold = inv.lines[s.b % inv.lines.size()];
        if (!sold.serials.empty()) return true;
        const double q = 1 + double(s.c % 5);
        InvoiceRecord doc{};
        if (!fetch(inv.no, doc)) return fail("the invoice is gone");
        std::vector<DescriptionRecord> lines = postings::sales::document_lines(inv.no);
        for (auto& l : lines)
            if (l.RECORDNO == sold.record_no) l.QUANTITY = q;
        test_posting::make_invoice(doc, lines, setup_, test_posting::customer_on_file(inv.customer));
        // A delivery of units charged elsewhere keeps its quantity: the change is refused.
        const bool refused = sold.from != 0 && std::fabs(q - sold.quantity) > 1e-9;
        for (auto& l : lines) {
            if (l.RECORDNO != sold.record_no) continue;
            const Failure f = postings::sales::store_line(l, false);
            if (refused) return f && !f->file ? true : fail("a delivery's quantity was changed");
            if (f) return fail("the line was not stored");
        }
        // The form totals its lines as stored: the line may have been priced by its new back order.
        test_posting::total_stored(doc);
        if (postings::sales::save_document(doc).failure) return fail("the invoice was not saved");
        if (tracked(sold.stock)) model.on_hand[sold.stock] -= q - sold.quantity;
        if (std::fabs(q - sold.quantity) > 1e-9) sold.filled = 0;  // a sale of its own now
        sold.quantity = q;
        model.customer_balance[inv.customer] += cents(doc.TOTALDUE) - inv.total;
        inv.total = cents(doc.TOTALDUE);
        return true;
    }

    // The form reserved a number and stored lines, then the clerk cancelled: the form takes
    // back what it stored.
    bool cancelled(const Step& s) {
        const int32_t no = test_posting::reserve_invoice();
        if (no == 0) return fail("no number was reserved");
        const auto items = Firm::items();
        DescriptionRecord l = line(items[s.a % items.size()].first, 1 + double(s.b % 3), 5);
        l.InvoiceNo = no;
        l.Date = rt::TODAY();
        if (postings::sales::store_line(l, false)) return fail("the line was not stored");
        if (postings::sales::delete_document(no)) return fail("the cancelled form was not taken back");
        return true;
    }

    bool payment(const Step& s) {
        std::vector<Invoice*> open;
        for (Invoice* i : live())
            if (owed(*i) > 0) open.push_back(i);
        if (open.empty()) return true;
        Invoice& inv = *open[s.a % open.size()];
        const Cents due = owed(inv);
        const Cents amount = s.b % 3 == 0 ? due : 1 + Cents(s.c % uint32_t(due));
        int32_t row = 0;
        if (!test_posting::post_payment(inv.no, inv.customer, domain::from_cents(amount), 0, &row))
            return fail("the payment was not stored");
        inv.payments[row] = amount;
        model.customer_balance[inv.customer] -= amount;
        model.received[inv.customer] += amount;
        return true;
    }

    bool change_payment(const Step& s) {
        std::vector<Invoice*> paid_ones;
        for (Invoice* i : live())
            if (!i->payments.empty()) paid_ones.push_back(i);
        if (paid_ones.empty()) return true;
        Invoice& inv = *paid_ones[s.a % paid_ones.size()];
        auto it = std::next(inv.payments.begin(), long(s.b % inv.payments.size()));
        const Cents room = owed(inv) + it->second;
        if (room <= 0) return true;
        const Cents amount = 1 + Cents(s.c % uint32_t(room));
        if (!test_posting::change_payment(it->first, domain::from_cents(amount))) return fail("the payment was not changed");
        model.customer_balance[inv.customer] += it->second - amount;
        model.received[inv.customer] += amount - it->second;
        it->second = amount;
        return true;
    }

    bool delete_payment(const Step& s) {
        std::vector<Invoice*> paid_ones;
        for (Invoice* i : live())
            if (!i->payments.empty()) paid_ones.push_back(i);
        if (paid_ones.empty()) return true;
        Invoice& inv = *paid_ones[s.a % paid_ones.size()];
        auto it = std::next(inv.payments.begin(), long(s.b % inv.payments.size()));
        if (!test_posting::change_payment(it->first, -1)) return fail("the payment was not deleted");
        model.customer_balance[inv.customer] += it->second;
        model.received[inv.customer] -= it->second;
        inv.payments.erase(it);
        return true;
    }

    // What the invoice posted comes back; its payments stay as the customer's credit, and the
    // credit memos raised against it go with everything they posted.
    // An invoice whose charged units a back-order invoice delivered is refused until that
    // delivery is taken back; a delivery taken back puts its units back on the back order of the
    // line that charged them (on hand stays).
    bool void_or_delete(const Step& s, bool void_it) {
        auto docs = live();
        if (docs.empty()) return true;
        Invoice& inv = *docs[s.a % docs.size()];
        bool delivered = false;
        for (const auto& l : inv.lines) delivered = delivered || l.delivered > 1e-9;
        const Failure f = void_it ? tables::sales::void_invoice(inv.no, rt::TODAY(), "boss")
                                 : tables::sales::delete_invoice(inv.no, true);
        if (delivered) return f && !f->file ? true : fail("an invoice whose units another delivered was taken away");
        if (f) return fail(std::string(void_it ? "the invoice was not voided: " : "the invoice was not deleted: ") + f->text);
        for (int32_t m : inv.memos)
            for (auto& memo : memos_)
                if (memo.no == m && !memo.gone) take_back_memo(memo, inv);
        model.customer_balance[inv.customer] -= inv.total;
        for (auto& l : inv.lines) {
            if (l.from == 0) {
                // A delivery charged here: its units owed again on the line it filled, on hand as it is.
                Invoice* of = nullptr;
                Sold* filled = nullptr;
                for (Invoice* i : live())
                    for (Sold& o : i->lines)
                        if (l.filled != 0 && o.record_no == l.filled && i != &inv) of = i, filled = &o;
                if (filled && of->customer == inv.customer && filled->stock == l.stock && tracked(l.stock)) {
                    filled->quantity += l.quantity;
                    continue;
                }
                sell(l, -1);
                continue;
            }
            Sold* origin = line_of(l.from);
            if (!origin) return fail("a delivery's line names no line the walk made");
            origin->quantity += l.quantity;
            origin->delivered -= l.quantity;
        }
        // Payments move onto the account: the balance keeps them, the ledger too.
        inv.payments.clear();
        inv.memos.clear();
        (void_it ? inv.voided : inv.gone) = true;
        return true;
    }
    using Failure = tables::sales::Failure;

    void take_back_memo(Memo& memo, Invoice& inv) {
        if (!memo.voided) {
            model.customer_balance[inv.customer] += memo.credit;
            for (const auto& [line, q] : memo.returned) {
                Sold& l = inv.lines[line];
                if (tracked(l.stock)) model.on_hand[l.stock] -= q;
                l.returned -= q;
            }
            for (const auto& sn : memo.serials) model.serial_sold[{"SER", sn}] = true;
        }
        memo.gone = true;
    }

    // A credit memo to account for part of an invoice's goods, returned to stock.
    bool memo(const Step& s) {
        auto docs = live();
        if (docs.empty()) return true;
        Invoice& inv = *docs[s.a % docs.size()];
        std::vector<size_t> open;
        for (size_t i = 0; i < inv.lines.size(); ++i)
            if (inv.lines[i].quantity - inv.lines[i].returned > 0.5) open.push_back(i);
        if (open.empty()) return true;
        const size_t li = open[s.b % open.size()];
        Sold& sold = inv.lines[li];
        Memo m;
        m.invoice = inv.no;
        CreditRecord memo{};
        memo.CustomerNo = inv.customer;
        memo.LName = "Last " + inv.customer;
        memo.Customer = memo.LName;
        memo.SalesmanNo = "boss";
        memo.INVOICENO = inv.no;
        memo.TAXRATE = 0.0725;
        CrscriptionRecord l{};
        l.STOCKNO = sold.stock;
        l.PRICE = sold.price;
        l.COST = std::round(sold.price * 40) / 100;
        l.TAXABLE = 1;
        l.ADDITEMTOSTOCK = 1;
        l.DESCRIPTION = "Item " + sold.stock;
        double q = 1 + double(s.c % uint32_t(sold.quantity - sold.returned));
        std::string serial;
        if (!sold.serials.empty()) {
            // One unit of a serial number back: the number it carries.
            q = 1;
            for (const auto& sn : sold.serials)
                if (model.serial_sold[{"SER", sn}]) serial = sn;
            if (serial.empty()) return true;
            l.SERIALNO = serial;
        }
        l.QUANTITY = q;
        std::vector<CrscriptionRecord> lines{l};
        if (test_posting::post_memo(memo, lines) == 0) return fail("the credit memo was not posted");
        m.no = memo.CreditMemoNo;
        m.credit = cents(memo.TotalDue);
        m.returned.push_back({li, q});
        if (!serial.empty()) m.serials.push_back(serial), model.serial_sold[{"SER", serial}] = false;
        sold.returned += q;
        if (tracked(sold.stock)) model.on_hand[sold.stock] += q;
        model.customer_balance[inv.customer] -= m.credit;
        inv.memos.push_back(m.no);
        memos_.push_back(m);
        return true;
    }

    bool void_memo(const Step& s) {
        std::vector<Memo*> open;
        for (auto& m : memos_)
            if (!m.voided && !m.gone) open.push_back(&m);
        if (open.empty()) return true;
        Memo& m = *open[s.a % open.size()];
        if (postings::credits::void_credit_memo(m.no, rt::TODAY(), "boss")) return fail("the credit memo was not voided");
        Invoice* inv = nullptr;
        for (auto& i : invoices_)
            if (i.no == m.invoice) inv = &i;
        model.customer_balance[inv->customer] += m.credit;
        for (const auto& [line, q] : m.returned) {
            Sold& l = inv->lines[line];
            if (tracked(l.stock)) model.on_hand[l.stock] -= q;
            l.returned -= q;
        }
        for (const auto& sn : m.serials) model.serial_sold[{"SER", sn}] = true;
        m.voided = true;
        return true;
    }

    bool order(const Step& s) {
        const auto items = Firm::items();
        PurOrderRecord o{};
        o.Vendor = Firm::kVendor;
        o.AccountNo = "AC-1";
        std::vector<PurDescriptionRecord> lines;
        Order ord;
        std::mt19937 r(s.b);
        const int n = 1 + int(s.a % 2);
        for (int i = 0; i < n; ++i) {
            PurDescriptionRecord l{};
            l.StockNo = items[r() % 3].first;  // tracked items
            l.PARTNO = "P-" + l.StockNo;
            l.QUANTITY = 2 + double(r() % 6);
            l.COST = double(100 + r() % 2000) / 100;
            l.DESCRIPTION = "Item " + l.StockNo;
            // One line per item: the receiving rows are found by their stock number.
            bool again = false;
            for (const auto& x : ord.lines) again = again || x.stock == l.StockNo;
            if (again) continue;
            lines.push_back(l);
            ord.lines.push_back({l.StockNo, l.QUANTITY, 0});
        }
        if (test_posting::post_order(o, lines) == 0) return fail("the order was not posted");
        ord.no = o.POrderNo;
        ord.total = cents(o.TOTALDUE);
        model.vendor_balance[Firm::kVendor] += ord.total;
        for (const auto& l : ord.lines) model.on_order[l.stock] += l.quantity;
        orders_.push_back(ord);
        return true;
    }

    // Part of a line received (the amount entered, the rows posted); or the rows posted again
    // with nothing entered anew, which brings nothing in.
    bool receive(const Step& s, bool again) {
        if (orders_.empty()) return true;
        Order& o = orders_[s.a % orders_.size()];
        OrderLine& l = o.lines[s.b % o.lines.size()];
        if (again) {
            std::vector<int32_t> rows;
            for (const auto& r : all_receipts(o.no)) rows.push_back(r);
            if (postings::purchasing::receive_rows(rows, o.no, rt::TODAY()).failure) return fail("the re-post failed");
            return true;
        }
        const double due = l.quantity - l.received;
        if (due <= 0 && s.c % 5 != 0) return true;
        // Now and then the vendor sends one more than was due.
        const double r = due > 0 ? 1 + double(s.c % uint32_t(due)) + (s.c % 7 == 0 ? 1 : 0) : 1;
        if (test_posting::receive(o.no, {{l.stock, r}}) != 1) return fail("the receipt was not posted");
        model.on_hand[l.stock] += r;
        model.on_order[l.stock] -= std::min(r, std::max(0.0, due));
        l.received += r;
        return true;
    }
    // The rows already posted: tagged again, they bring in nothing until a new amount is entered.
    std::vector<int32_t> all_receipts(int32_t order_no) {
        std::vector<int32_t> out;
        ACCESS_STSTREND->Open();
        STS = {};
        STS.PORDERNO = order_no;
        rt::file::SET(STS_PurOrderNo_Key, STS_PurOrderNo_Key);
        while (ACCESS_STSTREND->TryNext() == abc::Level::Benign && STS.PORDERNO == order_no)
            if (rt::CLIP(STS.UPDATED) == "U") out.push_back(STS.RECORDNO);
        ACCESS_STSTREND->Close();
        return out;
    }

    bool pay_order(const Step& s) {
        std::vector<Order*> open;
        for (auto& o : orders_)
            if (o.total - o.paid > 0) open.push_back(&o);
        if (open.empty()) return true;
        Order& o = *open[s.a % open.size()];
        const Cents due = o.total - o.paid;
        const Cents amount = s.b % 3 == 0 ? due : 1 + Cents(s.c % uint32_t(due));
        if (!test_posting::pay_order(o.no, domain::from_cents(amount))) return fail("the order payment was not stored");
        o.paid += amount;
        model.vendor_balance[Firm::kVendor] -= amount;
        model.paid_out[Firm::kVendor] += amount;
        return true;
    }

    // A recurring invoice made some days back; the run of `today` renews it when due, late or
    // not, once.
    bool recurring(const Step& s) {
        static const char* cycles[] = {"Daily", "Weekly", "2 Weeks", "Monthly"};
        const char* cycle = cycles[s.a % 4];
        const int32_t today = rt::TODAY();
        const int32_t date = today - int32_t(s.b % 40);
        const auto customers = Firm::customers();
        Invoice inv;
        inv.customer = customers[s.c % customers.size()];
        InvoiceRecord doc = head(inv.customer, false);
        doc.Date = date;
        doc.REBILL = 1;
        doc.DISPLAYREBILLCYCLE = cycle;
        std::vector<DescriptionRecord> lines{line("S3", 1, 25)};
        inv.lines.push_back({"S3", 1, 0, {}, 0, 25});
        inv.recurring = true;
        inv.date = date;
        if (!post(inv, doc, lines)) return false;
        model.customer_balance[inv.customer] += inv.total;
        sell(inv.lines[0], +1);
        invoices_.push_back(inv);
        if (!routines::recurrence_due(cycle, date, today, false)) return true;
        int32_t created = 0;
        if (tables::sales::renew_invoice(inv.no, today, created) || created == 0) return fail("the renewal failed");
        invoices_.back().recurring = false;  // renewed: the new invoice recurs, the old one no more
        Invoice fresh = inv;
        fresh.no = created;
        fresh.payments.clear();
        fresh.memos.clear();
        InvoiceRecord made{};
        if (!fetch(created, made)) return fail("the renewal is not on file");
        fresh.total = cents(made.TOTALDUE);
        fresh.date = made.Date == today ? 0 : made.Date;
        for (size_t i = 0; i < fresh.lines.size(); ++i) fresh.lines[i].returned = 0;
        auto stored = postings::sales::document_lines(created);
        for (size_t i = 0; i < fresh.lines.size() && i < stored.size(); ++i) fresh.lines[i].record_no = stored[i].RECORDNO;
        model.customer_balance[fresh.customer] += fresh.total;
        sell(fresh.lines[0], +1);
        invoices_.push_back(fresh);
        return true;
    }

    // A component row of the kit, as its form stores, changes or deletes it: the row and the
    // component's stock in one transaction; the kits on hand hold kits x the row's amount.
    bool kit_component(const Step& s) {
        const std::string component = s.a % 2 ? "S1" : "S3";
        const double amount = 1 + double(s.b % 3);
        auto it = kit_rows_.find(component);
        const bool remove = it != kit_rows_.end() && s.c % 3 == 0;
        ACCESS_SPECIAL->Open();
        ACCESS_STOCK->Open();
        bool ok = false;
        double was = 0, now = 0;
        {
            abc::Transaction tx(nullptr, {&SPECIAL, &STOCK});
            if (tx) {
                if (it == kit_rows_.end()) {
                    SPE = {};
                    SPE.STOCKNO = Firm::kKit;
                    SPE.STOCKNO1 = component;
                    SPE.DESCRIPTION = "Item " + component;
                    SPE.AMOUNT = amount;
                    ok = ACCESS_SPECIAL->TryInsert() == abc::Level::Benign;
                    const SpecialRecord stored = SPE;
                    ok = ok && !postings::inventory::move_row_stock(nullptr, &stored);
                    now = amount;
                    if (ok) kit_rows_[component] = stored.RECORDNO;
                } else {
                    SPE = {};
                    SPE.RECORDNO = it->second;
                    if (ACCESS_SPECIAL->TryFetch(SPE_RecordNo_Key) == abc::Level::Benign) {
                        const SpecialRecord before = SPE;
                        was = before.AMOUNT;
                        if (remove) {
                            ok = !abc::remove_current(ACCESS_SPECIAL) && !postings::inventory::move_row_stock(&before, nullptr);
                        } else {
                            SPE.AMOUNT = amount;
                            const SpecialRecord after = SPE;
                            now = amount;
                            ok = !abc::update(ACCESS_SPECIAL) && !postings::inventory::move_row_stock(&before, &after);
                        }
                    }
                }
                ok = ok && tx.commit();
            }
        }
        ACCESS_STOCK->Close();
        ACCESS_SPECIAL->Close();
        if (!ok) return fail("the kit's component row was not stored");
        if (remove) kit_rows_.erase(component);
        model.on_hand[component] -= model.on_hand[Firm::kKit] * (now - was);
        return true;
    }

    // The charge a statement books for a customer, as the statements' run writes it.
    bool finance_charge(const Step& s) {
        const auto customers = Firm::customers();
        const std::string who = customers[s.a % customers.size()];
        const Cents amount = 1 + Cents(s.b % 2500);
        ACCESS_FINANCE->Open();
        ACCESS_CUSTOMER->Open();
        bool ok = false;
        {
            abc::Transaction tx(nullptr, {&FINANCE, &CUSTOMER});
            ok = tx && !postings::customers::book_finance_charge(who, domain::from_cents(amount), rt::TODAY()) &&
                 tx.commit();
        }
        ACCESS_CUSTOMER->Close();
        ACCESS_FINANCE->Close();
        if (!ok) return fail("the finance charge was not booked");
        model.customer_balance[who] += amount;
        return true;
    }

    // A comma file of stock items through the import run: new items with their amounts, or
    // (matched by stock number) new descriptions of the walk's own items, whose stock stays.
    bool import(const Step& s) {
        const bool fresh = s.a % 2 == 0;
        const std::filesystem::path file = data_.parent_path() / "walk-import.csv";
        std::vector<std::pair<std::string, double>> items;
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            const int n = 1 + int(s.b % 3);
            for (int i = 0; i < n; ++i) {
                if (fresh) {
                    const std::string no = "IM-" + std::to_string(++imported_);
                    const double q = double(s.c % 50) + i;
                    items.push_back({no, q});
                    out << "\"" << no << "\",\"Imported " << no << "\"," << q << "\r\n";
                } else {
                    const auto all = Firm::items();
                    const std::string no = all[(s.c + uint32_t(i)) % all.size()].first;
                    out << "\"" << no << "\",\"Item " << no << " (" << s.b % 100 << ")\"\r\n";
                }
            }
        }
        std::vector<exchange::Pairing> pairings{{"STO:StockNo", 1, "@S20"}, {"STO:Description", 2, "@S500"}};
        if (fresh) pairings.push_back({"STO:AmountInStock", 3, "@N30.9"});
        ACCESS_STOCK->Open();
        bool ok = IMPORTBASIC_OPENFILE(file.string()) > 0;
        int64_t stored = 0;
        if (ok) {
            exchange::ImportRun run(exchange::member('S'), pairings, {.update = !fresh});
            if (run.start())
                while (run.step(10)) {
                }
            ok = run.result().complete();
            stored = run.result().inserted + run.result().updated;
            IMPORTBASIC_CLOSEFILE();
        }
        ACCESS_STOCK->Close();
        std::filesystem::remove(file);
        if (!ok || stored == 0) return fail("the import stored " + std::to_string(stored) + " lines");
        for (const auto& [no, q] : items) model.on_hand[no] = q, model.on_order[no] = 0;
        return true;
    }

    // The runs of the back-order list's Print button, through their progress windows: the
    // customers with back-ordered lines collected, then for each a new invoice of the lines the
    // stock now covers. The units pass from the old lines to the new ones (on hand stays); a
    // firm that charges back-ordered units on the invoice that records them makes the new
    // invoices carry no money, one that does not charges them there.
    bool back_orders(const Step&) {
        // The numbers on file before the run (a deleted invoice's number is given again).
        std::set<int32_t> known;
        for (const auto& i : invoices_)
            if (!i.gone) known.insert(i.no);
        if (TEMPFILE.is_open()) return fail("the scratch file is open");
        if (rt::file::EXISTS(TEMPFILE)) rt::file::REMOVE(TEMPFILE);  // a run's customers, not an earlier one's
        WIN_PROCESSCUSTOMERBACKORDER();
        if (GLOBALRESPONSE != abc::Response::Completed) return fail("the back orders were not collected");
        WIN_PROCESSCUSTOMERNEWINVOICE();
        if (GLOBALRESPONSE != abc::Response::Completed) return fail("the back-order invoices were not made");
        // What the run left on file: every line's quantity, and the invoices it made.
        std::map<int32_t, double> quantity;
        std::vector<InvoiceRecord> made;
        ACCESS_DESCRIPTION->Open();
        rt::file::SET(DESCRIPTION);
        while (ACCESS_DESCRIPTION->TryNext() == abc::Level::Benign) quantity[DEC.RECORDNO] = DEC.QUANTITY;
        ACCESS_DESCRIPTION->Close();
        ACCESS_INVOICE->Open();
        rt::file::SET(INVOICE);
        while (ACCESS_INVOICE->TryNext() == abc::Level::Benign)
            if (INV.BACKORDERINVOICE && !known.count(INV.InvoiceNo)) made.push_back(INV);
        ACCESS_INVOICE->Close();
        std::map<std::pair<std::string, std::string>, double> moved, invoiced;
        for (Invoice* inv : live())
            for (Sold& l : inv->lines) {
                auto it = quantity.find(l.record_no);
                if (it == quantity.end() || std::fabs(it->second - l.quantity) < 1e-9) continue;
                moved[{inv->customer, l.stock}] += l.quantity - it->second;
                l.quantity = it->second;
            }
        for (const InvoiceRecord& d : made) {
            Invoice fresh;
            fresh.no = d.InvoiceNo;
            fresh.customer = rt::CLIP(d.CustomerNo);
            fresh.total = cents(d.TOTALDUE);
            if (setup_.ADDBACKORDERPRICE && fresh.total != 0)
                return fail("a back-order invoice of a firm that charged its units already charges them again");
            model.customer_balance[fresh.customer] += fresh.total;
            for (const auto& l : postings::sales::document_lines(d.InvoiceNo)) {
                fresh.lines.push_back(
                    {rt::CLIP(l.StockNo), l.QUANTITY, 0, {}, l.RECORDNO, l.PRICE, l.BACKORDERLINE, 0, l.BACKORDERFROM});
                invoiced[{fresh.customer, rt::CLIP(l.StockNo)}] += l.QUANTITY;
                if (l.BACKORDERLINE == 0) continue;
                Sold* origin = line_of(l.BACKORDERLINE);
                if (!origin) return fail("a delivery's line names no line the walk made");
                origin->delivered += l.QUANTITY;
            }
            invoices_.push_back(fresh);
        }
        for (const auto& [key, q] : moved)
            if (std::fabs(q - invoiced[key]) > 1e-9)
                return fail("the back-order run took " + std::to_string(q) + " of " + key.second + " off " + key.first +
                            "'s lines and invoiced " + std::to_string(invoiced[key]));
        for (const auto& [key, q] : invoiced)
            if (std::fabs(q - moved[key]) > 1e-9)
                return fail("the back-order run invoiced " + std::to_string(q) + " of " + key.second + " to " +
                            key.first + " that no line owed");
        return true;
    }

    // The back-order form's save: what a back-ordered line owes lowered or raised (up to its
    // quantity), or its units marked in stock. No stock moves; a firm that charges back-ordered
    // units when filled has the line priced by it and its invoice totalled again.
    bool back_order_form(const Step& s) {
        std::map<int32_t, Invoice*> docs;
        for (Invoice* i : live()) docs[i->no] = i;
        std::vector<DescriptionRecord> owing;
        ACCESS_DESCRIPTION->Open();
        rt::file::SET(DESCRIPTION);
        while (ACCESS_DESCRIPTION->TryNext() == abc::Level::Benign)
            if (DEC.BACKORDER == 1 && DEC.AMOUNTBACKORDERED > 0 && docs.count(DEC.InvoiceNo)) owing.push_back(DEC);
        ACCESS_DESCRIPTION->Close();
        if (owing.empty()) return true;
        const DescriptionRecord& l = owing[s.a % owing.size()];
        Invoice& inv = *docs[l.InvoiceNo];
        const bool in_stock = s.b % 4 == 0;
        const double owed = in_stock ? 0 : double(s.c % (uint32_t(std::max(0.0, l.QUANTITY)) + 1));
        if (const Failure f = postings::sales::change_back_order(l.RECORDNO, owed, in_stock, rt::TODAY(), &l))
            return fail("the back-order form's save failed: " + f->text);
        InvoiceRecord doc{};
        if (!fetch(inv.no, doc)) return fail("the invoice is gone");
        model.customer_balance[inv.customer] += cents(doc.TOTALDUE) - inv.total;
        inv.total = cents(doc.TOTALDUE);
        return true;
    }

    // The closeout, cut off some days back. The walk's documents are dated today but for the
    // recurring invoices dated back: those that still recur stay when the clerk saves them (most
    // closeouts), those renewed, and those not saved, go with their lines and ledger rows (their
    // payments leave the books); the ledger rows dated before the cut-off that belong to no
    // document go into each customer's opening balance. Balances, stock and orders stay as they
    // were.
    bool closeout(const Step& s) {
        if (before_whole_folder) before_whole_folder();
        exchange::closeout::Options o;
        o.end_date = rt::TODAY() - 1 - int32_t(s.a % 30);
        o.save_recurring = s.b % 4 != 3;
        std::string error;
        const int code = exchange::closeout::run(o, error);
        std::error_code ec;
        std::filesystem::remove_all(data_.parent_path() / "eoy", ec);  // the archive, made and read back
        if (code != 0) return fail("the closeout failed: " + error);
        for (auto& inv : invoices_) {
            if (inv.gone || (inv.recurring && o.save_recurring) || inv.date == 0 || inv.date > o.end_date) continue;
            // An invoice whose charged units a back-order invoice (dated today) delivered stays with it.
            bool delivered = false;
            for (const auto& l : inv.lines) delivered = delivered || l.delivered > 1e-9;
            if (delivered && !inv.voided) continue;
            model.received[inv.customer] -= paid(inv);
            inv.payments.clear();
            inv.gone = true;
        }
        return true;
    }

    static bool fetch(int32_t no, InvoiceRecord& out) {
        ACCESS_INVOICE->Open();
        INV = {};
        INV.InvoiceNo = no;
        const bool found = ACCESS_INVOICE->TryFetch(INV_InvoiceNo_Key) == abc::Level::Benign;
        out = INV;
        ACCESS_INVOICE->Close();
        return found;
    }

    std::filesystem::path data_;
    SetUpRecord setup_{};
    std::vector<Invoice> invoices_;
    std::vector<Memo> memos_;
    std::vector<Order> orders_;
    std::map<std::string, int32_t> kit_rows_;  // the kit's component rows by component
    int imported_ = 0;
};

// Runs the steps on a folder made anew by `reset`; the first violation (or refused step) ends
// the run: its step number and what was wrong. `check_every` 1 checks after every step.
struct Outcome {
    bool ok = true;
    size_t failed_at = 0;
    std::vector<std::string> violations;
};
// `after` runs after each step made, before the check (a test's stand-in for a faulty posting).
using After = std::function<void(const Step&)>;
inline Outcome run_here(const std::vector<Step>& steps, const std::filesystem::path& data, const After& after,
                        size_t check_every) {
    Walk w(data);
    Outcome out;
    invariants::Cache cache;  // the files a step left alone are not read again
    w.before_whole_folder = [&] { cache.close(); };
    for (size_t i = 0; i < steps.size(); ++i) {
        const bool made = w.apply(steps[i]);
        if (made && after) after(steps[i]);
        const bool check = !made || (i + 1) % check_every == 0 || i + 1 == steps.size();
        if (!check) continue;
        // Every file's integrity check now and then and at the end; the records every time.
        const bool integrity = (i + 1) % 64 == 0 || i + 1 == steps.size();
        checking::Options options;
        options.integrity = integrity;
        auto found = made ? invariants::check_folder(data, w.model, options, &cache) : std::vector<std::string>{w.failure};
        if (!found.empty()) {
            out.ok = false;
            out.failed_at = i;
            out.violations = std::move(found);
            return out;
        }
    }
    return out;
}

// Each walk on a thread of its own: the files it opened close with the thread, so no connection
// is left on the files `reset` replaces.
inline Outcome run(const std::vector<Step>& steps, const std::filesystem::path& data,
                   const std::function<void()>& reset, const After& after = {}, size_t check_every = 1) {
    reset();
    Outcome out;
    std::thread t([&] { out = run_here(steps, data, after, check_every); });
    t.join();
    return out;
}

// The shortest sequence (as far as removing steps one at a time and in runs finds) that still
// fails, from a failing one.
inline std::vector<Step> shrink(std::vector<Step> failing, const std::filesystem::path& data,
                                const std::function<void()>& reset, const After& after = {},
                                std::chrono::seconds budget = std::chrono::seconds(60)) {
    return walk_support::cut_down(
        std::move(failing), [&](const std::vector<Step>& steps) { return run(steps, data, reset, after); }, budget);
}

inline std::string report(const std::vector<Step>& steps, const Outcome& o) {
    std::ostringstream s;
    s << "the shortest failing sequence found, " << steps.size() << " steps:\n";
    for (size_t i = 0; i < steps.size(); ++i) s << "  " << (i + 1) << ". " << describe(steps[i]) << "\n";
    s << "after which:\n" << invariants::describe(o.violations);
    return s.str();
}

}  // namespace walk
