#pragma once
// The clerk's steps in the check book (included by clerk.h; members of clerk::Clerk).
//
// Each entry the clerk makes is told apart in the register by what it is paid to ("E7"; an
// initial balance, which the form names itself, by its amount, which the clerk keeps unique).
// The model keeps the entries in the order entered, as the register's balance takes them: an
// initial balance starts it again from its amount, a deposit adds, every other kind takes away,
// a voided entry moves nothing. A numbered check recorded as a business expense keeps its
// expense up to date while it is one; voided or deleted, the expense stays as it was.

namespace clerk {

inline std::string Clerk::entry_tag(const BookEntry& e) { return e.kind == "Initial Balance" ? "Initial Balance" : "E" + std::to_string(e.id); }

inline void Clerk::book_figures() {
    Cents balance = 0, spent = 0;
    for (const auto& e : book_) {
        if (e.voided) continue;
        if (e.kind == "Initial Balance") balance = e.amount;
        else if (e.kind == "Deposit") balance += e.amount;
        else balance -= e.amount;
    }
    for (const auto& [id, amount] : expenses_) spent += amount;
    for (const auto& [order, amount] : vendor_expenses_) spent += amount;
    for (const auto& [id, e] : typed_expenses_) spent += e.paid;
    model.check_book_balance = balance;
    model.expenses_paid = spent;
}

inline bool Clerk::records_expense(const BookEntry& e) {
    return e.expense && !e.voided && e.check_no != 0 && e.kind != "Deposit" && e.kind != "Initial Balance";
}

inline Driven Clerk::open_check_book() { return open_menu("BRW:CHECKBOOK", "Check Book..."); }

// A row of the register chosen by the draw among the clerk's entries `want` takes: its index in
// book_ (-1 when none).
inline int Clerk::choose_entry(Driven& browse, const std::function<bool(const BookEntry&)>& want) {
    const auto headers = browse.headers("?LIST");
    const auto paid_to = std::find(headers.begin(), headers.end(), "Paid To");
    const auto amount = std::find(headers.begin(), headers.end(), "Amount");
    if (paid_to == headers.end() || amount == headers.end()) {
        fail("the register shows no Paid To or Amount");
        return -1;
    }
    const auto tags = browse.column("?LIST", int(paid_to - headers.begin()) + 1);
    const auto amounts = browse.column("?LIST", int(amount - headers.begin()) + 1);
    std::vector<std::pair<int, int>> rows;  // (row, index in book_)
    for (size_t r = 0; r < tags.size() && r < amounts.size(); ++r)
        for (size_t i = 0; i < book_.size(); ++i) {
            const BookEntry& e = book_[i];
            if (rt::CLIP(tags[r]) != entry_tag(e)) continue;
            if (e.kind == "Initial Balance" && money(amounts[r]) != e.amount) continue;
            if (!want || want(e)) rows.push_back({int(r) + 1, int(i)});
        }
    if (rows.empty()) return -1;
    const auto [row, at] = pick(rows);
    if (!select(browse, "?LIST", row)) return -1;
    return at;
}

// The entry's fields as the clerk types them: its kind, number, amount, paid to, the expense box.
inline bool Clerk::fill_entry(Driven& f, BookEntry& e, bool change) {
    if (!choose(f, "?CHE:DISPLAYITEM:2", e.kind)) return false;
    if (!f.disabled("?CHE:CHECKNO")) {
        // A check that loses its number and gets another.
        if (change && e.check_no && chance(30) && !type(f, "?CHE:CHECKNO", "0")) return false;
        if (!type(f, "?CHE:CHECKNO", std::to_string(e.check_no))) return false;
    } else {
        e.check_no = 0;
    }
    if (!type(f, "?CHE:AMOUNT", amount_text(e.amount))) return false;
    if (e.kind != "Initial Balance" && !f.disabled("?CHE:PAIDTO") && !type(f, "?CHE:PAIDTO", entry_tag(e))) return false;
    if (!f.disabled("?CHE:ADDTOPO") && !f.hidden("?CHE:ADDTOPO") && chance(50)) {
        if (!check(f, "?CHE:ADDTOPO", !e.expense)) return false;
    }
    e.expense = f.value("?CHE:ADDTOPO") == "1";
    return true;
}

// OK: saved when the form closes or turns its Cancel into Close (the form stays for the next
// entry); else refused, and given up.
inline bool Clerk::save_entry(Driven& f, bool& saved) {
    saved = false;
    if (!press(f, "?OK", {{"*", rt::Button::No}})) return false;
    if (!f.is_open()) return saved = true;
    if (rt::CLIP(f.text("?CANCEL")) == "Close") {
        saved = true;
        if (!press(f, "?CANCEL", {{"*", rt::Button::No}})) return false;
        return ui_->wait_closed(f, kWait) || fail("the check form did not close");
    }
    return give_up_form(f);
}

inline Cents Clerk::entry_amount(const std::string& kind) {
    Cents c = Cents(100 + rng_() % 50000);
    if (kind == "Initial Balance")
        for (bool taken = true; taken;) {
            taken = false;
            for (const auto& e : book_) taken = taken || (e.kind == kind && e.amount == c);
            if (taken) ++c;
        }
    return c;
}

inline bool Clerk::new_entry() {
    auto browse = open_check_book();
    if (!browse) return false;
    if (browse.disabled("?INSERT")) return true;
    if (!press(browse, "?INSERT")) return false;
    auto f = wait("Add Check...");
    if (!f) return false;
    static const std::vector<std::string> kinds = {"Check", "Check", "Check", "Deposit", "Deposit", "Service Charge",
                                                   "Debit Card", "Initial Balance"};
    BookEntry e;
    e.id = next_entry_++;
    e.kind = pick(kinds);
    e.amount = entry_amount(e.kind);
    e.check_no = e.kind == "Check" || e.kind == "Debit Card" ? next_check_++ : 0;
    if (!fill_entry(f, e, false)) return false;
    if (chance(10)) {  // given up
        said("(the clerk gives the entry up)");
        if (!press(f, "?CANCEL", {{"*", rt::Button::Yes}})) return false;
        return ui_->wait_closed(f, kWait) || fail("the check form did not close on Cancel");
    }
    bool saved = false;
    if (!save_entry(f, saved)) return false;
    if (!saved) return true;
    book_.push_back(e);
    if (records_expense(e)) expenses_[e.id] = e.amount;
    book_figures();
    return true;
}

// A saved entry changed: its amount, its number taken off and another typed, or its kind turned
// to a deposit and back to what it was.
inline bool Clerk::change_entry() {
    auto browse = open_check_book();
    if (!browse) return false;
    const int at = choose_entry(browse, [](const BookEntry& e) { return !e.voided && !e.reconciled && e.kind != "Initial Balance"; });
    if (at < 0 || browse.disabled("?CHANGE")) return failure.empty();
    if (!press(browse, "?CHANGE")) return false;
    auto f = wait("Change Check...");
    if (!f) return false;
    // Voided or reconciled since the clerk last looked (at the other station): the form only shows it.
    if (f.disabled("?CHE:DISPLAYITEM:2") || f.disabled("?CHE:AMOUNT")) return give_up_form(f, "the entry can only be viewed");
    BookEntry e = book_[size_t(at)];
    const int what = int(rng_() % 3);
    if (what == 0) e.amount = entry_amount(e.kind);
    if (what == 1 && e.check_no) e.check_no = next_check_++;
    if (what == 2 && e.kind != "Deposit") {
        // Turned deposit, then back: the number it lost comes again as the clerk types it.
        if (!choose(f, "?CHE:DISPLAYITEM:2", "Deposit")) return false;
        if (chance(50)) {
            e.kind = "Deposit";
            e.check_no = 0;
        }
    }
    if (!fill_entry(f, e, true)) return false;
    bool saved = false;
    if (!save_entry(f, saved)) return false;
    if (!saved) return true;
    book_[size_t(at)] = e;
    if (records_expense(e)) expenses_[e.id] = e.amount;
    else if (!e.voided) expenses_.erase(e.id);
    book_figures();
    return true;
}

inline bool Clerk::void_entry() {
    auto browse = open_check_book();
    if (!browse) return false;
    const int at = choose_entry(browse, [](const BookEntry& e) { return !e.voided && !e.reconciled; });
    if (at < 0 || browse.disabled("?VOIDBUTTON")) return failure.empty();
    const bool yes = chance(80);
    if (!press(browse, "?VOIDBUTTON", {{"Excuse me...", yes ? rt::Button::Yes : rt::Button::No}})) return false;
    if (!yes) return true;
    book_[size_t(at)].voided = true;
    book_figures();
    return true;
}

inline bool Clerk::delete_entry() {
    auto browse = open_check_book();
    if (!browse) return false;
    const int at = choose_entry(browse, {});
    if (at < 0 || browse.disabled("?DELETE")) return failure.empty();
    const bool yes = chance(80);
    if (!press(browse, "?DELETE", {{"Confirm Delete", yes ? rt::Button::Yes : rt::Button::No}})) return false;
    // The form the delete opens, where it asks there.
    if (auto f = ui_->window("Update Records...")) {
        if (!press(f, yes ? "?OK" : "?CANCEL", {{"*", yes ? rt::Button::Yes : rt::Button::No}})) return false;
        if (!ui_->wait_closed(f, kWait)) return fail("the check form did not close");
    }
    if (!yes) return true;
    book_.erase(book_.begin() + at);
    book_figures();
    return true;
}

// Reconcile: the selection of entries opens and is closed again; nothing is written by it.
inline bool Clerk::reconcile() {
    auto browse = open_check_book();
    if (!browse) return false;
    if (browse.disabled("?RECONCILEBUTTON") || browse.hidden("?RECONCILEBUTTON")) return true;
    if (!press(browse, "?RECONCILEBUTTON")) return false;
    // Whatever it opened is closed with the rest when the step ends.
    ui_->wait_for([&] { return ui_->windows().size() > 1; }, std::chrono::milliseconds(500));
    return true;
}

// The company setup's boxes that change what a posting does, flipped between steps. None moves
// a figure the model holds while the clerk sells only what is on hand: back-ordered units are
// charged on the invoice or when filled; the stock's cost follows the average or the last; an
// item an invoice line names that stock does not know is added to it (the clerk then may type one).
inline bool Clerk::setup_box() {
    std::vector<std::string> boxes = {"?SET:USEAVERAGECOST", "?SET:ADDNEWITEMSTOSTOCK"};
    if (kFlipBackOrderCharge) boxes.push_back("?SET:ADDBACKORDERPRICE");
    auto f = open_menu("UPD:SETUP", "Setup Quorvix...");
    if (!f) return false;
    const std::string box = pick(boxes);
    note(f, "?TAB3", "choose tab");
    if (!f.choose_tab("?TAB3")) return fail("could not choose the Inventory tab of " + f.caption());
    if (!answer_boxes()) return false;
    if (f.disabled(box) || f.hidden(box)) return give_up_form(f, "the box is not offered");
    const bool on = f.value(box) != "1";
    if (!check(f, box, on)) return false;
    if (chance(20)) return give_up_form(f, "the clerk gives the change up");
    if (!press(f, "?OK", {{"*", rt::Button::No}})) return false;
    if (!ui_->wait_closed(f, kWait)) return give_up_form(f);
    if (box == "?SET:ADDNEWITEMSTOSTOCK") adds_new_items_ = on;
    return true;
}

// The stock item form's on hand: units received through Add Items (where the company keeps the
// average cost they wait for their cost, typed on the cost tab) or the on hand typed over. At two
// stations the clerk's model holds only its own movements: it receives units, and neither reads
// the on hand shown against its own nor types it over.
inline bool Clerk::stock_on_hand() {
    auto browse = open_menu("BRW:INVENTORY", "Inventory...");
    if (!browse) return false;
    const auto headers = browse.headers("?LIST");
    const auto at = std::find(headers.begin(), headers.end(), "Stock #");
    if (at == headers.end()) return fail("the inventory list shows no Stock #");
    const auto numbers = browse.column("?LIST", int(at - headers.begin()) + 1);
    std::vector<int> rows;
    for (size_t r = 0; r < numbers.size(); ++r)
        if (tracked(rt::CLIP(numbers[r])) && rt::CLIP(numbers[r]) != Firm::kSerialItem && model.on_hand.count(rt::CLIP(numbers[r])))
            rows.push_back(int(r) + 1);
    if (rows.empty()) return true;
    const int row = pick(rows);
    const std::string stock = rt::CLIP(numbers[size_t(row - 1)]);
    if (!select(browse, "?LIST", row)) return false;
    if (browse.disabled("?CHANGE")) return true;
    if (!press(browse, "?CHANGE")) return false;
    auto f = wait("Change an Inventory Item...");
    if (!f) return false;
    double after = model.on_hand[stock];
    if (!two_stations && rt::to_number(f.text("?STO:AMOUNTINSTOCK")) != after)
        return fail("the form shows " + f.text("?STO:AMOUNTINSTOCK") + " on hand of " + stock + ", the clerk holds " +
                    std::to_string(after));
    const bool typed_over = !two_stations && chance(30) && !f.disabled("?STO:AMOUNTINSTOCK") && !f.find("?STO:AMOUNTINSTOCK")->readonly;
    if (typed_over) {
        after = double(rng_() % 60);
        if (!type(f, "?STO:AMOUNTINSTOCK", std::to_string(int(after)))) return false;
    } else {
        if (f.disabled("?ADDITEMS")) return give_up_form(f, "no units may be added");
        int n = 1 + int(rng_() % 10);
        if (!type(f, "?ADDITEMS", std::to_string(n))) return false;
        if (f.find("?NEWCOST") && !f.find("?NEWCOST")->hidden) {
            note(f, "?TAB2", "choose tab");
            if (!f.choose_tab("?TAB2") || !answer_boxes()) return fail("could not choose the cost tab");
            if (!type(f, "?NEWCOST", amount_text(Cents(100 + rng_() % 900)))) return false;
            // A new cost equal to the old one receives nothing: the units wait for another cost,
            // and the save leaves them out.
            if (rt::to_number(f.text("?ADDITEMS")) != 0) {
                said("(the new cost is the old one: the units are not received)");
                n = 0;
            }
        }
        after += n;
    }
    if (chance(15)) return give_up_form(f, "the clerk gives the change up");
    if (is_kit(stock) && !components_cover(stock, after - model.on_hand[stock], "", 0))
        return give_up_form(f, "the kits would take more than the components have");
    if (!press(f, "?OK", {{"*", rt::Button::No}})) return false;
    if (f.is_open()) return give_up_form(f);
    set_on_hand(stock, after);  // a kit's components follow its kits
    return true;
}

// One of the customers the model knows, highlighted in the customer list by the draw (`customer`
// left empty when the list shows none); false when the list does not behave.
inline bool Clerk::choose_customer(Driven& browse, std::string& customer) {
    customer.clear();
    const auto headers = browse.headers("?LIST");
    int col = 0;
    for (size_t i = 0; i < headers.size() && !col; ++i)
        if (headers[i] == "Cust #" || headers[i] == "Customer #") col = int(i) + 1;
    if (!col) {
        std::string shown;
        for (const auto& h : headers) shown += " \"" + h + "\"";
        return fail("the customer list shows no Customer #, its columns:" + shown);
    }
    const auto numbers = browse.column("?LIST", col);
    std::vector<int> rows;
    for (size_t r = 0; r < numbers.size(); ++r)
        if (model.customer_balance.count(rt::CLIP(numbers[r]))) rows.push_back(int(r) + 1);
    if (rows.empty()) return true;
    const int row = pick(rows);
    if (!select(browse, "?LIST", row)) return false;
    customer = rt::CLIP(numbers[size_t(row - 1)]);
    return true;
}

// A payment added on the customer's ledger: against one of the customer's invoices (its number
// typed before the amount, which the form then fills with what is owed, or after it), or on
// account (an invoice number typed and cleared again, the row's customer retyped). The model
// books what the row shows when it is saved: its customer, invoice and amount.
inline bool Clerk::ledger_payment() {
    auto browse = open_menu("BRW:CUSTOMER", "Customers*");
    if (!browse) return false;
    std::string customer;
    if (!choose_customer(browse, customer)) return false;
    if (customer.empty()) return true;
    if (browse.disabled("?FINANCEBUTTON")) return true;
    if (!press(browse, "?FINANCEBUTTON")) return false;
    auto list = wait("Browse Finance History of *");
    if (!list) return false;
    if (list.disabled("?INSERT")) return true;
    if (!press(list, "?INSERT", {{"*", rt::Button::No}})) return false;
    auto f = wait("Add Finance Information...");
    if (!f) return false;
    std::vector<int32_t> open;
    for (const auto& [no, inv] : invoices_)
        if (inv.customer == customer && !inv.quote && !inv.voided) open.push_back(no);
    const int what = open.empty() || !kLedgerPaymentOnInvoice ? 2 + int(rng_() % 2) : int(rng_() % 4);
    const Cents amount = Cents(100 + rng_() % 20000);
    const std::map<std::string, int> no = {{"*", rt::Button::No}};
    if (what == 0) {  // the amount, then the invoice number
        if (!type(f, "?FINANCEAMOUNTPAID", amount_text(amount), no)) return false;
        if (!type(f, "?FIN:INVOICENO", std::to_string(pick(open)), no)) return false;
    } else if (what == 1) {  // the invoice number, then (or not) the amount over what it offers
        if (!type(f, "?FIN:INVOICENO", std::to_string(pick(open)), no)) return false;
        if (chance(50) && !type(f, "?FINANCEAMOUNTPAID", amount_text(amount), no)) return false;
    } else if (what == 2) {  // an invoice number typed, then cleared: on account
        if (!open.empty() && !type(f, "?FIN:INVOICENO", std::to_string(pick(open)), no)) return false;
        if (!type(f, "?FIN:INVOICENO", "0", no)) return false;
        if (!type(f, "?FINANCEAMOUNTPAID", amount_text(amount), no)) return false;
    } else {  // on account, the row's customer retyped
        if (!type(f, "?FINANCEAMOUNTPAID", amount_text(amount), no)) return false;
        if (!f.disabled("?FIN:CUSTOMERNO") && !type(f, "?FIN:CUSTOMERNO", pick(Firm::customers()), no)) return false;
    }
    const std::string who = rt::CLIP(f.text("?FIN:CUSTOMERNO"));
    const int32_t invoice = int32_t(rt::to_number(f.text("?FIN:INVOICENO")));
    const Cents paid = money(f.text("?FINANCEAMOUNTPAID"));
    if (chance(10)) return give_up_form(f, "the clerk gives the payment up");
    if (!press(f, "?OK", no)) return false;
    if (f.is_open()) return give_up_form(f);
    if (!model.customer_balance.count(who)) return fail("a payment saved for " + who + ", not a customer of the firm");
    model.customer_balance[who] -= paid;
    model.received[who] += paid;
    if (Invoice* inv = invoice ? find(invoice) : nullptr) inv->payments.push_back(paid);
    else if (kept_recurring_.count(invoice)) kept_recurring_[invoice].paid += paid;
    else if (!invoice) on_account_.push_back({who, paid});
    return true;
}

}  // namespace clerk
