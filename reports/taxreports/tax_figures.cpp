#include "reports/taxreports/tax_figures.h"

#include <algorithm>
#include <cmath>

#include "data/dictionary/dictionary.h"
#include "data/tax/tax_system.h"
#include "domain/fields.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/file/view.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"
#include "reports/frame/files.h"

namespace reports::tax {

namespace fs = rt::file;
using domain::Money;

bool line_taxable(const DescriptionRecord& l) { return l.TAX > 0 || l.COUNTYTAX > 0 || l.CITYTAX > 0 || l.GST > 0; }

void add_line(LineSums& s, const DescriptionRecord& l) {
    (line_taxable(l) ? s.taxable : s.other) += Money::of(domain::line_net(l));
}

void add_invoice(InvoiceFigures& f, const InvoiceRecord& inv, const SetUpRecord& setup) {
    (setup.TAXSHIPPING ? f.taxable : f.non_taxable) += Money::of(inv.SHIPPING);
    (setup.TAXABLE ? f.taxable : f.non_taxable) += Money::of(inv.LABOR);
    f.gst += Money::of(inv.GST);
    f.tax += Money::of(inv.TAX);
    f.county += Money::of(inv.COUNTYTAX);
    f.city += Money::of(inv.CITYTAX);
}

void take_discount(InvoiceFigures& f, Money by_amount, bool tax_in_price) {
    // Where prices include the tax, the discount comes off the taxable part alone and the
    // non-taxable sales are the untaxed lines, shipping and labour. A subtotal above what its
    // lines charged (a rounding cent, a line stored net of its discount) is no discount either:
    // it stays with the taxable sales wherever there are any.
    if (tax_in_price || (by_amount.cents() < 0 && !f.taxable.zero())) {
        f.taxable -= by_amount;
        return;
    }
    const domain::DiscountSplit split = domain::split_discount(by_amount.amount(), f.taxable.amount());
    f.taxable -= Money::of(split.taxable);
    f.non_taxable -= Money::of(split.other);
}

void add_credit(InvoiceFigures& f, const CreditRecord& m) {
    if (m.VoidCreditMemo) return;
    f.gst -= Money::of(m.GST);
    f.tax -= Money::of(m.TAX);
    f.county -= Money::of(m.COUNTYTAX);
    f.city -= Money::of(m.CITYTAX);
}

std::pair<int32_t, int32_t> period_days(Period p, int32_t start, int32_t end) {
    auto first_of = [](int32_t d) { return rt::DATE(rt::MONTH(d), 1, rt::YEAR(d)); };
    auto last_of = [](int32_t d) {
        return rt::DATE(rt::MONTH(d), rt::days_in_month(rt::MONTH(d), rt::YEAR(d)), rt::YEAR(d));
    };
    switch (p) {
    case Period::Month: return {first_of(start), last_of(start)};
    // Whole months from the start date's through the end date's, across a year end too.
    case Period::Months: return {first_of(start), last_of(end)};
    default: return {start, end};
    }
}

namespace {

constexpr int kStep = 2048;  // records read per step

std::string upper_clip(const std::string& s) { return rt::UPPER(rt::CLIP(s)); }

// The customer as a consolidation groups it: the group's text and the order of its key.
struct Customer {
    std::string group, order;
};

Customer customer_of(Grouping g, const CustomerRecord& c) {
    const std::string no = "\x1f" + upper_clip(c.CustomerNo);
    switch (g) {
    case Grouping::State:
        return {rt::CLIP(c.State),
                upper_clip(c.State) + "\x1f" + upper_clip(c.City) + "\x1f" + upper_clip(c.LName) + "\x1f" +
                    upper_clip(c.FName) + no};
    case Grouping::Country: return {rt::CLIP(c.Country), upper_clip(c.Country) + no};
    case Grouping::County: return {rt::CLIP(c.County), upper_clip(c.County) + no};
    case Grouping::Company: return {rt::CLIP(c.Company), upper_clip(c.Company) + no};
    case Grouping::None: break;
    }
    return {};
}

enum class Phase { Customers, Invoices, Lines, Credits, Done };

}  // namespace

struct Collector::Walk {
    Selection sel;
    data::TaxSystem system = data::TaxSystem::Other;
    SetUpRecord setup;
    Phase phase = Phase::Customers;
    std::unique_ptr<fs::View> view;
    bool lines_by_key = false;
    size_t next_row = 0;
    bool customer_buffer = false;  // the query reads the customer: fetched per invoice
    // Customers in the order met, each with its group and the order of its key; by number.
    std::vector<Customer> customers;
    std::unordered_map<std::string, int32_t> by_no;

    // The customer's entry; one on no file is grouped with the blank ones, never left out.
    int32_t customer(const std::string& no, const CustomerRecord* found) {
        auto [it, added] = by_no.emplace(no, int32_t(customers.size()));
        if (added) customers.push_back(found ? customer_of(sel.grouping, *found) : Customer{{}, "\x1f" + no});
        return it->second;
    }
    std::unordered_map<int32_t, size_t> index;  // invoice number -> row

    // A walk of a whole file reading only `fields` (quick scan while it lasts).
    void open(fs::File& file, std::vector<std::string> fields) {
        view = std::make_unique<fs::View>(file);
        view->fields(std::move(fields));
        fs::SEND(file, "QUICKSCAN=on");
        fs::SET(*view);
    }
    void close(fs::File& file) {
        view.reset();
        fs::SEND(file, "QUICKSCAN=off");
    }
};

Collector::Collector(Selection s, const SetUpRecord& setup) : walk_(std::make_unique<Walk>()) {
    Walk& w = *walk_;
    w.sel = s;
    w.setup = setup;
    w.system = data::tax_system(setup.DISPLAYTAXTYPE);
    w.customer_buffer = s.query && !s.query->fields_of("CUS").empty();
    w.phase = s.grouping == Grouping::None || w.customer_buffer ? Phase::Invoices : Phase::Customers;
}

Collector::~Collector() {
    if (walk_->view) walk_->close(walk_->view->primary());
}

const std::string& Collector::group(const TaxRow& r) const {
    static const std::string none;
    return r.customer >= 0 && size_t(r.customer) < walk_->customers.size() ? walk_->customers[r.customer].group : none;
}

int64_t Collector::estimate() const {
    auto steps = [](fs::File& f) { return (fs::RECORDS(f) + kStep - 1) / kStep; };
    int64_t n = steps(INVOICE) + steps(DESCRIPTION) + steps(CREDIT) + fs::RECORDS(INVOICE);
    if (walk_->sel.grouping != Grouping::None) n += steps(CUSTOMER);
    return n;
}

bool Collector::stop(std::string fault) {
    stopped_ = true;
    fault_ = std::move(fault);
    rows_.clear();
    if (walk_->view) walk_->close(walk_->view->primary());
    walk_->phase = Phase::Done;
    return false;
}

// The end of a walk, or a read that failed: the report's read warning, and nothing is printed
// of figures that would be short.
bool Collector::read_failed(const char* file) {
    if (rt::ERRORCODE() == 33) return false;
    ReportFileWarningText(35, file);
    stop({});
    return true;
}

bool Collector::step() {
    Walk& w = *walk_;
    switch (w.phase) {
    case Phase::Customers: {
        if (!w.view) w.open(CUSTOMER, {"CustomerNo", "State", "City", "LName", "FName", "Country", "County", "Company"});
        for (int i = 0; i < kStep; ++i) {
            fs::NEXT(*w.view);
            if (rt::ERRORCODE()) {
                if (read_failed("Customer")) return false;
                w.close(CUSTOMER);
                w.phase = Phase::Invoices;
                return true;
            }
            w.customer(upper_clip(CUS.CustomerNo), &CUS);
        }
        return true;
    }
    case Phase::Invoices: {
        if (!w.view) {
            std::vector<std::string> fields = {"InvoiceNo", "CustomerNo", "Date", "Quotes", "VoidInvoice", "TAX", "GST",
                                               "COUNTYTAX", "CITYTAX", "SHIPPING", "LABOR", "CUSTOMERDISCOUNT",
                                               "USEPERCENTDISCOUNT", "AmountOwed", "RETAIL", "TOTALDISCOUNT"};
            if (w.sel.query)
                for (auto& f : w.sel.query->fields_of("INV")) fields.push_back(f);
            w.view = std::make_unique<fs::View>(INVOICE);
            w.view->order(INV_Date_Key).fields(std::move(fields));
            if (!w.sel.query) {
                // The period as a range of the date key: only its invoices are read.
                const auto [first, last] = period_days(w.sel.period, w.sel.start, w.sel.end);
                InvoiceRecord low{}, high{};
                low.Date = first;
                high.Date = last;
                w.view->range(1, &low, &high);
            }
            fs::SEND(INVOICE, "QUICKSCAN=on");
            fs::SET(*w.view);
        }
        for (int i = 0; i < kStep; ++i) {
            fs::NEXT(*w.view);
            if (rt::ERRORCODE()) {
                if (read_failed("Invoice")) return false;
                w.close(INVOICE);
                w.phase = Phase::Lines;
                return true;
            }
            // Neither a quote nor a voided invoice is a sale, whatever a handed-over query says.
            if (INV.Quotes || INV.VoidInvoice) continue;
            if (w.sel.period == Period::PaidDays && INV.AmountOwed != 0) continue;
            int32_t customer = -1;
            if (w.customer_buffer) {
                // The query reads the customer: its record in the buffer for the test.
                if (upper_clip(CUS.CustomerNo) != upper_clip(INV.CustomerNo) || rt::CLIP(INV.CustomerNo).empty()) {
                    CUS = {};
                    CUS.CustomerNo = INV.CustomerNo;
                    fs::GET(CUSTOMER, CUS_CustomerNo_Key);
                    if (rt::ERRORCODE()) CUS = {};
                }
                const bool found = !rt::CLIP(CUS.CustomerNo).empty();
                customer = w.customer(upper_clip(INV.CustomerNo), found ? &CUS : nullptr);
            } else if (w.sel.grouping != Grouping::None) {
                customer = w.customer(upper_clip(INV.CustomerNo), nullptr);
            }
            if (w.sel.query) {
                std::string why;
                const int t = w.sel.query->test(why);
                if (t < 0)
                    return stop("The query " + w.sel.query->text() + " cannot be evaluated (" + why + "). The report stops.");
                if (t == 0) continue;
            }
            TaxRow r;
            r.customer = customer;
            r.invoice = INV.InvoiceNo;
            r.date = INV.Date;
            r.after_discount = Money::of(domain::net_sales(INV));
            add_invoice(r.f, INV, w.setup);
            w.index.emplace(r.invoice, rows_.size());
            rows_.push_back(std::move(r));
        }
        return true;
    }
    case Phase::Lines: {
        const std::vector<std::string> fields = {"InvoiceNo", "AMOUNT", "DISCOUNTAMOUNT", "TAX", "COUNTYTAX", "CITYTAX", "GST"};
        if (!w.view) {
            // Few invoices of a large file: their lines by key; else one walk in the file's order,
            // far faster than a million look-ups.
            w.lines_by_key = int64_t(rows_.size()) * 30 < fs::RECORDS(DESCRIPTION);
            if (w.lines_by_key) {
                w.view = std::make_unique<fs::View>(DESCRIPTION);
                w.view->order(DEC_Invoice_Key).range(1).fields(fields);
            } else {
                w.open(DESCRIPTION, fields);
            }
        }
        bool done = false;
        if (w.lines_by_key) {
            for (int i = 0; i < kStep / 16 && !done; ++i) {
                if (w.next_row >= rows_.size()) {
                    done = true;
                    break;
                }
                TaxRow& r = rows_[w.next_row++];
                DEC.InvoiceNo = r.invoice;
                fs::SET(*w.view);
                for (fs::NEXT(*w.view); !rt::ERRORCODE(); fs::NEXT(*w.view)) add_line(r.lines, DEC);
                if (read_failed("Description")) return false;
            }
        } else {
            for (int i = 0; i < kStep; ++i) {
                fs::NEXT(*w.view);
                if (rt::ERRORCODE()) {
                    if (read_failed("Description")) return false;
                    done = true;
                    break;
                }
                if (auto it = w.index.find(DEC.InvoiceNo); it != w.index.end()) add_line(rows_[it->second].lines, DEC);
            }
        }
        if (done) {
            if (w.lines_by_key) w.view.reset();
            else w.close(DESCRIPTION);
            w.phase = Phase::Credits;
        }
        return true;
    }
    case Phase::Credits: {
        if (!w.view) w.open(CREDIT, {"INVOICENO", "TAX", "GST", "COUNTYTAX", "CITYTAX", "VoidCreditMemo"});
        for (int i = 0; i < kStep; ++i) {
            fs::NEXT(*w.view);
            if (rt::ERRORCODE()) {
                if (read_failed("Credit")) return false;
                w.close(CREDIT);
                for (TaxRow& r : rows_) {
                    r.f.taxable += r.lines.taxable;
                    r.f.non_taxable += r.lines.other;
                    // What the invoice took off its lines' nets to reach its subtotal after every
                    // discount, whatever tax system it was written under.
                    take_discount(r.f, r.lines.taxable + r.lines.other - r.after_discount,
                                  data::tax_info(w.system).tax_in_price);
                }
                // Customer by customer in the order of the grouping's key, each one's invoices by
                // number; the total-sale rows stay in date order.
                if (w.sel.grouping != Grouping::None) {
                    std::vector<int32_t> by_key(w.customers.size()), rank(w.customers.size());
                    for (size_t i = 0; i < by_key.size(); ++i) by_key[i] = int32_t(i);
                    std::sort(by_key.begin(), by_key.end(),
                              [&](int32_t a, int32_t b) { return w.customers[a].order < w.customers[b].order; });
                    for (size_t i = 0; i < by_key.size(); ++i) rank[by_key[i]] = int32_t(i);
                    std::sort(rows_.begin(), rows_.end(), [&](const TaxRow& a, const TaxRow& b) {
                        return a.customer != b.customer ? rank[a.customer] < rank[b.customer] : a.invoice < b.invoice;
                    });
                }
                w.index.clear();
                w.phase = Phase::Done;
                return false;
            }
            if (auto it = w.index.find(CRE.INVOICENO); it != w.index.end()) add_credit(rows_[it->second].f, CRE);
        }
        return true;
    }
    case Phase::Done: break;
    }
    return false;
}

}  // namespace reports::tax
