// Receiving an order's stock: the received-stock rows of one order, tagged and posted into stock
// together, and the form that enters what arrived on one row.
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "platform/rt/date.h"
#include "platform/rt/numbers.h"
#include "platform/rt/procedures.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/strings.h"
#include "tables/frame/form_frame.h"
#include "tables/frame/selection_frame.h"
#include "postings/purchasing.h"
#include "tables/purchasing/windows.h"

namespace tables::purchasing {

using namespace postings::purchasing;

using abc::Level;

namespace {

// The company's money picture, or a plain two-decimal one when none is set. It is read from the
// globals at each call, so a changed setting shows the next time a window asks for it.
std::string money() {
    std::string c = rt::CLIP(GLO.CURRENCYNAME);
    return c.empty() ? "@n-12.2" : c;
}
// Works like money(), with a fixed date picture when the setting is blank.
std::string date_picture() {
    std::string d = rt::CLIP(GLO.DATENAME);
    return d.empty() ? "@d02b" : d;
}

// ---- the receive-amounts form ----
const FormSpec& amounts_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:ReceiveVendorInventory";
        f.caption = "Update Receive Amounts...";
        f.caption_change = "Update Receive Amounts...";
        f.file = data::FileId::STSTREND;
        f.related = {data::FileId::SETUP};
        f.first_field = "?STS:DATERECEIVED";
        return f;
    }();
    return s;
}

// Kept outside the form because each opening creates a new AmountsForm; the frame receives its
// address in the constructor.
thread_local StstrendRecord amounts_history;

class AmountsForm : public FormFrame {
public:
    AmountsForm() : FormFrame(amounts_spec(), &amounts_history) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        return {
            Field{"Date Received:", "?STS:DATERECEIVED", STS.DATERECEIVED, "@d02b"},
            Field{"Amount Received:", "?STS:AMOUNTRECEIVED", STS.AMOUNTRECEIVED, "@n-12.2"},
            Field{"Vendor Invoice #:", "?STS:VENDORINVOICENO", STS.VENDORINVOICENO, "@s20"},
            Field{"New Cost:", "?STS:COST", STS.COST, "@n-12.2"},
        };
    }
    void OnShow() override {
        auto& w = win();
        // A row already posted is opened with nothing new received: only an amount typed arms
        // it again, so noting the vendor's invoice number brings nothing in twice.
        posted_ = Request == abc::Request::Change && !awaits_posting(STS);
        // Saved before the amount is set to 0. A posted row that holds 12 opens showing 0: saved
        // that way it gets its 12 back, while typing 3 makes 3 the new receipt.
        last_amount_ = STS.AMOUNTRECEIVED;
        if (posted_) STS.AMOUNTRECEIVED = 0;
        w.set_picture("?STS:DATERECEIVED", date_picture());
        w.set_picture("?STS:AMOUNTRECEIVED", money());
        w.set_picture("?STS:COST", money());
        // Only a row without a date gets today's, and its month is set from the same value so that
        // the two agree. A date already entered is kept.
        if (STS.DATERECEIVED == 0) {
            STS.DATERECEIVED = rt::TODAY();
            STS.MONTH = rt::MONTH(STS.DATERECEIVED);
        }
        w.display();
    }
    // The amount saved is the next one to post; a posted row saved with none keeps its last and
    // stays posted. More than the line still expects is asked about first: a typing slip would
    // put stock on hand that never came.
    Level TakeCompleted() override {
        Update();
        // This way out skips both the question and enter_receipt, so a change to the invoice
        // number or cost is saved without entering a new receipt.
        if (posted_ && STS.AMOUNTRECEIVED == 0) {
            STS.AMOUNTRECEIVED = last_amount_;
            return FormFrame::TakeCompleted();
        }
        // Compared with what is still due: with 10 due, entering 10 goes straight through and 12
        // asks first. On No the response is cleared, the cursor returns to the amount and nothing
        // is saved.
        if (STS.AMOUNTRECEIVED > STS.AMOUNTDUE && !over_receipt_confirmed()) {
            Response = 0;
            win().select(win().feq("?STS:AMOUNTRECEIVED"));
            return Level::Notify;
        }
        enter_receipt(STS);
        return FormFrame::TakeCompleted();
    }

    // Names the line by stock number, and by part number if it has one. An amount due below zero
    // is shown as 0, and No is the default button, so a quick Enter does not accept the excess.
    bool over_receipt_confirmed() {
        std::string line = "Stock # " + rt::CLIP(STS.StockNo);
        if (!rt::CLIP(STS.PARTNO).empty()) line += " (Part # " + rt::CLIP(STS.PARTNO) + ")";
        const std::string received = rt::number_text(STS.AMOUNTRECEIVED);
        return rt::MESSAGE(line + ": the order still expects " + rt::number_text(std::max(STS.AMOUNTDUE, 0.0)) +
                               ", and " + received + " are entered as received.|Receive " + received +
                               " all the same?",
                           "Excuse me...", rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                           rt::Button::No) == rt::Button::Yes;
    }

private:
    bool posted_ = false;
    double last_amount_ = 0;
};

const bool form_registered =
    rt::register_procedure({"UPD:RECEIVEVENDORINVENTORY", "", "", UPD_RECEIVEVENDORINVENTORY});

// ---- the receiving list ----
const BrowseSpec& receive_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:ReceiveVendorInventory";
        b.caption = "Select Purchase Order Stock Item(s) Received...";
        // The right names are matched to controls by position, counting Access as 0: 1 is Change
        // and 2 is Update, whose button is called ?PRINTBUTTON. The trailing bars leave the
        // remaining names empty.
        b.rights = "Access|Change|Update" + std::string(30, '|');
        b.right_controls = {{1, "?CHANGE"}, {2, "?PRINTBUTTON"}};
        b.file = data::FileId::STSTREND;
        b.related = {data::FileId::SETUP, data::FileId::PURORDER};
        b.used = {data::FileId::STOCK};
        b.paired = false;
        b.range = 1;
        b.tabs = {{.caption = "&Received",
                   .tip = "Stock Items of the Purchase Order...",
                   .key = STS_PurOrderNo_Key,
                   .entry = "?SPARTNO",
                   .prompt = "Search by Part #:",
                   .step = Step::None}};
        b.columns = {"STS:UPDATED", "STS:PARTNO", "STS:StockNo", "STS:DATERECEIVED", "STS:AMOUNTRECEIVED",
                     "STS:AMOUNTDUE"};
        b.hidden = {"STS:RECORDNO", "STS:PORDERNO"};
        b.column_colors = false;
        // {date} and {money} are placeholders that FormatOf replaces with the company's pictures.
        b.formats = {{{{"U", 8, "@s1", "STS:UPDATED"},
                       {"Part #", 70, "@s20", "STS:PARTNO"},
                       {"Stock #", 70, "@s20", "STS:StockNo"},
                       {"Date", 44, "{date}", "STS:DATERECEIVED", Align::Right},
                       {"Amt Rcvd", 40, "{money}", "STS:AMOUNTRECEIVED", Align::Right},
                       {"Amt Due", 40, "{money}", "STS:AMOUNTDUE", Align::Right}}}};
        b.buttons = {
            {"?TAGONE", "&Tag", "Tag this item", "XPTAG.ICO"},
            {"?TAGALL", "Tag &All", "Tag all items", "XPTAGALL.ICO"},
            {"?UNTAGONE", "&Untag", "Untag this item", "XPUNTAG.ICO"},
            {"?UNTAGALL", "Unta&g All", "Untag all items", "XPUNTAGALL.ICO"},
            {"?CHANGE", "&Change", "Change the amount and date received...", "XPEDIT2.ICO"},
            {"?PRINTBUTTON", "U&pdate", "Updates the Purchase Order...", "XPUPDATE.ICO"},
            {"?CANCEL", "Cancel", "Cancels and returns to Main Window...", "XPCANCEL2.ICO"},
            {"?HELPBUTTON", "&Help", "Help...", "XPHELP2.ICO"},
        };
        b.close_control = "?CANCEL";
        b.mimics = {{"Update", "?PRINTBUTTON"}};
        b.help_topic = "idh_brwreceivedvendorinventory.htm";
        b.update_form = UPD_RECEIVEVENDORINVENTORY;
        return b;
    }();
    return s;
}
const bool receive_spec_listed = list_rights_windows({receive_spec});

const SelectionSpec& receive_tags() {
    // Tags are kept by the row's RECORDNO. Tag All clears tags by that number and post_tagged
    // passes the same numbers to the posting, so all three must keep using it.
    static const SelectionSpec s{
        .tag_list = tags::TagReceiveLines, .identity = {}, .cancel_clears = false, .pointer = [] { return STS.RECORDNO; },
        // The clerk tags the row that arrived and changes or posts that same row.
        .companion = {}, .stay_on_row = true};
    return s;
}

class Receiving : public SelectionFrame {
public:
    Receiving() : SelectionFrame(receive_spec(), receive_tags()) {}

protected:
    // The caller leaves the order number in GLO.PURCHASEORDERNO before opening the list. It is
    // copied once, so later changes to the global do not affect this window, and STS holds nothing
    // but that number when the frame's Init begins.
    Level Init() override {
        order_ = GLO.PURCHASEORDERNO;
        STS = StstrendRecord{};
        STS.PORDERNO = order_;
        return SelectionFrame::Init();
    }

    // Works on a copy, so the shared specification keeps its placeholders and each call picks up
    // the current settings.
    ListFormatSpec FormatOf(size_t pair) const override {
        ListFormatSpec f = receive_spec().formats[pair];
        for (auto& c : f.columns) {
            if (c.picture == "{date}") c.picture = date_picture();
            else if (c.picture == "{money}") c.picture = money();
        }
        return f;
    }

    void BuildInfo(rt::ui::Window& w) override { w.add(rt::ui::ControlKind::Prompt, "?LEGEND", "U - Updated"); }

    // A row holds the whole order as the amount its first posting takes in; until a receipt is
    // entered or posted (it has a date then), nothing was received.
    void SetRowColors(abc::BrowseClass& brw) override {
        if (STS.DATERECEIVED == 0 && awaits_posting(STS)) brw.SetCell(FieldNumber("STS:AMOUNTRECEIVED"), "0");
    }

    void OnShow() override {
        char no[16];
        std::snprintf(no, sizeof no, "%08d", int(order_));  // as the order list and the printed order show it
        win().set_caption(std::string("Select Purchase Order Stock Items Received for PO #: ") + no);
        // Every opening starts with nothing tagged.
        clear_list();
        browse().ResetQueue(true);
    }

    void AfterUpdateWindow() override {
        SelectionFrame::AfterUpdateWindow();
        auto& w = win();
        // Three cases follow. A highlighted row with nothing due disables all six buttons; an
        // empty list disables all but Update; a row still due enables them all.
        const bool done = HasRecord() && !still_due(STS);
        for (const char* c : {"?TAGONE", "?UNTAGONE", "?TAGALL", "?UNTAGALL", "?CHANGE", "?PRINTBUTTON"})
            if (done) w.disable(c);
            else if (!HasRecord() && std::string(c) != "?PRINTBUTTON") w.disable(c);
            else w.enable(c);
        // Update posts the tagged rows, whichever row is highlighted.
        if (done && FSTTAG_(tags::TagReceiveLines)) w.enable("?PRINTBUTTON");
        // Comes last because the loop above enables buttons without looking at the user's rights.
        ApplyRights();
    }

    // Update and Tag All are handled completely here and return Notify; other controls go on to
    // the frame. A control number of 0 matches neither button.
    Level BeforeAccepted(int f) override {
        auto& w = win();
        if (f && f == w.feq("?PRINTBUTTON")) {
            Update();
            post_tagged();
            return Level::Notify;
        }
        if (f && f == w.feq("?TAGALL")) {
            // A row received in full has nothing left to post: Tag All passes it over.
            TagAll();
            // The frame tags everything first, then the tags of fully received rows are taken off
            // again. The list is redrawn only after that, so it shows the final set.
            for (const auto& row : rows_of_order())
                if (!still_due(row)) CLRTAG_(tags::TagReceiveLines, row.RECORDNO);
            browse().ResetQueue(true);
            AfterUpdateWindow();
            return Level::Notify;
        }
        return SelectionFrame::BeforeAccepted(f);
    }

private:
    // Reads the order's rows through the global STS buffer and restores the highlighted row at the
    // end. With the other fields blank, the key starts at the order's first rows; since rows come
    // in order-number sequence, the walk can stop at the first row of another order.
    std::vector<StstrendRecord> rows_of_order() {
        StstrendRecord keep = STS;
        std::vector<StstrendRecord> out;
        STS = StstrendRecord{};
        STS.PORDERNO = order_;
        rt::file::SET(STS_PurOrderNo_Key, STS_PurOrderNo_Key);
        while (data::access(data::FileId::STSTREND)->TryNext() == Level::Benign && STS.PORDERNO == order_)
            out.push_back(STS);
        STS = keep;
        return out;
    }

    // Every tagged row posted in one transaction; the tags go once it is written.
    void post_tagged() {
        auto& w = win();
        w.set_wait_cursor(true);
        std::vector<int32_t> pointers;
        int walked = 0;
        // The tagged record numbers are all collected before anything is posted, so the walk
        // through the tags is over when receive_rows starts. The thread yields at every tenth tag
        // to let others run during a long walk.
        for (int32_t p = FSTTAG_(tags::TagReceiveLines); p; p = NXTTAG_(tags::TagReceiveLines)) {
            if (++walked % 10 == 0) std::this_thread::yield();
            pointers.push_back(p);
        }
        // With no row highlighted, 0 is passed instead of a date, because STS then holds no row to
        // take one from.
        ReceiptResult r = receive_rows(pointers, order_, rt::TODAY(), HasRecord() ? STS.DATERECEIVED : 0);
        w.set_wait_cursor(false);
        if (r.failure) {
            r.failure->report();
        } else {
            // Tags are cleared only after success; a failed posting keeps them, so the same rows
            // can be tried again without tagging them anew.
            NEWTAG_(tags::TagReceiveLines);
            w.set_text("?CANCEL", "Close");
        }
        browse().ResetFromBuffer();
        browse().ResetQueue(true);
        w.select(ListControl);
    }

    int32_t order_ = 0;
};

const bool list_registered =
    rt::register_procedure({"BRW:RECEIVEVENDORINVENTORY", "", "", BRW_RECEIVEVENDORINVENTORY});

}  // namespace

}  // namespace tables::purchasing

void UPD_RECEIVEVENDORINVENTORY() {
    tables::purchasing::AmountsForm f;
    f.Execute();
}

// Needs GLO.PURCHASEORDERNO set beforehand, because the window takes no order number as an
// argument.
void BRW_RECEIVEVENDORINVENTORY() {
    tables::purchasing::Receiving b;
    b.Execute();
}
