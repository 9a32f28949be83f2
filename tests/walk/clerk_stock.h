#pragma once
// The clerk's steps in the stock windows (included by clerk.h; members of clerk::Clerk).
//
// The clerk adds items of its own from the Inventory browse: tracked, untracked, numbered by
// serial number (the numbers added on the new item's form), kits (their component rows stored
// from the browse's Special Item list) and auction items; it copies them and the firm's items,
// deletes its own (no document holds them), keeps serial numbers (added, renamed, deleted; a
// sold one's change refused) and counts its items or changes their prices through the mass
// change. Its items carry a stock number and a manufacturer of its own ("W512N3", "WALK512"),
// so that a clerk at the other station never meets them.
//
// The model: an item's units on hand (its first figure; a serial-numbered item's numbers in
// stock; a mass count's figure), the kits on hand holding their components (a row stored takes
// kits x its amount from the component, a deleted one gives it back, kits added or taken away
// move every component by their rows), serial numbers in stock and sold.

namespace clerk {

inline void Clerk::own_tag() {
    if (tag_) return;
    tag_ = 100 + int(rng_() % 900);
}
inline std::string Clerk::maker() const { return "WALK" + std::to_string(tag_); }

inline bool Clerk::on_file(const std::string& no) const {
    for (const auto& [firm, units] : Firm::items())
        if (firm == no) return true;
    if (no == Firm::kSerialItem || no == "S2" || no == kKit) return true;
    auto it = items_.find(no);
    return it != items_.end() && !it->second.gone;
}

// Kits added (negative: taken apart) take their components' units by every row of theirs; a
// component that is not on file, or the kit itself, is skipped as the posting skips it.
inline void Clerk::move_kits(const std::string& kit, double kits) {
    for (const auto& [component, amount] : kit_rows_[kit])
        if (component != kit && on_file(component)) model.on_hand[component] -= kits * amount;
}

// Whether kits added (`kits` more of them, or a row's quantity used raised by `more` on `part`)
// leave every component something on hand (always, while kKitsBeyondOnHand is on).
inline bool Clerk::components_cover(const std::string& kit, double kits, const std::string& part, double more) const {
    if (kKitsBeyondOnHand) return true;
    const auto rows = kit_rows_.find(kit);
    const double on_hand = model.on_hand.count(kit) ? model.on_hand.at(kit) : 0;
    auto left = [&](const std::string& c) { return model.on_hand.count(c) ? model.on_hand.at(c) : 0; };
    if (!part.empty() && on_file(part) && left(part) - on_hand * more < 0) return false;
    if (rows != kit_rows_.end() && kits > 0)
        for (const auto& [c, amount] : rows->second)
            if (c != kit && on_file(c) && left(c) - kits * amount < 0) return false;
    return true;
}

// The kit's on hand set to `units`, its components following.
inline void Clerk::set_on_hand(const std::string& no, double units) {
    if (is_kit(no)) move_kits(no, units - model.on_hand[no]);
    model.on_hand[no] = units;
}

inline bool Clerk::is_kit(const std::string& no) const {
    if (no == kKit) return true;
    auto it = items_.find(no);
    return it != items_.end() && it->second.kit;
}

inline Driven Clerk::open_stock() { return open_menu("BRW:INVENTORY", "Inventory..."); }

// The row of the list whose column `header` shows `value` (0 when none); where the page does
// not show it, the tab's locator is typed first.
inline int Clerk::row_of(Driven& w, const std::string& header, const std::string& value, const std::string& locator) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto headers = w.headers("?LIST");
        const auto at = std::find(headers.begin(), headers.end(), header);
        if (at == headers.end()) return fail(w.caption() + " shows no " + header), 0;
        const auto col = w.column("?LIST", int(at - headers.begin()) + 1);
        for (size_t r = 0; r < col.size(); ++r)
            if (rt::equal_nocase(rt::CLIP(col[r]), value)) return int(r) + 1;
        if (attempt == 0) {
            if (locator.empty() || !w.has(locator) || w.hidden(locator) || w.disabled(locator)) return 0;
            if (!type(w, locator, value)) return 0;
        }
    }
    return 0;
}

// The item highlighted in the browse; false when it is not listed.
inline bool Clerk::select_item(Driven& browse, const std::string& no) {
    const int row = row_of(browse, "Stock #", no, "?SSTOCKNO");
    if (!row) return false;
    return select(browse, "?LIST", row);
}

// A form's OK that leaves it open; `saved` by what it shows after (a notice: refused).
inline bool Clerk::ok_notices(Driven& f) {
    last_notices_.clear();
    return press(f, "?OK", {{"*", rt::Button::No}});
}

inline bool Clerk::close_form(Driven& f) {
    if (!f.is_open()) return true;
    if (!press(f, "?CANCEL", {{"*", rt::Button::No}})) return false;
    return ui_->wait_closed(f, kWait) || fail("the form " + f.caption() + " did not close");
}

// The units a new or copied item is given on its form: Add Items (their new cost typed on the
// cost tab where the company keeps the average cost) or the on hand typed; nothing at times.
inline bool Clerk::first_units(Driven& f, double& units) {
    if (chance(25)) return true;
    const bool typed = chance(40) && !f.disabled("?STO:AMOUNTINSTOCK") && !f.find("?STO:AMOUNTINSTOCK")->readonly;
    if (typed) {
        const int n = int(rng_() % 30);
        if (!type(f, "?STO:AMOUNTINSTOCK", std::to_string(n))) return false;
        units = n;
        return true;
    }
    if (f.disabled("?ADDITEMS")) return true;
    const int n = 1 + int(rng_() % 10);
    if (!type(f, "?ADDITEMS", std::to_string(n))) return false;
    if (f.find("?NEWCOST") && !f.find("?NEWCOST")->hidden) {
        note(f, "?TAB2", "choose tab");
        if (!f.choose_tab("?TAB2") || !answer_boxes()) return fail("could not choose the cost tab");
        if (!type(f, "?NEWCOST", amount_text(Cents(100 + rng_() % 900)))) return false;
        note(f, "?TAB1", "choose tab");
        if (!f.choose_tab("?TAB1") || !answer_boxes()) return fail("could not choose the first tab");
    }
    units += n;
    return true;
}

// Serial numbers added on their list, opened by `button` of `w` for item `no`: each through its
// form. The numbers saved are returned.
inline bool Clerk::add_serials(Driven& w, const std::string& button, const std::string& no, int n,
                               std::vector<std::string>& added) {
    if (w.disabled(button) || w.hidden(button)) return true;
    if (!press(w, button)) return false;
    auto list = wait("Browse Stock #: " + no + " Serial #s...");
    if (!list) return false;
    for (int i = 0; i < n; ++i) {
        if (list.disabled("?INSERT")) break;
        if (!press(list, "?INSERT")) return false;
        auto f = wait("Add New Serial Number...");
        if (!f) return false;
        const std::string serial = no + "-S" + std::to_string(next_serial_++);
        if (!type(f, "?SEN:SERIALNO", serial)) return false;
        if (!ok_notices(f)) return false;
        if (!last_notices_.empty()) {
            if (!give_up_form(f)) return false;
            continue;
        }
        if (!close_form(f)) return false;
        added.push_back(serial);
    }
    if (!press(list, "?CLOSE")) return false;
    return ui_->wait_closed(list, kWait) || fail("the serial-number list did not close");
}

// Add: an item of the draw's kind, its stock number, its manufacturer, its box, its first units;
// OK (the form then stays for the next item and is closed) or Cancel. A serial-numbered item is
// given its numbers on its form's list before the save and is always saved.
inline bool Clerk::new_item() {
    own_tag();
    auto browse = open_stock();
    if (!browse) return false;
    if (browse.disabled("?INSERT")) return true;
    if (!press(browse, "?INSERT")) return false;
    auto f = wait("Add an Inventory Item...");
    if (!f) return false;
    StockItem item;
    item.no = "W" + std::to_string(tag_) + "N" + std::to_string(next_item_++);
    const int kind = int(rng_() % 10);  // 0-3 tracked, 4-5 untracked, 6-7 serial numbers, 8-9 a kit
    item.untracked = kind == 4 || kind == 5;
    item.serials = kind == 6 || kind == 7;
    item.kit = kind >= 8;
    if (!type(f, "?STO:STOCKNO", item.no)) return false;
    if (item.kit) {
        if (!check(f, "?STO:SPECIALITEM", true)) return false;
    } else {
        if (!type(f, "?STO:MANUFACTUR", maker())) return false;
        if (item.untracked && !check(f, "?STO:DONOTTRACKSTOCK", true)) return false;
        if (chance(25) && !f.disabled("?STO:AUCTIONITEM")) {
            if (!check(f, "?STO:AUCTIONITEM", true)) return false;
            item.auction = true;
        }
    }
    double units = 0;
    std::vector<std::string> numbers;
    if (item.serials) {
        if (!add_serials(f, "?SERIALNOBUTTON", item.no, 1 + int(rng_() % 3), numbers)) return false;
        units = double(numbers.size());
        if (numbers.empty()) item.serials = false;
    } else if (!item.untracked && !first_units(f, units)) {
        return false;
    }
    if (!item.serials && chance(10)) {
        said("(the clerk gives the item up)");
        return close_form(f);
    }
    if (!ok_notices(f)) return false;
    // Saved, the form stays for the next item; refused, it shows this one still.
    if (!f.is_open()) return fail("the form closed on its OK");
    const bool saved = last_notices_.empty() && rt::CLIP(f.text("?STO:STOCKNO")) != item.no;
    if (!close_form(f)) return false;
    if (!saved) return fail("the new item " + item.no + " was not saved");
    items_[item.no] = item;
    model.on_hand[item.no] = item.untracked ? 0 : units;
    for (const auto& s : numbers) model.serial_sold[{item.no, s}] = false;
    items_[item.no].numbers = numbers;
    return true;
}

// Copy of an item that is not a kit (the firm's or the clerk's own): the copy's number is the
// original's and "-1", refused while that item exists; it starts with nothing on hand and takes
// the clerk's manufacturer and first units.
inline bool Clerk::copy_item() {
    own_tag();
    // The firm's items at one station only: a copy of one is numbered alike at both.
    std::vector<std::string> from;
    if (!two_stations) from = {"S1", "S3", "NT", Firm::kSerialItem};
    for (const auto& [no, i] : items_)
        if (!i.gone && !i.kit) from.push_back(no);
    if (from.empty()) return true;
    const std::string original = pick(from);
    const std::string no = original + "-1";
    if (no.size() > 20) return true;
    auto browse = open_stock();
    if (!browse) return false;
    if (!select_item(browse, original)) return failure.empty();
    if (browse.disabled("?COPYBUTTON")) return true;
    last_notices_.clear();
    if (!press(browse, "?COPYBUTTON")) return false;
    if (!last_notices_.empty()) return true;  // the copy's number is taken
    auto f = wait("Add an Inventory Item...");
    if (!f) return false;
    if (rt::CLIP(f.text("?STO:STOCKNO")) != no)
        return fail("the copy of " + original + " is numbered " + f.text("?STO:STOCKNO"));
    StockItem item;
    item.no = no;
    item.untracked = !tracked(original);
    if (!type(f, "?STO:MANUFACTUR", maker())) return false;
    double units = 0;
    if (!item.untracked && !first_units(f, units)) return false;
    if (chance(10)) {
        said("(the clerk gives the copy up)");
        return close_form(f);
    }
    if (!ok_notices(f)) return false;
    // Saved, the form stays for the next item; refused, it shows this one still.
    if (!f.is_open()) return fail("the form closed on its OK");
    const bool saved = last_notices_.empty() && rt::CLIP(f.text("?STO:STOCKNO")) != item.no;
    if (!close_form(f)) return false;
    if (!saved) return true;  // refused (the other station's copy came first)
    // A number kept by an item deleted before comes back with the new one's rows.
    items_[item.no] = item;
    model.on_hand[item.no] = item.untracked ? 0 : units;
    return true;
}

// Delete of one of the clerk's items, confirmed or not: a kit gives its components back what
// its kits on hand held, its rows go; its serial numbers go with it.
inline bool Clerk::delete_item() {
    std::vector<std::string> own;
    for (const auto& [no, i] : items_)
        if (!i.gone) own.push_back(no);
    if (own.empty()) return true;
    const std::string no = pick(own);
    auto browse = open_stock();
    if (!browse) return false;
    if (!select_item(browse, no)) return fail("the clerk's item " + no + " is not listed");
    if (browse.disabled("?DELETE")) return true;
    const bool yes = chance(80);
    last_notices_.clear();
    if (!press(browse, "?DELETE", {{"Confirm Delete", yes ? rt::Button::Yes : rt::Button::No}})) return false;
    if (!yes || !last_notices_.empty()) return true;
    StockItem& item = items_[no];
    if (item.kit) {
        move_kits(no, -model.on_hand[no]);
        kit_rows_.erase(no);
    }
    for (const auto& s : item.numbers) model.serial_sold.erase({no, s});
    item.gone = true;
    model.on_hand[no] = 0;  // not on file: the check holds it to nothing
    return true;
}

// The serial numbers of an item (the firm's SER at one station, else the clerk's own) from the
// browse's Serial #s: a number added, a number in stock renamed or deleted, or a sold one's
// rename or delete tried and refused.
inline bool Clerk::serial_numbers() {
    own_tag();
    std::vector<std::string> with;
    if (!two_stations) with.push_back(Firm::kSerialItem);
    for (const auto& [no, i] : items_)
        if (!i.gone && i.serials) with.push_back(no);
    if (with.empty()) return true;
    const std::string no = pick(with);
    auto browse = open_stock();
    if (!browse) return false;
    if (!select_item(browse, no)) return fail("the item " + no + " is not listed");
    if (browse.disabled("?SERIALNOBUTTON")) return true;
    const int what = int(rng_() % 4);  // 0 add, 1 rename, 2 delete, 3 a sold one tried
    if (what == 0) {
        std::vector<std::string> added;
        if (!add_serials(browse, "?SERIALNOBUTTON", no, 1, added)) return false;
        for (const auto& s : added) {
            model.serial_sold[{no, s}] = false;
            model.on_hand[no] += 1;
            if (items_.count(no)) items_[no].numbers.push_back(s);
        }
        return true;
    }
    // The numbers the clerk may change: in stock and never sold (a number a document once held
    // stays that document's), or for the refusal one sold.
    std::vector<std::string> numbers;
    for (const auto& [key, sold] : model.serial_sold)
        if (key.first == no && (what == 3 ? sold && serial_owner_.count(key.second) && serial_owner_.at(key.second)
                                          : !sold && !serial_owner_.count(key.second) && !pending_serials_.count(key.second)))
            numbers.push_back(key.second);
    if (numbers.empty()) return true;
    const std::string serial = pick(numbers);
    if (!press(browse, "?SERIALNOBUTTON")) return false;
    auto list = wait("Browse Stock #: " + no + " Serial #s...");
    if (!list) return false;
    const int row = row_of(list, "Serial #", serial, "?SSERIALNO");
    if (!row) return fail("serial number " + serial + " of " + no + " is not listed");
    if (!select(list, "?LIST", row)) return false;
    const bool rename = what == 1 || (what == 3 && chance(50));
    last_notices_.clear();
    std::string renamed;
    bool changed = false;
    if (rename) {
        if (list.disabled("?CHANGE")) return true;
        if (!press(list, "?CHANGE")) return false;
        auto f = wait("Change Serial Number Information...");
        if (!f) return false;
        renamed = no + "-R" + std::to_string(next_serial_++);
        if (!type(f, "?SEN:SERIALNO", renamed)) return false;
        if (!ok_notices(f)) return false;
        changed = last_notices_.empty();
        if (f.is_open() && !(changed ? close_form(f) : give_up_form(f))) return false;
    } else {
        if (list.disabled("?DELETE")) return true;
        if (!press(list, "?DELETE", {{"Confirm Delete", rt::Button::Yes}})) return false;
        changed = last_notices_.empty();
    }
    if (what == 3) {
        if (changed) return fail("serial number " + serial + ", sold, was " + (rename ? "renamed" : "deleted"));
        return true;
    }
    if (!changed) return true;
    const std::pair<std::string, std::string> key{no, serial};
    model.serial_sold.erase(key);
    auto* own = items_.count(no) ? &items_[no].numbers : nullptr;
    if (own) own->erase(std::remove(own->begin(), own->end(), serial), own->end());
    if (rename) {
        model.serial_sold[{no, renamed}] = false;
        if (own) own->push_back(renamed);
    } else {
        model.on_hand[no] -= 1;
        // The list's close: an item with no number left stops being counted by them.
        if (own && own->empty()) items_[no].serials = false;
    }
    return true;
}

// A kit's component rows from the browse's Special Item list (the firm's KIT at one station,
// else the clerk's own kits): a row stored (its item picked from the stock list, its quantity
// used typed), one's quantity changed, or one deleted.
inline bool Clerk::kit_rows() {
    std::vector<std::string> choices;
    if (!two_stations) choices.push_back(kKit);
    for (const auto& [no, i] : items_)
        if (!i.gone && i.kit) choices.push_back(no);
    if (choices.empty()) return true;
    const std::string kit = pick(choices);
    auto& rows = kit_rows_[kit];
    const int what = rows.empty() ? 0 : int(rng_() % 3);  // 0 store, 1 change, 2 delete
    std::vector<std::string> parts;
    if (what == 0) {
        // The firm's items at one station only: the other clerk sells them unseen, and a kit's
        // guard on its components' on hand cannot know it.
        if (!two_stations)
            for (const std::string no : {"S1", "S2", "S3"})
                if (!rows.count(no)) parts.push_back(no);
        for (const auto& [no, i] : items_)
            if (!i.gone && !i.kit && !i.serials && !i.untracked && !rows.count(no)) parts.push_back(no);
    } else {
        for (const auto& [no, amount] : rows) parts.push_back(no);
    }
    if (parts.empty()) return true;
    const std::string part = pick(parts);
    auto browse = open_stock();
    if (!browse) return false;
    if (!select_item(browse, kit)) return fail("the kit " + kit + " is not listed");
    if (browse.disabled("?SPECIALITEMBUTTON")) return true;
    if (!press(browse, "?SPECIALITEMBUTTON")) return false;
    auto list = wait("Browsing Special Items List of Stock #: " + kit);
    if (!list) return false;
    const double kits = model.on_hand[kit];
    const double amount = double(1 + rng_() % 3);
    if (what != 2 && !components_cover(kit, 0, part, amount - (what == 1 ? rows[part] : 0))) return true;
    last_notices_.clear();
    if (what == 0) {
        if (list.disabled("?INSERT")) return true;
        if (!press(list, "?INSERT")) return false;
        auto f = wait("Add an Inventory Item...");
        if (!f) return false;
        if (!press(f, "?ITEMBUTTON")) return false;
        auto picker = wait("Select*");
        if (!picker) return false;
        const int row = row_of(picker, "Stock #", part, "?SSTOCKNO");
        if (!row) return fail("the stock list does not list " + part);
        if (!select(picker, "?LIST", row) || !press(picker, "?SELECT")) return false;
        if (!ui_->wait_closed(picker, kWait)) return fail("the stock list did not close on Select");
        if (!rt::equal_nocase(rt::CLIP(f.text("?SPE:STOCKNO1")), part))
            return fail("the component form shows " + f.text("?SPE:STOCKNO1") + ", not the item picked, " + part);
        if (!type(f, "?SPE:AMOUNT", std::to_string(int(amount)))) return false;
        if (chance(10)) return give_up_form(f, "the clerk gives the row up");
        if (!ok_notices(f)) return false;
        const bool saved = last_notices_.empty();
        if (f.is_open() && !(saved ? close_form(f) : give_up_form(f))) return false;
        if (!saved) return true;
        rows[part] = amount;
        if (part != kit && on_file(part)) model.on_hand[part] -= kits * amount;
        return true;
    }
    const int row = row_of(list, "Stock #", part, "");
    if (!row) return fail("the kit " + kit + " lists no row of " + part);
    if (!select(list, "?LIST", row)) return false;
    if (what == 1) {
        if (list.disabled("?CHANGE")) return true;
        if (!press(list, "?CHANGE")) return false;
        auto f = wait("Change an Inventory Item...");
        if (!f) return false;
        if (!type(f, "?SPE:AMOUNT", std::to_string(int(amount)))) return false;
        if (!ok_notices(f)) return false;
        const bool saved = last_notices_.empty();
        if (f.is_open() && !(saved ? close_form(f) : give_up_form(f))) return false;
        if (!saved) return true;
        if (on_file(part)) model.on_hand[part] -= kits * (amount - rows[part]);
        rows[part] = amount;
        return true;
    }
    if (list.disabled("?DELETE")) return true;
    const bool yes = chance(80);
    if (!press(list, "?DELETE", {{"Confirm Delete", yes ? rt::Button::Yes : rt::Button::No}})) return false;
    if (!yes || !last_notices_.empty()) return true;
    if (on_file(part)) model.on_hand[part] += kits * rows[part];
    rows.erase(part);
    return true;
}

// The mass change ("Change Inventory Items...") of the clerk's items, chosen by its
// manufacturer: a change of cost and prices, and at times their on hand counted to a figure
// (an item counted by its serial numbers keeps theirs); OK or Cancel.
inline bool Clerk::mass_change() {
    own_tag();
    auto f = open_menu("WIN:CHANGEINVENTORYRECORD", "Change Inventory Items...");
    if (!f) return false;
    static const std::vector<std::string> changes = {
        "Increase Cost/Price by a PerCent", "Increase Cost/Price by an Amount", "Decrease Cost/Price by a PerCent",
        "Decrease Cost/Price by an Amount", "Set All Items to Cost/Price"};
    if (!choose(f, "?FILTERCHOICE", "Manufactures Name")) return false;
    if (!type(f, "?FILTERNAME", maker())) return false;
    if (!choose(f, "?CHANGETYPE", pick(changes))) return false;
    if (chance(70) && !type(f, "?COST", std::to_string(1 + rng_() % 20))) return false;
    if (chance(50) && !f.disabled("?PRICE1") && !f.hidden("?PRICE1") && !type(f, "?PRICE1", std::to_string(1 + rng_() % 20)))
        return false;
    int counted = 0;
    if (chance(50)) {
        counted = 1 + int(rng_() % 40);
        if (!type(f, "?AMOUNTONHAND", std::to_string(counted))) return false;
    }
    if (chance(10)) return close_form(f);
    last_notices_.clear();
    if (f.disabled("?OK")) return close_form(f);
    last_messages_.clear();
    if (!press(f, "?OK", {{"Change Inventory Items...", pick(std::vector<int>{rt::Button::Yes, rt::Button::No, rt::Button::Cancel})}}))
        return false;
    if (f.is_open() || !last_notices_.empty()) return close_form(f);  // refused, asked and cancelled, or none matched
    if (counted)
        for (const auto& [no, i] : items_)
            if (!i.gone && !i.kit && !i.serials) model.on_hand[no] = counted;
    return true;
}

}  // namespace clerk
