// The serial numbers of a stock item: the picker, the list and its form.
#include "tables/inventory/serials.h"

#include <string_view>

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
#include "tables/frame/selection_frame.h"
#include "tables/inventory/item_list.h"
#include "postings/inventory.h"

namespace tables::inventory {

using abc::Level;
using rt::ui::ControlKind;

namespace {

constexpr const char* kDate = "{date}";

// The list's range is the serial buffer's stock number: it keeps the item the window opened
// for, whatever was primed, cleared or read into the buffer in between.
void keep_item(const std::string& item) {
    if (!same_item(SEN.STOCKNO, item)) SEN.STOCKNO = item;
}

const SortTabSpec serial_tab(bool in_stock) {
    return {.caption = "&Serial #",
            .tip = "Sort Serial #s...",
            .key = SEN_StockNo_Key,
            .entry = "?SSERIALNO",
            .prompt = "Locate Serial #:",
            .filter = in_stock ? std::function<bool()>([] { return SEN.COUNTER == 1; }) : std::function<bool()>()};
}

// ---- the picker ----

const BrowseSpec& picker_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:GetInventorySerialNo";
        b.caption = "Select Serial #'(s)...";
        b.rights = "Access" + std::string(31, '|');
        b.file = data::FileId::SERIALNO;
        b.related = {data::FileId::SETUP, data::FileId::TAGFILE_, data::FileId::STOCK};
        b.paired = false;
        b.tabs = {serial_tab(true)};
        b.range = 1;
        b.columns = {"SEN:SERIALNO", "SEN:COMENTS"};
        b.hidden = {"SEN:COUNTER", "SEN:RECORDNO", "SEN:STOCKNO"};
        const ListColumnSpec serial{"Serial #", 123, "@s30", "SEN:SERIALNO"},
            comments{"Comments", 160, "@s40", "SEN:COMENTS"};
        b.formats = {{{serial, comments}}};
        b.buttons = {
            {"?TAGONE", "&Tag", "Tag highlighted item...", "XPTAG.ICO"},
            {"?UNTAGONE", "&Untag", "Untag highlighted item...", "XPUNTAG.ICO"},
            {"?TAGALL", "Tag &All", "Tag all items...", "XPTAGALL.ICO"},
            {"?UNTAGALL", "Unta&g All", "Untag all items...", "XPUNTAGALL.ICO"},
            {"?CLOSE", "Close", "Close and return...", "XPACCEPT4.ICO"},
            {"?CANCEL", "Cancel", "Cancel and return...", "XPCANCEL2.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.close_control = "?CANCEL";
        b.help_topic = "idh_brwgetserialno.htm";
        return b;
    }();
    return s;
}
const bool picker_spec_listed = list_rights_windows({picker_spec});

const SelectionSpec& picker_tags() {
    static const SelectionSpec s{.tag_list = tags::TagSerialNumbers,
                                 .identity = {},
                                 .cancel_clears = false,
                                 .pointer = [] { return SEN.RECORDNO; }};
    return s;
}

class SerialPicker : public SelectionFrame {
public:
    explicit SerialPicker(std::string item) : SelectionFrame(picker_spec(), picker_tags()), item_(std::move(item)) {}
    bool closed() const { return closed_; }

protected:
    Level Init() override {
        SEN.STOCKNO = item_;
        return SelectionFrame::Init();
    }
    Level TakeEvent() override {
        keep_item(item_);
        return SelectionFrame::TakeEvent();
    }
    Level BeforeAccepted(int f) override {
        if (f && f == win().feq("?CLOSE")) {
            closed_ = true;
            SetResponse(abc::Response::Cancelled);
            return Level::Notify;
        }
        return SelectionFrame::BeforeAccepted(f);
    }

private:
    std::string item_;
    bool closed_ = false;
};

// ---- the list ----

// The item the list open on this thread keeps to; its form numbers new serial numbers for it.
thread_local const std::string* list_item = nullptr;

const BrowseSpec& list_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:InventorySerialNo";
        b.caption = "Browse Serial #s...";
        b.rights = "Access||Add|Change|Delete" + std::string(27, '|');
        b.right_controls = {{2, "?INSERT"}, {3, "?CHANGE"}, {4, "?DELETE"}};
        b.file = data::FileId::SERIALNO;
        b.related = {data::FileId::SETUP, data::FileId::STOCK};
        b.paired = false;
        b.tabs = {serial_tab(false)};
        b.range = 1;
        b.columns = {"SEN:SERIALNO", "SEN:INVOICENO", "SEN:DATESOLD", "SEN:COMENTS"};
        b.hidden = {"SEN:RECORDNO", "SEN:STOCKNO"};
        const ListColumnSpec serial{"Serial #", 115, "@s30", "SEN:SERIALNO"},
            invoice{"Invoice #", 32, "@n08b", "SEN:INVOICENO"},
            date{"Date", 34, kDate, "SEN:DATESOLD", Align::Right},
            comments{"Comments", 160, "@s40", "SEN:COMENTS"};
        b.formats = {{{serial, invoice, date, comments}}};
        b.buttons = {
            {"?INSERT", "&Add", "Add a Serial #...", "XPINSERT2.ICO"},
            {"?CHANGE", "&Change", "Change Highlighted Serial #...", "XPEDIT2.ICO"},
            {"?DELETE", "&Delete", "Delete Highlighted Serial #...", "XPDELETE2.ICO"},
            // Shown to a caller that opens the list to choose one (GLOBALREQUEST 4).
            {"?SELECT", "&Select", "Select Highlighted Serial #...", "XPLOCATE2.ICO"},
            {"?CLOSE", "Close", "Close and return...", "XPACCEPT4.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.close_control = "?CLOSE";
        b.help_topic = "idh_brwinventoryserialno.htm";
        b.update_form = UPD_INVENTORYSERIALNO;
        return b;
    }();
    return s;
}
const bool list_spec_listed = list_rights_windows({list_spec});

// A date shown blank when there is none.
std::string date_picture() {
    std::string d = rt::CLIP(GLO.DATENAME);
    if (d.empty()) d = "@d02";
    if (rt::UPPER(d).find('B') == std::string::npos) d += "b";
    return d;
}

class SerialList : public ItemList {
public:
    explicit SerialList(std::string item) : ItemList(list_spec(), std::move(item), SEN.STOCKNO, &list_item) {}

    Level Kill() override {
        if (shown_) write_back();
        return BrowseFrame::Kill();
    }

protected:
    void BuildInfo(rt::ui::Window& w) override {
        w.add(ControlKind::Prompt, "?TOTALAVAILABLE:PROMPT", "Total Available:");
        int a = w.add(ControlKind::String, "?TOTALAVAILABLE");
        w.set_picture(a, "@n_10");
        w.use(a, available_);
        w.add(ControlKind::Prompt, "?TOTALONHAND:PROMPT", "Total On Hand:");
        int h = w.add(ControlKind::String, "?TOTALONHAND");
        w.set_picture(h, "@n_10");
        w.use(h, on_hand_);
    }

    ListFormatSpec FormatOf(size_t pair) const override {
        ListFormatSpec f = list_spec().formats[pair];
        for (auto& c : f.columns)
            if (c.picture == kDate) c.picture = date_picture();
        return f;
    }

    void OnShow() override {
        shown_ = true;
        win().set_caption("Browse Stock #: " + item_ + " Serial #s...");
    }

    // The counts follow every change of the rows: adds, changes and deletes show at once (a
    // page move reads nothing again). They are the ones the item keeps, read by its key. A
    // serial number is chosen to be sold: only one in stock can be.
    void AfterUpdateWindow() override {
        if (TakeRowsChanged()) count();
        if (Request == abc::Request::Select)
            win().set_disabled(win().feq("?SELECT"), !HasRecord() || SEN.COUNTER != 1);
    }

private:
    // A read that fails leaves the counts shown as they were.
    bool count() {
        win().set_wait_cursor(true);
        auto c = postings::inventory::serial_counts(item_);
        win().set_wait_cursor(false);
        if (!c) return false;
        on_hand_ = c->all;
        available_ = c->in_stock;
        win().display(win().feq("?TOTALAVAILABLE"));
        win().display(win().feq("?TOTALONHAND"));
        return true;
    }

    // The item's tracking flag follows its serial numbers, through their posting (a caller's
    // unsaved item, this thread's buffer, follows too).
    void write_back() {
        count();
        StockRecord* shown = same_item(STO.StockNo, item_) ? &STO : nullptr;
        if (auto failure = postings::inventory::settle_serial_item(item_, shown)) failure->report();
    }

    int32_t available_ = 0, on_hand_ = 0;
    bool shown_ = false;
};

// ---- the form ----

const FormSpec& form_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:InventorySerialNo";
        f.caption = "Update Serial #s...";
        f.caption_insert = "Add New Serial Number...";
        f.caption_change = "Change Serial Number Information...";
        f.file = data::FileId::SERIALNO;
        f.related = {data::FileId::SETUP, data::FileId::STOCK};  // the item's count of its serial numbers
        f.tab_topics = {"idh_updinventoryserialno.htm"};
        f.first_field = "?SEN:SERIALNO";
        f.buttons.ok_tip = "Save Serial # and Return...";
        return f;
    }();
    return s;
}

thread_local SerialNoRecord form_history;

class SerialForm : public FormFrame {
public:
    SerialForm() : FormFrame(form_spec(), &form_history) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        return {
            Display{"Stock #:", "?SEN:STOCKNO", SEN.STOCKNO, "@s20"},
            Field{"Serial #:", "?SEN:SERIALNO", SEN.SERIALNO, "@s30"},
            Field{"Comments:", "?SEN:COMENTS", SEN.COMENTS, "@s40"},
        };
    }

    // The number as stored when the form opened: a change is judged against it.
    void OnShow() override {
        opened_ = SEN;
        FormFrame::OnShow();
    }

    void PrimeFields() override {
        postings::inventory::new_serial_number(SEN, list_item ? *list_item : rt::CLIP(STO.StockNo));
    }

    Level TakeSelected() override {
        if (win().field() == win().feq("?OK") && missing_serial()) {
            warned_ = true;
            return Level::Notify;
        }
        return FormFrame::TakeSelected();
    }

    Level TakeAccepted() override {
        // The warning that the focus on OK gave stands for this press.
        if (warned_ && win().field() == win().feq("?OK")) {
            warned_ = false;
            return Level::Notify;
        }
        warned_ = false;
        return FormFrame::TakeAccepted();
    }

    // A new serial number and its item's count are stored together or not at all. A change
    // moves nothing: the form changes neither its item nor whether it is in stock.
    Level TakeCompleted() override {
        if (Request != abc::Request::Insert && Request != abc::Request::Change) return FormFrame::TakeCompleted();
        if (missing_serial()) return Level::Notify;
        return SavePosted(SEN, {&SERIALNO, &STOCK}, [this](const SerialNoRecord& stored) {
            return Request == abc::Request::Insert ? postings::inventory::move_serial_row(nullptr, &stored)
                                                   : postings::inventory::refuse_sold_serial_change(opened_, &stored);
        });
    }

    // A delete takes the serial number off its item's count in the same transaction.
    Level PrimeUpdate() override {
        if (Request != abc::Request::Delete || DeleteAction == abc::DeleteAction::None)
            return FormFrame::PrimeUpdate();
        return DeletePosted(SERIALNO, SEN, {&SERIALNO, &STOCK}, [](const auto& row) -> abc::Failure {
            if (auto f = postings::inventory::refuse_sold_serial_change(row, nullptr)) return f;
            return postings::inventory::move_serial_row(&row, nullptr);
        });
    }

    void AfterAccepted(int f) override {
        if (f == win().feq("?OK")) win().set_text("?CANCEL", "&Close");
    }

private:
    bool missing_serial() {
        Update();
        if (!rt::CLIP(SEN.SERIALNO).empty()) return false;
        rt::MESSAGE("You must enter a Serial # for the Stock Item.", "Whoops...", rt::Icon::Asterisk);
        win().select(win().feq("?SEN:SERIALNO"));
        return true;
    }

    bool warned_ = false;
    SerialNoRecord opened_{};
};

const bool registered =
    rt::register_procedure({"BRW:GETINVENTORYSERIALNO", "", "", BRW_GETINVENTORYSERIALNO}) &&
    rt::register_procedure({"BRW:INVENTORYSERIALNO", "", "", BRW_INVENTORYSERIALNO}) &&
    rt::register_procedure({"UPD:INVENTORYSERIALNO", "", "", UPD_INVENTORYSERIALNO});

}  // namespace

bool pick_serial_numbers(const std::string& stock_no) {
    SerialPicker p(rt::CLIP(stock_no));
    p.Execute();
    // The picker hands its tags back; it never answers completed.
    GLOBALRESPONSE = abc::Response::Cancelled;
    if (p.closed()) GLO.TESTDATA = 1;
    return p.closed();
}

}  // namespace tables::inventory

void BRW_GETINVENTORYSERIALNO() { tables::inventory::pick_serial_numbers(STO.StockNo); }

void BRW_INVENTORYSERIALNO() {
    // A caller that names the item passes its number (the stock browse does).
    std::string item = rt::CLIP(tables::call_argument(0));
    tables::inventory::SerialList l(item.empty() ? rt::CLIP(STO.StockNo) : item);
    l.Execute();
}

void UPD_INVENTORYSERIALNO() {
    tables::inventory::SerialForm f;
    f.Execute();
}
