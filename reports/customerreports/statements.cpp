#include "reports/customerreports/statements.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/routines/win_routine.h"
#include "data/tags/tag_files.h"
#include "data/tax/tax_system.h"
#include "domain/ledger.h"
#include "platform/abc/data/transaction.h"
#include "platform/abc/data/write.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/file/view.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "postings/customers.h"
#include "reports/frame/calls.h"
#include "reports/frame/startup.h"

namespace reports {

using namespace listing;
namespace fs = rt::file;
using rt::CLIP;

std::string statement_pdf_name(const std::string& customer_no) {
    const std::string no = rt::trim(customer_no);
    if (no.empty() || no.front() == '.' || no.find("..") != std::string::npos) return {};
    for (char c : no)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return {};
    return "FS" + no + ".pdf";
}

namespace {

enum class Form { Finance, FinanceTagged, Billing, BillingReverse };

struct Member {
    Form form;
    const char* procedure;
    const char* title;
    const char* progress;
};
const Member kMembers[] = {
    {Form::Finance, "Prn:CustomerFinanceStatement", "Finance Statement", "Printing Customer Finance Statement"},
    {Form::FinanceTagged, "Prn:CustomerFinanceStatementTagged", "Finance Statement", "Printing Customers Finance Statement"},
    {Form::Billing, "Prn:CustomerBilling", "Billing Statement", "Printing Customer Bills"},
    {Form::BillingReverse, "Prn:CustomerBillingReverse", "Billing Statement", "Printing Customer Bills"},
};

// The statement run of this thread: the customer in progress, its balances in ledger amounts,
// and the charges waiting for the pages to go out. Rows are read one at a time: nothing of a
// customer's ledger is kept.
struct Pending {
    std::string customer;
    double charge;
};
struct Shown {  // the closing box of the customer last closed
    std::string charge_label, charge, due_label, due;
};
struct Run {
    bool single = false;
    std::string single_no;
    bool single_done = false, tags_started = false;
    bool email = false;  // made for e-mail: its charge waits for the message
    std::unique_ptr<fs::View> ledger;
    bool in_customer = false, closing = false;
    CustomerRecord cus{};
    routines::AddressBlock address;
    domain::Balance previous, running;  // before the period; through the row in hand
    double charge = 0, rate = 1;
    bool booked = false;  // a charge row of the customer lies in the period
    std::string money, money1, percent;
    Shown shown;
    std::vector<Pending> pending;
    std::vector<std::string> letterhead;  // company name, then seven lines
};
thread_local Run t;

std::string company_picture(int n) {
    if (auto p = routines::number_pictures(CLIP(SET.DISPLAYCURRENCYTYPE), CLIP(SET.CURRENCYSYMBOL), SET.CURRENCYLOCATION != 0))
        return p->name[n];
    const std::string g = CLIP(n == 0 ? GLO.CURRENCYNAME.str() : n == 1 ? GLO.CURRENCYNAME1.str() : GLO.CURRENCYNAME6.str());
    if (!g.empty()) return g;
    return n == 6 ? "@n6.2" : "@n-14.2";
}

// The customer's currency for its own statement; the company's pictures stay as they are.
void customer_pictures() {
    t.money = company_picture(0), t.money1 = company_picture(1), t.percent = company_picture(6);
    if (!CLIP(t.cus.DisplayCurrencyType).empty())
        if (auto p = routines::number_pictures(CLIP(t.cus.DisplayCurrencyType), CLIP(t.cus.CurrencySymbol), t.cus.CurrencyLocation != 0)) {
            t.money = p->name[0], t.money1 = p->name[1], t.percent = p->name[6];
        }
    if (CLIP(GLO.CURRENCYNAME1.str()).empty() && t.money1 == company_picture(1)) t.money1 = t.money;
    t.rate = t.cus.CurrencyRate == 0 ? 1 : t.cus.CurrencyRate;
}

std::string money(double ledger_amount, bool with_symbol = false) {
    return rt::trim(rt::FORMAT(ledger_amount * t.rate, with_symbol ? t.money1 : t.money));
}

// The next tagged (or the one named) customer that exists; false after the last.
bool next_customer() {
    for (;;) {
        std::string no;
        if (t.single) {
            if (t.single_done) return false;
            t.single_done = true;
            no = t.single_no;
        } else {
            no = t.tags_started ? NXTTAGPOS_(tags::TagPosCustomers) : FSTTAGPOS_(tags::TagPosCustomers);
            t.tags_started = true;
            if (no.empty()) return false;
        }
        CUS = {};
        CUS.CustomerNo = no;
        fs::GET(CUSTOMER, CUS_CustomerNo_Key);
        if (rt::ERRORCODE()) continue;  // a tag whose customer is gone
        t.cus = CUS;
        t.address = routines::customer_block(t.cus, SET, SER);
        t.previous = t.running = {};
        t.charge = 0;
        t.booked = false;
        customer_pictures();
        if (!t.ledger) {
            t.ledger = std::make_unique<fs::View>(FINANCE);
            t.ledger->order(FIN_CustomerDate_Key).range(1);
        }
        FIN = {};
        FIN.CustomerNo = t.cus.CustomerNo;
        fs::SET(*t.ledger);
        return true;
    }
}

void close_customer() {
    t.charge = domain::finance_charge(t.previous.amount(), SET.FINANCECHARGE);
    // A charge booked in the period is shown, not added again.
    const double due = domain::from_cents(t.running.cents() + (t.booked ? 0 : domain::to_cents(t.charge)));
    t.shown.charge_label = SET.FINANCECHARGE != 0
                               ? "Finance Charge " + rt::trim(rt::FORMAT(SET.FINANCECHARGE, t.percent)) + "%:"
                               : "Finance Charge:";
    t.shown.charge = money(t.charge);
    t.shown.due_label = due < 0 ? "Credit:" : "Balance Due:";
    t.shown.due = money(due, true);
    if (t.charge > 0 && !t.booked) t.pending.push_back({CLIP(t.cus.CustomerNo), t.charge});
}

// The rows of the statements: each ledger row of the period, then the customer's closing row.
bool next_row(int64_t) {
    for (;;) {
        if (!t.in_customer) {
            if (!next_customer()) return false;
            t.in_customer = true;
        }
        for (;;) {
            fs::NEXT(*t.ledger);
            if (rt::ERRORCODE() || FIN.Date > GLO.ENDDATE) break;  // the rest lies after the period
            if (domain::is_credit_row(FIN)) continue;
            if (FIN.Date < GLO.STARTDATE) {
                t.previous.add(FIN);
                t.running = t.previous;
                continue;
            }
            if (domain::is_finance_charge(FIN)) t.booked = true;
            t.running.add(FIN);
            t.closing = false;
            return true;
        }
        FIN = {};
        close_customer();
        t.closing = true;
        t.in_customer = false;
        return true;
    }
}

// Writes the charges of statements that went out for the period start..end, all or none, each
// with its customer's balance. A charge another run booked for the same period meanwhile is not
// booked again.
bool write_charges(const std::vector<Pending>& charges, int32_t start, int32_t end) {
    if (charges.empty()) return true;
    const int32_t today = rt::TODAY();
    // Dated within the period, so that the period run again finds it.
    const int32_t day = std::clamp(today, start, std::max(start, end));
    if (ACCESS_FINANCE->Open() != abc::Level::Benign) return false;
    if (ACCESS_CUSTOMER->Open() != abc::Level::Benign) {
        ACCESS_FINANCE->Close();
        return false;
    }
    const CustomerRecord customer = CUS;
    abc::Failure failure;
    std::string why;
    bool ok = false;
    {
        abc::Transaction tx(nullptr, {&FINANCE, &CUSTOMER}, 5);
        ok = bool(tx);
        fs::View check(FINANCE);
        check.order(FIN_CustomerDate_Key).range(1);
        for (const Pending& p : charges) {
            if (!ok) break;
            FIN = {};
            FIN.CustomerNo = p.customer;
            fs::SET(check);
            bool booked = false;
            for (fs::NEXT(check); !rt::ERRORCODE(); fs::NEXT(check))
                if (domain::is_finance_charge(FIN) && FIN.Date >= start && FIN.Date <= end) booked = true;
            if (booked) continue;
            failure = postings::customers::book_finance_charge(p.customer, p.charge, day);
            ok = !failure;
        }
        if (ok) ok = tx.commit();
        if (!ok) why = rt::ERROR();
    }  // not committed: rolled back
    if (!ok) {
        // Told once the ledger is free again: no other station waits on it meanwhile.
        if (failure) failure->report();
        rt::MESSAGE("The finance charges of these statements could not be written to the customers' ledgers; none was "
                    "written.|" + why,
                    "Finance Charges", rt::Icon::Exclamation);
    }
    FIN = {};
    CUS = customer;
    ACCESS_CUSTOMER->Close();
    ACCESS_FINANCE->Close();
    return ok;
}

// The charges of statements made for e-mail wait here for their messages: a statement reaches
// its customer only when the message that carries it is sent.
struct Mailed {
    Pending charge;
    int32_t start, end;
};
std::mutex mailed_lock;
std::vector<Mailed> mailed;

// The run's charges, once its pages went to the printer or into the PDF that is the statement.
void book_charges() {
    if (t.email) {
        // This statement's charge, or none, replaces whatever an earlier one of the customer left.
        drop_mailed_charges(t.single_no);
        std::lock_guard l(mailed_lock);
        for (const Pending& p : t.pending) mailed.push_back({p, GLO.STARTDATE, GLO.ENDDATE});
    } else {
        write_charges(t.pending, GLO.STARTDATE, GLO.ENDDATE);
    }
    t.pending.clear();
}

// The company's letterhead lines, the tax system deciding the city line and its place.
std::vector<std::string> letterhead() {
    auto c = [](const auto& f) { return CLIP(f); };
    const data::TaxSystem tax = data::tax_system(SET.DISPLAYTAXTYPE);
    const std::string phone = c(SET.PHONENO), fax = c(SET.FAXNO), email = c(SET.EMAILADDRESS), web = c(SET.WEBSITEADDRESS);
    std::vector<std::string> lines{c(SET.ADDRESS)};
    if (tax == data::TaxSystem::CanadianGstPst || tax == data::TaxSystem::CanadianHst) {
        lines.push_back(c(SET.CITY) + " " + c(SET.STATE));
        lines.push_back(c(SET.ZIPCODE) + "  " + c(SET.COUNTRY));
        std::string ph;
        if (!phone.empty() && !SER.NOCOMPANYPHONENO) ph = "Ph: " + phone + (fax.empty() ? "" : " / Fax: " + fax);
        lines.push_back(ph);
        lines.push_back({});
    } else {
        const bool two = !c(SET.ADDRESS2).empty();
        if (two) lines.push_back(c(SET.ADDRESS2));
        if (two && !c(SET.ADDRESS3).empty()) lines.push_back(c(SET.ADDRESS3));
        lines.push_back(tax == data::TaxSystem::European
                            ? c(SET.CITY) + " " + c(SET.COUNTY) + " " + c(SET.ZIPCODE) + " " + c(SET.STATE) + "  " + c(SET.COUNTRY)
                            : c(SET.CITY) + " " + c(SET.STATE) + " " + c(SET.ZIPCODE) + "  " + c(SET.COUNTRY));
        const std::string phone_text = c(SER.PHONESTRING) + " " + phone;
        if (!phone.empty()) lines.push_back(fax.empty() ? phone_text : phone_text + " / Fax: " + fax);
        else if (!fax.empty()) lines.push_back({});  // a fax alone is not shown, and nothing moves up
    }
    lines.push_back(email);
    lines.push_back(web);
    lines.resize(7);
    for (auto& l : lines) l = rt::trim(l);
    lines.insert(lines.begin(), c(SET.COMPANYNAME));
    return lines;
}

Cell text(std::function<std::string()> f, std::string name, std::string label = {}) {
    const int width = label.empty() ? 0 : 1100;
    return Cell{.value = [f] { return Value(f()); }, .label = std::move(label), .label_width = width, .name = std::move(name)};
}
// An amount as the customer's record holds it, in the customer's pictures.
Cell amount(std::function<double()> f, std::string name, std::string label = {}, Test when = {}) {
    return Cell{.value = [f] { return Value(rt::trim(rt::FORMAT(f(), t.money))); }, .label = std::move(label), .label_width = 1400,
                .name = std::move(name), .when = std::move(when)};
}
bool has_limit() { return t.cus.CreditLimit != 0; }

// The customer's address block, top down.
std::vector<std::string> to_lines() {
    const auto& a = t.address;
    return {a.company, a.address, a.address2, a.address3, a.city, a.name};
}

Listing make(const Member& m) {
    const bool billing = m.form == Form::Billing || m.form == Form::BillingReverse;
    Listing l;
    l.procedure = m.procedure;
    l.title = m.title;
    l.progress = m.progress;
    l.file_word = m.form == Form::Finance ? "Customer" : "TagFilePos_";
    l.files = {"CUSTOMER", "FINANCE", "TAGFILEPOS_"};
    l.prompt = Prompt::DateRange;
    l.range_in_header = !billing;
    // A finance statement heads its page with the range alone.
    l.run_date = billing ? RunDate::First : RunDate::None;
    l.compute_rows = next_row;
    const bool single = m.form == Form::Finance;
    // The run starts when its rows are first asked for: the files are open and the setup read.
    l.computed_count = [single] {
        t = Run{};
        t.single = single;
        t.single_no = CLIP(GLO.CUSTOMERNO.str());
        t.email = single && GLO.SENDEMAIL == 1;
        t.letterhead = letterhead();
        return single ? int64_t(1) : int64_t(std::max<int32_t>(1, CNTTAGPOS_(tags::TagPosCustomers)));
    };
    if (m.form == Form::Finance) {
        // A statement for e-mail takes the period it was given and becomes its PDF.
        l.prompt_when = [] { return GLO.SENDEMAIL != 1; };
        l.progress_shown = [] { return GLO.THREADNO != 1; };  // the batch shows its own
        l.pdf_path = [] {
            if (GLO.SENDEMAIL != 1 && !SER.PRINTONLYPDF) return std::string();
            return (std::filesystem::current_path() / "Pdf" / statement_pdf_name(GLO.CUSTOMERNO.str())).string();
        };
    } else {
        l.clears_tags = true;
        l.tag_list = tags::TagPosCustomers;
    }
    l.on_printed = book_charges;
    l.on_close = [] {
        t.ledger.reset();
        t.pending.clear();
    };
    if (!billing)
        l.head_lines = {text([] { return CLIP(SET.COMPANYNAME) + " " + CLIP(SET.PHONENO) + " " + CLIP(SET.EMAILADDRESS); }, "?COMPANYLINE")};
    if (billing) {
        // The reverse layout has room for the square and the wide logo only, not the tall one.
        const bool reverse = m.form == Form::BillingReverse;
        l.logo = [reverse] {
            const int size = SER.LOGOSIZE;
            const bool shown = size == 1 || size == 3 || (size == 2 && !reverse);
            return Value(CLIP(SER.NETWORKPATH).empty() || !shown ? std::string() : CLIP(SER.NETWORKPATH));
        };
        l.logo_right = m.form == Form::Billing;
        // Square, tall or wide, as the report setup says.
        l.logo_size = [] {
            return SER.LOGOSIZE == 2 ? std::pair<int, int>{800, 1183} : SER.LOGOSIZE == 3 ? std::pair<int, int>{2883, 800}
                                                                                        : std::pair<int, int>{800, 800};
        };
    }
    auto fin_money = [](double FinanceRecord::*f, const char* name) {
        return Cell{.value = [f] { return Value(money(FIN.*f)); }, .name = name};
    };
    // Eight columns within the 7.5" body of a portrait page.
    l.columns = {
        {.caption = "Date", .width = 900, .cell = {.field = "FIN:Date", .picture = kDate}},
        {.caption = "Invoice #", .width = 900, .cell = {.field = "FIN:InvoiceNo", .picture = "@n08b"}},
        {.caption = "Credit Memo #", .width = 1100, .cell = {.field = "FIN:CreditMemoNo", .picture = "@n08b"}},
        {.caption = "Payment", .width = 1000, .cell = {.field = "FIN:DisplayPaymentTerms", .picture = "@s12"}},
        {.caption = "Invoice Total", .width = 900, .cell = fin_money(&FinanceRecord::INVOICETOTAL, "?FIN:INVOICETOTAL"), .right = true},
        {.caption = "Paid", .width = 900, .cell = fin_money(&FinanceRecord::AmountPaid, "?FIN:AMOUNTPAID"), .right = true},
        {.caption = "Due", .width = 900, .cell = fin_money(&FinanceRecord::AmountDue, "?FIN:AMOUNTDUE"), .right = true},
        {.caption = "Balance", .width = 900, .cell = {.value = [] { return Value(money(t.running.amount())); }, .name = "?BALANCE"}, .right = true},
    };
    l.print_when = [] { return !t.closing; };
    l.bands = {{.name = "CLOSING", .when = [] { return t.closing; },
                .cells = {text([billing] { return billing ? std::string() : std::string("-"); }, "?CLOSINGLINE")}}};

    Group g;
    g.key = [] { return Value(CLIP(t.cus.CustomerNo)); };
    g.document = true;
    auto line = [](int i) { return [i] { auto v = to_lines(); return v[size_t(i)]; }; };
    auto head = [](int i) { return [i] { return t.letterhead[size_t(i)]; }; };
    const std::vector<Cell> info = {
        text([] { return CLIP(t.cus.CustomerNo); }, "?CUS:CUSTOMERNO", "Customer #:"),
        amount([] { return t.cus.CreditLimit; }, "?CUS:CREDITLIMIT", "Credit Limit:", has_limit),
        amount([] { return t.cus.CreditLeft; }, "?CUS:CREDITLEFT", "Credit Available:", has_limit),
        Cell{.value = [] { return Value(money(t.previous.amount(), true)); }, .label = "Previous Balance:", .label_width = 1400,
             .name = "?OLDBALANCE"},
    };
    if (billing) {
        std::vector<Cell> cycle = {text([] {
            return date_text(period().start) + " - " + date_text(period().end);
        }, "?BILLINGCYCLE", "Billing Cycle:")};
        cycle.insert(cycle.end(), info.begin(), info.end());
        for (int i = 0; i < 9; ++i) {
            // The company's tax number, as the invoices show it, where the report setup asks for it.
            Cell from = i == 8 ? text([] { return CLIP(SET.GSTNUMBER); }, "?TAXNO", "Tax #:")
                               : text(head(i), "?LETTERHEAD:" + std::to_string(i), i == 1 ? "FROM:" : "");
            if (i == 8) from.when = [] { return SER.DISPLAYTAXNO != 0; };
            Cell to = i >= 1 && i <= 6 ? text(line(i - 1), "?TO:" + std::to_string(i), i == 1 ? "TO:" : "") : Cell{};
            Cell right = i < int(cycle.size()) ? cycle[size_t(i)] : Cell{};
            if (i == 0) from.label.clear();
            if (!from.label.empty()) from.label_width = 600;
            if (!to.label.empty()) to.label_width = 400;
            // The reverse layout puts the company at the right, under its logo at the left.
            if (m.form == Form::BillingReverse) g.block.push_back({to, right, from});
            else g.block.push_back({from, to, right});
        }
    } else {
        for (int i = 0; i < 6; ++i)
            g.block.push_back({text(line(i), "?TO:" + std::to_string(i)), i < int(info.size()) ? info[size_t(i)] : Cell{}});
    }
    g.footer_block = {
        {Cell{}, text([] { return t.shown.charge_label; }, "?FINANCECHARGE:LABEL"), text([] { return t.shown.charge; }, "?FINANCECHARGE")},
        {Cell{}, text([] { return t.shown.due_label; }, "?ENDBALANCE:LABEL"), text([] { return t.shown.due; }, "?ENDBALANCE")},
    };
    if (billing)
        g.footer_block.push_back({text([] {
            return data::tax_system(SET.DISPLAYTAXTYPE) == data::TaxSystem::UnitedStates ? std::string("Make Checks payable to:")
                                                                                        : std::string("Make Cheques Payable to:");
        }, "?PAYABLE"), text([] { return CLIP(SET.COMPANYNAME); }, "?COMPANYNAME"), Cell{}});
    l.groups = {g};
    // A statement is whole or not made: a cancelled run prints nothing, and charges nothing.
    l.cancel_prints_made = false;
    l.totals_after_cancel = false;
    return l;
}

std::vector<Listing> make_statements() {
    std::vector<Listing> v;
    for (const Member& m : kMembers) v.push_back(make(m));
    return v;
}

}  // namespace

const std::vector<Listing>& statements() {
    static const std::vector<Listing> members = make_statements();
    return members;
}

bool book_mailed_charge(const std::string& customer_no) {
    std::vector<Pending> due;
    int32_t start = 0, end = 0;
    {
        std::lock_guard l(mailed_lock);
        for (auto it = mailed.begin(); it != mailed.end();)
            if (rt::UPPER(it->charge.customer) == rt::UPPER(rt::trim(customer_no))) {
                due.push_back(it->charge);
                start = it->start, end = it->end;
                it = mailed.erase(it);
            } else {
                ++it;
            }
    }
    return write_charges(due, start, end);
}

bool book_charge(const std::string& customer_no, double charge, int32_t start, int32_t end) {
    if (charge <= 0) return true;
    return write_charges({Pending{rt::trim(customer_no), charge}}, start, end);
}

void drop_mailed_charges(const std::string& customer_no) {
    std::lock_guard l(mailed_lock);
    if (rt::trim(customer_no).empty()) mailed.clear();
    else std::erase_if(mailed, [&](const Mailed& m) { return rt::UPPER(m.charge.customer) == rt::UPPER(rt::trim(customer_no)); });
}

}  // namespace reports

void PRN_CUSTOMERFINANCESTATEMENT() {
    using namespace reports;
    const bool email = GLO.SENDEMAIL == 1;
    const std::string no = rt::CLIP(GLO.CUSTOMERNO.str());
    if (email && statement_pdf_name(no).empty()) {
        // The number would name a file outside the Pdf folder, or none.
        rt::MESSAGE("The statement of customer " + no + " cannot be written as a PDF file: the customer number holds "
                    "characters a file name cannot (\"/\", \"\\\", \"..\").",
                    "Finance Statement", rt::Icon::Exclamation);
        GLOBALRESPONSE = 2;
        return;
    }
    if (email) GLO.CUSTOMEREMAILADDRESS.clear();
    const int response = listing::run(statements()[0]);
    // The address the statement goes to: the customer's, as the statement found it.
    if (email && rt::UPPER(rt::CLIP(t.cus.CustomerNo)) == rt::UPPER(no)) GLO.CUSTOMEREMAILADDRESS = rt::CLIP(t.cus.EmailAddress);
    // A statement for e-mail made alone goes out at once, and its charge with it; the batch
    // mails its own at its end.
    if (email && GLO.THREADNO == 0) {
        if (response == 1 && SET.MAKEPDF) reports::start_by_name("WIN:EMAILFINANCESTATEMENT");
        else drop_mailed_charges(no);
    }
}
void PRN_CUSTOMERFINANCESTATEMENTTAGGED() { reports::listing::run(reports::statements()[1]); }
void PRN_CUSTOMERBILLING() { reports::listing::run(reports::statements()[2]); }
void PRN_CUSTOMERBILLINGREVERSE() { reports::listing::run(reports::statements()[3]); }

namespace {
const bool registered = [] {
    rt::register_procedure({"PRN:CUSTOMERFINANCESTATEMENT", "", "", PRN_CUSTOMERFINANCESTATEMENT});
    rt::register_procedure({"PRN:CUSTOMERFINANCESTATEMENTTAGGED", "", "", PRN_CUSTOMERFINANCESTATEMENTTAGGED});
    rt::register_procedure({"PRN:CUSTOMERBILLING", "", "", PRN_CUSTOMERBILLING});
    rt::register_procedure({"PRN:CUSTOMERBILLINGREVERSE", "", "", PRN_CUSTOMERBILLINGREVERSE});
    return true;
}();
}  // namespace
