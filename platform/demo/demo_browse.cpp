// The demonstration browse with two sort tabs (code and name) and its update form.
#include "platform/abc/window/browse.h"
#include "platform/abc/window/popup.h"
#include "platform/abc/window/query.h"
#include "platform/abc/window/toolbar.h"
#include "platform/demo/demo.h"
#include "platform/rt/file/view.h"

namespace demo {

using abc::Level;
using rt::Event;
using rt::ui::ControlKind;

namespace {
// The asterisk columns carry colours, so each takes five queue fields: the value and its four
// colours. That puts the values at 1, 6, 11 and 16, which must agree with the AddField and
// AddColors calls in BRW_DEMO.
const char* kCodeFormat = "50L(2)|M*~Code~C(0)@s10@#1#120L(2)|M*~Name~C(0)@s30@#6#80L(2)|M*~City~C(0)@s20@#11#"
                          "60R(2)|M*~Amount~C(0)@n-12.2@#16#";
// Name and Code trade places on screen but keep their field numbers, so the queue layout is the
// same for both tabs.
const char* kNameFormat = "120L(2)|M*~Name~C(0)@s30@#6#50L(2)|M*~Code~C(0)@s10@#1#80L(2)|M*~City~C(0)@s20@#11#"
                          "60R(2)|M*~Amount~C(0)@n-12.2@#16#";
}  // namespace

// Builds the window, describes the browse to its class and runs it. Sort order, locators and list
// format all follow the chosen tab. Adding, changing and deleting pass through ThisWindow::Run to
// UPD_DEMO, with request() and response() carrying the question and the answer on the same thread.
void BRW_DEMO() {
    DemoRecord& rec = DEM();
    rt::ui::Window w("Demonstration Browse");
    int sheet = w.add(ControlKind::Sheet, "?CURRENTTAB");
    int tab1 = w.add(ControlKind::Tab, "?TAB1", "By &Code", sheet);
    w.add(ControlKind::Prompt, "?SCODE:PROMPT", "Search by Code:", tab1);
    std::string s_code, s_name;
    int s1 = w.add(ControlKind::Entry, "?SCODE", {}, tab1);
    w.set_picture(s1, "@s20");
    w.use(s1, s_code);
    int tab2 = w.add(ControlKind::Tab, "?TAB2", "By &Name", sheet);
    w.add(ControlKind::Prompt, "?SNAME:PROMPT", "Search by Name:", tab2);
    int s2 = w.add(ControlKind::Entry, "?SNAME", {}, tab2);
    w.set_picture(s2, "@s20");
    w.use(s2, s_name);
    int list = w.add(ControlKind::List, "?LIST");
    w.set_format(list, kCodeFormat);
    w.set_items(list, 12);
    w.add(ControlKind::Prompt, "?AMOUNT:PROMPT", "Amount:");
    int amount = w.add(ControlKind::String, "?DEM:AMOUNT");
    w.set_picture(amount, "@n-12.2");
    // Bound to the thread's record buffer, so it shows the amount of whichever record the buffer
    // holds.
    w.use(amount, rec.Amount);
    int ins = w.add(ControlKind::Button, "?INSERT", "&Add");
    int chg = w.add(ControlKind::Button, "?CHANGE", "&Change");
    int del = w.add(ControlKind::Button, "?DELETE", "&Delete");
    int sel = w.add(ControlKind::Button, "?SELECT", "&Select");
    int qry = w.add(ControlKind::Button, "?QUERY", "&Query");
    int cls = w.add(ControlKind::Button, "?CLOSE", "Close");
    w.set_role(cls, rt::ui::ButtonRole::Close);

    // View and queue are declared before the browse that refers to them, so they are destroyed
    // after it.
    rt::file::View view(DEMO());
    rt::ui::Queue queue;

    struct Browse : abc::BrowseClass {
        int sheet = 0;
        // The numbers passed to SetSort follow the AddSortOrder calls below: 1 for code, 2 for
        // name. Any tab index other than 2 falls back to code.
        void ResetSort(bool force) override {
            // Tab 1 sorts by code, tab 2 by name.
            SetSort(Window().window().tab_index(sheet) == 2 ? 2 : 1, force);
        }
        // The base class fills the queue record first, then the colours are laid over it. A record
        // with Amount -9 gets red, black and aqua in all four columns, while an amount of zero or
        // more gets -1 throughout.
        void SetQueueRecord() override {
            BrowseClass::SetQueueRecord();
            bool negative = DEM().Amount < 0;
            for (int f : {1, 6, 11, 16})
                SetColors(f, negative ? rt::Color::Red : -1, -1, negative ? rt::Color::Black : -1,
                          negative ? rt::Color::Aqua : -1);
        }
    } brw;
    // Ties the browse to the thread's files and to the update form.
    struct ThisWindow : abc::WindowManager {
        Browse* brw = nullptr;
        abc::Level Init() override {
            Request = request();
            WindowManager::Init();
            // The request is now held in Request. Clearing the shared values keeps this call's
            // request and an earlier answer from being taken for those of a later call.
            request() = 0;
            response() = 0;
            // Returns before FilesOpened is set, so Kill does not close files that this window
            // failed to open.
            if (RELATE_DEMO().Open() != Level::Benign) return Level::Fatal;
            FilesOpened = true;
            Open();
            return Level::Benign;
        }
        // Closes the files only when the base class answers Benign and Init did open them, which
        // keeps Open and Close paired.
        abc::Level Kill() override {
            Level l = WindowManager::Kill();
            if (l != Level::Benign) return l;
            if (FilesOpened) RELATE_DEMO().Close();
            return Level::Benign;
        }
        // Number 1 is the AskProcedure value set below; other numbers go to the base class.
        // UPD_DEMO takes the request from the shared value and leaves its result in response().
        // The using-declaration that follows keeps the base class's other Run forms callable,
        // since this override would otherwise hide them.
        int Run(int number, int req) override {
            if (number != 1) return WindowManager::Run(number, req);
            request() = req;
            UPD_DEMO();
            return response();
        }
        using WindowManager::Run;
        Level TakeNewSelection() override {
            // The chosen tab: its caption in red, its list format, then the browse re-sorts.
            auto& w = window();
            // Other controls raise new selections too, and they go straight to the base class.
            if (w.field() == brw->sheet) {
                bool by_name = w.tab_index(brw->sheet) == 2;
                w.set_format(brw->ListControl, by_name ? kNameFormat : kCodeFormat);
                for (int t = 1; t <= 2; ++t)
                    w.set_font_color(w.feq("?TAB" + std::to_string(t)),
                                     t == w.tab_index(brw->sheet) ? rt::Color::Red : rt::Color::Black);
                // Moves the focus from the tab to the list once its new format is in place.
                w.select(brw->ListControl);
            }
            return WindowManager::TakeNewSelection();
        }
    } tw;
    abc::StepStringClass step1, step2;
    step1.Init(1);
    step2.Init(1);
    abc::IncrementalLocatorClass loc1, loc2;
    abc::QueryClass query;
    abc::ToolbarClass toolbar;

    tw.SetWindow(w);
    tw.brw = &brw;
    tw.FirstField = list;
    tw.ResetOnGainFocus = true;
    // Ties the Close button to the Cancelled response.
    tw.AddItem(cls, abc::Response::Cancelled);
    brw.sheet = sheet;
    brw.Init(list, view, queue, &RELATE_DEMO(), tw);
    brw.InsertControl = ins;
    brw.ChangeControl = chg;
    brw.DeleteControl = del;
    brw.SelectControl = sel;
    brw.HideSelect = true;
    brw.QueryControl = qry;
    brw.Query = &query;
    // Handed back as `number` in ThisWindow::Run, where 1 selects UPD_DEMO.
    brw.AskProcedure = 1;
    // Each locator is added straight after its own sort order: code with the first search entry,
    // name with the second. Swapping the pairs would break the numbers used in ResetSort.
    brw.AddSortOrder(&step1, demo_key(1));
    brw.AddLocator(&loc1);
    loc1.Init(s1, true, &brw);
    brw.AddSortOrder(&step2, demo_key(3));
    brw.AddLocator(&loc2);
    loc2.Init(s2, true, &brw);
    // The order here fixes the queue numbers: Code is 1 with colours 2 to 5, Name 6, City 11 and
    // Amount 16. A field added in between would shift the later numbers in both formats and in
    // SetQueueRecord.
    brw.AddField(rec.Code);
    brw.AddColors();
    brw.AddField(rec.Name);
    brw.AddColors();
    brw.AddField(rec.City);
    brw.AddColors();
    brw.AddField(rec.Amount);
    brw.AddColors();
    query.Init("Brw:Demo");
    // The expressions name fields by the DEM prefix given in the file declaration.
    query.AddItem("UPPER(DEM:Code)", "Code");
    query.AddItem("UPPER(DEM:Name)", "Name");
    query.AddItem("UPPER(DEM:City)", "City");
    brw.Popup.AddItemMimic("&Query", qry);
    toolbar.Init(tw);
    toolbar.AddTarget(&brw);

    // TakeNewSelection colours the captions only when the sheet reports a selection, so the first
    // state is set by hand.
    w.set_font_color(w.feq("?TAB1"), rt::Color::Red);
    w.set_font_color(w.feq("?TAB2"), rt::Color::Black);
    // Written after the run because the update form uses the same response() while the browse is
    // open.
    response() = tw.Run();
}

// Shows the thread's record buffer directly: the entries are bound to its fields, so the form
// edits the record that the browse or its caller left there.
void UPD_DEMO() {
    DemoRecord& rec = DEM();
    rt::ui::Window w;
    w.add(ControlKind::Prompt, "?DEM:CODE:PROMPT", "&Code:");
    int code = w.add(ControlKind::Entry, "?DEM:CODE");
    w.set_picture(code, "@s10");
    w.use(code, rec.Code);
    // Codes are entered in capitals, in line with the sample codes such as "C000001".
    w.edit(code)->upper = true;
    w.add(ControlKind::Prompt, "?DEM:NAME:PROMPT", "&Name:");
    int name = w.add(ControlKind::Entry, "?DEM:NAME");
    w.set_picture(name, "@s30");
    w.use(name, rec.Name);
    w.add(ControlKind::Prompt, "?DEM:CITY:PROMPT", "C&ity:");
    int city = w.add(ControlKind::DropCombo, "?DEM:CITY");
    w.from(city, "Bath|Derby|Ely|Leeds|York");
    w.use(city, rec.City);
    w.add(ControlKind::Prompt, "?DEM:AMOUNT:PROMPT", "&Amount:");
    int amount = w.add(ControlKind::Entry, "?DEM:AMOUNT");
    w.set_picture(amount, "@n-12.2");
    w.use(amount, rec.Amount);
    int active = w.add(ControlKind::Check, "?DEM:ACTIVE", "A&ctive");
    w.use(active, rec.Active);
    int ok = w.add(ControlKind::Button, "?OK", "OK");
    int cancel = w.add(ControlKind::Button, "?CANCEL", "Cancel");
    w.set_default(ok);
    w.set_role(ok, rt::ui::ButtonRole::Ok);
    w.set_role(cancel, rt::ui::ButtonRole::Cancel);

    // Runs the form for one request: Init takes the request and prepares the record, Ask sets the
    // caption, TakeAccepted guards the code and Kill closes the files.
    struct Form : abc::WindowManager {
        int code = 0;
        Level Init() override {
            Request = request();
            WindowManager::Init();
            request() = 0;
            response() = 0;
            AddItem(window().feq("?CANCEL"), abc::Response::Cancelled);
            AddUpdateFile(&ACCESS_DEMO());
            if (RELATE_DEMO().Open() != Level::Benign) return Level::Fatal;
            FilesOpened = true;
            Primary = &RELATE_DEMO();
            // Viewing sets neither an OK control nor a primed record, so PrimeUpdate runs only for
            // the other requests.
            if (Request == abc::Request::View) {
                InsertAction = ChangeAction = DeleteAction = 1;
                CancelAction = abc::CancelAction::Cancel;
            } else {
                OkControl = window().feq("?OK");
                CancelAction = abc::CancelAction::Cancel;
                // FilesOpened is already set at this point, so Kill can still close the files when
                // priming fails and the window is not opened.
                if (PrimeUpdate() != Level::Benign) return Level::Notify;
            }
            Open();
            return Level::Benign;
        }
        void Ask() override {
            const char* captions[] = {"", "Add a Demonstration Record", "Change a Demonstration Record"};
            // Request indexes the captions only for 1 and 2. Request 1 gives "Add a Demonstration
            // Record", while 0 or 3 gives an empty caption.
            window().set_caption(Request == abc::Request::View ? "View Record"
                                 : Request >= 1 && Request <= 2 ? captions[Request] : "");
            WindowManager::Ask();
        }
        // The base class handles the event first, and its answer is returned unless the code entry
        // was accepted empty.
        Level TakeAccepted() override {
            Level l = WindowManager::TakeAccepted();
            // A record needs its code: the pass stops on the entry.
            if (window().field() == code && window().event() == Event::Accepted && DEM().Code.empty()) {
                rt::MESSAGE("Please enter a code.", "Hey!...", rt::Icon::Exclamation);
                // Puts the focus back on the code, and the Notify that follows replaces the base
                // class's answer.
                window().select(code);
                return Level::Notify;
            }
            return l;
        }
        // The same pairing as in the browse: files are closed only if this form's Init opened
        // them.
        Level Kill() override {
            Level l = WindowManager::Kill();
            if (l != Level::Benign) return l;
            if (FilesOpened) RELATE_DEMO().Close();
            return Level::Benign;
        }
    } form;
    form.code = code;
    form.SetWindow(w);
    form.FirstField = code;
    // Leaves the result where the browse's Run reads it as soon as UPD_DEMO returns.
    response() = form.Run();
}

}  // namespace demo
