// The form of one check-book entry. Storing, changing and deleting an entry move the running
// totals (record 18) and the business expense a numbered check may also be recorded as, all in
// one transaction with the entry.
#include "data/routines/new_records.h"
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "tables/bookkeeping/bookkeeping.h"
#include "tables/bookkeeping/lists.h"
#include "postings/bookkeeping.h"
#include "tables/frame/calls.h"
#include "tables/frame/form_frame.h"

namespace tables::bookkeeping {

using namespace postings::bookkeeping;

using abc::Level;

namespace {

// Runs the entry form for one check-book record, with its controls bound to the global CHE buffer,
// so what is typed, what Rules derives and what is stored are one record. Init keeps a copy of the
// record as it was, and OnShow decides what may still be edited. Rules turns the chosen kind into
// flags, prompts and enabled controls. On a save, TakeCompleted reads the controls, runs Rules,
// checks that the entry is complete, then posts old and new values and stores the row. Rules
// compares several of these kinds by their text, so a kind renamed here must be renamed there too.
constexpr const char* kKinds =
    "Check|Credit Card|Debit Card|Deposit|Direct Debit|Initial Balance|PayPal|Service Charge|Standing Order";

void add_category() {
    CAT.PreCategoryFull = "CHECKBOOK";
    GLO.CATEGORY = "CHECKBOOK";
    call_by_name("UPD:SMLCATEGORY");
}

void add_subcategory() {
    SCA.CATEGORY = rt::CLIP(CHE.Category);
    call_by_name("UPD:SUBCATEGORY");
}

const FormSpec& checkbook_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:CheckBook";
        f.caption = "Update Records...";
        f.caption_insert = "Add Check...";
        f.caption_change = "Change Check...";
        f.file = data::FileId::CHCKBOOK;
        f.related = {data::FileId::ACCOUNT, data::FileId::CATEGORY, data::FileId::SETUP, data::FileId::TOTALINV};
        f.lookups = {data::FileId::SCATEGORY};
        f.batch = true;
        f.tab_topics = {"idh_updcheckbook.htm"};
        f.first_field = "?CHE:DATE";
        f.buttons.ok_tip = "Save...";
        f.buttons.cancel_tip = "Cancel and Return...";
        f.buttons.help_tip = "Help...";
        return f;
    }();
    return s;
}

thread_local ChckBookRecord history;

class CheckForm : public FormFrame {
public:
    CheckForm() : FormFrame(checkbook_spec(), &history) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        form::LookupList categories{.file = data::FileId::CATEGORY,
                                    .order = &CAT_PreCategoryFull_Key,
                                    .format = "80L(2)@s20@",
                                    .columns = {rt::ui::bind(CAT.CATEGORYNAME)},
                                    .update = add_category,
                                    .filter = [] { return rt::CLIP(CAT.PreCategoryFull) == "CHECKBOOK"; }};
        // The filter reads CHE.Category when it runs, not when the list is declared, and ignores
        // case and trailing blanks. A list already filled goes stale when the category changes,
        // which is why Rules fills it again.
        form::LookupList subcategories{
            .file = data::FileId::SCATEGORY,
            .order = &SCA_SubCategory_Key,
            .format = "80L(2)@s20@",
            .columns = {rt::ui::bind(SCA.SUBCATEGORY)},
            .update = add_subcategory,
            .filter = [] { return rt::UPPER(rt::CLIP(SCA.CATEGORY)) == rt::UPPER(rt::CLIP(CHE.Category)); }};
        // The items are bound to fields of CHE, except the reconcile box: the record keeps "R" or
        // blank there while the box works with a number, so reconcile_box_ stands between them.
        return {
            Field{"Date:", "?CHE:DATE", CHE.Date, "@d02"}.needed(),
            Drop{"Select Type of Entry:", "?CHE:DISPLAYITEM:2", CHE.DisplayItem, kKinds},
            Field{"Check #:", "?CHE:CHECKNO", CHE.CheckNo, "@n010b"},
            Field{"Amount:", "?CHE:AMOUNT", CHE.Amount, "@n-15.2"},
            Lookup{"Category:", "?CHE:CATEGORY", CHE.Category, categories},
            Lookup{"Sub Category:", "?CHE:SUBCATEGORY", CHE.SUBCATEGORY, subcategories},
            Field{"Paid To:", "?CHE:PAIDTO", CHE.PaidTo, "@s50"},
            Field{"Comments:", "?CHE:DESCRIPTION", CHE.Description, "@s100"},
            Check{"?CHE:ADDTOPO", " Add Item to Business Expense.", CHE.AddToPO},
            Check{"?CHE:RECONCILED", " Reconcile Check?", reconcile_box_},
            Field{"Reconciled Date:", "?CHE:RECDATE", CHE.RecDate, "@d02"},
        };
    }

    Level Init() override {
        // Copied before the frame or the clerk can touch the buffer: a change has to take the old
        // amounts out of the totals, and after editing CHE no longer holds them.
        before_ = CHE;
        reconcile_box_ = rt::CLIP(CHE.Reconciled).empty() ? 0 : 1;
        return FormFrame::Init();
    }

    void PrimeFields() override {
        data::prime_new_record(data::FileId::CHCKBOOK);
        reconcile_box_ = 0;
        reconcile_lock_ = false;
    }

    void OnShow() override {
        auto& w = win();
        w.set_picture("?CHE:DATE", date_picture());
        w.set_picture("?CHE:RECDATE", date_picture());
        w.set_picture("?CHE:AMOUNT", money_picture());
        GLO.CATEGORY = "CHECKBOOK";
        category_ = rt::CLIP(CHE.Category);
        if (CHE.VoidCheck) {
            rt::MESSAGE("This Check was Voided on " + rt::FORMAT(double(CHE.VoidCheckDate), date_picture()),
                        "Excuse me...", rt::Icon::Asterisk);
            locked_ = true;
        }
        // Only a change goes on from here. A new entry keeps its reconcile box and date enabled,
        // so it can be entered as reconciled from the start.
        if (Request != abc::Request::Change) return;
        if (view_only(CHE)) {
            locked_ = true;
            return;
        }
        // Recorded as an expense already: the expense stays.
        expense_fixed_ = CHE.AddToPO != 0;
        for (const char* c : {"?CHE:RECONCILED", "?CHE:RECDATE:PROMPT", "?CHE:RECDATE"}) w.disable(c);
    }

    void Rules() override {
        auto& w = win();
        if (locked_) {
            // Walks the control numbers from the first prompt up to OK, so it relies on them being
            // consecutive and in that order. If the first prompt is not found (0), the loop ends
            // at once.
            for (int f = w.feq("?CHE:DATE:PROMPT"); f && f <= w.feq("?OK"); ++f) w.disable(f);
            return;
        }
        // A new category offers its own sub-categories.
        if (rt::CLIP(CHE.Category) != category_) {
            category_ = rt::CLIP(CHE.Category);
            fill_lookups();
        }
        // The box is copied into the record on each pass, so a save must run Rules after Update,
        // or the row would keep the former mark.
        CHE.Reconciled = reconcile_box_ ? "R" : "";
        std::string kind = rt::CLIP(CHE.DisplayItem);
        auto enable_all = [&] {
            for (const char* c : {"?CHE:CHECKNO:PROMPT", "?CHE:CHECKNO", "?CHE:AMOUNT:PROMPT", "?CHE:AMOUNT",
                                  "?CHE:DESCRIPTION:PROMPT", "?CHE:DESCRIPTION", "?CHE:PAIDTO:PROMPT", "?CHE:PAIDTO"})
                w.enable(c);
            // Not simply enabled with the rest: an expense recorded before this change must stay
            // ticked.
            w.set_disabled(w.feq("?CHE:ADDTOPO"), expense_fixed_);
        };
        auto no_number = [&] {
            // A deposit or a balance carries no check number: it would block the number and
            // be offered for printing as a check.
            CHE.CheckNo = 0;
            // A new deposit gets 0 here; an entry opened with its expense already recorded keeps
            // its 1. The box is greyed either way.
            CHE.AddToPO = expense_fixed_ ? CHE.AddToPO : 0;
            w.disable("?CHE:ADDTOPO");
            w.disable("?CHE:CHECKNO:PROMPT");
            w.disable("?CHE:CHECKNO");
        };
        if (kind == "Check" || kind == "Debit Card" || kind == "Service Charge") {
            CHE.Deposit = 0;
            CHE.InitialBalance = 0;
            w.set_text("?CHE:AMOUNT:PROMPT", "Amount:");
            w.set_text("?CHE:CHECKNO:PROMPT", kind == "Check" ? "Check #:" : kind == "Debit Card" ? "Debit #:" : "SC #:");
            enable_all();
            // Takes back the texts that the deposit and balance branches fill in. Choosing Initial
            // Balance and then Check, for instance, finds "Initial Balance" in both fields and
            // empties them, while a payee typed by hand stays.
            if (rt::CLIP(CHE.PaidTo) == "Initial Balance" || rt::CLIP(CHE.PaidTo) == "Deposit") CHE.PaidTo.clear();
            if (rt::CLIP(CHE.Description) == "Initial Balance") CHE.Description.clear();
        } else if (kind == "Deposit") {
            CHE.Deposit = 1;
            CHE.InitialBalance = 0;
            w.set_text("?CHE:AMOUNT:PROMPT", "Deposit:");
            no_number();
            // Filled only when blank, so a typed payer survives; the balance branch below
            // overwrites both of its texts on each pass instead.
            if (rt::CLIP(CHE.PaidTo).empty()) CHE.PaidTo = "Deposit";
        } else if (kind == "Initial Balance") {
            CHE.Deposit = 0;
            CHE.InitialBalance = 1;
            w.set_text("?CHE:AMOUNT:PROMPT", "Balance:");
            no_number();
            CHE.PaidTo = "Initial Balance";
            CHE.Description = "Initial Balance";
        } else if (!rt::CLIP(CHE.Reconciled).empty()) {
            // The flag makes this run once per tick. Without it, each pass of Rules would pull the
            // focus back to the reconciled date.
            if (!reconcile_lock_) {
                reconcile_lock_ = true;
                for (const char* c : {"?CHE:ADDTOPO", "?CHE:CHECKNO:PROMPT", "?CHE:CHECKNO", "?CHE:AMOUNT:PROMPT",
                                      "?CHE:AMOUNT", "?CHE:DESCRIPTION:PROMPT", "?CHE:DESCRIPTION",
                                      "?CHE:PAIDTO:PROMPT", "?CHE:PAIDTO"})
                    w.disable(c);
                w.select(w.feq("?CHE:RECDATE"));
            }
        } else if (reconcile_lock_) {
            reconcile_lock_ = false;
            enable_all();
        }
        if (CHE.InitialBalance) {
            w.disable("?CHE:CHECKNO:PROMPT");
            w.disable("?CHE:CHECKNO");
        }
    }

    Level TakeSelected() override {
        Level l = FormFrame::TakeSelected();
        auto& w = win();
        // Goes on only when the focus reaches OK with a zero amount. An entry with neither flag
        // nor check number, such as a PayPal payment, gets no text here and is stopped later by
        // complete_entry.
        if (locked_ || w.field() != w.feq("?OK") || CHE.Amount != 0) return l;
        const char* text = CHE.InitialBalance ? "You need to enter an Amount for the Initial Balance."
                           : CHE.Deposit      ? "You need to enter an Amount for the Deposit."
                           : CHE.CheckNo != 0 ? "You need to enter an Amount for the Check."
                                              : nullptr;
        if (text) {
            rt::MESSAGE(text, "Excuse me...", rt::Icon::Asterisk);
            w.select(w.feq("?CHE:AMOUNT"));
            amount_asked_ = true;
        }
        return l;
    }

    // An entry says what it is and how much: a form left empty stores nothing.
    bool complete_entry() {
        auto& w = win();
        // Read and cleared at once, so a warning just given by TakeSelected silences one message
        // only; the next attempt with a zero amount is told again.
        const bool asked = amount_asked_;
        amount_asked_ = false;
        if (rt::CLIP(CHE.DisplayItem).empty()) {
            rt::MESSAGE("Please select the Type of Entry.", "Excuse me...", rt::Icon::Asterisk);
            w.select(w.feq("?CHE:DISPLAYITEM:2"));
            return false;
        }
        if (CHE.Amount == 0) {
            if (!asked) rt::MESSAGE("Please enter an Amount.", "Excuse me...", rt::Icon::Asterisk);
            w.select(w.feq("?CHE:AMOUNT"));
            return false;
        }
        // The kind carries the direction (a deposit adds, the others take away): a minus would
        // turn a check into money coming in. Only an opening balance may be overdrawn.
        if (CHE.Amount < 0 && !CHE.InitialBalance) {
            rt::MESSAGE("The Amount of a " + rt::CLIP(CHE.DisplayItem) +
                            " cannot be negative: choose the Type of Entry that moves the money the other way.",
                        "Excuse me...", rt::Icon::Asterisk);
            w.select(w.feq("?CHE:AMOUNT"));
            return false;
        }
        return true;
    }

    // The entry, its totals and its expense are stored together or not at all.
    Level TakeCompleted() override {
        if (Request != abc::Request::Insert && Request != abc::Request::Change) return FormFrame::TakeCompleted();
        accept_all_ = false;
        // Update brings the last typed values into CHE, Rules derives the flags and the reconcile
        // mark from them, and only then is the entry checked: the test for a minus, for one, needs
        // InitialBalance to be current.
        Update();
        Rules();
        if (!complete_entry()) {
            Response = 0;
            return Level::Notify;
        }
        const ChckBookRecord entry = CHE;
        // Null on an insert, where there is nothing to take back. When a check is changed from 100
        // to 120, posting receives both records: the 100 kept by Init and the 120 just typed.
        const ChckBookRecord* before = Request == abc::Request::Change ? &before_ : nullptr;
        Failure failure;
        bool stored = false;
        {
            abc::Transaction tx(Errors, {&CHCKBOOK, &TOTALINV, &ACCOUNT});
            if (tx) {
                failure = post_check_entry(before, entry);
                // Puts the typed record back before storing, whatever posting left in the shared
                // buffer.
                CHE = entry;
                // Posting, storing and commit run in that order, and a failure in one skips the
                // rest. The enclosing block ends the transaction before any message waits for the
                // clerk.
                if (!failure && store() == Level::Benign) stored = tx.commit();
            }
        }
        if (stored) {
            // Saved: Cancel no longer undoes anything.
            win().set_text("?CANCEL", "Close");
            win().set_tip("?CANCEL", "Close and Return...");
            return Response == abc::Response::Completed ? Level::Fatal : Level::Notify;
        }
        // Not stored: the form keeps what was typed.
        Response = 0;
        CHE = entry;
        win().display();
        if (failure) failure->report();
        if (FirstField) win().select(FirstField);
        return Level::Notify;
    }


    // A delete takes the entry's share out of the totals in the same transaction.
    Level PrimeUpdate() override {
        if (Request != abc::Request::Delete || DeleteAction == abc::DeleteAction::None)
            return FormFrame::PrimeUpdate();
        // The row as the old value and null as the new one leave posting nothing to add, only
        // something to reverse.
        return DeletePosted(CHCKBOOK, CHE, {&CHCKBOOK, &TOTALINV},
                            [](const auto& row) { return post_entry(&row, nullptr); });
    }

private:
    ChckBookRecord before_{};
    uint8_t reconcile_box_ = 0;
    bool reconcile_lock_ = false;
    // Set in OnShow and not cleared while the form lives: Rules then stops before deriving
    // anything, so it leaves the record as it was read.
    bool locked_ = false;
    bool expense_fixed_ = false;
    bool amount_asked_ = false;
    std::string category_;
};

const bool registered = rt::register_procedure({"UPD:CHECKBOOK", "", "", UPD_CHECKBOOK});

}  // namespace

}  // namespace tables::bookkeeping

// For a change, the entry must already be in CHE when this is called, since Init takes its copy
// from there.
void UPD_CHECKBOOK() {
    tables::bookkeeping::CheckForm f;
    f.Execute();
}
