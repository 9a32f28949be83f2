// Special items: the list of a kit's components and the form of one component.
#include "tables/inventory/special.h"

#include <optional>
#include <utility>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/error.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"
#include "tables/frame/form_frame.h"
#include "tables/inventory/serials.h"
#include "tables/inventory/item_list.h"
#include "postings/inventory.h"

namespace tables::inventory {

using abc::Level;
using rt::ui::ControlKind;

namespace {

// Marks the place of the money picture in a column's picture. FormatOf cuts it out by its length
// of 7 characters, so a change to this text must change that number too.
constexpr const char* kMoney = "{money}";

// The picture is read from the global at each call, so a list or form opened later picks up a
// changed setting. A blank setting gives the fixed picture.
std::string money() {
    std::string c = rt::CLIP(GLO.CURRENCYNAME5);
    return c.empty() ? "@n-15.2" : c;
}

// The special item of the list open on this thread: its form's new rows belong to it.
thread_local const std::string* list_item = nullptr;

const BrowseSpec& list_spec() {
    // Built on the first call and then shared by every list, so nothing that depends on a setting
    // or on the item is fixed here. FormatOf and OnShow fill those in for each window.
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:InventorySpecialItem";
        b.caption = "Browsing Special Items List...";
        b.rights = "Access|Add|Change|Delete" + std::string(28, '|');
        // The numbers are places in the bar-separated text above, counted from 0 at Access: Add is
        // 1, Change 2 and Delete 3. A name put in between shifts the ones after it.
        b.right_controls = {{1, "?INSERT"}, {2, "?CHANGE"}, {3, "?DELETE"}};
        b.file = data::FileId::SPECIAL;
        b.related = {data::FileId::SETUP, data::FileId::STOCK};
        b.paired = false;
        b.tabs = {{.caption = "&Stock #", .tip = {}, .key = SPE_StockNo_Key, .entry = "?SSTOCKNO", .step = Step::None}};
        b.range = 1;
        b.columns = {"SPE:STOCKNO1", "SPE:DESCRIPTION", "SPE:AMOUNT", "SPE:COST"};
        // SPE:SERIALNO has no column but is needed with the row: the serial number line made in
        // BuildInfo shows it straight from the buffer.
        b.hidden = {"SPE:RECORDNO", "SPE:STOCKNO", "SPE:SERIALNO", "SPE:RETAIL"};
        const ListColumnSpec no{"Stock #", 75, "@s20", "SPE:STOCKNO1"},
            description{"Description", 115, "@s50", "SPE:DESCRIPTION"},
            amount{"Amount", 40, "@s12", "SPE:AMOUNT", Align::Right},
            cost{"Cost", 40, std::string(kMoney) + "b", "SPE:COST", Align::Right};
        b.formats = {{{no, description, amount, cost}}};
        b.buttons = {
            {"?INSERT", "&Add", "Add an Item to the Special Item...", "XPINSERT2.ICO"},
            {"?CHANGE", "&Change", "Change Highlighted Item...", "XPEDIT2.ICO"},
            {"?DELETE", "&Delete", "Delete Highlighted Item...", "XPDELETE2.ICO"},
            {"?CLOSE", "Close", "Close and return...", "XPACCEPT4.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.close_control = "?CLOSE";
        b.help_topic = "idh_brwinventoryspecialitems.htm";
        b.update_form = UPD_INVENTORYSPECIALITEM;
        return b;
    }();
    return s;
}
const bool list_spec_listed = list_rights_windows({list_spec});

// Shows the components of one special item with the sums of their cost and retail. The sums are
// read again when rows change and once more at closing, when the cost goes into the item's own
// stock record.
class SpecialList : public ItemList {
public:
    explicit SpecialList(std::string item) : ItemList(list_spec(), std::move(item), SPE.STOCKNO, &list_item) {}

    // The cost is written only if the window was shown; an opening that failed earlier leaves the
    // item alone. It comes before the frame's Kill because total() still uses the window.
    Level Kill() override {
        if (shown_) write_cost();
        return BrowseFrame::Kill();
    }

protected:
    void BuildInfo(rt::ui::Window& w) override {
        w.add(ControlKind::Prompt, "?SPE:SERIALNO:PROMPT", "Serial #:");
        int s = w.add(ControlKind::String, "?SPE:SERIALNO");
        w.set_picture(s, "@s30");
        // Bound to the record buffer and not to a copy, so the line follows the row the buffer
        // holds.
        w.use(s, SPE.SERIALNO);
        w.add(ControlKind::Prompt, "?TOTALCOST:PROMPT", "Total Cost:");
        int c = w.add(ControlKind::String, "?TOTALCOST");
        w.set_picture(c, "@n-15.2");
        w.use(c, total_cost_);
        w.add(ControlKind::Prompt, "?TOTALRETAIL:PROMPT", "Suggested Retail:");
        int r = w.add(ControlKind::String, "?TOTALRETAIL");
        w.set_picture(r, "@n-15.2");
        w.use(r, total_retail_);
    }

    ListFormatSpec FormatOf(size_t pair) const override {
        // A copy, because the spec is shared: replacing the mark in the spec itself would freeze
        // the first picture used.
        ListFormatSpec f = list_spec().formats[pair];
        // Only the mark is replaced and the rest of the picture stays: with the fixed picture,
        // "{money}b" becomes "@n-15.2b".
        for (auto& c : f.columns)
            if (size_t at = c.picture.find(kMoney); at != std::string::npos) c.picture.replace(at, 7, money());
        return f;
    }

    void OnShow() override {
        shown_ = true;
        auto& w = win();
        w.set_caption("Browsing Special Items List of Stock #: " + item_);
        // Takes the place of the fixed picture from BuildInfo.
        w.set_picture(w.feq("?TOTALCOST"), money());
        w.hide(SheetControl);  // one order, no locator
    }

    void AfterUpdateWindow() override {
        if (TakeRowsChanged()) total();  // not again on a page move
        // Add stays usable on an empty list; Change and Delete need a row to work on.
        bool rows = HasRecord();
        win().set_disabled(win().feq("?CHANGE"), !rows);
        win().set_disabled(win().feq("?DELETE"), !rows);
    }

private:
    // Total cost and suggested retail of the item's rows; a failed read keeps the shown totals.
    void total() {
        auto* fm = data::access(data::FileId::SPECIAL);
        // The buffer holds the highlighted row, and the loop below reads every component through
        // it. Without the save and restore the window would be left on the wrong record.
        int saved = fm->SaveBuffer();
        rt::file::View v(fm->file());
        v.order(SPE_StockNo_Key).range(1);
        // The range covers the first part of the key, and its value is taken from the buffer, so
        // the item must be in place before SET.
        SPE.STOCKNO = item_;
        double cost = 0, retail = 0;
        bool failed = false;
        win().set_wait_cursor(true);
        rt::file::SET(v);
        for (;;) {
            rt::file::NEXT(v);
            if (int e = rt::ERRORCODE()) {
                // Running out of rows is the normal end of the loop; any other error makes the
                // sums incomplete.
                failed = e != rt::err::RecordNotAvailable;
                break;
            }
            // COST and RETAIL already cover the row's whole amount (see Rules), so they are not
            // multiplied again. Rows of 10.00 and 4.50 give 14.50.
            cost += SPE.COST;
            retail += SPE.RETAIL;
        }
        win().set_wait_cursor(false);
        fm->RestoreBuffer(saved);
        if (failed) return;
        total_cost_ = cost;
        total_retail_ = retail;
        win().display(win().feq("?TOTALCOST"));
        win().display(win().feq("?TOTALRETAIL"));
    }

    // The special item costs what its components cost.
    void write_cost() {
        total();
        auto failure = postings::inventory::change_stored_item(item_, [cost = total_cost_](StockRecord& s) {
            // Returning false tells the posting that nothing changed, so closing a list with an
            // unaltered cost stores nothing.
            if (s.Cost == cost) return false;
            s.Cost = cost;
            return true;
        });
        if (failure) failure->report();
    }

    double total_cost_ = 0, total_retail_ = 0;
    bool shown_ = false;
};

// ---- the form ----

const FormSpec& form_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:InventorySpecialItem";
        f.caption = "Update Special Item List...";
        f.caption_insert = "Add an Inventory Item...";
        f.caption_change = "Change an Inventory Item...";
        f.file = data::FileId::SPECIAL;
        // STOCK serves the item pick and the stock moves; SERIALNO and TAGFILE_ serve the serial
        // number pick.
        f.related = {data::FileId::STOCK, data::FileId::SETUP, data::FileId::SERIALNO, data::FileId::TAGFILE_};
        f.tab_topics = {"idh_updinventoryspecialitems.htm"};
        f.first_field = "?ITEMBUTTON";
        f.buttons.ok_text = "Ok";
        f.buttons.ok_tip = "Save Item and Return...";
        return f;
    }();
    return s;
}

thread_local SpecialRecord form_history;

// Edits one component row. pick_item fills in the component and its unit prices, Rules turns them
// into row totals, and TakeCompleted stores the row together with the stock it moves.
class SpecialForm : public FormFrame {
public:
    SpecialForm() : FormFrame(form_spec(), &form_history) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        return {
            Button{"?ITEMBUTTON", "Item", "Select an Inventory Item..."},
            Display{"Item #:", "?SPE:STOCKNO1", SPE.STOCKNO1, "@s20"},
            Memo{"Description:", "?SPE:DESCRIPTION", SPE.DESCRIPTION},
            Field{"Serial #:", "?SPE:SERIALNO", SPE.SERIALNO, "@s30"},
            Field{"Quantity Used:", "?SPE:AMOUNT", SPE.AMOUNT, "@n-12.2"},
            Display{"Cost:", "?SPE:COST", SPE.COST, "@n-15.2"},
            Display{"Retail:", "?SPE:RETAIL", SPE.RETAIL, "@n-15.2"},
        };
    }

    Level Init() override {
        // Opened from the list, the form takes the list's item; opened on its own, it takes the
        // one the global names.
        item_ = list_item ? *list_item : rt::CLIP(GLO.STOCKNO);
        // Kept before the frame starts and before any field is edited: TakeCompleted needs the old
        // component and amount to work out the difference.
        opened_ = SPE;
        return FormFrame::Init();
    }

    void PrimeFields() override { SPE.STOCKNO = item_; }

    void OnShow() override {
        auto& w = win();
        std::string amount = rt::CLIP(GLO.CURRENCYNAME2);
        if (!amount.empty()) w.set_picture(w.feq("?SPE:AMOUNT"), amount);
        w.set_picture(w.feq("?SPE:COST"), money());
    }

    void Rules() override {
        // The row stores totals, not unit prices: 3 pieces at 4.50 give a COST of 13.50. The
        // list's sums rely on this.
        SPE.COST = SPE.SINGLECOST * SPE.AMOUNT;
        SPE.RETAIL = SPE.SINGLERETAIL * SPE.AMOUNT;
    }

    void AfterAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?ITEMBUTTON")) pick_item();
        else if (f == w.feq("?OK")) w.set_text("?CANCEL", "&Close");
    }

    // The row and the stock it moves are stored together or not at all. A change moves the
    // difference from the row as it was opened, which the frame's save finds still stored.
    Level TakeCompleted() override {
        if (Request != abc::Request::Insert && Request != abc::Request::Change) return FormFrame::TakeCompleted();
        // Fields are taken from the screen first and the totals worked out after, so the stored
        // cost matches the amount last typed.
        Update();
        Rules();
        return SavePosted(SPE, {&SPECIAL, &STOCK}, [this](const SpecialRecord& stored) {
            // An insert has no earlier row, so its whole amount counts as newly used.
            return postings::inventory::move_row_stock(Request == abc::Request::Change ? &opened_ : nullptr, &stored);
        });
    }

    // A delete gives the row's stock back to its component in the same transaction.
    Level PrimeUpdate() override {
        if (Request != abc::Request::Delete || DeleteAction == abc::DeleteAction::None)
            return FormFrame::PrimeUpdate();
        return DeletePosted(SPECIAL, SPE, {&SPECIAL, &STOCK},
                            [](const auto& row) { return postings::inventory::move_row_stock(&row, nullptr); });
    }

private:
    // The component comes from the stock picker; one that tracks serial numbers also needs its
    // serial number from the serial-number picker.
    void pick_item() {
        auto& w = win();
        // The request goes in through one global and the answer comes back through another, with
        // the chosen item left in STO.
        GLOBALREQUEST = abc::Request::Select;
        call_by_name("BRW:GETINVENTORY");
        if (GLOBALRESPONSE != abc::Response::Completed) {
            if (Request == abc::Request::Insert) STO = {};
            return;
        }
        // Checked before SPE is touched, so a refused kit leaves the row's present component as it
        // was.
        if (rt::CLIP(STO.SPECIALITEM) == "S") {
            rt::MESSAGE("You cannot use another Special Item to create a Special Item!", "Hmmm...", rt::Icon::Asterisk);
            w.select(w.feq("?ITEMBUTTON"));
            return;
        }
        std::string component = rt::CLIP(STO.StockNo);
        if (component.empty()) return;
        SPE.STOCKNO1 = component;
        SPE.DESCRIPTION = rt::CLIP(STO.Description);
        // The unit prices are copied as they stand at the pick; Rules works from these copies and
        // not from the stock record.
        SPE.SINGLECOST = STO.Cost;
        SPE.SINGLERETAIL = STO.Retail;
        if (!STO.SerialNoHistory) {
            w.select(w.feq("?SPE:AMOUNT"));
            return;
        }
        SEN.STOCKNO = component;
        // The picker's answer is its own: the caller's GLO.TESTDATA stays as it was.
        uint8_t testdata = GLO.TESTDATA;
        GLO.TESTDATA = 0;
        // True only when the picker was left with Close. Cancel counts as no choice, even if
        // numbers were tagged.
        bool closed = pick_serial_numbers(component);
        GLO.TESTDATA = testdata;
        if (!closed) {
            rt::MESSAGE("You must select a Serial # for this Inventory Item!", "Excuse me...", rt::Icon::Asterisk);
            clear_row();
            w.select(w.feq("?ITEMBUTTON"));
            return;
        }
        // The row has room for one serial number, so several tags are refused instead of one being
        // chosen.
        if (CNTTAG_(tags::TagSerialNumbers) > 1) {
            rt::MESSAGE("You can only select a single serial #!", "Excuse me...", rt::Icon::Asterisk);
            clear_row();
            w.select(w.feq("?ITEMBUTTON"));
        } else if (tagged_serial(component)) {
            // tagged_serial has left the tagged record in SEN. One serial number stands for one
            // piece, hence the amount of 1.
            SPE.SERIALNO = rt::CLIP(SEN.SERIALNO);
            SPE.AMOUNT = 1;
            w.select(w.feq("?OK"));
        }
        NEWTAG_(tags::TagSerialNumbers);
    }

    // The one serial number tagged: the row last highlighted when it is tagged, else the single
    // tag when it is one of the component's serial numbers in stock.
    bool tagged_serial(const std::string& component) {
        if (SEN.RECORDNO && GETTAG_(tags::TagSerialNumbers, SEN.RECORDNO)) return true;
        int32_t pointer = FSTTAG_(tags::TagSerialNumbers);
        if (!pointer) return false;
        SEN.RECORDNO = pointer;
        auto* sen = data::access(data::FileId::SERIALNO);
        // A tag holds only a record number, so the record is fetched to check that it belongs to
        // this component and is in stock, the same COUNTER test the picker filters by.
        return sen->TryFetch(SEN_RecordNo_Key) == Level::Benign && same_item(SEN.STOCKNO, component) && SEN.COUNTER == 1;
    }

    // A refused pick clears the component, not the row's place: its number and its special item stay.
    void clear_row() {
        // Emptying the whole record would also lose these two, and the row could no longer be
        // matched to its stored record or its kit.
        int32_t record = SPE.RECORDNO;
        std::string item = SPE.STOCKNO;
        SPE = {};
        SPE.RECORDNO = record;
        SPE.STOCKNO = item;
    }

    std::string item_;
    SpecialRecord opened_;
};

// Runs during static initialisation and makes both windows callable by name. The second is
// registered only if the first succeeds.
const bool registered =
    rt::register_procedure({"BRW:INVENTORYSPECIALITEM", "", "", BRW_INVENTORYSPECIALITEM}) &&
    rt::register_procedure({"UPD:INVENTORYSPECIALITEM", "", "", UPD_INVENTORYSPECIALITEM});

}  // namespace

}  // namespace tables::inventory

void BRW_INVENTORYSPECIALITEM() {
    // A caller that names the item passes its number (the stock browse does).
    std::string item = rt::CLIP(tables::call_argument(0));
    // The number is copied into the list, so a later change of the global does not move an open
    // list to another item.
    tables::inventory::SpecialList l(item.empty() ? rt::CLIP(GLO.STOCKNO) : item);
    l.Execute();
}

void UPD_INVENTORYSPECIALITEM() {
    tables::inventory::SpecialForm f;
    f.Execute();
}
