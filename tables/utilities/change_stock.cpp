// The mass change of stock records.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/managers/record_query.h"
#include "data/routines/rights.h"
#include "data/routines/shell.h"
#include "platform/abc/data/record.h"
#include "platform/abc/data/transaction.h"
#include "platform/abc/window/window_manager.h"
#include "platform/help/help.h"
#include "platform/rt/error.h"
#include "platform/rt/numbers.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "postings/inventory.h"
#include "tables/frame/startup.h"
#include "tables/utilities/utilities.h"

namespace tables::utilities {

namespace {

using abc::Level;
using rt::Event;
using rt::ui::ControlKind;
namespace fs = rt::file;

// The dialog's two drop lists are filled from kFilterChoices and kChangeChoices, and the chosen
// text itself decides what happens: it is compared with these constants to pick the items to
// change and the arithmetic applied to them. The wording here must therefore equal the list lines
// exactly, odd capitals included, or a choice matches no branch.
const char* const kAll = "All Inventory Items";
const char* const kCategory = "Category Type";
const char* const kManufacturer = "Manufactures Name";
const char* const kVendor = "Vendors Name";
const char* const kQuery = "Query Results";
const char* const kUpPercent = "Increase Cost/Price by a PerCent";
const char* const kUpAmount = "Increase Cost/Price by an Amount";
const char* const kDownPercent = "Decrease Cost/Price by a PerCent";
const char* const kDownAmount = "Decrease Cost/Price by an Amount";
const char* const kSetAll = "Set All Items to Cost/Price";
const char* const kZero = "Set All AMounts to Zero";

// The setup's picture may be blank or padded, so it is clipped first and the fallback is used only
// when nothing is left.
std::string picture_or(const std::string& picture, const char* fallback) {
    std::string p = rt::CLIP(picture);
    return p.empty() ? fallback : p;
}

// The stock record's fields for the query; any other name is unknown, so a query that names
// another file's field is refused rather than read against a stale buffer.
class ChangeStock : public abc::WindowManager {
public:
    ChangeStock() : win_("Change Inventory Items...") {}

    // The controls must exist before SetWindow and Run, because Init looks them up by name.
    int Execute() {
        build();
        SetWindow(win_);
        return Run();
    }

protected:
    Level Init() override {
        errors()->SetProcedureName("Win:ChangeInventoryRecord");
        named_ = true;
        Errors = errors();
        // The request is kept before the global is cleared, so a procedure started from this
        // dialog does not inherit it.
        Request = GLOBALREQUEST;
        GLOBALREQUEST = 0;
        GLOBALRESPONSE = 0;
        // Each early return from here on leaves the remaining flags false; Kill reads the flags
        // and closes only what was opened.
        if (Level l = WindowManager::Init(); l != Level::Benign) return l;
        if (RELATE_SETUP->Open() != Level::Benign) return Level::Notify;
        setup_open_ = true;
        if (RELATE_STOCK->Open() != Level::Benign) return Level::Notify;
        stock_open_ = true;
        // A kit's components move with its count.
        if (ACCESS_SPECIAL->Open() != Level::Benign) return Level::Notify;
        special_open_ = true;
        FirstField = win_.feq("?FILTERCHOICE");
        AddItem(win_.feq("?CANCEL"), abc::Response::Cancelled);

        SET.RECORDNO = 1;
        // A missing setup record does not stop the dialog: it only turns off the colour and the
        // price names taken from SET.
        bool setup = ACCESS_SETUP->TryFetch(SET_RecordNo_Key) == Level::Benign;
        Open();
        if (setup && SET.COLOR) win_.set_background(0, SET.COLOR);
        const std::array<std::string, 6> names = {rt::CLIP(SET.PRICE1), rt::CLIP(SET.PRICE2), rt::CLIP(SET.PRICE3),
                                                  rt::CLIP(SET.PRICE4), rt::CLIP(SET.PRICE5), rt::CLIP(SET.PRICE6)};
        // With a setup record, a named price gets its name as prompt and an unnamed one disappears
        // with its prompt and percent sign. If the setup names only price 1 and price 3,
        // named_price_ becomes true, false, true, false, false, false.
        for (int n = 0; n < 6; ++n) {
            named_price_[n] = setup && !names[n].empty();
            std::string c = price_control(n);
            if (named_price_[n]) {
                win_.set_text(c + ":PROMPT", names[n] + ":");
            } else if (setup) {
                for (const std::string& part : {c + ":PROMPT", c, c + ":PERCENT"}) win_.hide(part);
            }
            // Assigned last on purpose: set any earlier, the branch above would replace the
            // built-in prompts with names from a SET buffer that was not fetched.
            if (!setup) named_price_[n] = true;  // no setup: the columns keep their own prompts
        }
        const std::string amounts = picture_or(GLO.CURRENCYNAME2.str(), "@n-12.2");
        for (const char* c : {"?AMOUNTONHAND", "?MINAMOUNT", "?MAXAMOUNT"}) win_.set_picture(c, amounts);
        // TakeEvent sees a right click as an AlertKey event only because the button is alerted
        // here.
        win_.alert(rt::Key::MouseRight);
        help_.Init("qvxman.chm");
        // Run once before the first display, so that OK starts out disabled while nothing has been
        // entered.
        rules();
        win_.display();
        return Level::Benign;
    }

    // The base class ends the window first, then the files are given back. Every flag is cleared
    // after use, so a second call closes nothing twice, and a call after a half-finished Init
    // undoes just the steps that succeeded.
    Level Kill() override {
        Level l = WindowManager::Kill();
        if (stock_open_) RELATE_STOCK->Close();
        if (special_open_) ACCESS_SPECIAL->Close();
        special_open_ = false;
        if (setup_open_) RELATE_SETUP->Close();
        stock_open_ = setup_open_ = false;
        help_.Kill();
        if (named_) errors()->SetProcedureName();
        named_ = false;
        return l;
    }

    Level TakeEvent() override {
        // A right click that the edit menu handled goes no further; with a negative answer it
        // falls through to the normal handling.
        if (win_.event() == Event::AlertKey && win_.keycode() == rt::Key::MouseRight && EditPopupMenu(win_) >= 0)
            return Level::Notify;
        Level l = WindowManager::TakeEvent();
        // The base class may have closed the window while handling the event, and the controls may
        // be touched only while it is open.
        if (win_.is_open()) {
            rules();
            win_.display();
        }
        return l;
    }

    Level TakeAccepted() override {
        int f = win_.field();
        if (f == win_.feq("?OK")) {
            // The order matters: update brings what was typed into the bound variables, rules
            // clears a filter name that no longer applies, and only then does change read them.
            // Completed is set only when the change was committed; after a refusal the response is
            // left alone.
            win_.update();
            rules();
            if (change()) SetResponse(abc::Response::Completed);
            return Level::Notify;
        }
        if (f == win_.feq("?HELP")) {
            help_.ShowTopic("idh_changestockprices.htm");
            return Level::Notify;
        }
        return WindowManager::TakeAccepted();
    }

private:
    // Turns a zero-based index into a control name: 2 gives "?PRICE3", whose value is values_[3]
    // and whose flag is named_price_[2].
    static std::string price_control(int n) { return "?PRICE" + std::to_string(n + 1); }

    // Binds each input to a member of this object, so the window must not outlive it. The
    // ":PROMPT" and ":PERCENT" suffixes are a convention: Init, rules and column_name build those
    // names from the base name, and a control added without them would not be found.
    void build() {
        auto& w = win_;
        w.add(ControlKind::Prompt, "?FILTERCHOICE:PROMPT", "Select Filter:");
        int fc = w.add(ControlKind::DropList, "?FILTERCHOICE");
        w.from(fc, kFilterChoices);
        w.use(fc, filter_choice_);
        w.add(ControlKind::Prompt, "?FILTERNAME:PROMPT", "Enter Category, Manufacture or Vendors Name:");
        int fn = w.add(ControlKind::Entry, "?FILTERNAME");
        w.set_picture(fn, "@s40");
        w.use(fn, filter_name_);
        int group = w.add(ControlKind::Group, "?AMOUNTGROUP", "Enter Amounts on Hand of Items to Change");
        const std::array<std::pair<const char*, const char*>, 3> amounts = {
            {{"?AMOUNTONHAND", "Amount On-Hand:"}, {"?MINAMOUNT", "Minimum On-Hand:"}, {"?MAXAMOUNT", "Maximum On-Hand:"}}};
        // Same order as the table above; the loop pairs the two by index.
        std::array<double*, 3> amount_vars = {&on_hand_, &min_amount_, &max_amount_};
        for (size_t i = 0; i < amounts.size(); ++i) {
            w.add(ControlKind::Prompt, std::string(amounts[i].first) + ":PROMPT", amounts[i].second, group);
            int e = w.add(ControlKind::Entry, amounts[i].first, {}, group);
            w.use(e, *amount_vars[i]);
        }
        w.use(w.add(ControlKind::Check, "?AUTOMARKUP", " Auto MarkUp Items"), markup_);
        w.use(w.add(ControlKind::Check, "?AUTOTAX", " Auto Tax All Items"), tax_);
        w.add(ControlKind::Prompt, "?CHANGETYPE:PROMPT", "Select Change:");
        int ct = w.add(ControlKind::DropList, "?CHANGETYPE");
        w.from(ct, kChangeChoices);
        w.use(ct, change_type_);
        w.add(ControlKind::Prompt, "?COST:PROMPT", "Cost:");
        w.use(w.add(ControlKind::Entry, "?COST"), values_[0]);
        w.add(ControlKind::String, "?COST:PERCENT", "%");
        for (int n = 0; n < 6; ++n) {
            std::string c = price_control(n);
            w.add(ControlKind::Prompt, c + ":PROMPT", n == 0 ? "Price:" : "Price " + std::to_string(n + 1) + ":");
            // Slot 0 belongs to the cost, so each price sits one place further on.
            w.use(w.add(ControlKind::Entry, c), values_[n + 1]);
            w.add(ControlKind::String, c + ":PERCENT", "%");
        }
        int ok = w.add(ControlKind::Button, "?OK", "Ok");
        w.set_role(ok, rt::ui::ButtonRole::Ok);
        w.set_default(ok);
        w.set_role(w.add(ControlKind::Button, "?CANCEL", "Cancel"), rt::ui::ButtonRole::Cancel);
        w.set_role(w.add(ControlKind::Button, "?HELP", "&Help"), rt::ui::ButtonRole::Help);
    }

    bool percent_change() const { return change_type_ == kUpPercent || change_type_ == kDownPercent; }
    bool zero_change() const { return change_type_ == kZero; }
    // The two choices that need no name. This also decides whether the zero change touches the
    // minimum, the maximum and the count.
    bool whole_stock() const { return filter_choice_ == kAll || filter_choice_ == kQuery; }

    // What the dialog shows after every event.
    void rules() {
        auto& w = win_;
        // A name typed for an earlier choice is dropped, so it cannot linger behind a disabled
        // field.
        if (whole_stock()) filter_name_.clear();
        w.set_disabled(w.feq("?FILTERNAME:PROMPT"), whole_stock());
        w.set_disabled(w.feq("?FILTERNAME"), whole_stock());

        std::vector<std::string> amount_controls = {"?AMOUNTONHAND", "?MINAMOUNT", "?MAXAMOUNT", "?COST"};
        for (int n = 0; n < 6; ++n) amount_controls.push_back(price_control(n));
        for (const auto& c : amount_controls) {
            w.set_disabled(w.feq(c), zero_change());
            w.set_disabled(w.feq(c + ":PROMPT"), zero_change());
        }
        // With no change chosen yet, or with the zero change, this block is skipped and the
        // pictures and percent signs stay as they were.
        if (percent_change() || change_type_ == kUpAmount || change_type_ == kDownAmount || change_type_ == kSetAll) {
            const bool percent = percent_change();
            const std::string picture = percent ? picture_or(GLO.CURRENCYNAME6.str(), "@n-7.2")
                                                : picture_or(GLO.CURRENCYNAME.str(), "@n-12.2");
            // This runs after every event, so the pictures are set only when they really differ.
            // Looking at the cost alone is enough, because all seven columns are switched
            // together.
            if (w.control("?COST")->picture != picture) {
                w.set_picture("?COST", picture);
                for (int n = 0; n < 6; ++n) w.set_picture(price_control(n), picture);
            }
            w.set_hidden(w.feq("?COST:PERCENT"), !percent);
            // The percent sign of a price the setup does not name stays hidden, otherwise it would
            // show beside a hidden field.
            for (int n = 0; n < 6; ++n) w.set_hidden(w.feq(price_control(n) + ":PERCENT"), !(percent && named_price_[n]));
        }
        // OK needs at least one entry, tick or the zero change. A zero counts as not entered, so a
        // cost of 5 with all prices at 0 enables it, while seven zeros alone do not.
        bool any = markup_ || tax_ || zero_change() || on_hand_ != 0 || min_amount_ != 0 || max_amount_ != 0;
        for (double v : values_) any = any || v != 0;
        w.set_disabled(w.feq("?OK"), !any);
    }

    // A percent of a price is rounded to the cent: a price is charged as it shows.
    double changed(double old, double v) const {
        // 10 percent up on 19.99 gives 21.989, stored as 21.99; 10 percent down gives 17.991,
        // stored as 17.99. The amount changes below add or subtract without rounding.
        if (change_type_ == kUpPercent) return rt::round_cents(old + old * v / 100);
        if (change_type_ == kUpAmount) return old + v;
        if (change_type_ == kDownPercent) return rt::round_cents(old - old * v / 100);
        if (change_type_ == kDownAmount) return old - v;
        // A zero means "leave this column" unless the person answered Yes in confirmed, which sets
        // set_zero_.
        if (change_type_ == kSetAll) return v == 0 && !set_zero_ ? old : v;
        // The zero change ends up here: cost and prices keep their values, since that choice is
        // about amounts on hand.
        return old;
    }

    // A column is one a person can type into: the cost, and the prices the setup names.
    bool shown_column(size_t i) const { return i == 0 || named_price_[i - 1]; }
    // Reads the name from the prompt on screen, because the setup may have renamed the column, and
    // strips the colon and spaces: "Price 2:" becomes "Price 2".
    std::string column_name(size_t i) {
        std::string t = win_.control(i == 0 ? "?COST:PROMPT" : price_control(int(i) - 1) + ":PROMPT")->text;
        while (!t.empty() && (t.back() == ':' || t.back() == ' ')) t.pop_back();
        return t;
    }

    // What a person cannot mean is asked or refused before any item changes: a decrease of more
    // than 100 % (negative prices), and columns left empty under "Set All Items to Cost/Price"
    // (a whole file's costs set to 0 in one press).
    bool confirmed() {
        // OK can be pressed more than once in the same dialog; a Yes from an earlier attempt must
        // not carry over.
        set_zero_ = false;
        if (change_type_ == kDownPercent) {
            for (size_t i = 0; i < values_.size(); ++i)
                if (values_[i] > 100) {
                    rt::MESSAGE(column_name(i) + ": a decrease of more than 100 % would make the prices negative.",
                                "Change Inventory Items...", rt::Icon::Exclamation);
                    win_.select(win_.feq(i == 0 ? "?COST" : price_control(int(i) - 1)));
                    return false;
                }
        }
        if (change_type_ != kSetAll) return true;
        std::vector<std::string> empty;
        // Only visible columns are asked about, since a person cannot fill in a hidden one.
        for (size_t i = 0; i < values_.size(); ++i)
            if (values_[i] == 0 && shown_column(i)) empty.push_back(column_name(i));
        if (empty.empty()) return true;
        std::string names;
        // Joins the names as a sentence would: three empty columns give "Cost, Price 2 and Price
        // 3", two give "Cost and Price 2".
        for (size_t i = 0; i < empty.size(); ++i)
            names += (i == 0 ? "" : i + 1 == empty.size() ? " and " : ", ") + empty[i];
        const int a = rt::MESSAGE(names + (empty.size() == 1 ? " is" : " are") +
                                      " left at 0.|Set " + (empty.size() == 1 ? "it" : "them") +
                                      " to 0 on every item changed? (No keeps each item's own.)",
                                  "Change Inventory Items...", rt::Icon::Question,
                                  rt::Button::Yes | rt::Button::No | rt::Button::Cancel, rt::Button::No);
        // Cancel gives up the whole change before any item is read; No goes on with set_zero_
        // still false.
        if (a == rt::Button::Cancel) return false;
        set_zero_ = a == rt::Button::Yes;
        return true;
    }

    void apply() {
        // Works on the STO buffer only; change writes it. The columns must stand in the same order
        // as values_, cost first and then prices 1 to 6, as they are matched by index.
        std::array<double*, 7> columns = {&STO.Cost, &STO.Retail, &STO.Retail2, &STO.Retail3, &STO.Retail4, &STO.Retail5, &STO.Retail6};
        for (size_t i = 0; i < columns.size(); ++i) *columns[i] = changed(*columns[i], values_[i]);
        if (zero_change() && whole_stock()) {
            STO.MinAmount = STO.MaxAmount = 0;
        } else {
            // A zero in these fields means "not entered" and keeps the item's own limit.
            if (min_amount_ != 0) STO.MinAmount = min_amount_;
            if (max_amount_ != 0) STO.MaxAmount = max_amount_;
        }
        // The ticks only switch on: an empty box leaves the item's flag as it is and never clears
        // it.
        if (markup_) STO.INVENTORYMARKUP = 1;
        if (tax_) STO.Taxable = 1;
    }

    // The on hand the change counts, when it counts one.
    std::optional<double> counted_on_hand() const {
        // The optional keeps "count to 0" apart from "no count": 0.0 is posted for every item,
        // while nullopt means change posts no count at all.
        if (zero_change() && whole_stock()) return 0.0;
        if (on_hand_ != 0) return on_hand_;
        return std::nullopt;
    }

    // The positions of the items the filter choice takes; false when the query cannot be used.
    bool chosen_items(std::vector<fs::Position>& out) {
        // Only positions are gathered here and no item is written, so a query that fails halfway
        // through the walk can still be refused with the stock untouched.
        const std::string name = rt::CLIP(filter_name_);
        if (filter_choice_ == kVendor || filter_choice_ == kManufacturer || filter_choice_ == kCategory) {
            const fs::Key* key = filter_choice_ == kVendor ? &STO_Vendor_Key
                                 : filter_choice_ == kManufacturer ? &STO_Manufactur_Key : &STO_Catagory_Key;
            auto field = [this]() -> std::string {
                if (filter_choice_ == kVendor) return rt::CLIP(STO.Vendor);
                if (filter_choice_ == kManufacturer) return rt::CLIP(STO.Manufactur);
                return rt::CLIP(STO.Catagory);
            };
            // The buffer is emptied before the name goes in, so no leftover value of another key
            // field can make the walk start past the first matching item.
            STO = {};
            if (filter_choice_ == kVendor) STO.Vendor = name;
            else if (filter_choice_ == kManufacturer) STO.Manufactur = name;
            else STO.Catagory = name;
            fs::SET(*key, *key);
            // The key orders without regard to case; the names match as typed, case included.
            for (;;) {
                fs::NEXT(STOCK);
                if (rt::ERRORCODE()) break;
                std::string v = field();
                // The key keeps all spellings of a name together, so the first different name ends
                // the walk. For "Acme", an item under "ACME" is passed over without stopping, and
                // "Acme" items after it are still found.
                if (rt::UPPER(v) != rt::UPPER(name)) break;
                if (v == name) out.push_back(fs::POSITION(STOCK));
            }
            return true;
        }
        // The whole stock; "Query Results" keeps to the stock list's query. Read once: another
        // thread may change it while the walk runs.
        const std::string query = filter_choice_ == kQuery ? rt::trim(GLO.QBEFILTER.str()) : std::string();
        // Compiled once, its names resolved through the data dictionary.
        data::RecordQuery filter;
        std::string why;
        auto refuse = [&] {
            rt::MESSAGE("The query of the inventory list cannot be used (" + why + "); no inventory item was changed.",
                        "Change Inventory Items...", rt::Icon::Exclamation);
            return false;
        };
        // An unusable query is refused before the file is read; why carries the reason into the
        // message.
        if (!filter.compile(query, why, {}, {"STOCK"})) return refuse();
        fs::SET(STOCK);
        for (;;) {
            fs::NEXT(STOCK);
            if (rt::ERRORCODE()) break;
            // Three answers: negative means the test itself failed and everything is refused, 0
            // leaves the item out, and a positive value takes it.
            const int keep = filter.test(why);
            if (keep < 0) return refuse();
            if (keep == 0) continue;
            out.push_back(fs::POSITION(STOCK));
        }
        return true;
    }

    // The change as one save: every chosen item changes, or none does.
    bool change() {
        if (filter_choice_.empty() || change_type_.empty()) {
            rt::MESSAGE("Please select a filter and a change first.", "Change Inventory Items...", rt::Icon::Exclamation);
            return false;
        }
        // The questions come before the walk, so a person who cancels does not wait for the whole
        // file to be read.
        if (!confirmed()) return false;
        std::vector<fs::Position> items;
        if (!chosen_items(items)) return false;
        if (items.empty()) {
            rt::MESSAGE("No inventory item matches the filter; nothing was changed.", "Change Inventory Items...",
                        rt::Icon::Exclamation);
            return false;
        }
        // Declared outside the block below because they must outlive the transaction: the error is
        // noted inside it and reported after it has ended.
        int code = 0;
        std::string text, file;
        abc::Failure failed;
        {
            // SPECIAL belongs to the transaction too, since counting a kit also moves its
            // components. Leaving the block without commit undoes the items already written.
            abc::Transaction tx(ACCESS_STOCK->Errors(), {&STOCK, &SPECIAL});
            if (!tx) return false;
            bool ok = true;
            const auto on_hand = counted_on_hand();
            for (fs::Position pos : items) {
                // Read afresh by position, inside the transaction: counting the item before may
                // have moved the buffer, and an item deleted since the walk shows up here as an
                // error that stops the whole change.
                fs::GET(STOCK, pos);
                if (rt::ERRORCODE()) {
                    ok = false;
                    break;
                }
                apply();
                // Copied before the update and the posting, which both work with the file whose
                // buffer holds the number.
                const std::string no = rt::CLIP(STO.StockNo);
                // The new prices and limits are saved first and the count is posted afterwards by
                // stock number, so the posting meets the item as already changed.
                if (ACCESS_STOCK->TryUpdate() != Level::Benign) {
                    ok = false;
                    break;
                }
                // The count is the item's posting: a kit's components follow its kits.
                if (on_hand) {
                    if (auto f = postings::inventory::count_item(no, *on_hand)) {
                        failed = *f;
                        ok = false;
                        break;
                    }
                }
            }
            if (ok) return tx.commit();
            // Taken before the block ends, because closing the transaction may overwrite the
            // thread's last error.
            code = rt::ERRORCODE();
            text = rt::ERROR();
            file = rt::ERRORFILE();
        }
        // Reported once the transaction has given the file back; nothing was changed.
        if (failed) {
            failed->report();
            return false;
        }
        // The saved error is put back so that SetErrors can pick it up for the message. The
        // fallback code covers a failure that left no error code, which would otherwise be
        // reported as no error.
        rt::SETERROR(code ? code : 33, file, text);
        ACCESS_STOCK->Errors()->SetErrors();
        ACCESS_STOCK->ThrowFile(abc::Msg::PutFailed, file.empty() ? STOCK.name() : file);
        return false;
    }

    rt::ui::Window win_;
    help::tagHTMLHelp help_;
    bool named_ = false, setup_open_ = false, stock_open_ = false, special_open_ = false;
    // Index 0 is price 1. True also for every price when there is no setup record.
    std::array<bool, 6> named_price_{};
    std::string filter_choice_, filter_name_, change_type_;
    double on_hand_ = 0, min_amount_ = 0, max_amount_ = 0;
    uint8_t markup_ = 0, tax_ = 0;
    // A zero in a slot means the column was left alone, except under kSetAll with set_zero_.
    std::array<double, 7> values_{};  // cost, price 1 to 6
    bool set_zero_ = false;           // "Set All Items": columns left at 0 set to 0 too (asked)
};

// Runs when the program loads and makes the dialog startable by its registered name; the variable
// exists only for that effect.
const bool registered = rt::register_procedure(
    {"WIN:CHANGEINVENTORYRECORD", "Inventory", "Change Inventory Items...", WIN_CHANGEINVENTORYRECORD,
     "Win:ChangeInventoryRecord"});

}  // namespace

}  // namespace tables::utilities

void WIN_CHANGEINVENTORYRECORD() {
    // The right is checked before the dialog object is built, so a person without it opens no file
    // and no window.
    if (!data::may_use("Win:ChangeInventoryRecord")) return;
    tables::utilities::ChangeStock w;
    GLOBALRESPONSE = uint8_t(w.Execute());
}
