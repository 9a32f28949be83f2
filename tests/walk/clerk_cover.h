#pragma once
// The clerk's steps that reach the last postings the others left (included by clerk.h; members
// of clerk::Clerk): the firm's kit sold on an invoice's line, and a back-order run's delivery
// taken back through the invoice list, voided or deleted with its goods or without.
//
// The kit: at one station a line now and then sells KIT, within what the model holds on hand.
// Its components leave stock with it (the kits on hand held them), so the model moves only the
// kit's own on hand; a void, or a delete with the goods back, brings the kits back, holding
// their components again.
//
// A delivery taken back: the back-order run records each new invoice it made (its customer and
// total, where the setup had the run charge the units, and the units it took off each of the
// clerk's invoices by item). Voided, or deleted, its charge leaves its customer's balance. The
// units go back to the lines they filled while those lines' invoice still stands (its customer
// the delivery's, not a quote or void): always where they were charged on those lines, else
// only with the goods back (gone with the goods, that line stays as it is); on hand does not
// move. A delivery whose invoice no longer stands was a sale of its own: its goods simply come
// back (refused where the units were charged on that invoice). The invoices the units went back
// to are totalled as the list shows them, and their lines read from their form against the
// clerk's. A delivery whose units came off an invoice the clerk
// does not know, or off one that lost a line since, is left alone: the clerk cannot tell where
// they go.

namespace clerk {

// A line's item: the firm's kit now and then where `kit` (not on a recurring invoice, whose
// renewals sell it again unseen), at one station only (the other clerk's sales of it are unseen
// there), else one of the firm's items.
inline std::string Clerk::line_stock(bool kit) {
    if (kit && !two_stations && chance(12)) return kKit;
    const auto items = Firm::items();
    return items[rng_() % items.size()].first;
}

// Whether a box of the company setup's Inventory tab is ticked, as the form shows it; the form
// given up with Cancel.
inline bool Clerk::setup_box_on(const std::string& box, bool& on) {
    auto f = open_menu("UPD:SETUP", "Setup Quorvix...");
    if (!f) return false;
    note(f, "?TAB3", "choose tab");
    if (!f.choose_tab("?TAB3")) return fail("could not choose the Inventory tab of " + f.caption());
    if (!answer_boxes()) return false;
    on = f.value(box) == "1";
    said("(the setup's " + box + (on ? " is ticked)" : " is not ticked)"));
    if (!press(f, "?CANCEL", {{"*", rt::Button::Yes}})) return false;
    return ui_->wait_closed(f, kWait) || fail("the setup did not close on Cancel");
}

inline bool Clerk::delivery_back() {
    if (two_stations || deliveries_.empty()) return true;
    std::vector<int32_t> numbers;
    for (const auto& [no, d] : deliveries_) numbers.push_back(no);
    const int32_t no = pick(numbers);
    const Delivery d = deliveries_[no];
    // Where each part goes: back to a standing invoice of the delivery's customer, or, with that
    // invoice gone or void or a quote, nowhere but stock.
    std::vector<bool> stands;
    if (!d.known) return true;
    for (const auto& p : d.parts) {
        const Invoice* from = find(p.from);
        const bool live = from && !from->voided && !from->quote;
        if (live && (from->customer != d.customer || reshaped_.count(p.from))) return true;
        stands.push_back(live);
    }
    auto browse = open_invoices();
    if (!browse || !tall(browse)) return false;
    const int row = invoice_row(browse, no);
    if (!row) return fail("the back-order run's invoice " + std::to_string(no) + " is not listed");
    if (!select(browse, "?LIST", row)) return false;
    const bool voids = chance(50);
    const bool yes = chance(85), back = chance(60);
    said("(the clerk takes the delivery " + std::to_string(no) + " back: " + (voids ? "Void)" : "Delete)"));
    last_notices_.clear();
    last_messages_.clear();
    bool goods = true;
    if (voids) {
        if (browse.disabled("?VOIDBUTTON")) return true;
        if (!press(browse, "?VOIDBUTTON", {{"Excuse me...", yes ? rt::Button::Yes : rt::Button::No}})) return false;
    } else {
        if (browse.disabled("?DELETE")) return true;
        if (!press(browse, "?DELETE",
                   {{"Confirm Delete", yes ? rt::Button::Yes : rt::Button::No},
                    {"Excuse me...", back ? rt::Button::Yes : rt::Button::No}}))
            return false;
        bool asked = false;
        for (const auto& m : last_messages_) asked = asked || m.rfind("Excuse me...", 0) == 0;
        goods = back || !asked;
    }
    if (!yes || !last_notices_.empty()) return true;  // not asked for, or refused
    said(std::string("(the delivery ") + std::to_string(no) + (voids ? " voided" : " deleted") +
         (goods ? ", its goods back)" : ", its goods gone)"));
    model.customer_balance[d.customer] -= d.total;
    std::set<int32_t> totalled;
    for (size_t i = 0; i < d.parts.size(); ++i) {
        const DeliveredPart& p = d.parts[i];
        if (!stands[i]) {
            if (goods && tracked(p.stock)) model.on_hand[p.stock] += p.units;
            continue;
        }
        if (!d.charged && !goods) continue;
        Invoice& from = *find(p.from);
        auto line = std::find_if(from.lines.rbegin(), from.lines.rend(), [&](const Line& l) { return l.stock == p.stock; });
        if (line == from.lines.rend()) return fail("invoice " + std::to_string(p.from) + " has no line of " + p.stock);
        line->quantity += p.units;
        totalled.insert(p.from);
    }
    deliveries_.erase(no);
    if (voids) voided_deliveries_.insert(no);
    note(browse, "", "close");
    browse.close();
    if (!ui_->wait_closed(browse, kWait) || !rt::wait_all_threads(kWait)) return fail("the invoice list did not close");
    for (int32_t from : totalled)
        if (!total_from_list(*find(from)) || !lines_as_held(from)) return false;
    return true;
}

// The invoice's lines as its form lists them, by item, against what the clerk holds of them;
// the form given up with Cancel.
inline bool Clerk::lines_as_held(int32_t no) {
    auto browse = open_invoices();
    if (!browse || !tall(browse)) return false;
    const int row = invoice_row(browse, no);
    if (!row) return fail("invoice " + std::to_string(no) + " is not listed");
    if (!select(browse, "?LIST", row) || !press(browse, "?CHANGE")) return false;
    auto form = wait("Change the Invoice...");
    if (!form) return false;
    const auto headers = form.headers("?LIST");
    const auto q = std::find_if(headers.begin(), headers.end(), [](const std::string& h) {
        return rt::CLIP(h) == "Qty" || rt::CLIP(h) == "Quantity";
    });
    if (q == headers.end()) return fail("the invoice's line list shows no quantity");
    const auto stocks = form.column("?LIST", 3);
    const auto units = form.column("?LIST", int(q - headers.begin()) + 1);
    std::map<std::string, double> shown, held;
    for (size_t r = 0; r < stocks.size() && r < units.size(); ++r) shown[rt::CLIP(stocks[r])] += rt::to_number(units[r]);
    for (const auto& l : find(no)->lines) held[l.stock] += l.quantity;
    for (auto& [stock, u] : held)
        if (std::abs(shown[stock] - u) > 1e-9)
            return fail("invoice " + std::to_string(no) + " lists " + std::to_string(shown[stock]) + " of " + stock +
                        ", the clerk holds " + std::to_string(u));
    if (!press(form, "?CANCEL", {{"*", rt::Button::Yes}})) return false;
    return ui_->wait_closed(form, kWait) || fail("the invoice form did not close on Cancel");
}

}  // namespace clerk
