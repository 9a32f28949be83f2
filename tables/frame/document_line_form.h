#pragma once
// The line form of a document kind (an invoice's, a credit memo's, a purchase order's line): one
// frame on FormFrame for the three, run from the kind's declaration. The frame does what every line
// form does alike: the delete confirmed before the kind's posting takes the line back, the stock
// number asked for before OK, the save that writes the line and what it moves (stock, serial
// numbers, on-order figures) in one transaction and puts the line back as typed when anything
// fails, the document marked as having line discounts, Cancel becoming Close once a line is stored,
// and the item read or picked from stock. What truly differs stays the kind's: its controls and
// amounts (Declare, Rules), what it copies of an item, and its postings.
//
//   class CreditLineForm : public DocumentLineForm<CrscriptionRecord, CreditRecord> {
//       CreditLineForm() : DocumentLineForm(line_decl(), &line_history, CRS, CRE) {}
//       abc::Failure DeleteLine() override { return delete_credit_line(CRS.RECORDNO, take_out_); }
//       ...
//   };
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/abc/data/transaction.h"
#include "platform/abc/data/write.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/calls.h"
#include "tables/frame/document_parts.h"
#include "tables/frame/form_frame.h"

namespace tables {

// What a line form declares beyond its FormSpec (whose first field is the stock number's control).
template <class Line>
struct LineFormDecl {
    FormSpec layout;
    std::string Line::*stock_no;        // the line's stock number
    rt::file::Key record_key;           // the line file's key by record number
    const char* select_as;              // GLO.SELECTSTRING of the item picker ("Invoice")
    const char* close_text = "&Close";  // Cancel's text once a line is stored
    const char* message_icon = "";      // the icon of the form's own messages
};

// Line: the line's record in the thread's buffer `line`; Document: its document's, in `document`.
template <class Line, class Document>
class DocumentLineForm : public FormFrame {
public:
    DocumentLineForm(const LineFormDecl<Line>& decl, Line* history, Line& line, Document& document)
        : FormFrame(decl.layout, history), decl_(decl), line_(line), doc_(document) {}

protected:
    // ---- the kind's own ----
    // The delete confirmed: the line goes with what it posted (the kind's own questions first).
    virtual abc::Failure DeleteLine() = 0;
    // The fields taken, before any file is held: the line completed from its document and the
    // kind's questions asked; false stops the save.
    virtual bool PrepareSave() { return true; }
    // Runs `post` while the files the posting writes are open on this thread, handing it their
    // list; false when they could not be opened.
    virtual bool WithPostedFiles(const std::function<void(const std::vector<rt::file::File*>&)>& post) = 0;
    // Inside the transaction, before the line is written: what it moves. `stored` is the line's
    // record as stored (0 for a new line).
    virtual abc::Failure PostLine(int32_t stored) = 0;
    // The line and its postings are written.
    virtual void AfterStored() {}
    // What OK says without a stock number; nullptr: a line may have none.
    virtual std::string NoStockMessage() const { return {}; }

    abc::Level Init() override {
        opening_record_ = line_.RECORDNO;
        held_ = t_held_document;
        return FormFrame::Init();
    }

    abc::Level PrimeUpdate() override {
        if (Request == abc::Request::Change) {
            if (!read_stored_line()) {
                Response = abc::Response::Cancelled;
                return abc::Level::Notify;
            }
            return FormFrame::PrimeUpdate();
        }
        if (Request != abc::Request::Delete) return FormFrame::PrimeUpdate();
        Response = abc::Response::Cancelled;
        if (Primary->Me->Throw(abc::Msg::ConfirmDelete) != abc::Level::Benign) return abc::Level::Notify;
        if (auto f = DeleteLine()) {
            f->report();
            return abc::Level::Notify;
        }
        Response = abc::Response::Completed;
        return abc::Level::Notify;
    }

    // The focus reaching OK: a line needs its stock number.
    abc::Level TakeSelected() override {
        if (win().field() == win().feq("?OK") && Request != abc::Request::View) stock_missing();
        return FormFrame::TakeSelected();
    }

    // The line and what it moves are written together, or neither; a failure leaves the line as it
    // was typed.
    abc::Level TakeCompleted() override {
        if (Request != abc::Request::Insert && Request != abc::Request::Change) return FormFrame::TakeCompleted();
        Update();
        if (amount_too_wide() || stock_missing() || !PrepareSave()) return abc::Level::Notify;
        const Line typed = line_;
        const rt::file::Position stored_before = last_stored_;
        abc::Failure failure;
        abc::Level l = abc::Level::Notify;
        bool stored = false;
        const bool opened = WithPostedFiles([&](const std::vector<rt::file::File*>& files) {
            abc::Transaction tx(Errors, files);
            if (!tx) return;
            const bool change = Request == abc::Request::Change;
            if (change && (failure = stored_as_opened())) return;
            failure = PostLine(change ? opening_record_ : 0);
            if (failure) return;
            // The posting reads other records of the line's file: the frame's save writes over
            // the record read last, so that is the line again.
            if (change && !read_line_again()) {
                failure = abc::failure_of(Primary->Me);
                return;
            }
            l = FormFrame::TakeCompleted();
            stored = Response == abc::Response::Completed || last_stored_ != stored_before;
            if (stored && !tx.commit()) stored = false;
        });
        if (!opened) return abc::Level::Notify;
        if (failure) failure->report();
        if (!stored) {
            if (Response == abc::Response::Completed) Response = 0;
            line_ = typed;
            return abc::Level::Notify;
        }
        if (typed.LINEITEMDISCOUNT != 0) doc_.LINEITEMDISCOUNT = 1;
        AfterStored();
        if (t_line_stored) {
            const Line next = line_;  // a batch form has primed its next line already
            t_line_stored(Request == abc::Request::Insert ? next.RECORDNO : 0);
            line_ = next;
        }
        win().set_text("?CANCEL", decl_.close_text);
        win().set_tip("?CANCEL", "Close and Return...");
        return l;
    }

    // ---- for the kind's rules ----
    // The item of the line's stock number, read into STO; false when stock has none.
    bool read_item() {
        STO = StockRecord{};
        STO.StockNo = rt::CLIP(line_.*decl_.stock_no);
        return !rt::blank(STO.StockNo) &&
               data::access(data::FileId::STOCK)->TryFetch(STO_StockNo_Key) == abc::Level::Benign;
    }

    // The stock list, to pick the line's item into STO. Cancelled, a new line drops its item
    // (`dropped` says how; by default its stock number) and the stock number has the focus.
    bool picked_item(const std::function<void()>& dropped = {}) {
        GLO.SELECTSTRING = decl_.select_as;
        GLOBALREQUEST = abc::Request::Select;
        call_by_name("BRW:GETINVENTORY");
        if (GLOBALRESPONSE == abc::Response::Completed) return true;
        if (Request == abc::Request::Insert) {
            STO = StockRecord{};
            if (dropped)
                dropped();
            else
                (line_.*decl_.stock_no).clear();
        }
        win().select(win().feq(decl_.layout.first_field));
        win().display();
        return false;
    }

    int32_t opening_record() const { return opening_record_; }
    // The document as its form holds it, for the kind's postings (nullptr: opened by no document form).
    const postings::HeldDocument* held() const { return held_ ? &*held_ : nullptr; }

    // ---- parts of the kind's declaration ----
    // The line's amounts as every kind shows them, from its quantity to its local taxes.
    struct Amounts {
        const char* percent;           // the "%" after the line's discount (its control; nullptr none)
        const char* discount_picture;  // of the discount's amount
        const char* tax_picture;
        bool gst_hidden = false, tax_hidden = false;  // laid out hidden (the tax system may show them)
        const char* gst_text = " GST Taxable";        // the boxes' texts
        const char* taxable_text = " Taxable Item";
    };
    std::vector<form::Item> amount_items(const Amounts& a) {
        using namespace form;
        auto hidden = [](Item i, bool h) {
            i.is_hidden = h;
            return i;
        };
        std::vector<Item> items{Field{"Quantity:", control("QUANTITY"), line_.QUANTITY, "@n-15.2"},
                                Display{"SubTotal:", control("AMOUNT"), line_.AMOUNT, "@n-15.2"},
                                Field{"Item Discount:", control("LINEITEMDISCOUNT"), line_.LINEITEMDISCOUNT, "@n6.2"}.within(0, 100)};
        if (a.percent) items.push_back(Label{a.percent, "%"});
        return joined(
            std::move(items),
            std::vector<Item>{Display{"Discount:", control("DISCOUNTAMOUNT"), line_.DISCOUNTAMOUNT, a.discount_picture},
                              Display{"Discount Total:", "?TAXDISCOUNTED", discounted_, "@n-15.2"},
                              hidden(Check{control("GSTTAXABLE"), a.gst_text, line_.GSTTAXABLE}, a.gst_hidden),
                              hidden(Display{"GST:", control("GST"), line_.GST, a.tax_picture}, a.gst_hidden),
                              hidden(Check{control("TAXABLE"), a.taxable_text, line_.TAXABLE}, a.tax_hidden),
                              hidden(Display{"Tax:", control("TAX"), line_.TAX, a.tax_picture}, a.tax_hidden),
                              Display{"County Tax:", control("COUNTYTAX"), line_.COUNTYTAX, a.tax_picture}.hidden(),
                              Display{"City Tax:", control("CITYTAX"), line_.CITYTAX, a.tax_picture}.hidden()});
    }
    // The stock number, the item button and the category every line starts with.
    std::vector<form::Item> item_items(const char* item_tip) {
        using namespace form;
        return {Field{"Stock #:", decl_.layout.first_field, line_.*decl_.stock_no, "@s20"},
                Button{"?ITEMBUTTON", "I&tem", item_tip},
                Field{"Category:", control("CATAGORY"), line_.CATAGORY, "@s20"}};
    }
    // The group "Item Description": the item, then `more`.
    form::Item item_group(const char* item_tip, std::vector<form::Item> more) {
        return form::Group{"?ITEMGROUP", "Item Description", joined(item_items(item_tip), std::move(more))};
    }
    std::string control(const char* field) const { return control_of(decl_.layout.file, field); }

    double discounted_ = 0;  // the line's amount after its discount

private:
    // The document form hands the line as its list shows it, the file read last wherever that
    // list's reading stopped (the next line, or another document's). The save writes over the
    // record read last: the line is read again here, as stored now, so the save writes over it
    // and another station's change since is caught. A line gone since is said so.
    bool read_stored_line() {
        if (stored_line(opened_)) {
            line_ = opened_;
            return true;
        }
        rt::MESSAGE("This line is no longer on file: another station deleted it.", "Excuse me...", rt::Icon::Exclamation);
        return false;
    }
    // The line as stored now into `out`, the file read last at it; the buffer stays as it was.
    bool stored_line(Line& out) {
        const Line kept = line_;
        line_.RECORDNO = opening_record_;
        const bool found = opening_record_ != 0 && Primary->Me->TryFetch(decl_.record_key) == abc::Level::Benign;
        if (found) out = line_;
        line_ = kept;
        return found;
    }
    // Before the save posts anything: the line is still as this form read it.
    abc::Failure stored_as_opened() {
        Line now{};
        if (!stored_line(now)) return abc::refusal(kGone);
        if (!(now == opened_)) return abc::WriteFailure{Primary->Me, rt::err::RecordChanged, {}, {}};
        return std::nullopt;
    }
    bool read_line_again() {
        Line now{};
        return stored_line(now);
    }
    static constexpr const char* kGone = "This line was deleted at another station since it was opened here: nothing was saved.";

    // A line amount its column cannot show would be stored and then show only as "#####" on the
    // form, the lists and the printed document: refused, with the quantity to mend.
    bool amount_too_wide() {
        auto& w = win();
        const int f = w.optional_feq(control("AMOUNT"));
        const rt::ui::Control* c = f ? w.control(f) : nullptr;
        const std::string shown = rt::trim(rt::FORMAT(line_.AMOUNT, c && !c->picture.empty() ? c->picture : "@n-15.2"));
        if (shown.empty() || shown.find_first_not_of('#') != std::string::npos) return false;
        rt::MESSAGE("SubTotal: the line's amount (" + rt::number_text(line_.AMOUNT) +
                        ") is too large for this field. Lower the quantity or the price.",
                    "Invalid Entry", rt::Icon::Exclamation);
        if (const int q = w.optional_feq(control("QUANTITY"))) w.select(q);
        return true;
    }

    // Says so and puts the focus on the stock number when the line needs one and has none.
    bool stock_missing() {
        const std::string message = NoStockMessage();
        if (message.empty() || !rt::blank(line_.*decl_.stock_no)) return false;
        rt::MESSAGE(message, "Excuse me...", decl_.message_icon);
        win().select(win().feq(decl_.layout.first_field));
        return true;
    }

    const LineFormDecl<Line>& decl_;
    Line& line_;
    Document& doc_;
    int32_t opening_record_ = 0;
    std::optional<postings::HeldDocument> held_;
    Line opened_{};  // a changed line as this form read it
};

}  // namespace tables
