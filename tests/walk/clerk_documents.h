#pragma once
// The clerk's steps through the credit memo windows (included at the end of clerk.h): a memo
// added (to account or as a cash refund; lines typed, their goods returned or not, or filled from
// an invoice and that fill corrected to another), a saved memo changed (its invoice number, its
// order number, its shipping; a line tried, which the form refuses once saved), copied, voided
// and deleted with or without its goods. The model books what each save writes: a credit to
// account lowers its customer's balance by its total, goods marked returned come back in stock
// (and their serial numbers), a void or delete takes it all back, and an invoice voided or
// deleted takes its memos with it, a cash refund staying on the account as money paid out.

namespace clerk {

// A walk drawn from some kinds only, each as likely (a focused replay of one family of steps).
inline std::vector<Step> steps_of(uint64_t seed, size_t n, const std::vector<Kind>& kinds) {
    std::mt19937_64 rng(seed);
    std::vector<Step> out;
    for (size_t i = 0; i < n; ++i) {
        const Kind k = kinds[rng() % kinds.size()];
        out.push_back({k, uint32_t(rng()), uint32_t(rng()), uint32_t(rng())});
    }
    return out;
}

// ---- the model of memos ----
inline void Clerk::book_memo(const Memo& m, int sign, bool goods) {
    if (m.voided) return;
    if (!m.cash) model.customer_balance[m.customer] -= Cents(sign) * m.total;
    if (!goods) return;
    for (const auto& l : m.lines) {
        if (!l.returned) continue;
        if (tracked(l.stock)) model.on_hand[l.stock] += sign * l.quantity;
        if (l.serial.empty()) continue;
        // Returned, the number is in stock (unless another invoice sold it since the memo first
        // returned it: a memo saved again keeps that sale); taken back, it is its invoice's again.
        int32_t& owner = serial_owner_[l.serial];
        if (sign > 0) {
            if (owner == 0 || owner == l.from) owner = 0, model.serial_sold[{l.stock, l.serial}] = false;
        }
        else if (owner == 0) owner = l.from, model.serial_sold[{l.stock, l.serial}] = true;
    }
}

// An invoice's serial number sold (sign > 0) or brought back: a number a memo returned from this
// invoice is the memo's (in stock while the memo holds it, or sold since to another invoice), and
// one sold since to another invoice stays that invoice's.
inline void Clerk::sell_serial(const std::string& stock, const std::string& serial, int32_t invoice, double sign) {
    int32_t& owner = serial_owner_[serial];
    if (sign > 0) {
        if (memo_returns(stock, serial, invoice)) return;
        owner = invoice;
        model.serial_sold[{stock, serial}] = true;
    } else if (owner == invoice || owner == 0) {
        if (owner == 0 && memo_returns(stock, serial, invoice)) return;
        owner = 0;
        model.serial_sold[{stock, serial}] = false;
    }
}

// Whether a credit memo names the invoice.
inline bool Clerk::credited(int32_t invoice) const {
    for (const auto& [no, m] : memos_)
        if (m.invoice == invoice) return true;
    return false;
}

// Whether a memo that is not void returned the serial number from the invoice.
inline bool Clerk::memo_returns(const std::string& stock, const std::string& serial, int32_t invoice) const {
    for (const auto& [no, m] : memos_)
        if (!m.voided)
            for (const auto& l : m.lines)
                if (l.returned && l.from == invoice && l.stock == stock && l.serial == serial) return true;
    return false;
}

// An invoice voided or deleted takes its memos with it, before its own goods come back: their
// returned goods leave stock again when `goods_out` (else they stay), a cash refund stays on the
// account as a payment of minus the refund.
inline void Clerk::take_back_memos(int32_t invoice_no, bool goods_out) {
    for (auto it = memos_.begin(); it != memos_.end();) {
        if (it->second.invoice != invoice_no) {
            ++it;
            continue;
        }
        const Memo& m = it->second;
        book_memo(m, -1, goods_out);
        if (!m.voided && m.cash && m.total != 0) {
            model.customer_balance[m.customer] += m.total;
            model.received[m.customer] -= m.total;
        }
        said("(credit memo " + std::to_string(m.no) + " goes with invoice " + std::to_string(invoice_no) + ")");
        it = memos_.erase(it);
    }
}

// ---- the memo browse ----
inline Driven Clerk::open_memos() { return open_menu("BRW:CREDITMEMO", "Credit Memos..."); }

inline std::vector<int32_t> Clerk::listed_memos(Driven& browse) { return listed(browse, "Memo #"); }

// The document numbers a browse lists, in its order, read from the column under `header`.
inline std::vector<int32_t> Clerk::listed(Driven& browse, const std::string& header) {
    const auto headers = browse.headers("?LIST");
    const auto at = std::find(headers.begin(), headers.end(), header);
    std::vector<int32_t> out;
    if (at == headers.end()) return out;
    for (const auto& t : browse.column("?LIST", int(at - headers.begin()) + 1)) out.push_back(int32_t(rt::to_number(t)));
    return out;
}

inline int32_t Clerk::choose_memo(Driven& browse, const std::function<bool(const Memo&)>& want) {
    const auto listed = listed_memos(browse);
    std::vector<int> rows;
    for (size_t i = 0; i < listed.size(); ++i) {
        auto it = memos_.find(listed[i]);
        if (it != memos_.end() && (!want || want(it->second))) rows.push_back(int(i) + 1);
    }
    if (rows.empty()) return 0;
    const int row = pick(rows);
    if (!select(browse, "?LIST", row)) return 0;
    return listed[size_t(row - 1)];
}

// ---- the memo form ----
// Lines typed through the line form, each of a stock number and quantity, its goods returned to
// stock or not by the draw.
inline bool Clerk::memo_lines_typed(Driven& form, Memo& m, int n) {
    if (form.disabled("?INSERT")) return true;
    last_notices_.clear();
    if (!press(form, "?INSERT")) return false;
    if (!last_notices_.empty()) return true;  // a saved memo's lines stay as they are
    auto f = wait("Add Items to the Credit Memo...");
    if (!f) return false;
    for (int i = 0; i < n; ++i) {
        MemoLine l;
        const auto items = Firm::items();
        l.stock = items[rng_() % items.size()].first;
        l.quantity = double(1 + rng_() % 3);
        l.returned = tracked(l.stock) && chance(70);
        if (!type(f, "?CRS:STOCKNO", l.stock)) return false;
        if (!type(f, "?CRS:QUANTITY", std::to_string(int(l.quantity)))) return false;
        const int answer = l.returned ? rt::Button::Yes : rt::Button::No;
        if (!press(f, "?OK", {{"Excuse Me...", answer}, {"Excuse me...", answer}})) return false;
        if (!f.is_open()) return fail("the memo's line form closed on OK");
        m.lines.push_back(l);
    }
    if (!press(f, "?CANCEL")) return false;
    return ui_->wait_closed(f, kWait) || fail("the memo's line form did not close");
}

// The invoice number typed: on a new memo it fills the header (the invoice's customer taken or
// not), and on "use entire PO/Invoice Data" its lines with their goods returned. A saved memo
// takes the number only. Mostly one of the walk's live invoices; at times a quote or a void one,
// which the form refuses.
inline bool Clerk::memo_invoice(Driven& form, Memo& m, bool saved) {
    if (form.disabled("?CRE:INVOICENO") || invoices_.empty()) return true;
    std::vector<int32_t> live, refused;
    // Left out of the draw until mended: a memo filled from an invoice that sold serial numbers,
    // the invoice then voided or its numbers sold again (a number left sold to an invoice that no
    // longer holds it, or sold twice).
    auto serials = [](const Invoice& inv) {
        return std::any_of(inv.lines.begin(), inv.lines.end(), [](const Line& l) { return !l.serial.empty(); });
    };
    for (const auto& [no, inv] : invoices_)
        if (kMemoSerialFill || !serials(inv)) (inv.quote || inv.voided ? refused : live).push_back(no);
    const bool refusal = !refused.empty() && (live.empty() || chance(10));
    if (!refusal && live.empty()) return true;
    const int32_t no = pick(refusal ? refused : live);
    const Invoice& inv = *find(no);
    const bool take_customer = chance(60), whole = chance(65);
    const size_t rows_before = form.rows("?LIST").size();
    last_messages_.clear();
    last_notices_.clear();
    if (!type(form, "?CRE:INVOICENO", std::to_string(no),
              {{"Whoops...", take_customer ? rt::Button::Yes : rt::Button::No},
               {"Pardon me...", whole ? rt::Button::Yes : rt::Button::No}}))
        return false;
    m.invoice = int32_t(rt::to_number(form.text("?CRE:INVOICENO")));
    bool filled = false;
    for (const auto& msg : last_messages_) filled = filled || msg.rfind("Pardon me...", 0) == 0;
    last_messages_.clear();
    // A fill the posting refuses (a serial number the memo returned that this invoice did not
    // sell) adds no lines.
    if (saved || !filled || !whole || !last_notices_.empty()) return true;
    for (const auto& l : inv.lines) m.lines.push_back({l.stock, l.serial, l.quantity, true, no});
    if (form.rows("?LIST").size() != rows_before + inv.lines.size())
        return fail("the memo filled from invoice " + std::to_string(no) + " shows " +
                    std::to_string(form.rows("?LIST").size()) + " lines, not " +
                    std::to_string(rows_before + inv.lines.size()));
    return true;
}

inline bool Clerk::memo_kind(Driven& form) {
    if (form.disabled("?CRE:DISPLAYPAYMENTTERMS")) return true;
    const std::string kind = chance(50) ? "Cash" : "Credit to Account";
    note(form, "?CRE:DISPLAYPAYMENTTERMS", "choose", kind);
    if (!form.choose("?CRE:DISPLAYPAYMENTTERMS", kind)) return fail("could not choose " + kind);
    return answer_boxes();
}

// Shipping typed: what the memo credits besides its lines.
inline bool Clerk::memo_shipping(Driven& form) {
    if (form.disabled("?CRE:SHIPPING")) return true;
    return type(form, "?CRE:SHIPPING", amount_text(Cents(rng_() % 1500)));
}

// The memo as the form shows it at its save: its customer, kind and total.
inline void Clerk::memo_as_shown(Driven& form, Memo& m) {
    m.customer = rt::CLIP(form.text("?CRE:CUSTOMERNO"));
    m.cash = domain::is_cash(rt::CLIP(form.text("?CRE:DISPLAYPAYMENTTERMS")));
    m.total = money(form.text("?CRE:TOTALDUE"));
    m.invoice = int32_t(rt::to_number(form.text("?CRE:INVOICENO")));
}

// OK (the save, which the windows may refuse), Cancel, or the close box answered by the draw.
// A new memo given up takes back what its lines returned; a saved one keeps its lines.
inline bool Clerk::memo_finish(Driven& form, Memo& m, const Memo* before) {
    const int end = int(rng_() % 10);
    memo_as_shown(form, m);
    auto saved = [&] {
        if (before) book_memo(*before, -1, true);
        book_memo(m, +1, true);
        memos_[m.no] = m;
        return true;
    };
    // Given up with Cancel; a new memo whose give-up is refused (a serial number it returned was
    // sold since at the other station: its return stands) stays open, and the clerk saves it.
    auto give_up = [&](const char* why) {
        said(std::string("(") + why + ")");
        last_notices_.clear();
        if (!press(form, "?CANCEL", {{"*", rt::Button::Yes}})) return false;
        if (ui_->wait_closed(form, std::chrono::seconds(5))) return true;
        if (before || last_notices_.empty()) return fail("the form " + form.caption() + " did not close on Cancel");
        said("(its give-up refused: saved as it stands)");
        memo_as_shown(form, m);
        if (!press(form, "?OK", {{"*", rt::Button::No}})) return false;
        if (!form.is_open()) return saved();
        return fail("the memo form neither gave its memo up nor saved it");
    };
    if (end < 7) {
        if (!press(form, "?OK", {{"*", rt::Button::No}})) return false;
        if (!form.is_open()) return saved();
        return give_up("the save was refused");
    }
    if (end == 9) {
        const int answer = pick(std::vector<int>{rt::Button::Yes, rt::Button::No, rt::Button::Cancel});
        note(form, "", "close");
        last_messages_.clear();
        if (!form.close()) return fail("the memo form did not take its close box");
        if (!answer_boxes({{"Update Cancelled", answer}, {"*", rt::Button::No}})) return false;
        // A new memo with nothing typed since it opened (a copy of one without lines) closes
        // unasked, given up.
        if (!form.is_open()) return answer == rt::Button::Yes && asked_to_save() ? saved() : true;
    }
    return give_up("given up");
}

// Add or Copy: the customer typed first (a copy keeps its source's), then in the draw's order
// lines typed, the invoice number (a fill, corrected at times to another invoice), the kind of
// credit, the shipping.
inline bool Clerk::new_memo(bool copy) {
    auto browse = open_memos();
    if (!browse) return false;
    Memo m;
    if (copy) {
        const int32_t from = choose_memo(browse, [](const Memo& x) { return !x.voided; });
        if (!from) return true;
        if (!press(browse, "?COPYBUTTON")) return false;
        for (MemoLine l : memos_[from].lines) {
            l.returned = false;  // a copy moves no goods
            m.lines.push_back(l);
        }
    } else if (!press(browse, "?INSERT")) {
        return false;
    }
    auto form = wait("Add a Credit Memo...");
    if (!form) return false;
    m.no = int32_t(rt::to_number(form.text("?CRE:CREDITMEMONO")));
    if (!copy && !type(form, "?CRE:CUSTOMERNO", pick(Firm::customers()))) return false;
    std::vector<int> order = {0, 1, 2, 3, 4};
    std::shuffle(order.begin(), order.end(), rng_);
    for (int what : order) {
        bool ok = true;
        switch (what) {
        case 0: ok = chance(copy ? 30 : 70) ? memo_lines_typed(form, m, 1 + int(rng_() % 2)) : true; break;
        case 1: ok = chance(copy ? 10 : 40) ? memo_invoice(form, m, false) : true; break;
        case 2: ok = kMemoFillCorrected && chance(15) ? memo_invoice(form, m, false) : true; break;
        case 3: ok = chance(50) ? memo_kind(form) : true; break;
        case 4: ok = chance(25) ? memo_shipping(form) : true; break;
        }
        if (!ok) return false;
    }
    return memo_finish(form, m, nullptr);
}

// Change of a saved memo: in the draw's order its invoice number, its order number, its shipping,
// a line tried (refused once saved).
inline bool Clerk::change_memo() {
    auto browse = open_memos();
    if (!browse) return false;
    const int32_t no = choose_memo(browse, [](const Memo& x) { return !x.voided; });
    if (!no) return true;
    const Memo before = memos_[no];
    if (!press(browse, "?CHANGE")) return false;
    auto form = wait("Change a Credit Memo...");
    if (!form) return false;
    Memo m = before;
    std::vector<int> order = {0, 1, 2, 3};
    std::shuffle(order.begin(), order.end(), rng_);
    for (int what : order) {
        bool ok = true;
        switch (what) {
        case 0: ok = kMemoInvoiceChanged && chance(30) ? memo_invoice(form, m, true) : true; break;
        case 1:
            ok = chance(40) && !form.disabled("?CRE:PONUMBER") ? type(form, "?CRE:PONUMBER", "PO-" + std::to_string(rng_() % 100))
                                                              : true;
            break;
        case 2: ok = chance(40) ? memo_shipping(form) : true; break;
        case 3: ok = chance(15) ? memo_lines_typed(form, m, 1) : true; break;
        }
        if (!ok) return false;
    }
    return memo_finish(form, m, &before);
}

inline bool Clerk::void_memo() {
    auto browse = open_memos();
    if (!browse) return false;
    const int32_t no = choose_memo(browse, [](const Memo& x) { return !x.voided; });
    if (!no || browse.disabled("?VOIDBUTTON")) return true;
    const bool yes = chance(80);
    last_notices_.clear();
    if (!press(browse, "?VOIDBUTTON", {{"Excuse me...", yes ? rt::Button::Yes : rt::Button::No}})) return false;
    if (!yes || !last_notices_.empty()) return true;  // not asked for, or refused
    Memo& m = memos_[no];
    book_memo(m, -1, true);
    m.voided = true;
    return true;
}

inline bool Clerk::delete_memo() {
    auto browse = open_memos();
    if (!browse) return false;
    const int32_t no = choose_memo(browse);
    if (!no || browse.disabled("?DELETE")) return true;
    const bool yes = chance(80), out = chance(60);
    last_notices_.clear();
    if (!press(browse, "?DELETE",
               {{"Confirm Delete", yes ? rt::Button::Yes : rt::Button::No},
                {"Excuse me...", out ? rt::Button::Yes : rt::Button::No}}))
        return false;
    const auto listed = listed_memos(browse);
    const bool listed_still = std::find(listed.begin(), listed.end(), no) != listed.end();
    if (!yes) return listed_still || fail("credit memo " + std::to_string(no) + " went though its delete was not confirmed");
    if (!last_notices_.empty()) return true;  // refused
    // The highest number freed is the next new memo's: another station's may be listed under it
    // already.
    if (listed_still) said("(credit memo " + std::to_string(no) + " listed again: another station's new memo has its number)");
    book_memo(memos_[no], -1, out);
    memos_.erase(no);
    return true;
}

// ---- purchase orders ----
// What the orders hold on order of each item, and what the firm owes its vendor, worked out
// again from every order the clerk knows (and what deleted orders left on order).
inline void Clerk::recount_orders() {
    for (const auto& [no, on_hand] : Firm::items()) model.on_order[no] = 0;
    for (const auto& [stock, q] : orphan_on_order_) model.on_order[stock] += q;
    Cents owed = 0;
    for (const auto& [no, o] : orders_) {
        for (const auto& [stock, q] : on_order_of(o)) model.on_order[stock] += q;
        // A void order's payments stay on record: the vendor holds them as the firm's credit.
        owed += (o.voided ? 0 : o.total) - order_paid(o);
    }
    model.vendor_balance[Firm::kVendor] = owed - paid_on_account_;
}

// Per tracked item, what an order keeps on order: its lines' quantity, or once receiving has
// made its rows, what the item's row still has due (never below 0).
inline std::map<std::string, double> Clerk::on_order_of(const Order& o) const {
    std::map<std::string, double> out;
    if (o.voided) return out;
    for (const auto& l : o.lines)
        if (tracked(l.stock) && !o.rows.count(l.stock)) out[l.stock] += l.quantity;
    for (const auto& [stock, r] : o.rows)
        if (tracked(stock)) out[stock] += std::max(0.0, r.due);
    return out;
}

inline Cents Clerk::order_paid(const Order& o) const {
    Cents p = 0;
    for (Cents c : o.payments) p += c;
    return p;
}

inline Driven Clerk::open_orders() { return open_menu("BRW:PURCHASEORDER", "Purchase Orders..."); }

inline int32_t Clerk::choose_order(Driven& browse, const std::function<bool(const Order&)>& want) {
    const auto numbers = listed(browse, "PO #");
    std::vector<int> rows;
    for (size_t i = 0; i < numbers.size(); ++i) {
        auto it = orders_.find(numbers[i]);
        if (it != orders_.end() && (!want || want(it->second))) rows.push_back(int(i) + 1);
    }
    if (rows.empty()) return 0;
    const int row = pick(rows);
    if (!select(browse, "?LIST", row)) return 0;
    return numbers[size_t(row - 1)];
}

// Lines through the order's line form: tracked items the order does not hold yet, 1 to 6 of
// each (an untracked item is left out: receiving raises the on hand of any item it finds).
inline bool Clerk::order_lines_typed(Driven& form, Order& o, int n) {
    if (form.disabled("?INSERT")) return true;  // paid: the lines stay as they are
    if (!press(form, "?INSERT")) return false;
    auto f = wait("Add Items to Purchase Order...");
    if (!f) return false;
    for (int i = 0; i < n; ++i) {
        std::vector<std::string> free;
        for (const auto& [stock, on_hand] : Firm::items())
            if (tracked(stock) && std::none_of(o.lines.begin(), o.lines.end(), [&](const OrderLine& l) { return l.stock == stock; }))
                free.push_back(stock);
        if (free.empty()) break;
        OrderLine l{pick(free), double(1 + rng_() % 6)};
        if (!type(f, "?PUD:STOCKNO", l.stock)) return false;
        if (!type(f, "?PUD:QUANTITY", std::to_string(int(l.quantity)))) return false;
        if (!press(f, "?OK", {{"*", rt::Button::No}})) return false;
        if (!f.is_open()) return fail("the order's line form closed on OK");
        o.lines.push_back(l);
    }
    if (!press(f, "?CANCEL")) return false;
    return ui_->wait_closed(f, kWait) || fail("the order's line form did not close");
}

// A line's quantity raised (or lowered) through the line form, or the line deleted.
inline bool Clerk::order_line_changed(Driven& form, Order& o) {
    const auto rows = form.rows("?LIST");
    if (rows.empty() || rows.size() != o.lines.size() || form.disabled("?CHANGE")) return true;
    const size_t at = rng_() % rows.size();
    const auto parts = form.column("?LIST", 3);
    if (!select(form, "?LIST", int(at) + 1)) return false;
    // The line the list shows there, by its part number (the firm's are "P-" and the stock number).
    std::string shown = at < parts.size() ? rt::CLIP(parts[at]) : std::string();
    if (shown.rfind("P-", 0) == 0) shown = shown.substr(2);
    auto it = std::find_if(o.lines.begin(), o.lines.end(), [&](const OrderLine& l) { return l.stock == shown; });
    if (it == o.lines.end()) it = o.lines.begin() + long(at);
    if (chance(30)) {
        const bool yes = chance(85);
        if (!press(form, "?DELETE", {{"Confirm Delete", yes ? rt::Button::Yes : rt::Button::No}, {"*", rt::Button::No}}))
            return false;
        if (form.rows("?LIST").size() == rows.size() - 1) o.lines.erase(it);
        return true;
    }
    if (!press(form, "?CHANGE")) return false;
    auto f = wait("Change Items on Purchase Order...");
    if (!f) return false;
    const double q = double(1 + rng_() % 9);
    if (!type(f, "?PUD:QUANTITY", std::to_string(int(q)))) return false;
    if (!press(f, "?OK", {{"*", rt::Button::No}})) return false;
    if (f.is_open()) return give_up_form(f);
    it->quantity = q;
    return true;
}

// OK, Cancel or the close box; the order as the form shows it at its save.
inline bool Clerk::order_finish(Driven& form, Order& o, const Order* before) {
    const int end = int(rng_() % 10);
    o.total = money(form.text("?PUR:TOTALDUE"));
    auto saved = [&] {
        orders_[o.no] = o;
        recount_orders();
        return true;
    };
    // A saved order's lines are stored as they are entered, given up or not.
    auto given_up = [&] {
        if (before && before->lines.size() + o.lines.size() > 0) {
            // The form posts the lines as they stand, its header as read: the total follows them.
            Order kept = *before;
            kept.lines = o.lines;
            kept.total = o.total;
            orders_[o.no] = kept;
            recount_orders();
        }
        return true;
    };
    if (end < 7) {
        if (!press(form, "?OK", {{"*", rt::Button::No}})) return false;
        if (!form.is_open()) return saved();
        return give_up_form(form) && given_up();
    }
    if (end == 9) {
        const int answer = pick(std::vector<int>{rt::Button::Yes, rt::Button::No, rt::Button::Cancel});
        note(form, "", "close");
        if (!form.close()) return fail("the order form did not take its close box");
        if (!answer_boxes({{"Update Cancelled", answer}, {"*", rt::Button::No}})) return false;
        if (!form.is_open()) return answer == rt::Button::Yes ? saved() : given_up();
    }
    return give_up_form(form, "given up") && given_up();
}

// An order for a customer, with the customer's invoice it offers to make: the report setup's
// " Print Customer Shipping on Purchase Orders." ticked first (the order form then shows the
// customer, and wants one), the vendor, the customer and lines typed, OK, and "Do you wish to
// create an Invoice for the Customer?" answered Yes; the box cleared again afterwards, so that
// the other orders want no customer. The invoice is the clerk's: its customer's, of the order's
// lines, at the total the invoice list shows. The report setup is the firm's: one station.
inline bool Clerk::order_for_customer() {
    const std::string box = "?SER:PRINTCUSTOMERSHIPPINGADDRESS";
    bool set = false;
    if (!report_setup(box, true, set)) return false;
    if (!set) return true;
    const bool made = order_with_invoice();
    bool cleared = false;
    if (!failure.empty() || !report_setup(box, false, cleared)) return false;
    return (cleared || fail("the report setup kept customers on the orders")) && made;
}

inline bool Clerk::order_with_invoice() {
    // The invoices before, to tell the order's from them.
    std::set<int32_t> before;
    {
        auto list = open_invoices();
        if (!list || !tall(list)) return false;
        for (int32_t no : listed(list, "Inv #")) before.insert(no);
        note(list, "", "close");
        list.close();
        if (!ui_->wait_closed(list, kWait) || !rt::wait_all_threads(kWait)) return fail("the invoice list did not close");
    }
    auto browse = open_orders();
    if (!browse || !press(browse, "?INSERT")) return false;
    auto form = wait("Add a Purchase Order...");
    if (!form) return false;
    Order o;
    o.no = int32_t(rt::to_number(form.text("?PUR:PORDERNO")));
    const std::string customer = pick(Firm::customers());
    if (!type(form, "?PUR:VENDOR", Firm::kVendor, {{"*", rt::Button::No}})) return false;
    if (!type(form, "?PUR:CUSTOMERNO", customer, {{"*", rt::Button::No}})) return false;
    if (!order_lines_typed(form, o, 1 + int(rng_() % 2))) return false;
    if (o.lines.empty()) return give_up_form(form, "no lines");
    o.total = money(form.text("?PUR:TOTALDUE"));
    if (!press(form, "?OK", {{"Excuse Me!...", rt::Button::Yes}, {"*", rt::Button::No}})) return false;
    if (form.is_open()) return give_up_form(form);
    orders_[o.no] = o;
    recount_orders();
    note(browse, "", "close");
    browse.close();
    if (!ui_->wait_closed(browse, kWait) || !rt::wait_all_threads(kWait)) return fail("the order list did not close");
    auto list = open_invoices();
    if (!list || !tall(list)) return false;
    const auto numbers = listed(list, "Inv #");
    const auto customers = listed_text(list, {"Cust #"});
    const auto totals = listed_text(list, {"Total"});
    note(list, "", "close");
    list.close();
    if (!ui_->wait_closed(list, kWait) || !rt::wait_all_threads(kWait)) return fail("the invoice list did not close");
    Invoice inv;
    for (size_t r = 0; r < numbers.size() && r < customers.size() && r < totals.size(); ++r)
        if (!before.count(numbers[r])) {
            if (inv.no) return fail("the order for " + customer + " made more than one invoice");
            inv.no = numbers[r];
            inv.customer = customers[r];
            inv.total = money(totals[r]);
        }
    if (!inv.no) return fail("the order for " + customer + " made no invoice");
    if (!rt::equal_nocase(inv.customer, customer))
        return fail("the order for " + customer + " made invoice " + std::to_string(inv.no) + " for " + inv.customer);
    inv.blank_cycle = true;
    for (const auto& l : o.lines) inv.lines.push_back(Line{l.stock, {}, l.quantity});
    said("(purchase order " + std::to_string(o.no) + " made invoice " + std::to_string(inv.no) + " of " +
         amount_text(inv.total) + ")");
    invoices_[inv.no] = inv;
    book(inv, 1);
    return true;
}

// Add or Copy: the vendor typed (a copy keeps its source's), lines, then OK, Cancel or close.
inline bool Clerk::new_order(bool copy) {
    if (!copy && !two_stations && chance(12)) return order_for_customer();
    auto browse = open_orders();
    if (!browse) return false;
    Order o;
    if (copy) {
        const int32_t from = choose_order(browse, [](const Order& x) { return !x.voided; });
        if (!from || browse.disabled("?COPYBUTTON")) return true;
        if (!press(browse, "?COPYBUTTON")) return false;
        o.lines = orders_[from].lines;
    } else if (!press(browse, "?INSERT")) {
        return false;
    }
    auto form = wait("Add a Purchase Order...");
    if (!form) return false;
    o.no = int32_t(rt::to_number(form.text("?PUR:PORDERNO")));
    if (!copy && !type(form, "?PUR:VENDOR", Firm::kVendor, {{"*", rt::Button::No}})) return false;
    if (!copy || chance(30))
        if (!order_lines_typed(form, o, 1 + int(rng_() % 3))) return false;
    return order_finish(form, o, nullptr);
}

// Change of an order not received yet: a line raised or lowered, added or deleted.
inline bool Clerk::change_order() {
    auto browse = open_orders();
    if (!browse) return false;
    const int32_t no = choose_order(browse, [](const Order& x) { return !x.voided && x.rows.empty(); });
    if (!no) return true;
    const Order before = orders_[no];
    if (!press(browse, "?CHANGE")) return false;
    auto form = wait("Change a Purchase Order...");
    if (!form) return false;
    Order o = before;
    std::vector<int> order = {0, 1};
    std::shuffle(order.begin(), order.end(), rng_);
    for (int what : order) {
        const bool ok = what == 0 ? (chance(50) ? order_lines_typed(form, o, 1) : true)
                                  : (kOrderLineChanged && chance(60) ? order_line_changed(form, o) : true);
        if (!ok) return false;
    }
    return order_finish(form, o, &before);
}

inline bool Clerk::void_order() {
    auto browse = open_orders();
    if (!browse) return false;
    const int32_t no = choose_order(browse, [](const Order& x) { return !x.voided; });
    if (!no || browse.disabled("?VOIDBUTTON")) return true;
    const bool yes = chance(80);
    last_notices_.clear();
    if (!press(browse, "?VOIDBUTTON", {{"Excuse me...", yes ? rt::Button::Yes : rt::Button::No}})) return false;
    if (!yes || !last_notices_.empty()) return true;  // not asked for, or refused (received and owed)
    Order& o = orders_[no];
    o.voided = true;
    o.rows.clear();  // its rows not posted go; what was received stays on hand
    recount_orders();
    return true;
}

inline bool Clerk::delete_order() {
    auto browse = open_orders();
    if (!browse) return false;
    // An order deleted with its units kept on order (answered No, or received with some still
    // due): each item keeps them as held by no open order (kOrderDeleteKeepsOnOrder).
    const int32_t no = choose_order(browse, [this](const Order& x) {
        if (kOrderDeleteKeepsOnOrder || x.voided || !x.received) return true;
        for (const auto& [stock, q] : on_order_of(x))
            if (q > 0) return false;
        return true;
    });
    if (!no || browse.disabled("?DELETE")) return true;
    const bool yes = chance(80), off = kOrderDeleteKeepsOnOrder ? chance(60) : true;
    last_messages_.clear();
    last_notices_.clear();
    if (!press(browse, "?DELETE",
               {{"Confirm Delete", yes ? rt::Button::Yes : rt::Button::No},
                {"Excuse me...", off ? rt::Button::Yes : rt::Button::No}}))
        return false;
    bool asked = false, confirmed = false;
    for (const auto& m : last_messages_) {
        asked = asked || m.find("BackOrder portion") != std::string::npos;
        confirmed = confirmed || m.rfind("Confirm Delete", 0) == 0;
    }
    const auto numbers = listed(browse, "PO #");
    const bool listed_still = std::find(numbers.begin(), numbers.end(), no) != numbers.end();
    // The list alone cannot tell at two stations: a new order there takes the highest number
    // again once this one is gone. Confirmed and not refused, it went.
    const bool went = yes && confirmed && last_notices_.empty();
    if (listed_still && !(two_stations && went)) return true;  // kept, or refused
    if (!yes) return fail("purchase order " + std::to_string(no) + " went though its delete was not confirmed");
    const Order o = orders_[no];
    // Left on order: a received or void order's units, or an order's the clerk kept there.
    if (!(asked && off))
        for (const auto& [stock, q] : on_order_of(o)) orphan_on_order_[stock] += q;
    model.paid_out[Firm::kVendor] -= order_paid(o);  // its payment rows go with it
    std::erase_if(vendor_rows_, [no](const VendorPaid& r) { return r.order == no; });
    // The business expenses its payments recorded stay: the money was spent.
    orders_.erase(no);
    recount_orders();
    return true;
}

// The order's Payment from the browse: a payment added (what it owes or less), the business
// expense declined or not; the list closed.
inline bool Clerk::order_payment() {
    auto browse = open_orders();
    if (!browse) return false;
    const int32_t no = choose_order(browse, [](const Order& x) { return !x.voided; });
    if (!no || browse.disabled("?PAYMENTBUTTON")) return true;
    if (!press(browse, "?PAYMENTBUTTON")) return false;
    auto list = wait("Browsing Purchase Order Payment History for PO #: *");
    if (!list) return false;
    return vendor_payment_added(list, no);
}

// Receive from the browse: the order's rows (made on the first receive), one changed to an
// amount in part, in full or beyond what is due (asked, either way), or a posted row reopened
// to note the vendor's invoice number; that row tagged and posted with Update, or left.
inline bool Clerk::receive_order() {
    // An order's received-stock rows are one set for both stations: what one clerk entered on a
    // row the other may post, which this clerk's model cannot follow. At two stations the clerk
    // leaves receiving alone (the postings' walk at two stations receives).
    if (two_stations) return true;
    auto browse = open_orders();
    if (!browse) return false;
    const int32_t no = choose_order(browse, [](const Order& x) { return !x.voided && !x.lines.empty(); });
    if (!no || browse.disabled("?RECEIVEDBUTTON")) return true;
    if (!press(browse, "?RECEIVEDBUTTON")) return false;
    auto w = wait("Select Purchase Order Stock Items Received for PO #: *");
    if (!w) return false;
    Order& o = orders_[no];
    if (o.rows.empty())
        for (const auto& l : o.lines) o.rows[l.stock] = {l.quantity, l.quantity};
    const auto stocks = w.column("?LIST", 4);
    if (stocks.empty()) return true;
    const size_t at = rng_() % stocks.size();
    const std::string stock = rt::CLIP(stocks[at]);
    auto row = o.rows.find(stock);
    if (row == o.rows.end()) return fail("the receiving list shows " + stock + ", not on the order's rows");
    if (!select(w, "?LIST", int(at) + 1)) return false;
    if (w.disabled("?CHANGE")) return true;  // received in full
    if (!press(w, "?CHANGE")) return false;
    auto f = wait("Update Receive Amounts...");
    if (!f) return false;
    const int how = int(rng_() % 4);  // in part, in full, beyond, only the vendor's invoice number
    const double due = std::max(0.0, row->second.due);
    double amount = how == 0 ? double(1 + rng_() % 3) : how == 1 ? due : due + double(1 + rng_() % 2);
    if (how == 3) {
        if (!type(f, "?STS:VENDORINVOICENO", "V-" + std::to_string(rng_() % 1000))) return false;
    } else {
        if (amount <= 0) amount = 1;
        if (!type(f, "?STS:AMOUNTRECEIVED", std::to_string(int(amount)))) return false;
    }
    const double entered = rt::to_number(rt::trim(f.text("?STS:AMOUNTRECEIVED")));
    const bool beyond = chance(70);
    if (!press(f, "?OK", {{"Excuse me...", beyond ? rt::Button::Yes : rt::Button::No}})) return false;
    if (f.is_open()) return give_up_form(f, "kept to what is due");
    row->second.pending = entered;
    if (chance(20) || w.disabled("?TAGONE")) return true;  // entered, not posted yet
    if (!select(w, "?LIST", int(at) + 1) || !press(w, "?TAGONE")) return false;
    last_notices_.clear();
    if (!press(w, "?PRINTBUTTON")) return false;
    if (!last_notices_.empty()) return true;  // refused: nothing posted
    ReceiptRow& r = row->second;
    if (tracked(stock)) model.on_hand[stock] += r.pending;
    r.due -= r.pending;
    r.pending = 0;
    o.received = true;
    recount_orders();
    return true;
}

// A vendor payment records a business expense unless its box says not to.
inline bool Clerk::records_vendor_expense(Driven& f) {
    return !f.has("?VEF:DONOTPOSTBUSINESSEXPENSE") || f.value("?VEF:DONOTPOSTBUSINESSEXPENSE") != "1";
}

// ---- the vendor's ledger ----
// Vendors: the vendor's Finance (its ledger); Add: a payment typed against one of the clerk's
// orders (what it owes or less) or on account with no order, the business expense declined or
// not; OK (refused for an order paid off) or Cancel.
inline bool Clerk::vendor_payment() {
    auto browse = open_menu("BRW:VENDOR", "Vendors...");
    if (!browse) return false;
    if (browse.rows("?LIST").empty() || !select(browse, "?LIST", 1)) return true;
    if (browse.disabled("?FINANCEBUTTON")) return true;  // no ledger rows yet
    if (!press(browse, "?FINANCEBUTTON")) return false;
    auto ledger = wait(std::string("Browsing Finance History of ") + Firm::kVendor);
    if (!ledger) return false;
    if (ledger.disabled("?INSERT")) return true;
    if (!press(ledger, "?INSERT")) return false;
    auto f = wait("Add Finance Information...");
    if (!f) return false;
    std::vector<int32_t> open;
    for (const auto& [no, o] : orders_)
        if (!o.voided) open.push_back(no);
    const int32_t order = !open.empty() && chance(60) ? pick(open) : 0;
    if (!type(f, "?VEF:PORDERNO", std::to_string(order))) return false;
    if (chance(50) && !f.disabled("?VEF:DONOTPOSTBUSINESSEXPENSE"))
        if (!check(f, "?VEF:DONOTPOSTBUSINESSEXPENSE", f.value("?VEF:DONOTPOSTBUSINESSEXPENSE") != "1")) return false;
    Cents amount = Cents(100 + rng_() % 5000);
    if (order) {
        const Order& o = orders_[order];
        const Cents owed = o.total - order_paid(o);
        if (owed > 100) amount = chance(40) ? owed : Cents(100 + rng_() % uint64_t(owed - 99));
    }
    if (!type(f, "?VEF:AMOUNTPAID", amount_text(amount))) return false;
    amount = money(f.text("?VEF:AMOUNTPAID"));
    if (chance(10)) return give_up_form(f, "given up");
    const bool expense = records_vendor_expense(f);
    last_messages_.clear();
    if (!press(f, "?OK", {{"*", rt::Button::No}})) return false;
    if (f.is_open()) return give_up_form(f);  // refused: nothing paid
    bool paid_off = false;
    for (const auto& m : last_messages_) paid_off = paid_off || m.rfind("Whoops!...", 0) == 0;
    if (paid_off || amount == 0) return true;
    if (expense) vendor_expenses_[order] += amount, book_figures();
    if (order) orders_[order].payments.push_back(amount);
    else paid_on_account_ += amount;
    vendor_rows_.push_back({order, amount, expense});
    model.paid_out[Firm::kVendor] += amount;
    recount_orders();
    return true;
}

}  // namespace clerk
