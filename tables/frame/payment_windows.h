#pragma once
// The windows of a ledger's payments, alike for the customers' ledger (FINANCE) and the vendors'
// (VENFIN): the list of one document's payments (an invoice's, a purchase order's) and the form
// of one ledger row whose save posts to other files. What a row posts is the ledger's own rule
// (tables/customers/ledger.h, tables/vendors/vendor_balance.h); these frames only run it.
#include <array>
#include <string>
#include <vector>

#include "data/globals/globals.h"
#include "platform/abc/data/transaction.h"
#include "platform/abc/data/write.h"
#include "platform/rt/error.h"
#include "postings/posting.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/form_frame.h"

namespace tables {

// The pictures the settings give dates and money in lists and forms (GLO.DATENAME,
// GLO.CURRENCYNAME), or "@d02" and "@n-12.2" without one.
std::string date_setting();
std::string money_setting();
// A list format whose "{date}" pictures and "{money}" picture beginnings take those.
ListFormatSpec with_settings(ListFormatSpec format);

// The payment methods a payment form offers (a ledger row of its own may also be "On Account").
std::string payment_methods(bool on_account);

// ---- the list of one document's payments ---------------------------------------------------

// What a list of payments declares; the rest (rights, the one tab over the document's rows,
// the buttons Add, Change, Delete, Close and Help) is the same for every one.
struct PaymentListSpec {
    std::string procedure;  // "Brw:InvoiceFinanceHistory"
    std::string caption;    // until it opens; then `title` and the document's number
    std::string title;
    std::string tab_tip;
    data::FileId ledger;
    std::vector<data::FileId> related, used;
    rt::file::Key by_document;  // the ledger's key by document number
    Step step = Step::None;
    std::vector<ListColumnSpec> columns;  // "{date}" and "{money}" pictures take the settings
    std::vector<std::string> hidden;
    // The tips of Add, Change, Delete and Close; Help says "Display Help Window...".
    std::array<std::string, 4> tips;
    bool help_before_close = false;
    std::string help_topic;
    void (*update_form)() = nullptr;
    // The balance the document still owes, under the list: control, prompt, picture.
    std::string balance_control, balance_prompt, balance_picture;
};
BrowseSpec payment_list(const PaymentListSpec& spec);

// While the document owes nothing its payments can only be looked at (GLO.THREADNO 1 tells
// the form the row is shown, not changed); while it owes, payments are added, and its own
// charge row stays as the document put it.
class PaymentListFrame : public BrowseFrame {
public:
    PaymentListFrame(const PaymentListSpec& spec, const BrowseSpec& browse) : BrowseFrame(browse), spec_(spec) {}

    // The form works on the document as stored now.
    int Run(int number, int request) override;
    using BrowseFrame::Run;

protected:
    // ---- the kind's own ----
    virtual int32_t CallersDocument() = 0;             // the document in its buffer as the list opens
    virtual void ReadDocument(int32_t no) = 0;         // the document as stored into its buffer
    virtual void KeepToDocument(int32_t no) = 0;       // the ledger buffer's document number
    virtual double Balance(int32_t no) = 0;            // what the document still owes
    virtual bool OwnRow() = 0;                         // the row in the buffer is the document's charge
    virtual double RowPaid() = 0;                      // ... and what it paid
    // A document that owes less than nothing (a credit) takes no payment; its rows, its own
    // included, may be changed. Otherwise a credit is treated as what is owed.
    virtual bool CreditTakesNoPayment() const { return false; }
    // The kind's own buttons by the row (true: they are set, the frame's rule does not apply).
    virtual bool OwnButtons(bool /*rows*/) { return false; }

    abc::Level Init() override;
    void BuildInfo(rt::ui::Window& w) override;
    ListFormatSpec FormatOf(size_t pair) const override { return with_settings(decl().formats[pair]); }
    void OnOpened() override;
    void AfterUpdateWindow() override;
    void OnClosing() override { GLO.THREADNO = 0; }

    int32_t document() const { return document_; }

private:
    const PaymentListSpec& spec_;
    int32_t document_ = 0;
    double balance_ = 0;
};

// ---- the form of one ledger row --------------------------------------------------------------

// The declaration every payment form shares: captions by request, one entry at a time, the OK button
// "Ok"; the card fields are kept out of the history.
FormSpec payment_form(std::string procedure, data::FileId ledger, std::vector<data::FileId> related,
                      std::vector<data::FileId> lookups, std::string topic, std::string first_field,
                      std::vector<std::string> no_history, std::string ok_tip);

// A form of a ledger row (Record: FinanceRecord, VenFinRecord, in the thread's buffer `row`)
// whose save or delete posts to other files: the row and everything it moves are written in one
// abc::Transaction, the failure reported once it has ended (the form then stays open as it
// was, nothing written). A row opened to change while GLO.THREADNO is set is only shown.
template <class Record>
class LedgerRowForm : public FormFrame {
public:
    LedgerRowForm(const FormSpec& spec, Record* history, Record& row, const rt::file::Key& by_record_no)
        : FormFrame(spec, history), row_(row), by_record_no_(by_record_no) {}

protected:
    // ---- the ledger's posting ----
    virtual std::vector<rt::file::File*> PostedFiles() = 0;  // everything a posting writes
    // A row stored: `before` is the row as stored (nullptr for a new one); the row may be completed.
    virtual abc::Failure Post(Record& row, const Record* before) = 0;
    // A row deleted: what it posted is taken back.
    virtual abc::Failure TakeBack(const Record& row) = 0;
    // Just before a save posts (the fields are taken): false refuses it, nothing written.
    virtual bool Admit() { return true; }

    abc::Level Init() override {
        before_ = row_;
        abc::Level l = FormFrame::Init();
        view_only_ = OriginalRequest == abc::Request::Change && GLO.THREADNO != 0;
        return l;
    }

    abc::Level TakeCompleted() override {
        if (Request != abc::Request::Insert && Request != abc::Request::Change) return FormFrame::TakeCompleted();
        Update();
        if (!Admit()) return abc::Level::Notify;
        Record row = row_;
        abc::Failure failure;
        abc::Level l = abc::Level::Notify;
        {
            abc::Transaction tx(Errors, PostedFiles());
            if (tx) {
                // A change is judged against the row as the form read it: changed or deleted at
                // another station since (its invoice voided or deleted moves it), it is refused.
                if (Request == abc::Request::Change) failure = unchanged_row();
                if (!failure) failure = Post(row, Request == abc::Request::Change ? &before_ : nullptr);
                row_ = row;
                if (!failure) {
                    l = FormFrame::TakeCompleted();
                    if (Response == abc::Response::Completed && !tx.commit()) {
                        Response = 0;  // nothing was written
                        l = abc::Level::Notify;
                    }
                }
            }
        }
        if (Response == abc::Response::Completed) return l;
        // Not stored: the form stays open with the focus on its first field (which also ends
        // the save's pass over the controls, so a later Cancel does not save again).
        row_ = row;
        if (failure) failure->report();
        if (FirstField) win().select(FirstField);
        return abc::Level::Notify;
    }

    // A delete takes the row's effects back in the same transaction.
    abc::Level PrimeUpdate() override {
        if (Request != abc::Request::Delete || DeleteAction == abc::DeleteAction::None)
            return FormFrame::PrimeUpdate();
        Response = abc::Response::Cancelled;
        abc::FileManager* fm = Primary->Me;
        if (fm->Throw(abc::Msg::ConfirmDelete) != abc::Level::Benign) return abc::Level::Notify;
        Record row = row_;
        abc::Failure failure;
        int missing = 0;
        std::string why;
        {
            abc::Transaction tx(Errors, PostedFiles());
            if (!tx) return abc::Level::Notify;
            // The row as stored now: another station may have changed it since the list read it.
            row_ = Record{};
            row_.RECORDNO = row.RECORDNO;
            if (fm->TryFetch(by_record_no_) != abc::Level::Benign) {
                missing = rt::ERRORCODE() ? rt::ERRORCODE() : rt::err::RecordNotFound;
                why = rt::ERROR();
            } else {
                row = row_;
                if (Primary->Delete(false) == abc::Level::Benign) {
                    failure = TakeBack(row);
                    if (!failure && tx.commit()) Response = abc::Response::Completed;
                }
            }
        }
        row_ = row;
        if (missing) {
            rt::SETERROR(missing, fm->file().name(), why);
            Errors->SetErrors();
            fm->Throw(abc::Msg::DeleteFailed);
        }
        if (failure) failure->report();
        return abc::Level::Notify;
    }

    // The row as stored now against the row as the form read it (postings::unchanged_since); the
    // form's buffer is given back as it was.
    abc::Failure unchanged_row() {
        const Record edited = row_;
        row_ = Record{};
        row_.RECORDNO = before_.RECORDNO;
        const bool found = Primary->Me->TryFetch(by_record_no_) == abc::Level::Benign;
        const Record stored = row_;
        row_ = edited;
        return postings::unchanged_since(Primary->Me, found ? &stored : nullptr, &before_, "This ledger row");
    }

    void OnClosing() override { GLO.THREADNO = 0; }
    abc::Level Kill() override {
        GLO.THREADNO = 0;
        return FormFrame::Kill();
    }

    Record& row_;
    Record before_{};
    bool view_only_ = false;

private:
    const rt::file::Key& by_record_no_;
};

}  // namespace tables
