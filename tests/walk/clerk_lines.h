#pragma once
// The clerk's steps on the lines of a document and on the rows of a ledger (included at the end
// of clerk.h; members of clerk::Clerk): an invoice's line deleted or moved up, down, to the top or
// the bottom of its list; a new credit memo's line deleted (its returned goods taken out of stock
// or left there), moved or its quantity changed; an order's line deleted or moved; a payment of
// an order changed or deleted from the order's payment list; a row of the customer's ledger and a
// payment of the vendor's ledger changed or deleted.
//
// The model: a line the invoice form deletes gives its goods back at once (the form stores its
// lines as they go), and the invoice's total follows at its save, or from the list when it is
// given up; a memo's line deleted with its goods left in stock leaves them there whatever becomes
// of the memo; a move changes no figure, and the list must show the lines in the order moved. A
// ledger row changed moves its customer's balance and money received (or what was paid the
// vendor, and the business expense it recorded) by the difference; deleted, it takes its amount
// back (a vendor payment's business expense with it).

namespace clerk {

// Where the line at `from` of `n` lines ends when moved by Up, Down, Top or Bottom (0 to 3).
inline size_t moved_to(size_t from, size_t n, int how) {
    switch (how) {
    case 0: return from > 0 ? from - 1 : from;
    case 1: return from + 1 < n ? from + 1 : from;
    case 2: return 0;
    default: return n - 1;
    }
}
template <class L>
void move_in(std::vector<L>& lines, size_t from, size_t to) {
    if (from >= lines.size() || to >= lines.size() || from == to) return;
    L l = lines[from];
    lines.erase(lines.begin() + long(from));
    lines.insert(lines.begin() + long(to), l);
}

// A line of the form's list moved by one of its move buttons (`buttons`: Up, Down, Top, Bottom):
// `from` and `to` are where it was and where it should be (equal when nothing moved).
inline bool Clerk::line_moved(Driven& form, const std::vector<std::string>& buttons, size_t n, size_t& from, size_t& to) {
    from = to = 0;
    if (n < 2 || form.rows("?LIST").size() != n) return true;
    const int how = int(rng_() % 4);
    const size_t at = rng_() % n;
    if (!select(form, "?LIST", int(at) + 1)) return false;
    if (form.disabled(buttons[size_t(how)])) return true;
    if (!press(form, buttons[size_t(how)], {{"*", rt::Button::No}})) return false;
    from = at;
    to = moved_to(at, n, how);
    return true;
}

// Whether the list shows the stock numbers in column `col` in the order the clerk holds.
inline bool Clerk::lines_in_order(Driven& form, int col, const std::vector<std::string>& stocks, const std::string& prefix) {
    const auto shown = form.column("?LIST", col);
    std::string a, b;
    for (const auto& s : shown) {
        std::string t = rt::CLIP(s);
        if (!prefix.empty() && t.rfind(prefix, 0) == 0) t = t.substr(prefix.size());
        a += " " + t;
    }
    for (const auto& s : stocks) b += " " + s;
    if (a == b) return true;
    return fail("the line list shows" + a + ", the lines moved are" + b);
}

// What a list shows, every column of every row it draws (a long list draws a page of its rows).
inline std::string Clerk::shown_rows(Driven& list) {
    std::string out;
    const size_t n = list.headers("?LIST").size();
    for (size_t c = 1; c <= std::max<size_t>(n, 1); ++c) {
        for (const auto& t : list.column("?LIST", int(c))) out += t + "\x1f";
        out += "\x1e";
    }
    return out;
}

// Whether a delete answered `yes` took a row out of the list that showed `before`, read again as
// the window redraws it. A confirmed delete that leaves the list as it was without a word is a
// failure; so is a row gone that the clerk did not confirm.
inline bool Clerk::row_deleted(Driven& list, const std::string& before, bool yes, bool& gone) {
    if (yes) ui_->wait_for([&] { return shown_rows(list) != before; }, std::chrono::seconds(2));
    gone = shown_rows(list) != before;
    if (yes && !gone && last_notices_.empty())
        return fail("the delete was confirmed and the row stays in " + list.caption() + ", nothing said");
    if (!yes && gone) return fail("a row of " + list.caption() + " went though its delete was not confirmed");
    return true;
}

// ---- the invoice's lines ----

// Add or Change of an invoice, lines added, then in the draw's order lines deleted (confirmed or
// not) or moved; then OK, Cancel or the close box as any invoice.
inline bool Clerk::invoice_lines() {
    auto browse = open_invoices();
    if (!browse) return false;
    const bool change = chance(60);
    Invoice inv, before;
    if (change) {
        const int32_t no = choose_invoice(browse, [](const Invoice& i) { return !i.voided && !i.lines.empty(); });
        if (!no) return true;
        before = *find(no);
        inv = before;
        if (!press(browse, "?CHANGE")) return false;
    } else if (!press(browse, "?INSERT")) {
        return false;
    }
    auto form = wait(change ? "Change the Invoice..." : "Add an Invoice...");
    if (!form) return false;
    pending_.clear();
    pending_serials_.clear();
    if (!change) {
        inv.no = int32_t(rt::to_number(form.text("?INV:INVOICENO")));
        inv.customer = pick(Firm::customers());
        if (!type(form, "?INV:CUSTOMERNO", inv.customer, {{"*", rt::Button::No}})) return false;
    }
    if ((!change || chance(30)) && !add_lines(form, inv, 1 + int(rng_() % 3))) return false;
    for (int k = 1 + int(rng_() % 3); k > 0; --k) {
        if (chance(50)) {
            if (!invoice_line_deleted(form, inv)) return false;
        } else {
            size_t from = 0, to = 0;
            if (!line_moved(form, {"?MOVEUP", "?MOVEDOWN", "?MOVETOP", "?MOVEBOTTOM"}, inv.lines.size(), from, to))
                return false;
            move_in(inv.lines, from, to);
            std::vector<std::string> stocks;
            for (const auto& l : inv.lines) stocks.push_back(l.stock);
            if (from != to && !lines_in_order(form, 3, stocks)) return false;
        }
    }
    return finish(form, inv, change ? &before : nullptr, browse);
}

// The highlighted line deleted, confirmed or not: its goods and serial number come back at once.
inline bool Clerk::invoice_line_deleted(Driven& form, Invoice& inv) {
    const auto rows = form.rows("?LIST");
    if (rows.empty() || rows.size() != inv.lines.size()) return true;
    const size_t at = rng_() % rows.size();
    if (!select(form, "?LIST", int(at) + 1)) return false;
    if (form.disabled("?DELETE")) return true;  // paid up: its lines stay
    const bool yes = chance(85);
    const std::string shown = shown_rows(form);
    last_notices_.clear();
    if (!press(form, "?DELETE", {{"Confirm Delete", yes ? rt::Button::Yes : rt::Button::No}, {"*", rt::Button::No}}))
        return false;
    bool gone = false;
    if (!row_deleted(form, shown, yes, gone)) return false;
    if (!gone) return true;  // kept, or refused
    if (form.rows("?LIST").size() + 1 != rows.size()) return fail("one line deleted left " + std::to_string(form.rows("?LIST").size()));
    const Line l = inv.lines[at];
    if (tracked(l.stock)) pending_[l.stock] -= l.quantity;
    if (!l.serial.empty()) pending_serials_.erase(l.serial);
    inv.lines.erase(inv.lines.begin() + long(at));
    if (delivered_from_.count(inv.no)) reshaped_.insert(inv.no);
    return true;
}

// ---- a new memo's lines ----

// Add of a credit memo: the customer, lines typed or filled from an invoice, then in the draw's
// order lines deleted, moved or their quantity changed; then OK, Cancel or the close box.
inline bool Clerk::memo_lines() {
    auto browse = open_memos();
    if (!browse) return false;
    if (!press(browse, "?INSERT")) return false;
    auto form = wait("Add a Credit Memo...");
    if (!form) return false;
    Memo m;
    m.no = int32_t(rt::to_number(form.text("?CRE:CREDITMEMONO")));
    if (!type(form, "?CRE:CUSTOMERNO", pick(Firm::customers()))) return false;
    if (chance(30) && !memo_invoice(form, m, false)) return false;
    if ((m.lines.empty() || chance(40)) && !memo_lines_typed(form, m, 1 + int(rng_() % 3))) return false;
    for (int k = 1 + int(rng_() % 3); k > 0; --k) {
        const int what = int(rng_() % 3);
        bool ok = true;
        if (what == 0) {
            ok = memo_line_deleted(form, m);
        } else if (what == 1) {
            size_t from = 0, to = 0;
            ok = line_moved(form, {"?MOVEUP", "?MOVEDOWN", "?MOVETOP", "?MOVEBOTTOM"}, m.lines.size(), from, to);
            move_in(m.lines, from, to);
            std::vector<std::string> stocks;
            for (const auto& l : m.lines) stocks.push_back(l.stock);
            if (ok && from != to) ok = lines_in_order(form, 3, stocks);
        } else {
            ok = memo_line_changed(form, m);
        }
        if (!ok) return false;
    }
    if (chance(40) && !memo_kind(form)) return false;
    return memo_finish(form, m, nullptr);
}

// The highlighted line deleted, confirmed or not; returned goods taken out of stock again or
// left there by the draw (left, they stay whatever becomes of the memo).
inline bool Clerk::memo_line_deleted(Driven& form, Memo& m) {
    const auto rows = form.rows("?LIST");
    if (rows.empty() || rows.size() != m.lines.size()) return true;
    const size_t at = rng_() % rows.size();
    if (!select(form, "?LIST", int(at) + 1)) return false;
    if (form.disabled("?DELETE")) return true;
    const bool yes = chance(85), out = chance(50);
    const std::string shown = shown_rows(form);
    last_messages_.clear();
    last_notices_.clear();
    if (!press(form, "?DELETE",
               {{"Confirm Delete", yes ? rt::Button::Yes : rt::Button::No},
                {"Excuse Me...", out ? rt::Button::Yes : rt::Button::No},
                {"*", rt::Button::No}}))
        return false;
    bool gone = false;
    if (!row_deleted(form, shown, yes, gone)) return false;
    if (!gone) return true;  // kept, or refused
    if (form.rows("?LIST").size() + 1 != rows.size()) return fail("one line deleted left " + std::to_string(form.rows("?LIST").size()));
    bool asked = false;
    for (const auto& msg : last_messages_) asked = asked || msg.rfind("Excuse Me...", 0) == 0;
    const MemoLine l = m.lines[at];
    // An untracked item's line returned nothing to stock: nothing is asked of it.
    if (l.returned && tracked(l.stock) && !asked)
        return fail("a returned line of " + l.stock + " was deleted without asking about its goods");
    if (l.returned && tracked(l.stock) && !out) model.on_hand[l.stock] += l.quantity;
    m.lines.erase(m.lines.begin() + long(at));
    return true;
}

// The highlighted line's quantity changed through the line form, its goods returned as before.
inline bool Clerk::memo_line_changed(Driven& form, Memo& m) {
    const auto rows = form.rows("?LIST");
    if (rows.empty() || rows.size() != m.lines.size() || form.disabled("?CHANGE")) return true;
    const size_t at = rng_() % rows.size();
    MemoLine& l = m.lines[at];
    if (!l.serial.empty()) return true;
    if (!select(form, "?LIST", int(at) + 1)) return false;
    if (!press(form, "?CHANGE")) return false;
    auto f = wait("Change Items on the Credit Memo...");
    if (!f) return false;
    const double q = double(1 + rng_() % 3);
    if (!type(f, "?CRS:QUANTITY", std::to_string(int(q)))) return false;
    const int answer = l.returned ? rt::Button::Yes : rt::Button::No;
    if (!press(f, "?OK", {{"Excuse Me...", answer}, {"Excuse me...", answer}, {"*", rt::Button::No}})) return false;
    if (f.is_open()) return give_up_form(f);
    l.quantity = q;
    return true;
}

// ---- an order's lines ----

// Add of an order (the vendor, lines typed) or Change of one not received: lines moved, one
// changed or deleted, a payment through the form's Payment; then OK, Cancel or the close box.
inline bool Clerk::order_lines() {
    auto browse = open_orders();
    if (!browse) return false;
    const bool change = chance(60);
    int32_t no = 0;
    Order before;
    if (change) {
        no = choose_order(browse, [](const Order& x) { return !x.voided && x.rows.empty() && x.lines.size() > 1; });
        if (!no) return true;
        before = orders_[no];
        if (!press(browse, "?CHANGE")) return false;
    } else if (!press(browse, "?INSERT")) {
        return false;
    }
    auto form = wait(change ? "Change a Purchase Order..." : "Add a Purchase Order...");
    if (!form) return false;
    Order o = before;
    if (!change) {
        o.no = no = int32_t(rt::to_number(form.text("?PUR:PORDERNO")));
        if (!type(form, "?PUR:VENDOR", Firm::kVendor, {{"*", rt::Button::No}})) return false;
        if (!order_lines_typed(form, o, 2 + int(rng_() % 2))) return false;
    }
    for (int k = 1 + int(rng_() % 3); k > 0; --k) {
        size_t from = 0, to = 0;
        if (!line_moved(form, {"?MOVEUP", "?MOVEDOWN", "?MOVEBEGIN", "?MOVEEND"}, o.lines.size(), from, to)) return false;
        move_in(o.lines, from, to);
        std::vector<std::string> stocks;
        for (const auto& l : o.lines) stocks.push_back(l.stock);
        if (from != to && !lines_in_order(form, 3, stocks, "P-")) return false;
    }
    if (chance(40) && !order_line_changed(form, o)) return false;
    // The form's Payment saves the order as the form holds it, then opens its payment list: a
    // payment added there. That save stands whatever becomes of the form.
    Order saved = before;
    if (chance(25) && !form.disabled("?PAYMENTBUTTON") && !form.hidden("?PAYMENTBUTTON")) {
        last_messages_.clear();
        if (!press(form, "?PAYMENTBUTTON", {{"*", rt::Button::No}})) return false;
        const auto wait_for = last_messages_.empty() ? kWait : std::chrono::milliseconds(500);
        if (auto list = ui_->wait_window("Browsing Purchase Order Payment History for PO #: *", wait_for)) {
            saved = o;
            saved.total = money(form.text("?PUR:TOTALDUE"));
            saved.voided = false;
            orders_[no] = saved;
            recount_orders();
            if (!vendor_payment_added(list, no)) return false;
            note(list, "", "close");
            list.close();
            if (!ui_->wait_closed(list, kWait)) return fail("the order's payment list did not close");
            saved.payments = o.payments = orders_[no].payments;
        } else if (last_messages_.empty()) {
            return fail("the order's payment list did not open");
        }
    }
    if (change) return order_finish(form, o, &saved);
    // A new order given up goes, though its Payment saved it: with its payments, its units off
    // order and the business expenses its payments recorded.
    const bool paid = orders_.count(no) > 0;
    if (!order_finish(form, o, nullptr)) return false;
    if (!paid) return true;
    ui_->wait_closed(form, kWait);
    const auto numbers = listed(browse, "PO #");
    if (std::find(numbers.begin(), numbers.end(), no) != numbers.end()) return true;
    said("(purchase order " + std::to_string(no) + " goes with its form)");
    model.paid_out[Firm::kVendor] -= order_paid(orders_[no]);
    vendor_expenses_.erase(no);
    book_figures();
    std::erase_if(vendor_rows_, [no](const VendorPaid& r) { return r.order == no; });
    orders_.erase(no);
    recount_orders();
    return true;
}

// ---- payments of the vendor: the order's payment list and the vendor's ledger ----

// The payment row the list highlights among those the clerk made: by its order (the list's own,
// or its "PO #" column) and amount, one the clerk's rows name once only. -1 when none.
inline int Clerk::choose_vendor_row(Driven& list, int32_t order) {
    const auto headers = list.headers("?LIST");
    auto col = [&](const char* h) {
        const auto at = std::find(headers.begin(), headers.end(), h);
        return at == headers.end() ? 0 : int(at - headers.begin()) + 1;
    };
    const int paid = col("Paid"), total = col("PO Total") ? col("PO Total") : col("Total"), po = col("PO #");
    if (!paid || !total || (order < 0 && !po)) {
        fail("the vendor's payment list shows no Paid, Total or PO #");
        return -1;
    }
    const auto paids = list.column("?LIST", paid), totals = list.column("?LIST", total);
    const auto orders = po ? list.column("?LIST", po) : std::vector<std::string>{};
    std::vector<std::pair<int, int>> rows;  // (row, index in vendor_rows_)
    for (size_t r = 0; r < paids.size() && r < totals.size(); ++r) {
        if (money(paids[r]) <= 0 || money(totals[r]) != 0) continue;
        const int32_t o = order >= 0 ? order : int32_t(rt::to_number(orders.size() > r ? orders[r] : "0"));
        int found = -1, n = 0;
        for (size_t i = 0; i < vendor_rows_.size(); ++i)
            if (vendor_rows_[i].order == o && vendor_rows_[i].amount == money(paids[r])) found = int(i), ++n;
        if (n == 1) rows.push_back({int(r) + 1, found});
    }
    if (rows.empty()) return -1;
    const auto [row, at] = pick(rows);
    if (!select(list, "?LIST", row)) return -1;
    return at;
}

// The clerk's payment `at` of vendor_rows_ becomes `amount` (0: deleted): its order's payments,
// what was paid out and the business expense it recorded follow.
inline void Clerk::vendor_row_moved(size_t at, Cents amount) {
    VendorPaid& r = vendor_rows_[at];
    const Cents d = amount - r.amount;
    if (r.order) {
        auto& p = orders_[r.order].payments;
        auto it = std::find(p.begin(), p.end(), r.amount);
        if (amount == 0 && it != p.end()) p.erase(it);
        else if (it != p.end()) *it = amount;
    } else {
        paid_on_account_ += d;
    }
    model.paid_out[Firm::kVendor] += d;
    if (r.expense) vendor_expenses_[r.order] += d, book_figures();
    r.amount = amount;
    if (amount == 0) vendor_rows_.erase(vendor_rows_.begin() + long(at));
    recount_orders();
}

// A payment added from an order's payment list: the amount owed or less, the business expense
// declined or not; booked as order_payment books it.
inline bool Clerk::vendor_payment_added(Driven& list, int32_t no) {
    if (list.disabled("?INSERT")) return true;
    if (!press(list, "?INSERT")) return false;
    auto f = wait("Add Finance Information...");
    if (!f) return false;
    if (f.has("?VEF:DONOTPOSTBUSINESSEXPENSE") && !f.disabled("?VEF:DONOTPOSTBUSINESSEXPENSE") && chance(50))
        if (!check(f, "?VEF:DONOTPOSTBUSINESSEXPENSE", f.value("?VEF:DONOTPOSTBUSINESSEXPENSE") != "1")) return false;
    const Cents offered = money(f.text("?VEF:AMOUNTPAID"));
    if (chance(60) && offered > 100)
        if (!type(f, "?VEF:AMOUNTPAID", amount_text(Cents(100 + rng_() % uint64_t(offered - 99))))) return false;
    const Cents amount = money(f.text("?VEF:AMOUNTPAID"));
    const bool expense = records_vendor_expense(f);
    last_messages_.clear();
    if (!press(f, "?OK", {{"*", rt::Button::No}})) return false;
    if (f.is_open()) return give_up_form(f);
    bool paid_off = false;
    for (const auto& m : last_messages_) paid_off = paid_off || m.rfind("Whoops!...", 0) == 0;
    if (paid_off || amount == 0) return true;
    if (expense) vendor_expenses_[no] += amount, book_figures();
    orders_[no].payments.push_back(amount);
    vendor_rows_.push_back({no, amount, expense});
    model.paid_out[Firm::kVendor] += amount;
    recount_orders();
    return true;
}

// One of the clerk's payments in the list changed to another amount or deleted (confirmed or
// not). `order`: the list's order (-1: the vendor's ledger, each row naming its own).
inline bool Clerk::vendor_row_changed(Driven& list, int32_t order) {
    const int at = choose_vendor_row(list, order);
    if (at < 0) return failure.empty();
    const Cents old = vendor_rows_[size_t(at)].amount;
    if (chance(50)) {
        if (list.disabled("?CHANGE")) return true;
        if (!press(list, "?CHANGE")) return false;
        auto f = wait("Change Finance Information...");
        if (!f) return false;
        if (f.disabled("?VEF:AMOUNTPAID")) return give_up_form(f, "the payment is only shown");
        if (money(f.text("?VEF:AMOUNTPAID")) != old)
            return fail("the payment form shows " + f.text("?VEF:AMOUNTPAID") + ", the row " + amount_text(old));
        const Cents amount = Cents(100 + rng_() % uint64_t(old + 1000));
        if (!type(f, "?VEF:AMOUNTPAID", amount_text(amount))) return false;
        const Cents shown = money(f.text("?VEF:AMOUNTPAID"));
        last_messages_.clear();
        if (!press(f, "?OK", {{"*", rt::Button::No}})) return false;
        // The category the row was stored with ("Vendor" from the order's payment form) is kept
        // as it stands: only one typed is offered to the category form.
        if (f.is_open()) return give_up_form(f);
        for (const auto& m : last_messages_)
            if (m.rfind("Whoops!...", 0) == 0) return true;  // the order is paid off: nothing written
        if (shown != old) vendor_row_moved(size_t(at), shown);
        return true;
    }
    if (list.disabled("?DELETE")) return true;
    const std::string shown = shown_rows(list);
    const bool yes = chance(85);
    last_notices_.clear();
    if (!press(list, "?DELETE", {{"Confirm Delete", yes ? rt::Button::Yes : rt::Button::No}, {"*", rt::Button::No}}))
        return false;
    if (auto f = ui_->window("Change Finance Information...")) return give_up_form(f, "the delete opened the form");
    bool gone = false;
    if (!row_deleted(list, shown, yes, gone)) return false;
    if (!gone) return true;  // kept, or refused
    vendor_row_moved(size_t(at), 0);
    return true;
}

// Payment of an order from the browse: the payment list, one of its payments changed or deleted.
inline bool Clerk::order_payment_row() {
    auto browse = open_orders();
    if (!browse) return false;
    const int32_t no = choose_order(browse, [](const Order& x) { return !x.payments.empty(); });
    if (!no || browse.disabled("?PAYMENTBUTTON")) return true;
    if (!press(browse, "?PAYMENTBUTTON")) return false;
    auto list = wait("Browsing Purchase Order Payment History for PO #: *");
    if (!list) return false;
    return vendor_row_changed(list, no);
}

// The vendor's ledger: one of its payments changed or deleted.
inline bool Clerk::vendor_ledger_row() {
    auto browse = open_menu("BRW:VENDOR", "Vendors...");
    if (!browse) return false;
    if (browse.rows("?LIST").empty() || !select(browse, "?LIST", 1)) return true;
    if (browse.disabled("?FINANCEBUTTON")) return true;
    if (!press(browse, "?FINANCEBUTTON")) return false;
    auto ledger = wait(std::string("Browsing Finance History of ") + Firm::kVendor);
    if (!ledger) return false;
    return vendor_row_changed(ledger, -1);
}

// ---- the customer's ledger ----

// Customers: Finance; one of the customer's payments (on account, or against one of the clerk's
// invoices whose payments name its amount once) changed to another amount or deleted.
inline bool Clerk::ledger_row() {
    auto browse = open_menu("BRW:CUSTOMER", "Customers*");
    if (!browse) return false;
    const auto numbers = listed_text(browse, {"Cust #", "Customer #"});
    std::vector<int> rows;
    for (size_t r = 0; r < numbers.size(); ++r)
        if (model.customer_balance.count(numbers[r])) rows.push_back(int(r) + 1);
    if (rows.empty()) return failure.empty();
    const int row = pick(rows);
    const std::string customer = numbers[size_t(row - 1)];
    if (!select(browse, "?LIST", row)) return false;
    if (browse.disabled("?FINANCEBUTTON")) return true;
    if (!press(browse, "?FINANCEBUTTON")) return false;
    auto list = wait("Browse Finance History of *");
    if (!list) return false;
    const auto headers = list.headers("?LIST");
    auto col = [&](const char* h) {
        const auto at = std::find(headers.begin(), headers.end(), h);
        return at == headers.end() ? 0 : int(at - headers.begin()) + 1;
    };
    if (!col("Inv #") || !col("Credit #") || !col("Inv Total") || !col("Paid"))
        return fail("the customer's ledger shows no Inv #, Credit #, Inv Total or Paid");
    const auto invs = list.column("?LIST", col("Inv #")), memos = list.column("?LIST", col("Credit #")),
               totals = list.column("?LIST", col("Inv Total")), paids = list.column("?LIST", col("Paid"));
    std::vector<int> payments;
    for (size_t r = 0; r < paids.size() && r < invs.size() && r < memos.size() && r < totals.size(); ++r) {
        const Cents p = money(paids[r]);
        if (p <= 0 || money(totals[r]) != 0 || rt::to_number(memos[r]) != 0) continue;
        const int32_t no = int32_t(rt::to_number(invs[r]));
        if (no) {
            const Invoice* inv = find(no);
            if (!inv || inv->voided || inv->quote || std::count(inv->payments.begin(), inv->payments.end(), p) != 1) continue;
        } else if (std::count(on_account_.begin(), on_account_.end(), std::pair{customer, p}) != 1) {
            continue;  // not the clerk's payment on account, or not told apart by its amount
        }
        payments.push_back(int(r) + 1);
    }
    if (payments.empty()) return true;
    const int at = pick(payments);
    const int32_t invoice = int32_t(rt::to_number(invs[size_t(at - 1)]));
    const Cents old = money(paids[size_t(at - 1)]);
    if (!select(list, "?LIST", at)) return false;
    Cents now = old;
    const std::map<std::string, int> no = {{"*", rt::Button::No}};
    if (chance(55)) {
        if (list.disabled("?CHANGE")) return true;
        if (!press(list, "?CHANGE", no)) return false;
        auto f = wait("Change Finance Information...");
        if (!f) return false;
        if (f.disabled("?FINANCEAMOUNTPAID") || f.disabled("?OK")) return give_up_form(f, "the payment is only shown");
        if (money(f.text("?FINANCEAMOUNTPAID")) != old)
            return fail("the ledger's form shows " + f.text("?FINANCEAMOUNTPAID") + ", its row " + amount_text(old));
        const Cents amount = Cents(100 + rng_() % uint64_t(old + 5000));
        if (!type(f, "?FINANCEAMOUNTPAID", amount_text(amount), no)) return false;
        now = money(f.text("?FINANCEAMOUNTPAID"));
        if (rt::CLIP(f.text("?FIN:CUSTOMERNO")) != customer || int32_t(rt::to_number(f.text("?FIN:INVOICENO"))) != invoice)
            return fail("the ledger's form shows another customer or invoice than its row");
        if (chance(10)) return give_up_form(f, "the clerk gives the change up");
        if (!press(f, "?OK", no)) return false;
        if (f.is_open()) return give_up_form(f);
    } else {
        if (list.disabled("?DELETE")) return true;
        const std::string before = shown_rows(list);
        const bool yes = chance(85);
        last_notices_.clear();
        if (!press(list, "?DELETE", {{"Confirm Delete", yes ? rt::Button::Yes : rt::Button::No}, {"*", rt::Button::No}}))
            return false;
        bool gone = false;
        if (!row_deleted(list, before, yes, gone)) return false;
        if (!gone) return true;  // kept, or refused
        now = 0;
    }
    const Cents d = now - old;
    model.customer_balance[customer] -= d;
    model.received[customer] += d;
    if (Invoice* inv = invoice ? find(invoice) : nullptr) {
        auto it = std::find(inv->payments.begin(), inv->payments.end(), old);
        if (now == 0) inv->payments.erase(it);
        else *it = now;
    } else if (!invoice) {
        auto it = std::find(on_account_.begin(), on_account_.end(), std::pair{customer, old});
        if (now == 0) on_account_.erase(it);
        else it->second = now;
    }
    return true;
}

// The texts of a browse's column under the first of `headers` it shows, clipped.
inline std::vector<std::string> Clerk::listed_text(Driven& browse, const std::vector<std::string>& headers) {
    const auto shown = browse.headers("?LIST");
    for (const auto& h : headers) {
        const auto at = std::find(shown.begin(), shown.end(), h);
        if (at == shown.end()) continue;
        std::vector<std::string> out;
        for (const auto& t : browse.column("?LIST", int(at - shown.begin()) + 1)) out.push_back(rt::CLIP(t));
        return out;
    }
    fail("the list shows no " + headers.front());
    return {};
}

}  // namespace clerk

namespace clerk {

// ---- the records of customers and vendors ----

// Customers or Vendors: Add of a new one (a number of the clerk's own), Change of one (saved as
// it is), or Delete of one the clerk added, confirmed or not. A party added has nothing on its
// books; the firm's own are never deleted. At two stations the clerk only changes: the other
// station's model would not know a party added here.
inline bool Clerk::party_record() {
    const bool vendors = chance(50);
    auto browse = vendors ? open_menu("BRW:VENDOR", "Vendors...") : open_menu("BRW:CUSTOMER", "Customers*");
    if (!browse) return false;
    auto& added = vendors ? added_vendors_ : added_customers_;
    const auto names = listed_text(browse, vendors ? std::vector<std::string>{"Vendor"} : std::vector<std::string>{"Cust #", "Customer #"});
    if (names.empty()) return failure.empty();
    const int what = two_stations ? 1 : int(rng_() % 3);
    if (what == 0) {
        if (!press(browse, "?INSERT")) return false;
        auto f = wait(vendors ? "Add New Vendor..." : "Add a New Customer...");
        if (!f) return false;
        const std::string no = "N" + std::to_string(++next_party_);
        const std::string name = vendors ? "Vendor " + no : no;
        // The name first: the form makes a number of it, which the clerk types over.
        if (vendors) {
            if (!type(f, "?VEN:VENDOR", name) || !type(f, "?VEN:ACCOUNTNO", "A" + no)) return false;
        } else if (!type(f, "?CUS:LNAME", "Last " + no) || !type(f, "?CUS:CUSTOMERNO", no)) {
            return false;
        }
        if (chance(10)) return give_up_form(f, "the clerk gives the record up");
        if (!press(f, "?OK", {{"*", rt::Button::No}})) return false;
        // Saved, the form stays for the next record, its Cancel become Close.
        auto closes = [&] {
            std::string t = rt::CLIP(f.text("?CANCEL"));
            std::erase(t, '&');
            return t == "Close";
        };
        if (f.is_open() && !closes()) return give_up_form(f);
        if (f.is_open()) {
            if (!press(f, "?CANCEL", {{"*", rt::Button::No}})) return false;
            if (!ui_->wait_closed(f, kWait)) return fail("the record's form did not close");
        }
        added.insert(name);
        if (vendors) model.vendor_balance[name] = 0, model.paid_out[name] = 0;
        else model.customer_balance[name] = 0, model.received[name] = 0;
        return true;
    }
    std::vector<int> rows;
    for (size_t r = 0; r < names.size(); ++r) {
        const bool known = vendors ? model.vendor_balance.count(names[r]) > 0 : model.customer_balance.count(names[r]) > 0;
        if (known && (what == 1 || added.count(names[r]))) rows.push_back(int(r) + 1);
    }
    if (rows.empty()) return true;
    const int row = pick(rows);
    const std::string name = names[size_t(row - 1)];
    if (!select(browse, "?LIST", row)) return false;
    if (what == 1) {
        if (browse.disabled("?CHANGE")) return true;
        if (!press(browse, "?CHANGE")) return false;
        auto f = wait(vendors ? "Change Vendor Information..." : "Change Customers Information...");
        if (!f) return false;
        last_notices_.clear();
        if (!press(f, "?OK", {{"*", rt::Button::No}})) return false;
        if (!ui_->wait_closed(f, last_notices_.empty() ? kWait : std::chrono::milliseconds(300))) return give_up_form(f);
        return true;
    }
    if (browse.disabled("?DELETE")) return true;
    const std::string shown = shown_rows(browse);
    const bool yes = chance(80);
    last_notices_.clear();
    if (!press(browse, "?DELETE", {{"Confirm Delete", yes ? rt::Button::Yes : rt::Button::No}, {"*", rt::Button::No}}))
        return false;
    // A form the delete opens (the record shown for its delete) takes the answer too.
    for (const char* c : {"Change Vendor Information...", "Change Customers Information...", "Update Vendor Records...",
                          "Update the Customer File"})
        if (auto f = ui_->window(c)) {
            if (!press(f, yes ? "?OK" : "?CANCEL", {{"*", yes ? rt::Button::Yes : rt::Button::No}})) return false;
            if (!ui_->wait_closed(f, kWait)) return fail("the record's form did not close");
        }
    bool gone = false;
    if (!row_deleted(browse, shown, yes, gone)) return false;
    if (!gone) return true;
    added.erase(name);
    if (vendors) model.vendor_balance.erase(name), model.paid_out.erase(name);
    else model.customer_balance.erase(name), model.received.erase(name);
    return true;
}

}  // namespace clerk
