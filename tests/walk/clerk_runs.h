#pragma once
// The clerk's runs and business expenses (included by clerk.h; members of clerk::Clerk).
//
// Business expenses: the clerk's own expenses are told apart in the list by their description
// ("X7"); the model adds what each pays (its Amount Paid as the form showed it when saved) to
// what the business expenses paid.
//
// Recurring invoices: an invoice dated days back with a cycle, saved through the invoice form
// (no serial-numbered line: a renewal takes the first numbers in stock, which the clerk cannot
// tell). The recurring run, through its window, renews every invoice that fell due once for each
// cycle missed, each renewal dated the day it fell due: the clerk reads which of its invoices
// recur and their dates from the invoice list, works out the renewals (routines::renewal_dates),
// and holds the run's new invoices to them, in number order, by customer and date. Each renewal
// is its invoice's lines sold again, unpaid, its total as the list shows it. The run renews every
// invoice of the folder, the other station's too: at two stations the clerk leaves it alone.
#include "data/routines/recurrence.h"
#include "platform/rt/date.h"
#include "platform/rt/picture.h"

namespace clerk {

// ---- business expenses ----

// At two stations: an expense saved while the other station's expense form holds the number of
// its next expense (record 17 counts the expenses posted, not the file's records).
inline constexpr bool kExpensesAtTwoStations = true;

inline Driven Clerk::open_expenses() { return open_menu("BRW:BUSINESSEXPENSE", "Business Expenses..."); }

// One of the clerk's expenses in the list, selected; its id (0: none listed).
inline int Clerk::choose_expense(Driven& browse) {
    const auto headers = browse.headers("?LIST");
    const auto at = std::find(headers.begin(), headers.end(), "Description");
    if (at == headers.end()) {
        fail("the expense list shows no Description");
        return 0;
    }
    const auto tags = browse.column("?LIST", int(at - headers.begin()) + 1);
    std::vector<std::pair<int, int>> rows;  // (row, id)
    for (size_t r = 0; r < tags.size(); ++r) {
        const std::string tag = rt::CLIP(tags[r]);
        if (tag.size() < 2 || tag[0] != 'X') continue;
        const int id = std::atoi(tag.c_str() + 1);
        if (typed_expenses_.count(id)) rows.push_back({int(r) + 1, id});
    }
    if (rows.empty()) return 0;
    const auto [row, id] = pick(rows);
    if (!select(browse, "?LIST", row)) return 0;
    return id;
}

// The payment method, the amounts due and paid (or only one of them on a change), the
// description that tags it.
inline bool Clerk::fill_expense(Driven& f, Expense& e) {
    static const std::vector<std::string> methods = {"Cash", "Check", "Credit Card", "Money Order"};
    const bool change = e.id != 0 && typed_expenses_.count(e.id);
    if (!change || chance(40)) {
        e.method = pick(methods);
        if (!choose(f, "?ACC:DISPLAYPAYMENTTERMS", e.method)) return false;
        // Numbers of their own: a check recorded by the check book is found by its number.
        if (e.method == "Check" && !f.hidden("?ACC:CHECKNO") && !type(f, "?ACC:CHECKNO", std::to_string(90000 + e.id)))
            return false;
    }
    if (!change || chance(60)) {
        const Cents due = Cents(100 + rng_() % 40000);
        if (!type(f, "?ACC:AMOUNTDUE", amount_text(due))) return false;
    }
    if (!change || chance(60)) {
        const Cents due = money(f.text("?ACC:AMOUNTDUE"));
        const Cents paid = chance(30) ? Cents(rng_() % uint64_t(std::max<Cents>(due, 1))) : due;
        if (!type(f, "?ACC:AMOUNTPAID", amount_text(paid))) return false;
    }
    if (!type(f, "?ACC:DESCRIPTION", "X" + std::to_string(e.id))) return false;
    e.due = money(f.text("?ACC:AMOUNTDUE"));
    e.paid = money(f.text("?ACC:AMOUNTPAID"));
    return true;
}

// Add, or Copy of one of the clerk's expenses (the copy's fields as the form shows them, its
// description typed anew); OK or Cancel.
inline bool Clerk::new_expense() {
    if (two_stations && !kExpensesAtTwoStations) return true;
    auto browse = open_expenses();
    if (!browse) return false;
    const bool copy = chance(30) && !typed_expenses_.empty();
    if (copy) {
        if (!choose_expense(browse)) return failure.empty();
        if (browse.disabled("?COPYBUTTON")) return true;
        if (!press(browse, "?COPYBUTTON")) return false;
    } else {
        if (browse.disabled("?INSERT")) return true;
        if (!press(browse, "?INSERT")) return false;
    }
    auto f = wait("Add Business Expense...");
    if (!f) return false;
    Expense e;
    e.id = next_expense_++;
    if (!fill_expense(f, e)) return false;
    if (chance(10)) {
        said("(the clerk gives the expense up)");
        if (!press(f, "?CANCEL", {{"*", rt::Button::Yes}})) return false;
        return ui_->wait_closed(f, kWait) || fail("the expense form did not close on Cancel");
    }
    bool saved = false;
    if (!save_entry(f, saved)) return false;
    if (!saved) return true;
    typed_expenses_[e.id] = e;
    book_figures();
    return true;
}

inline bool Clerk::change_expense() {
    if (two_stations && !kExpensesAtTwoStations) return true;
    auto browse = open_expenses();
    if (!browse) return false;
    const int id = choose_expense(browse);
    if (!id || browse.disabled("?CHANGE")) return failure.empty();
    if (!press(browse, "?CHANGE")) return false;
    auto f = wait("Change Business Expense...");
    if (!f) return false;
    Expense e = typed_expenses_[id];
    if (!fill_expense(f, e)) return false;
    if (chance(10)) return give_up_form(f, "the clerk gives the change up");
    bool saved = false;
    if (!save_entry(f, saved)) return false;
    if (!saved) return true;
    typed_expenses_[id] = e;
    book_figures();
    return true;
}

inline bool Clerk::delete_expense() {
    if (two_stations && !kExpensesAtTwoStations) return true;
    auto browse = open_expenses();
    if (!browse) return false;
    const int id = choose_expense(browse);
    if (!id || browse.disabled("?DELETE")) return failure.empty();
    const bool yes = chance(80);
    if (!press(browse, "?DELETE", {{"Confirm Delete", yes ? rt::Button::Yes : rt::Button::No}})) return false;
    // The form the delete opens, where it asks there.
    if (auto f = ui_->window("Update Records...")) {
        if (!press(f, yes ? "?OK" : "?CANCEL", {{"*", yes ? rt::Button::Yes : rt::Button::No}})) return false;
        if (!ui_->wait_closed(f, kWait)) return fail("the expense form did not close");
    }
    if (!yes) return true;
    typed_expenses_.erase(id);
    book_figures();
    return true;
}

// ---- recurring invoices ----

// The list's window made tall enough to show every row: the clerk reads the whole list.
inline bool Clerk::tall(Driven& browse) {
    constexpr int kRows = 5000;
    note(browse, "?LIST", "resize", std::to_string(kRows) + " rows");
    if (!browse.set_visible_rows("?LIST", kRows)) return fail("could not resize the list of " + browse.caption());
    if (browse.rows("?LIST").size() >= size_t(kRows)) return fail("the list of " + browse.caption() + " is longer than the window");
    return answer_boxes();
}

// The clerk's invoices the list shows recurring (its "R" column), with their cycle and date.
inline std::map<int32_t, Clerk::Recurrence> Clerk::recurrences_from_list(Driven& browse) {
    std::map<int32_t, Recurrence> out;
    const auto headers = browse.headers("?LIST");
    const auto r = std::find(headers.begin(), headers.end(), "R");
    const auto d = std::find(headers.begin(), headers.end(), "Date");
    if (r == headers.end() || d == headers.end()) {
        fail("the invoice list shows no R or Date");
        return out;
    }
    static const std::map<std::string, std::string> cycles = {
        {"D", "Daily"},     {"W", "Weekly"},      {"2", "2 Weeks"}, {"3", "3 Weeks"},  {"M", "Monthly"},
        {"Q", "Quarterly"}, {"S", "Semi-Annual"}, {"A", "Annual"},  {"B", "Bi-Annual"}};
    const auto numbers = browse.column("?LIST", 3);
    const auto letters = browse.column("?LIST", int(r - headers.begin()) + 1);
    const auto dates = browse.column("?LIST", int(d - headers.begin()) + 1);
    for (size_t i = 0; i < numbers.size() && i < letters.size() && i < dates.size(); ++i) {
        const int32_t no = int32_t(rt::to_number(numbers[i]));
        const Invoice* inv = find(no);
        auto c = cycles.find(rt::CLIP(letters[i]));
        if (c == cycles.end()) continue;
        // One the clerk does not know (a closeout kept it recurring): the run renews it all the same.
        if (!inv) unknown_recurring_ = true;
        if (!inv || inv->voided) continue;
        out[no] = {c->second, int32_t(rt::to_number(rt::DEFORMAT(rt::CLIP(dates[i]), "@d02")))};
    }
    return out;
}

// Add: the customer, the date typed days back, a cycle chosen, then lines; the form ended as any
// new invoice's.
inline bool Clerk::recurring_invoice() {
    auto browse = open_invoices();
    if (!browse) return false;
    if (browse.disabled("?INSERT")) return true;
    if (!press(browse, "?INSERT")) return false;
    auto form = wait("Add an Invoice...");
    if (!form) return false;
    Invoice inv;
    inv.no = int32_t(rt::to_number(form.text("?INV:INVOICENO")));
    pending_.clear();
    pending_serials_.clear();
    inv.customer = pick(Firm::customers());
    if (!type(form, "?INV:CUSTOMERNO", inv.customer, {{"*", rt::Button::No}})) return false;
    static const std::vector<std::string> cycles = {"Daily", "Weekly", "2 Weeks", "Monthly"};
    const int32_t date = rt::TODAY() - int32_t(rng_() % 25);
    const auto field = form.find("?INV:DATE");
    if (!field) return fail("the invoice form has no date");
    if (!type(form, "?INV:DATE", rt::FORMAT(double(date), field->picture))) return false;
    if (!choose(form, "?INV:DISPLAYREBILLCYCLE", pick(cycles))) return false;
    if (!add_lines(form, inv, 1 + int(rng_() % 2))) return false;
    if (!finish(form, inv, nullptr, browse)) return false;
    saved_recurring_ = saved_recurring_ || find(inv.no);
    return true;
}

// The run from its menu command: its progress window runs to its end, its notice of renewals
// for days gone by answered; then the invoice list read again.
inline bool Clerk::recurring_run() {
    if (two_stations) return true;
    auto browse = open_invoices();
    if (!browse || !tall(browse)) return false;
    unknown_recurring_ = false;
    const auto due = recurrences_from_list(browse);
    if (!failure.empty()) return false;
    // What the run would make of an invoice the clerk no longer knows, it cannot tell.
    if (unknown_recurring_) return true;
    // A renewal sells what each line charged, the units a back-order run delivered on its account
    // too, which the model does not hold line by line: the clerk leaves the run for another day.
    for (const auto& [no, r] : due)
        if (delivered_from_.count(no)) return true;
    std::set<int32_t> before;
    for (const auto& c : browse.column("?LIST", 3)) before.insert(int32_t(rt::to_number(c)));
    note(browse, "", "close");
    browse.close();
    if (!ui_->wait_closed(browse, kWait) || !rt::wait_all_threads(kWait)) return fail("the invoice list did not close");

    // What the run must make: for each invoice due, in number order, one renewal a cycle missed.
    const int32_t today = rt::TODAY();
    struct Renewal {
        int32_t from, date;
    };
    std::vector<Renewal> expected;
    int late = 0;
    for (const auto& [no, r] : due)
        for (int32_t day : routines::renewal_dates(r.cycle, r.date, today, renew_exact_)) {
            expected.push_back({no, day});
            late += day < today;
        }

    const rt::ProcedureInfo* p = rt::find_procedure("WIN:RECURRINGINVOICE");
    if (!p) return fail("no procedure WIN:RECURRINGINVOICE");
    said("menu | " + p->caption);
    last_messages_.clear();
    rt::START(p->run);
    // The run's window may come and go between two looks: the run is over when its thread is.
    const auto until = std::chrono::steady_clock::now() + 4 * kWait;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < until) {
        if (!answer_boxes()) return false;
        ended = ui_->windows().empty() && rt::wait_all_threads(std::chrono::milliseconds(50));
    }
    if (!ended) return fail("the recurring run did not end");
    bool told = false;
    for (const auto& m : last_messages_) told = told || m.rfind("Recurring Invoices:", 0) == 0;
    if (told != (late > 0))
        return fail(late > 0 ? "the run made renewals for days gone by and did not say so"
                             : "the run spoke of days gone by, and none was due");

    browse = open_invoices();
    if (!browse || !tall(browse)) return false;
    const auto headers = browse.headers("?LIST");
    const auto cust = std::find(headers.begin(), headers.end(), "Cust #");
    const auto total = std::find(headers.begin(), headers.end(), "Total");
    const auto dated = std::find(headers.begin(), headers.end(), "Date");
    if (cust == headers.end() || total == headers.end() || dated == headers.end())
        return fail("the invoice list shows no Cust #, Date or Total");
    const auto numbers = browse.column("?LIST", 3);
    const auto customers = browse.column("?LIST", int(cust - headers.begin()) + 1);
    const auto totals = browse.column("?LIST", int(total - headers.begin()) + 1);
    const auto dates = browse.column("?LIST", int(dated - headers.begin()) + 1);
    std::map<int32_t, size_t> made;  // by number: its row
    for (size_t i = 0; i < numbers.size(); ++i) {
        const int32_t no = int32_t(rt::to_number(numbers[i]));
        if (!before.count(no) && !find(no)) made[no] = i;
    }
    if (made.size() != expected.size())
        return fail("the recurring run made " + std::to_string(made.size()) + " invoices (of " + std::to_string(numbers.size()) + " listed), the clerk's recurring invoices " +
                    std::to_string(expected.size()));
    size_t k = 0;
    for (const auto& [no, row] : made) {
        const Renewal& r = expected[k++];
        Invoice fresh = *find(r.from);
        const int32_t shown = int32_t(rt::to_number(rt::DEFORMAT(rt::CLIP(dates[row]), "@d02")));
        if (rt::CLIP(customers[row]) != fresh.customer || shown != r.date)
            return fail("invoice " + std::to_string(no) + " of the run is " + rt::CLIP(customers[row]) + "'s of " +
                        rt::CLIP(dates[row]) + "; the clerk expects invoice " + std::to_string(r.from) +
                        " renewed for " + fresh.customer + " on " + rt::FORMAT(double(r.date), "@d02"));
        fresh.no = no;
        fresh.payments.clear();
        fresh.total = money(totals[row]);
        book(fresh, +1);
        invoices_[no] = fresh;
    }
    return true;
}

// ---- back orders ----

// The invoice's total as the invoice list shows it, booked in place of the one the clerk held.
inline bool Clerk::total_from_list(Invoice& inv) {
    auto browse = open_invoices();
    if (!browse || !tall(browse)) return false;
    const auto headers = browse.headers("?LIST");
    const auto at = std::find(headers.begin(), headers.end(), "Total");
    if (at == headers.end()) return fail("the invoice list shows no Total");
    const auto numbers = browse.column("?LIST", 3);
    const auto totals = browse.column("?LIST", int(at - headers.begin()) + 1);
    for (size_t r = 0; r < numbers.size() && r < totals.size(); ++r)
        if (int32_t(rt::to_number(numbers[r])) == inv.no) {
            const Cents shown = money(totals[r]);
            if (shown != inv.total) said("(invoice " + std::to_string(inv.no) + " listed at " + amount_text(shown) + ")");
            if (!inv.quote && !inv.voided) model.customer_balance[inv.customer] += shown - inv.total;
            inv.total = shown;
            return true;
        }
    return fail("invoice " + std::to_string(inv.no) + " is not listed");
}

// The back-order form of one of the clerk's lines: what it owes typed (at times beyond what
// any line can owe, which the form refuses), or its units marked in stock. No stock moves; where
// back-ordered units are charged when filled the invoice is priced again, and the clerk takes
// its total from the invoice list.
inline bool Clerk::back_order_form() {
    auto browse = open_menu("BRW:CUSTOMERITEMONBACKORDER", "Customer Items on Back Order...");
    if (!browse || !tall(browse)) return false;
    const auto headers = browse.headers("?LIST");
    const auto inv_col = std::find(headers.begin(), headers.end(), "Invoice #");
    const auto owed_col = std::find(headers.begin(), headers.end(), "Amount B/O");
    if (inv_col == headers.end() || owed_col == headers.end()) return fail("the back-order list shows no Invoice # or Amount B/O");
    const auto numbers = browse.column("?LIST", int(inv_col - headers.begin()) + 1);
    const auto owed = browse.column("?LIST", int(owed_col - headers.begin()) + 1);
    std::vector<int> rows;
    for (size_t r = 0; r < numbers.size(); ++r) {
        const Invoice* inv = find(int32_t(rt::to_number(numbers[r])));
        if (inv && !inv->voided && !inv->quote) rows.push_back(int(r) + 1);
    }
    if (rows.empty()) return true;
    const int row = pick(rows);
    const int32_t no = int32_t(rt::to_number(numbers[size_t(row - 1)]));
    const double was = rt::to_number(owed[size_t(row - 1)]);
    if (!select(browse, "?LIST", row)) return false;
    if (browse.disabled("?CHANGE")) return true;
    if (!press(browse, "?CHANGE")) return false;
    auto f = wait("Change Back Order Information...");
    if (!f) return false;
    if (chance(25)) {
        if (!check(f, "?CHECKIFDELIVERED", true)) return false;
    } else {
        const int q = int(rng_() % uint32_t(was + 4));
        if (!type(f, "?DEC:AMOUNTBACKORDERED", std::to_string(q))) return false;
    }
    if (chance(10)) return give_up_form(f, "the clerk gives the change up");
    if (!press(f, "?OK", {{"*", rt::Button::Ok}})) return false;
    if (!ui_->wait_closed(f, std::chrono::milliseconds(500)) && f.is_open()) return give_up_form(f);
    note(browse, "", "close");
    browse.close();
    if (!ui_->wait_closed(browse, kWait) || !rt::wait_all_threads(kWait)) return fail("the back-order list did not close");
    return total_from_list(*find(no));
}

// A box of the report setup's Printing tab set; false only when the windows did not behave.
// `set` says whether the save stood.
inline bool Clerk::report_setup(const std::string& box, bool on, bool& set) {
    set = false;
    auto f = open_menu("UPD:SETREP", "Setup Reports...");
    if (!f) return false;
    note(f, "?TAB1", "choose tab");
    if (!f.choose_tab("?TAB1")) return fail("could not choose the Printing tab of " + f.caption());
    if (!answer_boxes()) return false;
    if (f.disabled(box) || f.hidden(box)) return give_up_form(f, "the box is not offered");
    if (!check(f, box, on)) return false;
    if (!press(f, "?OK", {{"*", rt::Button::No}})) return false;
    if (!ui_->wait_closed(f, kWait)) return give_up_form(f);
    set = true;
    return true;
}

// The runs of the back-order list's Print button (Print turned on in the report setup first
// where it is off): the customers with back-ordered lines collected, then a new invoice for
// each of the lines the stock now covers, through their progress windows. The clerk reads what
// each of its invoices owes before and after from the list, and the new invoices from the
// invoice list: the units a line no longer owes moved onto the new invoice (on hand stays),
// whose total the customer owes. The new invoices are left alone afterwards: the clerk's model
// does not follow a delivery back to the line it filled. The runs take every customer's lines,
// the other station's too: at two stations the clerk leaves them alone.
inline bool Clerk::back_order_run() {
    if (two_stations) return true;
    // Where the run charges the units it delivers (on its own invoice, or on the lines they fill)
    // is the setup's: a delivery taken back later follows it (tests/walk/clerk_cover.h).
    bool charged = false;
    if (!setup_box_on("?SET:ADDBACKORDERPRICE", charged)) return false;
    auto invoices = open_invoices();
    if (!invoices || !tall(invoices)) return false;
    std::set<int32_t> before;
    for (const auto& c : invoices.column("?LIST", 3)) before.insert(int32_t(rt::to_number(c)));
    // The totals of the invoices the clerk does not know as its own (those a closeout kept): a
    // run that takes units off their lines changes them, and their customers owe the change.
    std::map<int32_t, std::pair<std::string, Cents>> others;
    {
        const auto headers = invoices.headers("?LIST");
        const auto cust = std::find(headers.begin(), headers.end(), "Cust #");
        const auto total = std::find(headers.begin(), headers.end(), "Total");
        if (cust == headers.end() || total == headers.end()) return fail("the invoice list shows no Cust # or Total");
        const auto numbers = invoices.column("?LIST", 3);
        const auto customers = invoices.column("?LIST", int(cust - headers.begin()) + 1);
        const auto totals = invoices.column("?LIST", int(total - headers.begin()) + 1);
        for (size_t r = 0; r < numbers.size() && r < customers.size() && r < totals.size(); ++r) {
            const int32_t no = int32_t(rt::to_number(numbers[r]));
            if (!find(no) && !deliveries_.count(no)) others[no] = {rt::CLIP(customers[r]), money(totals[r])};
        }
    }
    note(invoices, "", "close");
    invoices.close();
    if (!ui_->wait_closed(invoices, kWait) || !rt::wait_all_threads(kWait)) return fail("the invoice list did not close");

    // What each (invoice, stock) owes, as the list shows it.
    const auto owing = [&](Driven& list, std::map<std::pair<int32_t, std::string>, double>& out) {
        const auto headers = list.headers("?LIST");
        const auto inv_col = std::find(headers.begin(), headers.end(), "Invoice #");
        const auto stock_col = std::find(headers.begin(), headers.end(), "Stock #");
        const auto owed_col = std::find(headers.begin(), headers.end(), "Amount B/O");
        if (inv_col == headers.end() || stock_col == headers.end() || owed_col == headers.end())
            return fail("the back-order list shows no Invoice #, Stock # or Amount B/O");
        const auto numbers = list.column("?LIST", int(inv_col - headers.begin()) + 1);
        const auto stocks = list.column("?LIST", int(stock_col - headers.begin()) + 1);
        const auto owed = list.column("?LIST", int(owed_col - headers.begin()) + 1);
        for (size_t r = 0; r < numbers.size() && r < stocks.size() && r < owed.size(); ++r)
            out[{int32_t(rt::to_number(numbers[r])), rt::CLIP(stocks[r])}] += rt::to_number(owed[r]);
        return true;
    };
    auto list = open_menu("BRW:CUSTOMERITEMONBACKORDER", "Customer Items on Back Order...");
    if (!list || !tall(list)) return false;
    if (list.rows("?LIST").empty()) return true;
    if (list.disabled("?PRINTBUTTON")) {
        note(list, "", "close");
        list.close();
        if (!ui_->wait_closed(list, kWait) || !rt::wait_all_threads(kWait)) return fail("the back-order list did not close");
        bool set = false;
        if (!report_setup("?SER:PRINTCUSTOMERBACKORDERINVOICES", true, set)) return false;
        if (!set) return true;
        list = open_menu("BRW:CUSTOMERITEMONBACKORDER", "Customer Items on Back Order...");
        if (!list || !tall(list)) return false;
        if (list.disabled("?PRINTBUTTON")) return fail("Print stays off with the report setup's box on");
    }
    std::map<std::pair<int32_t, std::string>, double> was, now;
    if (!owing(list, was)) return false;
    if (!press(list, "?PRINTBUTTON", {{"*", rt::Button::No}})) return false;
    // Both runs are over when the list is the only window again and its thread waits.
    const auto until = std::chrono::steady_clock::now() + 4 * kWait;
    bool over = false;
    while (!over && std::chrono::steady_clock::now() < until) {
        if (!answer_boxes({{"*", rt::Button::No}})) return false;
        const auto open = ui_->windows();
        over = open.size() == 1 && open.back()->id == list.id() && ui_->wait_settled(open.back()->thread, 0, std::chrono::milliseconds(50));
    }
    if (!over) return fail("the back-order runs did not end");
    // Closed once its runs are over, and opened again to read what the lines owe now.
    note(list, "", "close");
    list.close();
    if (!ui_->wait_closed(list, 4 * kWait) || !rt::wait_all_threads(4 * kWait)) return fail("the back-order list did not close");
    list = open_menu("BRW:CUSTOMERITEMONBACKORDER", "Customer Items on Back Order...");
    if (!list || !tall(list) || !owing(list, now)) return false;
    note(list, "", "close");
    list.close();
    if (!ui_->wait_closed(list, kWait) || !rt::wait_all_threads(kWait)) return fail("the back-order list did not close");

    // The units each of the clerk's lines no longer owes went onto the new invoice.
    std::set<int32_t> moved_from;
    std::map<std::string, std::vector<DeliveredPart>> parts_of;  // by customer: what came off the clerk's invoices
    bool unknown = false;  // units came off an invoice the clerk does not know
    for (const auto& [key, q] : was) {
        const double left = now.count(key) ? now[key] : 0.0;
        Invoice* inv = find(key.first);
        if (left >= q - 1e-9) continue;
        if (!inv) {
            unknown = true;
            continue;
        }
        parts_of[inv->customer].push_back({key.first, key.second, q - left});
        double moved = q - left;
        for (auto it = inv->lines.rbegin(); it != inv->lines.rend() && moved > 1e-9; ++it)
            if (it->stock == key.second) {
                const double off = std::min(moved, it->quantity);
                it->quantity -= off;
                moved -= off;
            }
        moved_from.insert(key.first);
        delivered_from_.insert(key.first);
    }
    invoices = open_invoices();
    if (!invoices || !tall(invoices)) return false;
    const auto headers = invoices.headers("?LIST");
    const auto cust = std::find(headers.begin(), headers.end(), "Cust #");
    const auto total = std::find(headers.begin(), headers.end(), "Total");
    if (cust == headers.end() || total == headers.end()) return fail("the invoice list shows no Cust # or Total");
    const auto numbers = invoices.column("?LIST", 3);
    const auto customers = invoices.column("?LIST", int(cust - headers.begin()) + 1);
    const auto totals = invoices.column("?LIST", int(total - headers.begin()) + 1);
    for (size_t r = 0; r < numbers.size() && r < customers.size() && r < totals.size(); ++r) {
        const int32_t no = int32_t(rt::to_number(numbers[r]));
        if (before.count(no) || find(no)) continue;
        const std::string who = rt::CLIP(customers[r]);
        if (!model.customer_balance.count(who)) return fail("the back-order run made invoice " + std::to_string(no) + " for " + who);
        said("(back-order invoice " + std::to_string(no) + " of " + who + " at " + amount_text(money(totals[r])) + ")");
        model.customer_balance[who] += money(totals[r]);
        deliveries_[no] = Delivery{who, money(totals[r]), charged, !unknown, parts_of[who]};
    }
    for (size_t r = 0; r < numbers.size() && r < totals.size(); ++r) {
        const auto it = others.find(int32_t(rt::to_number(numbers[r])));
        if (it == others.end() || money(totals[r]) == it->second.second) continue;
        said("(invoice " + std::to_string(it->first) + ", not the clerk's, listed at " + amount_text(money(totals[r])) + ")");
        model.customer_balance[it->second.first] += money(totals[r]) - it->second.second;
    }
    // The invoices the units came from, totalled as the list shows them.
    for (size_t r = 0; r < numbers.size() && r < totals.size(); ++r) {
        Invoice* inv = find(int32_t(rt::to_number(numbers[r])));
        if (!inv || !moved_from.count(inv->no) || inv->voided || inv->quote) continue;
        said("(invoice " + std::to_string(inv->no) + " the units came from, listed at " + amount_text(money(totals[r])) + ")");
        model.customer_balance[inv->customer] += money(totals[r]) - inv->total;
        inv->total = money(totals[r]);
    }
    return true;
}

}  // namespace clerk
