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
        if (!l.serial.empty()) model.serial_sold[{l.stock, l.serial}] = sign < 0;
    }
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

inline std::vector<int32_t> Clerk::listed_memos(Driven& browse) {
    const auto headers = browse.headers("?LIST");
    const auto at = std::find(headers.begin(), headers.end(), "Memo #");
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
    for (const auto& [no, inv] : invoices_) (inv.quote || inv.voided ? refused : live).push_back(no);
    const bool refusal = !refused.empty() && (live.empty() || chance(10));
    if (!refusal && live.empty()) return true;
    const int32_t no = pick(refusal ? refused : live);
    const Invoice& inv = *find(no);
    const bool take_customer = chance(60), whole = chance(65);
    const size_t rows_before = form.rows("?LIST").size();
    last_messages_.clear();
    if (!type(form, "?CRE:INVOICENO", std::to_string(no),
              {{"Whoops...", take_customer ? rt::Button::Yes : rt::Button::No},
               {"Pardon me...", whole ? rt::Button::Yes : rt::Button::No}}))
        return false;
    m.invoice = int32_t(rt::to_number(form.text("?CRE:INVOICENO")));
    bool filled = false;
    for (const auto& msg : last_messages_) filled = filled || msg.rfind("Pardon me...", 0) == 0;
    last_messages_.clear();
    if (saved || !filled || !whole) return true;
    for (const auto& l : inv.lines) m.lines.push_back({l.stock, l.serial, l.quantity, true});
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
    if (end < 7) {
        if (!press(form, "?OK", {{"*", rt::Button::No}})) return false;
        if (!form.is_open()) return saved();
        return give_up_form(form);
    }
    if (end == 9) {
        const int answer = pick(std::vector<int>{rt::Button::Yes, rt::Button::No, rt::Button::Cancel});
        note(form, "", "close");
        if (!form.close()) return fail("the memo form did not take its close box");
        if (!answer_boxes({{"Update Cancelled", answer}, {"*", rt::Button::No}})) return false;
        if (!form.is_open()) return answer == rt::Button::Yes ? saved() : true;
    }
    return give_up_form(form, "given up");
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
    if (!press(browse, "?DELETE",
               {{"Confirm Delete", yes ? rt::Button::Yes : rt::Button::No},
                {"Excuse me...", out ? rt::Button::Yes : rt::Button::No}}))
        return false;
    const auto listed = listed_memos(browse);
    if (std::find(listed.begin(), listed.end(), no) != listed.end()) return true;  // kept, or refused
    if (!yes) return fail("credit memo " + std::to_string(no) + " went though its delete was not confirmed");
    book_memo(memos_[no], -1, out);
    memos_.erase(no);
    return true;
}

}  // namespace clerk
