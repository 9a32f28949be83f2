// Standard memos: the list (also the memo picker of the document windows) and its form.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/events.h"
#include "tables/customers/customers.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/form_frame.h"
#include "tables/frame/selection_frame.h"

namespace tables::customers {

using abc::Level;

namespace {

// The codes under which a document's print opens the memo list to ask for a memo. MemoBrowse goes
// by this test both when it opens and when it closes.
bool document_code(int code) {
    return code == data::Startup::MemoCreditMemo || code == data::Startup::MemoInvoice ||
           code == data::Startup::MemoPurchaseOrder;
}

const BrowseSpec& memo_browse_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:StandardMemo";
        b.caption = "Standard Memo Records...";
        // The position of a name is its right's number, counted from 0: Access is 0, Add 1, Select
        // 4. The right_controls below use these numbers, so a name put in the middle would shift
        // the buttons' rights. The padding brings the string to 32 positions.
        b.rights = "Access|Add|Change|Delete|Select" + std::string(27, '|');
        b.right_controls = {{1, "?INSERT"}, {2, "?CHANGE"}, {3, "?DELETE"}, {4, "?SELECT"}};
        b.file = data::FileId::MEMOS;
        b.related = {data::FileId::SETREP, data::FileId::SETUP};
        b.tabs = tab_pairs({
            {.caption = "&Memo #",
             .tip = "Sort Memos by Memo #...",
             .reverse_tip = "Sort Memos by Reverse Memo #...",
             .key = MEM_RecordNo_Key,
             .reverse_key = MEM_RecordNoR_Key,
             .entry = "?SMEMONO",
             .reverse_entry = "?SMEMONO2",
             .step = Step::None},
            {.caption = "&Title",
             .reverse_caption = "&Title  \xC2\xAB",
             .tip = "Sort Memos by Title...",
             .reverse_tip = "Sort Memos by Reverse Title...",
             .key = MEM_Title_Key,
             .reverse_key = MEM_TitleR_Key,
             .entry = "?STITLE",
             .reverse_entry = "?STITLE2"},
        });
        b.columns = {"MEM:RECORDNO", "MEM:Title"};
        // No column shows this field, but SetRowColors needs it to mark the default memo.
        b.hidden = {"MEM:DEFAULTMEMO"};
        const ListColumnSpec no{"Memo #", 31, "@n06", "MEM:RECORDNO"}, title{"Title", 200, "@s50", "MEM:Title"};
        // One format for each tab pair, in the order of the tabs, with the sorted column first.
        b.formats = {{{no, title}}, {{title, no}}};
        b.tab_entry = "StdTabChoice";
        b.buttons = {
            {"?INSERT", "&Add", "Add a New Memo...", "XPINSERT2.ICO"},
            {"?CHANGE", "&Change", "Change Highlighted Memo...", "XPEDIT2.ICO"},
            {"?DELETE", "&Delete", "Delete Highlighted Memo...", "XPDELETE2.ICO"},
            {"?SELECT", "&Select", "Select Highlighted Memo...", "XPLOCATE2.ICO"},
            {"?CANCEL", "Close", "Close and return...", "XPCANCEL2.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.close_control = "?CANCEL";
        b.help_topic = "idh_brwstandardmemos.htm";
        b.update_form = UPD_STANDARDMEMO;
        return b;
    }();
    return s;
}
// Runs while the program starts, so the window's rights are listed before anyone opens it.
const bool memo_browse_spec_listed = list_rights_windows({memo_browse_spec});

class MemoBrowse : public BrowseFrame {
public:
    // The code is kept from construction because GLO.STARTUP is shared and Kill overwrites it.
    MemoBrowse() : BrowseFrame(memo_browse_spec()), code_(GLO.STARTUP) {}

    Level Init() override {
        // Set ahead of the base Init, so that a list opened for a document runs as a picker even
        // if its caller made no request.
        if (document_code(code_)) GLOBALREQUEST = abc::Request::Select;
        return BrowseFrame::Init();
    }

    // Closes the list and, when a document asked for the memo, hands the text over and starts that
    // document. If the base Kill does not return Benign, nothing is handed over or started.
    Level Kill() override {
        Level l = BrowseFrame::Kill();
        if (l != Level::Benign) return l;
        // Copied only when a memo was chosen; after a cancel GLO.MEMOS keeps what it held. This
        // has to come before the document starts below.
        if (Response == abc::Response::Completed && document_code(code_)) GLO.MEMOS = rt::CLIP(MEM.MEMOS);
        if (document_code(code_)) {
            // The document prints whatever the answer, keeping its printed mark (code 5).
            GLO.STARTUP = data::Startup::FromStandardMemo;
            // The last branch needs no test of its own, since document_code lets just three codes
            // through. With SER.REVERSELOGO set, PRN:INVOICE becomes PRN:INVOICEREVERSE, so each
            // of the three names needs a registered twin.
            const char* report = code_ == data::Startup::MemoCreditMemo ? "PRN:CREDITMEMO"
                                 : code_ == data::Startup::MemoInvoice  ? "PRN:INVOICE"
                                                                        : "PRN:PURCHASEORDER";
            start_by_name(std::string(report) + (SER.REVERSELOGO ? "REVERSE" : ""));
        }
        return l;
    }

protected:
    void SetRowColors(abc::BrowseClass& brw) override {
        // The default memo stands out in red, and in black on aqua when selected; -1 leaves the
        // other rows at the default colours.
        bool d = MEM.DEFAULTMEMO == 1;
        for (int f : ColumnFields())
            brw.SetColors(f, d ? rt::Color::Red : -1, -1, d ? rt::Color::Black : -1, d ? rt::Color::Aqua : -1);
    }

    void OnShow() override {
        auto& w = win();
        std::string caller = rt::CLIP(GLO.SELECTSTRING);
        if (caller == "CreditMemo") w.set_caption("Select a Standard Memo for the Credit Memo...");
        else if (caller == "Invoice") w.set_caption("Select a Standard Memo for the Invoice...");
        else if (caller == "PurchaseOrder") w.set_caption("Select a Standard Memo for the Purchase Order...");
        // The caller's name serves one opening. Left in place, it would give the next window that
        // reads it the wrong caller.
        GLO.SELECTSTRING.clear();
    }

    void OnOpened() override {
        bool select = Request == abc::Request::Select;
        // The spec words the button for plain upkeep; a picker offers Cancel instead, because
        // leaving it means choosing nothing.
        win().set_text("?CANCEL", select ? "Cancel" : "Close");
        win().set_tip("?CANCEL", select ? "Cancel and return..." : "Close and return...");
    }

private:
    int code_;
};

const FormSpec& memo_form_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:StandardMemo";
        f.caption = "Update the Memos File";
        f.caption_insert = "Add a Memo...";
        f.caption_change = "Change a Memo...";
        f.file = data::FileId::MEMOS;
        f.related = {data::FileId::SETUP};
        f.batch = true;
        f.tab_topics = {"idh_updgetstandardmemos.htm"};
        f.first_field = "?MEM:TITLE:PROMPT";
        f.buttons.ok_tip = "Save Memo and Return...";
        return f;
    }();
    return s;
}

// Lives outside the form so that it outlasts one opening, and per thread so that forms on
// different threads do not share it.
thread_local MemosRecord memo_history;

class MemoForm : public FormFrame {
public:
    MemoForm() : FormFrame(memo_form_spec(), &memo_history) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        return {
            Display{"Memo #:", "?MEM:RECORDNO", MEM.RECORDNO, "@n06"},
            Field{"Title:", "?MEM:TITLE", MEM.Title, "@s50"},
            Memo{"", "?MEM:MEMOS", MEM.MEMOS},
            Check{"?MEM:DEFAULTMEMO", " Make this Memo the Default Memo for Invoices.", MEM.DEFAULTMEMO},
        };
    }

    void OnShow() override {
        // Keeps to one default memo: while GLO.DEFAULTMEMO says one exists, the box is closed on
        // the others. On the default memo itself it stays open, so that the mark can be taken off.
        if (GLO.DEFAULTMEMO == 1 && MEM.DEFAULTMEMO != 1) win().disable("?MEM:DEFAULTMEMO");
        else if (MEM.DEFAULTMEMO == 1) win().enable("?MEM:DEFAULTMEMO");
    }

    // Carries the check box into GLO.DEFAULTMEMO, acting only when the box differs from
    // default_flag_. The flag starts false, so opening the default memo sets the global to 1 at
    // the first run, while opening another memo leaves it untouched. Ticking and then unticking
    // sets 1 and then 0.
    void Rules() override {
        if (MEM.DEFAULTMEMO && !default_flag_) {
            default_flag_ = true;
            GLO.DEFAULTMEMO = 1;
        } else if (!MEM.DEFAULTMEMO && default_flag_) {
            default_flag_ = false;
            GLO.DEFAULTMEMO = 0;
        }
    }

    void AfterAccepted(int f) override {
        // Once OK has been accepted, the button's word changes from cancelling to closing.
        if (f == win().feq("?OK")) win().set_text("?CANCEL", "&Close");
    }

private:
    bool default_flag_ = false;
};

// The form is registered with no menu path or caption; the list reaches it through update_form.
// The && means it is registered only if the list's own registration returned true.
const bool registered =
    rt::register_procedure({"BRW:STANDARDMEMO", "Customers", "Standard Memos...", BRW_STANDARDMEMO}) &&
    rt::register_procedure({"UPD:STANDARDMEMO", "", "", UPD_STANDARDMEMO});

}  // namespace

}  // namespace tables::customers

void BRW_STANDARDMEMO() {
    tables::customers::MemoBrowse b;
    b.Execute();
}

void UPD_STANDARDMEMO() {
    tables::customers::MemoForm f;
    f.Execute();
}
