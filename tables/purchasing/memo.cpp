// The memo window of a purchase order: the memo of the order in the caller's buffer, typed or
// completed with a standard memo. It writes no record (the order form saves the order), and is
// read-only when the caller says so (GLO.THREADNO 1, read once as it opens).
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/frame/calls.h"
#include "tables/frame/form_frame.h"
#include "tables/purchasing/windows.h"

namespace tables::purchasing {

using abc::Level;

namespace {

constexpr size_t kMemoRoom = 1000;

const FormSpec& memo_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Win:PurchaseOrderMemo";
        f.caption = "Purchase Order Memo...";
        f.caption_insert = f.caption;
        f.caption_change = f.caption;
        f.file = data::FileId::PURORDER;
        f.related = {data::FileId::MEMOS, data::FileId::SETUP};
        f.tab_topics = {"idh_winpurchaseordermemos"};
        f.first_field = "?PUR:MEMOS";
        f.buttons.ok_tip = "Save Memo and Return...";
        return f;
    }();
    return s;
}

thread_local PurOrderRecord memo_history;

class MemoWindow : public FormFrame {
public:
    MemoWindow() : FormFrame(memo_spec(), &memo_history) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        return {
            Memo{"", "?PUR:MEMOS", PUR.Memos},
            Button{"?SELECT", "&Select", "Select Highlighted Memo..."},
        };
    }
    Level Init() override {
        read_only_ = GLO.THREADNO == 1;
        opening_ = PUR.Memos;
        GLOBALREQUEST = abc::Request::Change;
        return FormFrame::Init();
    }
    void OnShow() override {
        auto& w = win();
        if (!read_only_) return;
        w.set_readonly(w.feq("?PUR:MEMOS"), true);
        w.disable("?SELECT");
        FirstField = w.feq("?OK");
    }
    Level TakeSelected() override {
        if (read_only_ && win().field() == win().feq("?PUR:MEMOS")) {
            win().select(win().feq("?OK"));
            return Level::Notify;
        }
        return FormFrame::TakeSelected();
    }
    void AfterAccepted(int f) override {
        if (f != win().feq("?SELECT")) return;
        Update();
        GLO.SELECTSTRING = "PurchaseOrder";
        GLOBALREQUEST = abc::Request::Select;
        call_by_name("BRW:STANDARDMEMO");
        const std::string chosen = rt::CLIP(MEM.MEMOS);
        if (GLOBALRESPONSE == abc::Response::Completed && !chosen.empty()) {
            const std::string now = rt::CLIP(PUR.Memos);
            PUR.Memos = (now.empty() ? chosen : now + "\r\n" + chosen).substr(0, kMemoRoom);
        }
        GLOBALRESPONSE = abc::Response::Cancelled;
        win().display();
    }
    // OK keeps the text in the caller's buffer; the caller writes the order.
    Level TakeCompleted() override {
        if (!read_only_) Update();
        Response = abc::Response::Completed;
        return Level::Fatal;
    }
    // Cancel leaves the caller's buffer as it was handed over.
    void OnClosing() override {
        if (Response != abc::Response::Completed) PUR.Memos = opening_;
    }

private:
    bool read_only_ = false;
    std::string opening_;
};

const bool registered = rt::register_procedure({"WIN:PURCHASEORDERMEMO", "", "", WIN_PURCHASEORDERMEMO});

}  // namespace

}  // namespace tables::purchasing

void WIN_PURCHASEORDERMEMO() {
    tables::purchasing::MemoWindow w;
    w.Execute();
}
