// The form of one business expense. The expense and the running totals of record 17 are
// written together: a save that fails leaves the totals as they were.
#include "data/routines/new_records.h"
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/bookkeeping/bookkeeping.h"
#include "tables/bookkeeping/lists.h"
#include "postings/bookkeeping.h"
#include "tables/frame/calls.h"
#include "tables/frame/form_frame.h"

namespace tables::bookkeeping {

using namespace postings::bookkeeping;

using abc::Level;

namespace {

// Edits one expense through controls bound to the global ACC buffer and posts it to the totals on
// a save. Init copies the record before editing, so a change can hand posting both the old and the
// new values. Rules derives the year and month from the date and shows the number field that suits
// the payment method. TakeCompleted reads the controls and runs Rules before it stores the row and
// posts it; a delete goes through PrimeUpdate instead. The category word put in the global as the
// form opens matches the filter of the category list, and is cleared on closing.
void add_category() {
    CAT.PreCategoryFull = "BUSINESS EXPENSE";
    GLO.CATEGORY = "BUSINESS EXPENSE";
    call_by_name("UPD:SMLCATEGORY");
}

const FormSpec& expense_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:BusinessExpense";
        f.caption = "Update Records...";
        f.caption_insert = "Add Business Expense...";
        f.caption_change = "Change Business Expense...";
        f.file = data::FileId::ACCOUNT;
        f.related = {data::FileId::CATEGORY, data::FileId::SETUP, data::FileId::TOTALINV};
        f.batch = true;
        f.tab_topics = {"idh_updbusinessexpense.htm"};
        f.first_field = "?ACC:DATE";
        // The one field listed as having no history. Besides credit card numbers it also takes
        // debit card and account numbers, as Rules shows.
        f.no_history = {"?ACC:CREDITCARDNO"};
        f.buttons.ok_tip = "Save Business Expense and Return...";
        f.buttons.help_tip = "Help...";
        return f;
    }();
    return s;
}

thread_local AccountRecord history;

class ExpenseForm : public FormFrame {
public:
    ExpenseForm() : FormFrame(expense_spec(), &history) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        form::LookupList categories{.file = data::FileId::CATEGORY,
                                    .format = "80L(2)@s20@",
                                    .columns = {rt::ui::bind(CAT.CATEGORYNAME)},
                                    .update = add_category,
                                    .filter = [] { return rt::CLIP(CAT.PreCategoryFull) == "BUSINESS EXPENSE"; }};
        return {
            Field{"Date Entered:", "?ACC:DATE", ACC.Date, "@d02"},
            Field{"Date Due:", "?ACC:DATEDUE", ACC.DateDue, "@d02b"},
            Field{"Date Paid:", "?ACC:DATEPAID", ACC.DATEPAID, "@d02b"},
            Lookup{"Category:", "?ACC:CATEGORY", ACC.Category, categories},
            Field{"Amount Due:", "?ACC:AMOUNTDUE", ACC.AmountDue, "@n-15.2"},
            Field{"Amount Paid:", "?ACC:AMOUNTPAID", ACC.AmountPaid, "@n-15.2"},
            Field{"Amount With Out Tax:", "?ACC:AMOUNTWOTAX", ACC.AmountWOTax, "@n-15.2"},
            Field{"Tax:", "?ACC:AMOUNTTAX", ACC.AmountTax, "@n-15.2"},
            Field{"Description:", "?ACC:DESCRIPTION", ACC.Description, "@s250"},
            Drop{"Payment Method:", "?ACC:DISPLAYPAYMENTTERMS", ACC.DisplayPaymentTerms,
                 "Cash|Check|Credit Card|Debit Card|Direct Debit|Money Order|Standing Order|Wire Transfer"},
            Field{"Credit Card #:", "?ACC:CREDITCARDNO", ACC.CreditCardNo, "@s25"},
            Field{"Check #:", "?ACC:CHECKNO", ACC.CheckNo, "@n010b"},
            Field{"Money Order #:", "?ACC:MONEYORDERNO", ACC.MONEYORDERNO, "@s20"},
        };
    }

    Level Init() override {
        before_ = ACC;
        return FormFrame::Init();
    }

    void PrimeFields() override { data::prime_new_record(data::FileId::ACCOUNT); }

    void OnShow() override {
        auto& w = win();
        GLO.COPYFLAG = 0;
        GLO.CATEGORY = "BUSINESS EXPENSE";
        // The due and paid dates may be empty, so their picture gets a trailing b, which shows a
        // zero date as blank: @d2 becomes @d2b. The entry date keeps the plain picture.
        for (const char* c : {"?ACC:DATE", "?ACC:DATEDUE", "?ACC:DATEPAID"})
            w.set_picture(c, date_picture() + (std::string(c) == "?ACC:DATE" ? "" : "b"));
        for (const char* c : {"?ACC:AMOUNTDUE", "?ACC:AMOUNTPAID", "?ACC:AMOUNTWOTAX"}) w.set_picture(c, money_picture());
        w.set_picture("?ACC:AMOUNTTAX", money_picture(4));
    }

    void Rules() override {
        // Worked out again on each pass, so both follow the date: 15 March 2024 gives 2024 and 3.
        // TakeCompleted calls Rules before copying the buffer, so the year and month that are
        // posted agree with the date typed last.
        ACC.Year = rt::YEAR(ACC.Date);
        ACC.MONTH = rt::MONTH(ACC.Date);
        auto& w = win();
        std::string method = rt::CLIP(ACC.DisplayPaymentTerms);
        // Three outcomes: null means the method is not recognised or not chosen yet, and the rows
        // stay as they are; an empty text matches no field and hides all three; a control name
        // shows that one only.
        const char* shown = nullptr;
        if (method == "Cash" || method == "Standing Order") shown = "";
        else if (method == "Check") shown = "?ACC:CHECKNO";
        else if (method == "Cheque") {
            shown = "?ACC:CHECKNO";
            w.set_text("?ACC:CHECKNO:PROMPT", "Cheque #:");
        } else if (method == "Credit Card" || method == "Debit Card" || method == "Direct Debit") {
            // One field serves three methods, so its prompt is set for each of them; the remaining
            // case, Direct Debit, gets "Account #:".
            shown = "?ACC:CREDITCARDNO";
            w.set_text("?ACC:CREDITCARDNO:PROMPT", method == "Credit Card"  ? "Credit Card #:"
                                                   : method == "Debit Card" ? "Debit Card #:"
                                                                            : "Account #:");
        } else if (method == "Money Order") {
            shown = "?ACC:MONEYORDERNO";
        } else if (method == "Wire Transfer") {
            shown = "?ACC:MONEYORDERNO";
            w.set_text("?ACC:MONEYORDERNO:PROMPT", "Wire Transfer #:");
        }
        if (!shown) return;
        for (const char* c : {"?ACC:CREDITCARDNO", "?ACC:CHECKNO", "?ACC:MONEYORDERNO"})
            show_row(c, std::string(c) == shown);
    }

    Level TakeCompleted() override {
        if (Request != abc::Request::Insert && Request != abc::Request::Change) return FormFrame::TakeCompleted();
        accept_all_ = false;
        Update();
        Rules();
        // Taken after Update and Rules, this copy is what gets posted and, should the save fail,
        // what refills the form.
        const AccountRecord expense = ACC;
        Failure failure;
        bool stored = false;
        {
            abc::Transaction tx(Errors, {&ACCOUNT, &TOTALINV});
            // The row is stored first and posted second, and the commit needs both to succeed. An
            // insert passes null and the new record, a change passes the old and the new: 80
            // corrected to 95 reaches posting as that pair.
            if (tx && store() == Level::Benign) {
                failure = post_expense(Request == abc::Request::Change ? &before_ : nullptr, &expense);
                stored = !failure && tx.commit();
            }
        }
        if (stored) {
            // Saved: Cancel no longer undoes anything.
            win().set_text("?CANCEL", "Close");
            win().set_tip("?CANCEL", "Close and Return...");
            return Response == abc::Response::Completed ? Level::Fatal : Level::Notify;
        }
        // Clearing the response keeps a failed save from counting as completed; the form stays
        // open on the typed values.
        Response = 0;
        ACC = expense;
        win().display();
        if (failure) failure->report();
        if (FirstField) win().select(FirstField);
        return Level::Notify;
    }


    // A delete takes the expense out of the totals in the same transaction.
    Level PrimeUpdate() override {
        if (Request != abc::Request::Delete || DeleteAction == abc::DeleteAction::None)
            return FormFrame::PrimeUpdate();
        // The row goes in as the old value with no new one, the mirror of an insert, so its share
        // is only taken out.
        return DeletePosted(ACCOUNT, ACC, {&ACCOUNT, &TOTALINV},
                            [](const auto& row) { return post_expense(&row, nullptr); });
    }

    // Leaves no category word behind for the next window that reads this global.
    void OnClosing() override { GLO.CATEGORY.clear(); }

private:
    AccountRecord before_{};
};

const bool registered = rt::register_procedure({"UPD:BUSINESSEXPENSE", "", "", UPD_BUSINESSEXPENSE});

}  // namespace

}  // namespace tables::bookkeeping

// For a change, ACC must hold the expense before this runs: Init copies it from there.
void UPD_BUSINESSEXPENSE() {
    tables::bookkeeping::ExpenseForm f;
    f.Execute();
}
