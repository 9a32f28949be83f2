#pragma once
// The form of one document of a kind (an invoice or quote, a credit memo, a purchase order): one
// frame on FormFrame for the three, run from the kind's declaration. The frame does what every
// document form does alike: one form open per kind in the process, a new document's number reserved
// at once (stored with date 0, posting nothing), the save mode of the report setup on the OK
// button, a void document said and locked, the line list with its buttons (add, change, delete
// through the kind's line form, and move), the windows called over the document, the sales
// representative and the party picked, the date a save needs, the payments made against the posted
// document, the printout or e-mail after a save, and a new document given up taking back what it
// posted. What truly differs stays the kind's own code: its controls (Declare, BelowList), defaults
// and copies (PrimeDocument), pictures and wording (ShowDocument), rules (Rules), its party, and
// its postings (TakeCompleted, GiveUp, AfterSave).
//
//   class CreditMemoForm : public DocumentForm<CreditRecord, CrscriptionRecord> {
//   public:
//       CreditMemoForm() : DocumentForm(memo_declaration(), &memo_history, CRE, CRS) {}
//   protected:
//       std::vector<form::Item> Declare() override { ... }
//       bool GiveUp(int32_t no) override { return !failed(give_up_credit_memo(no, reserved_record_)); }
//       ...
//   };
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/documents/kinds.h"
#include "data/globals/globals.h"
#include "platform/rt/picture.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/calls.h"
#include "tables/frame/document_list.h"
#include "tables/frame/document_parts.h"
#include "tables/frame/form_frame.h"

namespace tables {

// A button of the line list: its control, text and tip.
struct ListButton {
    const char* name;
    const char* text;
    const char* tip;
};

// What a kind's form declares beyond its controls. Document: its record; Line: its lines'.
template <class Document, class Line>
struct DocumentFormDecl {
    const data::DocumentKind& kind;
    FormSpec layout;        // the first field is the date
    const char* select_as;  // GLO.SELECTSTRING of the pickers it opens ("Invoice")
    // The document's fields the frame reads and writes, and its key by number.
    int32_t Document::*number;
    int32_t Document::*date;
    uint8_t Document::*voided;
    int32_t Document::*void_date;
    std::string Document::*void_by;
    std::string Document::*memos;
    std::string Document::*rep_no;
    std::string Document::*rep_name;
    rt::file::Key by_number;
    // Its lines: read in line order, their document's number, a line moved, a deleted line's gap
    // closed.
    std::vector<Line> (*lines)(int32_t document);
    int32_t Line::*line_document;
    int32_t (*move_line)(int32_t document, int32_t item, LineMove move);
    bool (*close_gap)(int32_t document, int32_t deleted_item);
    // The buttons before and after the line list, in order; the move buttons among them (by
    // LineMove).
    std::vector<ListButton> before_list, after_list;
    std::array<const char*, 4> moves = {"?MOVEUP", "?MOVEDOWN", "?MOVETOP", "?MOVEBOTTOM"};
    // The sales representative's button and number, the memo's mark.
    const char* rep_button;
    const char* rep_field;
    const char* memo_label;
    // What a save without a date says: text, title.
    std::array<const char*, 2> no_date;
    const char* after_line = nullptr;  // the control focused after the line form (nullptr: the list)
    bool rep_cancel_clears = false;    // a cancelled picker clears a new document's representative
};

template <class Document, class Line>
class DocumentForm : public FormFrame {
public:
    using Decl = DocumentFormDecl<Document, Line>;

    DocumentForm(const Decl& decl, Document* history, Document& document, Line& line)
        : FormFrame(decl.layout, history), decl_(decl), doc_(document), line_(line) {}

    // The frame's run, with the line list and its buttons between the declared controls and the
    // button bar; GLOBALRESPONSE holds the answer afterwards.
    void Execute() {
        auto& w = win();
        w.set_caption(decl_.layout.caption);
        std::vector<form::LookupControl> none;
        form::build(w, Declare(), none);
        add_buttons(decl_.before_list);
        list_ = w.add(rt::ui::ControlKind::List, "?LIST");
        w.from(list_, &rows_);
        form::build(w, BelowList(), none);
        add_buttons(decl_.after_list);
        form::build_buttons(w, decl_.layout.buttons);
        SetWindow(w);
        GLOBALRESPONSE = uint8_t(WindowManager::Run());
    }

protected:
    // ---- the kind's own ----
    virtual std::vector<form::Item> BelowList() { return {}; }  // controls between the list and its buttons
    virtual void TakeHandOff() {}                               // what the caller hands over, taken as the form opens
    virtual void PrimeDocument() {}                             // a new document's defaults, its number reserved
    virtual void ShowDocument() {}                              // pictures, wording, the party as the window opens
    virtual void PresetParty() {}                               // a new document's party handed over by the caller
    virtual std::string ListFormat() = 0;
    virtual void LinesRead() {}  // the lines as stored are in lines()
    virtual rt::ui::QueueRow Row(const Line& line) = 0;
    virtual bool LinesOpen() { return true; }        // false: the lines stay as they are (said why)
    virtual void BeforeLineForm(int /*request*/) {}  // the line is in its buffer
    virtual void LineDeleted() {}
    virtual void KindAccepted(int /*control*/) {}
    virtual void AfterSave() {}                 // a saved document's printout, mail, tags
    // A new document given up: what it posted taken back. False when that was refused (and said):
    // what it posted then stands, and the form stays open for the person to save it.
    virtual bool GiveUp(int32_t /*number*/) { return true; }
    virtual void KeepLines() {}                 // a saved document given up after its lines changed
    virtual void HandBack() {}                  // the exchange variables as the form closes
    // The document as this form holds it (a new one's reservation), for its line forms' postings.
    virtual postings::HeldDocument Held() const { return {number()}; }

    abc::Level Init() override {
        if (GLOBALREQUEST != abc::Request::Select) {
            int none = 0;
            if (!open_on().compare_exchange_strong(none, rt::THREAD())) {
                // The open form comes to the front; this call ends without touching its state.
                rt::POST(rt::Event::GainFocus, 0, none);
                GLOBALRESPONSE = abc::Response::Cancelled;
                return abc::Level::Fatal;
            }
            holds_instance_ = true;
        }
        // What the caller hands over is taken now: other windows may change it while this is open.
        TakeHandOff();
        return FormFrame::Init();
    }

    void PrimeFields() override {
        doc_ = Document{};
        if (Primary->Me->PrimeAutoInc() != abc::Level::Benign) {
            Response = abc::Response::Cancelled;
            return;
        }
        reserved_ = number();
        PrimeDocument();
    }

    void OnShow() override {
        SER = SetRepRecord{};
        SER.RECORDNO = 1;
        data::access(data::FileId::SETREP)->TryFetch(SER_RecordNo_Key);
        save_mode(SER.PRINTINVOICE ? 1 : SER.EMAILINVOICE ? 2 : 0);
        win().set_format(list_, ListFormat());
        ShowDocument();
        if (doc_.*decl_.voided) {
            std::string text = "This " + std::string(decl_.kind.name) + " was Voided on " +
                               rt::trim(rt::FORMAT(double(doc_.*decl_.void_date), date_picture()));
            if (!rt::blank(doc_.*decl_.void_by)) text += " by Sales Id#: " + rt::CLIP(doc_.*decl_.void_by);
            rt::MESSAGE(text, "Excuse me...");
        }
        if (Request == abc::Request::Insert) PresetParty();
        reload();
    }

    void AfterAccepted(int f) override {
        auto& w = win();
        // The save's pass over the fields checks them; it picks nothing again.
        if (accept_all_) return;
        if (f == w.feq("?INSERT")) return line(abc::Request::Insert);
        if (f == w.feq("?CHANGE")) return line(abc::Request::Change);
        if (f == w.feq("?DELETE")) return line(abc::Request::Delete);
        for (size_t m = 0; m < decl_.moves.size(); ++m)
            if (f == w.feq(decl_.moves[m])) return move(LineMove(m + 1));
        if (f == w.feq(decl_.rep_button)) return pick_sales_rep(false);
        if (f == w.feq(decl_.rep_field) && !rt::blank(doc_.*decl_.rep_no)) {
            SAL = SalesmanRecord{};
            SAL.SalesNo = rt::CLIP(doc_.*decl_.rep_no);
            if (data::access(data::FileId::SALESMAN)->TryFetch(SAL_SalesmanNo_Key) == abc::Level::Benign)
                doc_.*decl_.rep_name = rt::CLIP(SAL.Salesman);
            else
                pick_sales_rep(true);
            return w.display();
        }
        KindAccepted(f);
    }

    // Closed by Escape or the close box (no button answered for it): a document that holds what
    // the person entered, a new one's saved lines above all, which the close would take back, is
    // not dropped without asking. The Cancel button gives it up as it always did.
    abc::Level TakeCloseEvent() override {
        const bool editing = Request == abc::Request::Insert || Request == abc::Request::Change;
        if (Response == 0 && editing && !(doc_.*decl_.voided)) {
            Update();
            if ((Request == abc::Request::Insert && has_lines()) || changed_since_open()) {
                const int a = rt::MESSAGE("Do you want to save the changes to this " + std::string(decl_.kind.name) + "?",
                                          "Update Cancelled", rt::Icon::Question,
                                          rt::Button::Yes | rt::Button::No | rt::Button::Cancel, rt::Button::Yes);
                if (a == rt::Button::Cancel) return abc::Level::Notify;
                if (a == rt::Button::Yes) {
                    start_accept_all();  // saved as the save button saves: its rules may still stop it
                    return abc::Level::Notify;
                }
            }
        }
        const abc::Level l = FormFrame::TakeCloseEvent();
        if (l != abc::Level::Benign || !gives_up()) return l;
        // Given up before the window goes, so that a refusal keeps it open: what the form posted
        // (a return whose serial number another document sold since) cannot be taken back.
        if (!GiveUp(reserved_)) {
            Response = 0;
            return abc::Level::Notify;
        }
        given_up();
        return l;
    }

    abc::Level Kill() override {
        if (Response == abc::Response::Completed &&
            (Request == abc::Request::Insert || Request == abc::Request::Change))
            AfterSave();
        if (gives_up()) {
            GiveUp(reserved_);
            given_up();
        }
        // Each line form stored its line at once; what was typed in the header is given up, but the
        // document's totals, ledger row and balance must still follow the lines it now has.
        if (Request == abc::Request::Change && Response != abc::Response::Completed && lines_changed_) KeepLines();
        abc::Level l = FormFrame::Kill();
        if (!holds_instance_) return l;  // refused: the open form's hand-off values stay
        open_on().store(0);
        holds_instance_ = false;
        HandBack();
        return l;
    }

    // A posting's refusal said to the person; true when there was one.
    static bool failed(const abc::Failure& f) {
        if (f) f->report();
        return f.has_value();
    }
    // A new document not saved, its reservation not given up yet.
    bool gives_up() const {
        return Request == abc::Request::Insert && Response != abc::Response::Completed && reserved_ && !given_up_ &&
               number() == reserved_;
    }
    void given_up() {
        given_up_ = true;
        // The give-up deleted the reservation with what it posted, or found it another station's
        // since (deleted there and given again, at the same place): the window's own cancel must
        // not delete that record's header under its lines.
        Primary->Me->Written(Primary->Me->ReservedPosition());
    }

    // ---- for the kind's rules ----
    int32_t number() const { return doc_.*decl_.number; }
    const std::vector<Line>& lines() const { return lines_; }
    bool has_lines() const { return !rows_.empty(); }
    int list() const { return list_; }
    int save_mode() const { return save_mode_; }

    // 0 save only, 1 and print, 2 and e-mail; the OK button says which.
    void save_mode(int mode) {
        static const char* const text[] = {"Save", "Save and Print", "Save and Email"};
        const std::string kind = decl_.kind.name;
        const std::string tip[] = {"Save this " + kind + "...", "Saves " + kind + " and then Prints...",
                                   "Saves " + kind + " and then Emails..."};
        save_mode_ = mode;
        win().set_text("?OK", text[mode]);
        win().set_tip("?OK", tip[mode]);
    }
    // The party has no e-mail address while the save mails: printing is offered instead.
    void offer_print(bool has_address, int default_button = rt::Button::No, const char* party = nullptr) {
        if (has_address || save_mode_ != 2) return;
        const bool print =
            rt::MESSAGE("This " + std::string(party ? party : party_of(decl_.kind).word) +
                            " does not have an Email Address; do you wish to Print the " + decl_.kind.name + "?",
                        "Excuse Me!...", rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                        default_button) == rt::Button::Yes;
        save_mode(print ? 1 : 0);
    }

    // The controls named on or off.
    void enable(std::initializer_list<const char*> names, bool on) { set_disabled(win(), names, !on); }
    // The memo's mark, on while the document has a memo and is not void.
    void show_memo_mark() {
        win().set_disabled(win().feq(decl_.memo_label), rt::blank(doc_.*decl_.memos) || doc_.*decl_.voided);
    }
    // A void document can only be looked at: every control from `first` on is off but Cancel (and
    // Help, unless `help` is false).
    void lock_from(int first, bool help = true) {
        auto& w = win();
        for (int f = first; f <= w.count(); ++f)
            if (f != w.feq("?CANCEL") && (!help || f != w.feq("?HELPBUTTON"))) w.set_disabled(f, true);
    }

    static std::string date_picture() {
        const std::string p = rt::CLIP(GLO.DATENAME.str());
        return p.empty() ? "@d02b" : p;
    }

    // The list's rows from the stored lines, the first highlighted when none is.
    void reload(int32_t pending = 0) {
        lines_ = decl_.lines(number());
        if (pending) std::erase_if(lines_, [&](const Line& l) { return l.RECORDNO == pending; });
        LinesRead();
        rows_.clear();
        for (const auto& l : lines_) rows_.push_back(Row(l));
        auto& w = win();
        w.refresh_list(list_);
        if (!rows_.empty() && (w.selected(list_) < 1 || w.selected(list_) > int(rows_.size())))
            w.set_selected(list_, 1);
    }

    // A window over the document (its memo, terms, shipping), the lines read again after it.
    void window(const char* name) {
        Update();
        call_by_name(name);
        reload();
        win().display();
    }

    // The party's list when what was typed found none: false when it was cancelled (a new document
    // then drops what `dropped` says; `focus` has the focus).
    bool picked_party(bool found, const char* browse, const std::function<void()>& dropped, const char* focus) {
        auto& w = win();
        Update();
        if (found) return true;
        GLO.SELECTSTRING = decl_.select_as;
        GLOBALREQUEST = abc::Request::Select;
        call_by_name(browse);
        if (GLOBALRESPONSE == abc::Response::Completed) return true;
        if (Request == abc::Request::Insert) dropped();
        w.select(w.feq(focus));
        w.display();
        return false;
    }

    // A save needs the document's date: without one it says so and the date has the focus.
    bool dated() {
        if (doc_.*decl_.date != 0) return true;
        rt::MESSAGE(decl_.no_date[0], decl_.no_date[1]);
        win().select(win().feq(decl_.layout.first_field));
        return false;
    }
    // The totals as the stored lines give them.
    void recount() {
        reload();
        Rules();
    }
    abc::Level completed() {
        Response = abc::Response::Completed;
        return abc::Level::Fatal;
    }

    // Payments are recorded against the posted document: `post` posts it first (as a save posts it,
    // once; false when it failed and was reported), and a new document given up afterwards takes
    // its payments back with everything else. The document is read again after them.
    void payments(const char* browse, const std::function<bool()>& post, const std::function<void()>& closed) {
        Update();
        recount();
        const Document edited = doc_;
        if (!post()) {
            doc_ = edited;
            return;
        }
        call_by_name(browse);
        const Document before = doc_;
        doc_ = Document{};
        doc_.*decl_.number = before.*decl_.number;
        if (data::access(decl_.kind.file)->TryFetch(decl_.by_number) != abc::Level::Benign) doc_ = before;
        closed();
        reload();
        win().display();
    }

    // After a save, the printout or e-mail of the save mode, handed the document's number; `pdf`: a
    // mailed document may write its PDF and mail it itself (as a single document, not a batch's).
    void print_or_mail(bool pdf = true) {
        const auto& p = decl_.kind.procedures;
        const int32_t no = number();
        const char* document = SER.REVERSELOGO ? p.reverse : p.document;
        if (save_mode_ == 1) {
            GLO.*decl_.kind.handed = no;
            start_document(document, false, no);
        } else if (save_mode_ == 2) {
            const PartyFacts& party = party_of(decl_.kind);
            if (rt::blank((GLO.*party.email).str())) {
                const std::string word = party.word;
                rt::MESSAGE("This " + std::string(decl_.kind.name) + " cannot be emailed without a " + word +
                                " Email Address.  Please add one to the " + word + "s Record.",
                            "Excuse me...");
                return;
            }
            GLO.*decl_.kind.handed = no;
            if (SET.MAKEPDF && pdf) {
                // A single document mails its PDF itself, whatever a batch left set.
                GLO.THREADNO = 0;
                start_document(document, true, no);
            } else {
                start_for_document(p.email, no);
            }
        }
    }

    // ---- parts of the kind's declaration ----
    // The date and the number a document's header starts with.
    std::vector<form::Item> date_and_number(const char* number_picture) {
        using namespace form;
        return {Field{"Date:", decl_.layout.first_field, doc_.*decl_.date, "@d02b"},
                Display{std::string(decl_.kind.name) + " #:", control(decl_.kind.number_field), doc_.*decl_.number,
                        number_picture}};
    }
    std::vector<form::Item> sales_rep_items() {
        using namespace form;
        return {Button{decl_.rep_button, "&Sales Rep", "Select Sales Representative from list..."},
                Field{"", decl_.rep_field, doc_.*decl_.rep_no, "@s10"}};
    }
    // A customer's document: the customer's button, number and names, and the ship-to button.
    std::vector<form::Item> customer_items() {
        using namespace form;
        return {Button{"?CUSTOMERBUTTON", "Cust&omer", "Select Customer from list..."},
                Field{"Acct #:", control("CUSTOMERNO"), doc_.CustomerNo, "@s10"},
                Field{"Name:", control("CUSTOMER"), doc_.Customer, "@s40"},
                Button{"?SHIPPINGADDRESSBUTTON", "Shipping Add&ress", "View/Change Customer Shipping Address..."},
                Field{"Company:", control("COMPANY"), doc_.Company, "@s40"}};
    }
    // The taxes among the totals: state, county, city and GST.
    std::vector<form::Item> tax_totals(const char* picture) {
        using namespace form;
        return {Display{"State Tax", control("TAX"), doc_.TAX, picture},
                Display{"County Tax", control("COUNTYTAX"), doc_.COUNTYTAX, picture},
                Display{"City Tax", control("CITYTAX"), doc_.CITYTAX, picture},
                Display{"GST", control("GST"), doc_.GST, picture}};
    }
    std::string control(const char* field) const { return control_of(decl_.layout.file, field); }

private:
    static std::atomic<int>& open_on() {
        static std::atomic<int> thread{0};  // the thread on which this kind's form is open (0: none)
        return thread;
    }

    void add_buttons(const std::vector<ListButton>& buttons) {
        for (const auto& b : buttons) win().set_tip(win().add(rt::ui::ControlKind::Button, b.name, b.text), b.tip);
    }

    const Line* highlighted() {
        const int row = win().selected(list_);
        return row >= 1 && row <= int(lines_.size()) ? &lines_[size_t(row - 1)] : nullptr;
    }

    void line(int request) {
        auto& w = win();
        Update();
        if (!LinesOpen()) return;
        int32_t item = 0;
        if (request == abc::Request::Insert) {
            line_ = Line{};
            line_.*decl_.line_document = number();
        } else {
            const Line* l = highlighted();
            if (!l) return;
            line_ = *l;
            item = l->ItemNo;
        }
        BeforeLineForm(request);
        GLOBALREQUEST = request;
        {
            struct Hook {
                std::function<void(int32_t)> before = std::exchange(t_line_stored, {});
                std::optional<postings::HeldDocument> held_before;
                ~Hook() {
                    t_line_stored = std::move(before);
                    t_held_document = held_before;
                }
            } hook;
            hook.held_before = std::exchange(t_held_document, Held());
            t_line_stored = [this](int32_t pending) {
                lines_changed_ = true;
                reload(pending);
                Rules();
                win().display();
                win().flush();  // this window's loop waits under the line form's
            };
            call_by_name(decl_.kind.procedures.line_form);
        }
        if (GLOBALRESPONSE == abc::Response::Completed) lines_changed_ = true;
        if (request == abc::Request::Delete && GLOBALRESPONSE == abc::Response::Completed) {
            LineDeleted();
            decl_.close_gap(number(), item);
            reload();
            w.set_selected(list_, std::max(1, item - 1));
            w.select(list_);
        } else {
            reload();
            w.select(decl_.after_line ? w.feq(decl_.after_line) : list_);
        }
        w.display();
    }

    void move(LineMove m) {
        const Line* l = highlighted();
        if (!l) return;
        const int32_t item = l->ItemNo;
        Update();
        const int32_t to = decl_.move_line(number(), item, m);
        if (to) lines_changed_ = true;
        reload();
        if (to)
            for (size_t i = 0; i < lines_.size(); ++i)
                if (lines_[i].ItemNo == to) win().set_selected(list_, int(i) + 1);
        win().select(list_);
    }

    // The picker of sales representatives; `typed`: opened for a number that named none, which a
    // cancel clears on a new document.
    void pick_sales_rep(bool typed) {
        auto& w = win();
        Update();
        GLO.SELECTSTRING = decl_.select_as;
        GLOBALREQUEST = abc::Request::Select;
        call_by_name("BRW:GETSALESPERSON");
        if (GLOBALRESPONSE == abc::Response::Completed) {
            if (!rt::blank(SAL.SalesNo)) {
                doc_.*decl_.rep_no = rt::CLIP(SAL.SalesNo);
                doc_.*decl_.rep_name = rt::CLIP(SAL.Salesman);
            }
        } else if (Request == abc::Request::Insert) {
            SAL = SalesmanRecord{};
            if (typed || decl_.rep_cancel_clears) {
                (doc_.*decl_.rep_no).clear();
                w.select(w.feq(decl_.rep_field));
            }
        }
        w.display();
    }

    const Decl& decl_;
    Document& doc_;
    Line& line_;
    int list_ = 0;
    rt::ui::Queue rows_;
    std::vector<Line> lines_;
    int32_t reserved_ = 0;
    int save_mode_ = 0;
    bool holds_instance_ = false;
    bool given_up_ = false;  // the reservation given up as the window closed
    bool lines_changed_ = false;  // a line stored, deleted or moved since the form opened
};

}  // namespace tables
