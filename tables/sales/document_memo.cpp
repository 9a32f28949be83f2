// The memo window of a sales document: the memo of the invoice (or credit memo) in the
// caller's buffer typed or completed with a standard memo. It writes no record: the caller
// saves the document. Read-only when the caller says so (GLO.THREADNO 1, read once at opening).
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/events.h"
#include "tables/frame/calls.h"
#include "tables/frame/form_frame.h"
#include "tables/sales/invoice_windows.h"

namespace tables::sales {

using abc::Level;

namespace {

// Upper limit, in bytes, on a memo completed from a standard memo; AfterAccepted cuts the joined
// text to it.
constexpr size_t kMemoRoom = 1000;

// What differs between the two kinds of document; MemoWindow itself is the same for both. `memo`
// is a function and not a reference because these constants are shared, while the record buffer
// belongs to the thread that runs the window.
struct MemoMember {
    const char* procedure;
    const char* caption;
    data::FileId file;
    const char* control;
    std::string& (*memo)();
    const char* caller;  // GLO.SELECTSTRING for the standard-memo browse
};

std::string& invoice_memo() { return INV.Memos; }
std::string& credit_memo() { return CRE.Memos; }
const MemoMember kInvoice{"Win:InvoiceMemo", "Invoice Memo...", data::FileId::INVOICE, "?INV:MEMOS", invoice_memo, "Invoice"};
const MemoMember kCredit{"Win:CreditMemo", "Credit Memo...", data::FileId::CREDIT, "?CRE:MEMOS", credit_memo, "CreditMemo"};

FormSpec make_spec(const MemoMember& m) {
    FormSpec f;
    f.procedure = m.procedure;
    f.caption = m.caption;
    f.caption_insert = m.caption;
    f.caption_change = m.caption;
    f.file = m.file;
    f.related = {data::FileId::MEMOS, data::FileId::SETUP};
    f.first_field = m.control;
    f.buttons.ok_tip = "Save Memo and Return...";
    return f;
}
const FormSpec& spec_of(const MemoMember& m) {
    static const FormSpec invoice = make_spec(kInvoice), credit = make_spec(kCredit);
    // The choice goes by address, so the window has to be given kInvoice or kCredit itself. A copy
    // of kInvoice would get the credit memo's specification.
    return &m == &kInvoice ? invoice : credit;
}

// FormFrame takes the history as an untyped pointer, so the record type here must match the file
// named in the MemoMember it is passed with.
thread_local InvoiceRecord invoice_history;
thread_local CreditRecord credit_history;

class MemoWindow : public FormFrame {
public:
    MemoWindow(const MemoMember& m, void* history) : FormFrame(spec_of(m), history), m_(m) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        return {
            Memo{"", m_.control, m_.memo()},
            Button{"?SELECT", "&Select", "Select Highlighted Memo..."},
        };
    }

    Level Init() override {
        // Kept in a member because GLO.THREADNO is global state: a change while the window is open
        // does not switch its mode.
        read_only_ = GLO.THREADNO == 1;
        return FormFrame::Init();
    }

    void OnShow() override {
        auto& w = win();
        if (!read_only_) return;
        w.set_readonly(w.feq(m_.control), true);
        w.disable("?SELECT");
        // The memo cannot be edited in this mode, so the focus starts on OK. TakeSelected sends it
        // back there when the memo is entered later.
        FirstField = w.feq("?OK");
    }

    Level TakeSelected() override {
        if (read_only_ && win().field() == win().feq(m_.control)) {
            win().select(win().feq("?OK"));
            return Level::Notify;
        }
        return FormFrame::TakeSelected();
    }

    void AfterAccepted(int f) override {
        if (f != win().feq("?SELECT")) return;
        // The typed text has to be in the buffer before the standard memo is joined to it below;
        // otherwise the join would start from the older text.
        Update();
        GLO.SELECTSTRING = m_.caller;
        GLOBALREQUEST = abc::Request::Select;
        call_by_name("BRW:STANDARDMEMO");
        // A browse left without a choice, or a standard memo that is blank, leaves the document's
        // memo as it is.
        const std::string chosen = rt::CLIP(MEM.MEMOS);
        if (GLOBALRESPONSE == abc::Response::Completed && !chosen.empty()) {
            std::string& memo = m_.memo();
            const std::string now = rt::CLIP(memo);
            // With "Thanks" in the memo and "Net 30" chosen, the result is "Thanks", a line break
            // and "Net 30". An empty memo takes the chosen text without a leading line break.
            std::string text = now.empty() ? chosen : now + "\r\n" + chosen;
            // What exceeds the limit is lost from the end, so the chosen text is cut first: 990
            // bytes, the line break of 2 and a choice of 20 make 1012, and the last 12 are
            // dropped.
            memo = text.substr(0, kMemoRoom);
        }
        // The browse's answer is used up here; left standing, its Completed could be taken for the
        // answer of this window.
        GLOBALRESPONSE = abc::Response::Cancelled;
        win().display();
    }

    // The save button keeps the text in the caller's buffer; the caller writes the document.
    Level TakeCompleted() override {
        Update();
        Response = abc::Response::Completed;
        // The base class's TakeCompleted is not called, which is why saving the memo writes no
        // record.
        return Level::Fatal;
    }

private:
    const MemoMember& m_;
    bool read_only_ = false;
};

// Runs during static initialisation, so the windows can be opened by name afterwards. The second
// name is registered only if the first registration succeeded.
const bool registered = rt::register_procedure({"WIN:INVOICEMEMO", "", "", WIN_INVOICEMEMO}) &&
                        rt::register_procedure({"WIN:CREDITMEMO", "", "", WIN_CREDITMEMO});

}  // namespace

}  // namespace tables::sales

void WIN_INVOICEMEMO() {
    tables::sales::MemoWindow w(tables::sales::kInvoice, &tables::sales::invoice_history);
    w.Execute();
}

void WIN_CREDITMEMO() {
    tables::sales::MemoWindow w(tables::sales::kCredit, &tables::sales::credit_history);
    w.Execute();
}
