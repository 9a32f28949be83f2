#pragma once
// The update-form frame: every form that adds, changes, shows or deletes one record is a
// FormSpec (its slots) and a FormFrame subclass that declares its controls (form_layout.h) and
// adds its rules. The frame does what all forms do alike: the window from the declaration and
// the OK / Cancel / Help bar, the request in and the answer out, captions by request, view mode,
// batch or single entry, Cancel with or without asking, the history of field values (a double
// click on a field recalls its value from the record this form last stored on this thread), the
// edit pop-up on a right click, tab captions and help topics, drop-downs over lookup files, and
// closing.
//
//   struct CustomerForm : FormFrame { ... Declare, PrimeFields, Rules ... };
//   CustomerForm f; f.Execute();            // GLOBALRESPONSE holds the answer afterwards
#include <map>
#include <string>
#include <vector>

#include "data/managers/managers.h"
#include "platform/abc/data/transaction.h"
#include "platform/abc/data/write.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/abc/window/toolbar.h"
#include "platform/abc/window/window_manager.h"
#include "platform/help/help.h"
#include "platform/rt/ui/window.h"
#include "tables/frame/form_layout.h"

namespace tables {

struct FormSpec {
    std::string procedure;  // registered with the error manager
    std::string caption;    // the window's caption until the request's replaces it
    std::string caption_insert, caption_change;
    data::FileId file = data::FileId::CUSTOMER;  // the update file
    std::vector<data::FileId> related;            // opened through relation managers
    std::vector<data::FileId> lookups;            // read through file managers
    bool batch = false;        // an insert stays open for the next record
    bool cancel_asks = false;  // Cancel asks before discarding changes
    std::vector<std::string> tab_topics;  // help topic per tab (one: the form's topic)
    std::string first_field;
    // Controls of record fields kept out of the history (credentials).
    std::vector<std::string> no_history;
    form::StandardButtons buttons;
};

class FormFrame : public abc::WindowManager {
public:
    FormFrame(const FormSpec& decl, void* history_record);

    // Builds the window, runs it and leaves the answer in GLOBALRESPONSE.
    void Execute();

    rt::ui::Window& win() { return win_; }
    const FormSpec& decl() const { return decl_; }
    help::tagHTMLHelp Help;
    int SheetControl = 0;

    // ---- abc::WindowManager ----
    abc::Level Init() override;
    void Ask() override;
    abc::Level Kill() override;
    abc::Level TakeEvent() override;
    abc::Level TakeAccepted() override;
    abc::Level TakeNewSelection() override;

protected:
    // ---- hooks ----
    // The form's controls (the button bar follows them); a sheet "?CURRENTTAB" gets tab colours.
    virtual std::vector<form::Item> Declare() = 0;
    virtual void OnShow() {}                          // pictures, wording, enabled controls
    virtual void Rules() {}                           // before every event
    virtual void AfterAccepted(int) {}
    virtual void OnClosing() {}
    void ColorTabs();
    // Hides or shows a control together with its prompt.
    void show_row(const std::string& name, bool shown);
    // Reads the lookup files into their drop-downs again.
    void fill_lookups();
    // A save whose record moves figures elsewhere (`post`, given the row as stored): the frame's
    // save and the posting in one transaction over `files`, or neither; when nothing was stored
    // the form gets back what was typed and what went wrong is shown.
    template <class Record, class Post>
    abc::Level SavePosted(Record& buffer, std::initializer_list<rt::file::File*> files, Post post);
    // A delete whose record moves figures elsewhere (`post`, given the row as stored): asked,
    // read again (another station may have changed it), deleted and posted in one transaction
    // over `files`, or nothing is. `buffer` holds that row after; what went wrong is shown.
    template <class Record, class Post>
    abc::Level DeletePosted(rt::file::File& file, Record& buffer, std::initializer_list<rt::file::File*> files,
                            Post post);

private:
    void take_lookup(form::LookupControl& l);
    // A rate above 1 just typed: kept only when the person says so, else the value before it.
    void question_rate(form::RateControl& r);
    void show_rate_hints();

    const FormSpec& decl_;
    rt::ui::Window win_;
    void* history_record_;
    abc::ToolbarClass toolbar_;
    std::vector<form::LookupControl> lookups_;
    std::vector<form::RateControl> rates_;
    std::map<int, std::string> kept_rates_;  // by feq: each rate's value as last kept
    std::map<int, std::string> opened_lookups_;  // by feq: each lookup's value as the form opened
    bool files_open_ = false;
    bool named_ = false;
};

template <class Record, class Post>
abc::Level FormFrame::SavePosted(Record& buffer, std::initializer_list<rt::file::File*> files, Post post) {
    const Record typed = buffer;
    abc::Failure failure;
    abc::Level l = abc::Level::Notify;
    {
        abc::Transaction tx(Errors, files);
        if (tx) {
            l = FormFrame::TakeCompleted();
            if (Response == abc::Response::Completed) {
                const Record stored = buffer;
                failure = post(stored);
                if (failure || !tx.commit()) {
                    Response = 0;
                    l = abc::Level::Notify;
                }
            }
        }
    }
    if (Response == abc::Response::Completed) return l;
    buffer = typed;
    if (failure) failure->report();
    if (FirstField) win().select(FirstField);
    return abc::Level::Notify;
}

template <class Record, class Post>
abc::Level FormFrame::DeletePosted(rt::file::File& file, Record& buffer, std::initializer_list<rt::file::File*> files,
                                   Post post) {
    Response = abc::Response::Cancelled;
    auto* fm = Primary->Me;
    rt::file::Position pos = rt::file::POSITION(file);
    if (fm->Throw(abc::Msg::ConfirmDelete) != abc::Level::Benign) return abc::Level::Notify;
    Record row = buffer;
    abc::Failure failure;
    int missing = 0;
    std::string why;
    {
        abc::Transaction tx(Errors, files);
        if (!tx) return abc::Level::Notify;
        if (pos) rt::file::GET(file, pos);
        if (!pos || rt::ERRORCODE()) {
            missing = pos ? rt::ERRORCODE() : rt::err::RecordNotFound;
            if (pos) why = rt::ERROR();
        } else {
            row = buffer;
            if (Primary->Delete(false) == abc::Level::Benign) {
                failure = post(row);
                if (!failure && tx.commit()) Response = abc::Response::Completed;
            }
        }
    }
    buffer = row;
    if (missing) {
        rt::SETERROR(missing, file.name(), why);
        Errors->SetErrors();
        fm->Throw(abc::Msg::DeleteFailed);
    }
    if (failure) failure->report();
    return abc::Level::Notify;
}

}  // namespace tables
