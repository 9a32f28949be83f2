// Update forms, processes and drop lists over the demonstration file.
#include "tests/abc_window/fixture.h"

#include "platform/abc/window/filedrop.h"
#include "platform/abc/window/process.h"
#include "platform/abc/window/toolbar.h"
#include "platform/abc/window/window_manager.h"
#include "platform/rt/error.h"
#include "platform/rt/picture.h"

using namespace rt::ui;
using abc::Level;
using rt::Event;

namespace {

// The tests fill this by position, as in {request, insert_action, cancel_action, due}, so a new
// field belongs at the end.
struct FormOptions {
    int request = abc::Request::Insert;
    int insert_action = abc::InsertAction::Caller;
    int cancel_action = abc::CancelAction::Cancel;
    int32_t* due = nullptr;  // when set: an amount entry over the record and a date entry over *due
};

// A form over the demonstration file with the window manager's own insert/change/delete.
int run_form(const FormOptions& o, demo::DemoRecord* history) {
    // The form works on the record that the caller has left in this buffer, and the caller finds
    // the outcome there after the return.
    auto& rec = demo::DEM();
    Window w("Demo Form");
    int code = w.add(ControlKind::Entry, "?CODE");
    // The entry is tied to the buffer itself, not to a copy: a loaded record shows at once, and
    // accepted typing is in the buffer without a further step.
    w.use(code, rec.Code);
    int name = w.add(ControlKind::Entry, "?NAME");
    w.use(name, rec.Name);
    // Just the picture test sets due; the other forms have the code and the name alone.
    if (o.due) {
        int amount = w.add(ControlKind::Entry, "?AMOUNT");
        // Nine places hold 99,999.99. A minus sign takes one of them, so -12,345.00 with its ten
        // doesn't fit.
        w.set_picture(amount, "@n-9.2");  // 99,999.99 at most
        w.use(amount, rec.Amount);
        int due = w.add(ControlKind::Entry, "?DUE");
        w.set_picture(due, "@d06");
        // The entry writes through the caller's pointer, so the integer has to outlive the form.
        w.use(due, *o.due);
    }
    int ok = w.add(ControlKind::Button, "?OK", "OK");
    int cancel = w.add(ControlKind::Button, "?CANCEL", "Cancel");
    int tools = w.add(ControlKind::Toolbar, "?TOOLBAR");
    int hist = w.add(ControlKind::Button, "?HISTORY", "Ditto", tools);
    // A local class can't use the variables of the function around it, so its methods reach the
    // record through demo::DEM() and not through rec.
    struct Form : abc::WindowManager {
        // The order matters: the file must be open and Primary set before PrimeUpdate works on the
        // record, and the window opens last. If PrimeUpdate answers anything but Benign, Init ends
        // before Open(), so no window is shown.
        Level Init() override {
            WindowManager::Init();
            if (demo::RELATE_DEMO().Open() != Level::Benign) return Level::Fatal;
            // Set only once the file is really open, because Kill uses it to decide whether there
            // is something to close.
            FilesOpened = true;
            Primary = &demo::RELATE_DEMO();
            if (PrimeUpdate() != Level::Benign) return Level::Notify;
            Open();
            return Level::Benign;
        }
        Level Kill() override {
            // The base class ends first, while the file is still open. The file is closed only if
            // it answers Benign, so a Kill it turns down leaves the file alone.
            Level l = WindowManager::Kill();
            if (l == Level::Benign && FilesOpened) demo::RELATE_DEMO().Close();
            return l;
        }
        void PrimeFields() override { demo::DEM().City = "Ely"; }
    } form;
    abc::ToolbarClass toolbar;
    form.SetWindow(w);
    form.Request = o.request;
    form.InsertAction = o.insert_action;
    form.CancelAction = o.cancel_action;
    form.OkControl = ok;
    form.FirstField = code;
    form.AddItem(cancel, abc::Response::Cancelled);
    form.AddUpdateFile(&demo::ACCESS_DEMO());
    form.HistoryKey = rt::Key::MouseLeft2;
    // The same record type serves as buffer and history: a recalled field is taken from history
    // and put into rec.
    form.AddHistoryFile(&rec, history);
    // The numbers name fields of the record: 2 is Code and 3 is Name. A change to the order of the
    // record's fields has to be followed here.
    form.AddHistoryField(code, 2);
    form.AddHistoryField(name, 3);
    toolbar.Init(form);
    toolbar.AddButton(hist, abc::Toolbar::History);
    // Runs the window on the calling thread and returns only when the form has ended, with its
    // response.
    return form.Run();
}

class FormTest : public DemoFixture {
protected:
    // Runs body on a thread of its own over a file of five sample records.
    void on_thread(std::function<void()> body) {
        // The thread gets its own copy of body, but variables that body captured by reference
        // still belong to the test. This method doesn't wait, so a test must wait for the thread
        // before it reads them or returns.
        rt::START([body] {
            demo::make_sample(5);
            body();
        });
    }
    // Codes in the file in code order, read on a thread of its own.
    std::vector<std::string> stored() {
        std::vector<std::string> out;
        int t = rt::START([&] {
            auto& f = demo::DEMO();
            rt::file::OPEN(f);
            // SET places the file before the first record of the key. Each NEXT reads one record
            // into the buffer, and the error code it leaves at the end stops the loop before a
            // code is added twice.
            rt::file::SET(demo::demo_key(1));
            while (rt::file::NEXT(f), !rt::ERRORCODE()) out.push_back(demo::DEM().Code);
            rt::file::CLOSE(f);
        });
        rt::wait_thread(t, std::chrono::seconds(5));
        return out;
    }
    // The amount of the first record in code order.
    double stored_amount() {
        double out = 0;
        int t = rt::START([&] {
            auto& f = demo::DEMO();
            rt::file::OPEN(f);
            // One NEXT after SET gives the lowest code, which is C000001 as long as the test
            // hasn't changed the codes.
            rt::file::SET(demo::demo_key(1));
            rt::file::NEXT(f);
            out = demo::DEM().Amount;
            rt::file::CLOSE(f);
        });
        rt::wait_thread(t, std::chrono::seconds(5));
        return out;
    }
};

}  // namespace

TEST_F(FormTest, BatchInsertStoresEachRecordAndAnswersCompletedWithTheLast) {
    int response = 0;
    std::string in_buffer;
    demo::DemoRecord history;
    on_thread([&] {
        abc::RelationManager& rm = demo::RELATE_DEMO();
        rm.Open();
        demo::ACCESS_DEMO().PrimeRecord();  // the caller prepares the insert
        response = run_form({abc::Request::Insert, abc::InsertAction::Batch, abc::CancelAction::Cancel}, &history);
        in_buffer = demo::DEM().Code;
        rm.Close();
    });
    auto f = ui->wait_window("Demo Form");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?CODE", "N1"));
    ASSERT_TRUE(f.press("?OK"));
    // In batch mode OK stores the record and prepares the next one in the same window instead of
    // closing it.
    EXPECT_TRUE(f.is_open());
    EXPECT_EQ(f.text("?CODE"), "");  // ready for the next one
    ASSERT_TRUE(f.type("?CODE", "N2"));
    ASSERT_TRUE(f.type("?NAME", "Second"));
    ASSERT_TRUE(f.press("?OK"));
    // A third record has been prepared by now but not stored; Cancel has to drop it and end the
    // batch.
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    // Completed although the form was left by Cancel, since records were stored before that.
    EXPECT_EQ(response, abc::Response::Completed);
    // The buffer goes back to the last stored record, not the empty one that was cancelled.
    EXPECT_EQ(in_buffer, "N2");
    auto codes = stored();
    // 5 sample records with N1 and N2 make 7; an 8th would be the third, cancelled one.
    EXPECT_EQ(codes.size(), 7u);  // no unused reservation left behind
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "N1"), 1);
    EXPECT_EQ(history.Name, "Second");  // the history holds the last record stored
}

TEST_F(FormTest, ClosingAsksToSaveChangesAndHistoryRecallsTheLastStore) {
    int response = 0;
    demo::DemoRecord history;
    // Filled by hand to stand for a record stored earlier, with values that no sample record has.
    history.Code = "OLD";
    history.Name = "Old Name";
    on_thread([&] {
        abc::RelationManager& rm = demo::RELATE_DEMO();
        rm.Open();
        // A change works on the record already in the buffer, so the first one in code order is
        // read before the form runs.
        rt::file::SET(demo::demo_key(1));
        rt::file::NEXT(demo::DEMO());  // C000001
        // It is CancelAction::Save that makes leaving the form with changes ask a question.
        response = run_form({abc::Request::Change, abc::InsertAction::Caller, abc::CancelAction::Save}, &history);
        rm.Close();
    });
    auto f = ui->wait_window("Demo Form");
    ASSERT_TRUE(f);
    EXPECT_EQ(f.text("?CODE"), "C000001");
    // The history key puts back the field's value from the last record stored.
    ASSERT_TRUE(f.focus("?NAME"));
    ASSERT_TRUE(f.press("?HISTORY"));
    EXPECT_EQ(f.text("?NAME"), "Old Name");
    ASSERT_TRUE(f.type("?CODE", "C000001X"));
    // The recall also overwrites what was just typed: C000001X gives way to OLD.
    ASSERT_TRUE(f.key(rt::Key::MouseLeft2, "?CODE"));  // the history key: a double click
    EXPECT_EQ(f.text("?CODE"), "OLD");
    // Closing with a change asks; Cancel keeps the form open.
    ui->expect_message("Update Cancelled", rt::Button::Cancel);
    ASSERT_TRUE(f.press("?CANCEL"));
    EXPECT_TRUE(f.is_open());
    // Yes saves as OK does.
    ui->expect_message("Update Cancelled", rt::Button::Yes);
    // The window's own close is used this time and not the button, to show that both ways out ask
    // the same question.
    ASSERT_TRUE(f.close());
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, abc::Response::Completed);
    // One question for each try at leaving, the first answered Cancel and the second Yes.
    EXPECT_EQ(ui->messages().size(), 2u);
    EXPECT_EQ(stored().front(), "C000002");  // C000001 became OLD, which sorts last
    EXPECT_EQ(stored().back(), "OLD");
}

TEST_F(FormTest, ChangeWithoutEditsWritesNothingAndViewOnlyCloses) {
    int response = 0, view_response = 0;
    on_thread([&] {
        abc::RelationManager& rm = demo::RELATE_DEMO();
        rm.Open();
        rt::file::SET(demo::demo_key(1));
        rt::file::NEXT(demo::DEMO());
        // Both forms run one after the other on this thread, on the same record and under the same
        // title.
        response = run_form({abc::Request::Change, abc::InsertAction::Caller, abc::CancelAction::Save}, nullptr);
        view_response = run_form({abc::Request::View, abc::InsertAction::Caller, abc::CancelAction::Save}, nullptr);
        rm.Close();
    });
    auto f = ui->wait_window("Demo Form");
    ASSERT_TRUE(f.press("?OK"));
    // The first form has to be gone before the next wait, which would otherwise find it again by
    // the shared title.
    ASSERT_TRUE(ui->wait_closed(f));
    auto v = ui->wait_window("Demo Form");
    ASSERT_TRUE(v);
    ASSERT_TRUE(v.type("?NAME", "Not Saved"));
    ASSERT_TRUE(v.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(v));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, abc::Response::Completed);
    // A view never counts as completed, even when it is left with OK and after typing.
    EXPECT_EQ(view_response, abc::Response::Cancelled);
    // Both runs use CancelAction::Save, so a question would have come up if either had seen
    // something to save.
    EXPECT_TRUE(ui->messages().empty());  // nothing asked in view mode
}

TEST_F(FormTest, DeleteRequestAsksAndShowsNoWindow) {
    int declined = 0, deleted = 0;
    // Both answers are lined up before the thread starts, as there is no window to wait for. They
    // are used in order: No for the first run, Yes for the second.
    ui->expect_message("Confirm Delete", rt::Button::No);
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    on_thread([&] {
        abc::RelationManager& rm = demo::RELATE_DEMO();
        rm.Open();
        rt::file::SET(demo::demo_key(1));
        rt::file::NEXT(demo::DEMO());
        declined = run_form({abc::Request::Delete, 0, 0}, nullptr);
        // Nothing is read in between: the declined run leaves C000001 in the buffer, and this run
        // deletes that same record.
        deleted = run_form({abc::Request::Delete, 0, 0}, nullptr);
        rm.Close();
    });
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(declined, abc::Response::Cancelled);
    EXPECT_EQ(deleted, abc::Response::Completed);
    EXPECT_EQ(stored().front(), "C000002");
}

TEST_F(FormTest, ProcessWalksTheViewWithProgressAndCanBeCancelled) {
    for (bool cancel : {false, true}) {
        double total = 0;
        int64_t seen = 0;
        int response = 0;
        // The flag is captured by value and the results by reference, so each round has to wait
        // for its thread before its variables go out of scope.
        on_thread([&, cancel] {
            Window w("Processing Records");
            int bar = w.add(ControlKind::Progress, "?PROGRESS:THERMOMETER");
            int pct = w.add(ControlKind::String, "?PROGRESS:PCTTEXT", "0% Completed");
            int cancel_button = w.add(ControlKind::Button, "?PROGRESS:CANCEL", "Cancel");
            rt::file::View view(demo::DEMO());
            // The view sets both the order and the records that count; the process sees only
            // amounts above zero.
            view.order(demo::demo_key(1)).filter([] { return demo::DEM().Amount > 0; });
            // A local class can't capture, so the sum goes through a pointer that must be set
            // before Run. TakeRecord is called for each record the view gives and answers Benign
            // to go on.
            struct Sum : abc::ProcessClass {
                double* total = nullptr;
                Level TakeRecord() override {
                    *total += demo::DEM().Amount;
                    return Level::Benign;
                }
            } proc;
            abc::WindowManager wm;
            wm.SetWindow(w);
            proc.total = &total;
            // Two records at each tick: five records take three ticks, 2 + 2 + 1. That leaves room
            // for a Cancel between them.
            proc.RecordsPerCycle = 2;
            proc.CancelControl = cancel_button;
            demo::RELATE_DEMO().Open();
            // The run to be cancelled gets a much longer interval, so that the button is pressed
            // before the fifth record is reached.
            w.set_timer(cancel ? 100 : 1);
            proc.Init(wm, view, bar, pct);
            response = wm.Run();
            seen = proc.RecordsProcessed;
            demo::RELATE_DEMO().Close();
        });
        auto w = ui->wait_window("Processing Records");
        ASSERT_TRUE(w);
        // The uncancelled window closes by itself at the end, so the last text may be gone before
        // it is seen. The wait therefore takes either that text or the closing.
        if (cancel) { ASSERT_TRUE(w.press("?PROGRESS:CANCEL")); }
        else ASSERT_TRUE(ui->wait_for([&] { return !w.is_open() || w.text("?PROGRESS:PCTTEXT") == "100% Completed"; }));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
        if (cancel) {
            EXPECT_EQ(response, abc::Response::Cancelled);
            // Cancelled between ticks, the process has seen some of the five records at most,
            // perhaps none.
            EXPECT_LT(seen, 5);
        } else {
            EXPECT_EQ(response, abc::Response::Completed);
            EXPECT_EQ(seen, 5);  // every record the filter keeps
            // The five sample amounts, each 37 more than the one before, come to 557.5.
            EXPECT_DOUBLE_EQ(total, 37.5 + 74.5 + 111.5 + 148.5 + 185.5);
        }
    }
}

TEST_F(FormTest, FileDropCopiesTheChoiceAndClearsUnknownText) {
    std::string chosen_code, shown;
    on_thread([&] {
        auto& rec = demo::DEM();
        // These belong to the thread and end with it, so the test gets copies after Run.
        std::string name, code;
        Window w("Pick Demo");
        int drop = w.add(ControlKind::DropCombo, "?NAME");
        w.use(drop, name);
        int shown_code = w.add(ControlKind::String, "?CODE");
        w.use(shown_code, code);
        w.add(ControlKind::Button, "?CLOSE", "Close");
        rt::file::View view(demo::DEMO());
        // The choices come in the order of the view, here by name, which the is_sorted check below
        // relies on.
        view.order(demo::demo_key(3));
        abc::WindowManager wm;
        abc::FileDropClass fd;
        wm.SetWindow(w);
        wm.AddItem(w.feq("?CLOSE"), abc::Response::Completed);
        demo::RELATE_DEMO().Open();
        fd.Init(drop, view, &demo::RELATE_DEMO(), wm);
        // The name is what the list shows and matches; the update field is copied from the chosen
        // record into code, and ?CODE displays it.
        fd.AddField(rec.Name);
        fd.AddUpdateField(rec.Code, code);
        wm.Run();
        chosen_code = code;
        shown = name;
        demo::RELATE_DEMO().Close();
    });
    auto w = ui->wait_window("Pick Demo");
    ASSERT_TRUE(w);
    auto c = w.find("?NAME");  // keeps the snapshot it points into alive across type()
    ASSERT_TRUE(c);
    ASSERT_EQ(c->choices.size(), 5u);
    EXPECT_TRUE(std::is_sorted(c->choices.begin(), c->choices.end()));
    ASSERT_TRUE(w.type("?NAME", "nobody"));
    EXPECT_EQ(w.text("?NAME"), "");  // not in the list and nothing to add it with
    std::string pick = c->choices[2];
    ASSERT_TRUE(w.choose("?NAME", pick));
    EXPECT_FALSE(w.text("?CODE").empty());
    ASSERT_TRUE(w.press("?CLOSE"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(shown, pick);
    // Only the first letter is checked, because which code belongs to the third name depends on
    // the sample's names.
    EXPECT_EQ(chosen_code.substr(0, 1), "C");
}

TEST_F(FormTest, FileDropAddsUnknownTextThroughItsUpdateProcedure) {
    std::string code_after;
    int asked = 0;
    on_thread([&] {
        auto& rec = demo::DEM();
        std::string name, code;
        Window w("Pick Demo");
        int drop = w.add(ControlKind::DropCombo, "?NAME");
        w.use(drop, name);
        int shown_code = w.add(ControlKind::String, "?CODE");
        w.use(shown_code, code);
        rt::file::View view(demo::DEMO());
        view.order(demo::demo_key(3));
        // The lookup file's form, here storing the primed record with a code of its own.
        struct Window2 : abc::WindowManager {
            int* asked = nullptr;
            // The drop asks for its update procedure through this overload. Overriding it hides
            // the base's other Run, so the using line below brings back the one without arguments
            // that wm.Run() needs.
            int Run(int number, int request) override {
                ++*asked;
                if (number != 1 || request != abc::Request::Insert) return abc::Response::Cancelled;
                // The typed name is already in the primed record, so only the code is missing
                // before the insert. Completed then tells the drop to take the new record.
                demo::DEM().Code = "NEW1";
                return demo::ACCESS_DEMO().Insert() == Level::Benign ? abc::Response::Completed
                                                                     : abc::Response::Cancelled;
            }
            using WindowManager::Run;
        } wm;
        wm.asked = &asked;
        abc::FileDropClass fd;
        wm.SetWindow(w);
        demo::RELATE_DEMO().Open();
        fd.Init(drop, view, &demo::RELATE_DEMO(), wm);
        fd.AddField(rec.Name);
        fd.AddUpdateField(rec.Code, code);
        // This is the number that Run receives above; with it set, unknown text leads to an insert
        // instead of being cleared.
        fd.UpdateProcedure = 1;
        wm.Run();
        code_after = code;
        demo::RELATE_DEMO().Close();
    });
    auto w = ui->wait_window("Pick Demo");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?NAME", "Zed Newman"));
    // The 5 sample names and the new one: the list is read again after the insert.
    EXPECT_EQ(w.find("?NAME")->choices.size(), 6u);
    EXPECT_EQ(w.text("?NAME"), "Zed Newman");
    // The new record is treated like a chosen one, so its code is copied as well.
    EXPECT_EQ(w.text("?CODE"), "NEW1");
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    // The procedure runs once for the typed text, and closing the window doesn't ask for it again.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(code_after, "NEW1");
}

TEST_F(FormTest, InputItsPictureCannotTakeIsRefusedKeptAndNeverStored) {
    struct Case {
        const char* control;
        const char* typed;
        const char* told;  // "" when taken
    };
    // @d06 reads the day first, so 12/13/2024 has a month 13 and 31/02 is a day that February
    // lacks, while 29/02/2024 is good in a leap year. For the amount, 123456 is above 99,999.99,
    // which itself is still taken.
    const Case cases[] = {
        {"?AMOUNT", "abc", "Invalid number"},
        {"?AMOUNT", "12.5x", "Invalid number"},
        {"?DUE", "31/02/2024", "Invalid date"},
        {"?DUE", "12/13/2024", "Invalid date"},
        {"?AMOUNT", "123456", "The number is too large for this field"},
        {"?AMOUNT", "-12345", "The number is too small for this field"},
        {"?AMOUNT", "99999.99", ""},
        {"?DUE", "29/02/2024", ""},
    };
    // An empty body makes the file, so that stored_amount has something to read before the first
    // form runs.
    on_thread([] {});  // the sample records
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.typed);
        // Read anew for each case, since an accepted amount is stored in the file.
        double before = stored_amount();
        int response = 0;
        int32_t due = 0;
        double in_buffer = 0;
        on_thread([&] {
            abc::RelationManager& rm = demo::RELATE_DEMO();
            rm.Open();
            rt::file::SET(demo::demo_key(1));
            rt::file::NEXT(demo::DEMO());
            FormOptions o{abc::Request::Change, abc::InsertAction::Caller, abc::CancelAction::Cancel, &due};
            response = run_form(o, nullptr);
            // Taken before the file is closed, to see whether refused text got into the record
            // buffer, apart from whether it was saved.
            in_buffer = demo::DEM().Amount;
            rm.Close();
        });
        auto f = ui->wait_window("Demo Form");
        ASSERT_TRUE(f);
        ASSERT_TRUE(f.type(c.control, c.typed));
        ASSERT_TRUE(f.press("?OK"));
        if (!*c.told) {
            ASSERT_TRUE(ui->wait_closed(f));
            ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
            EXPECT_EQ(response, abc::Response::Completed);
            // The date is no field of the record, so it is checked in the variable, while the
            // amount is read back from the file.
            if (std::string(c.control) == "?AMOUNT") { EXPECT_DOUBLE_EQ(stored_amount(), 99999.99); }
            else EXPECT_EQ(rt::FORMAT(due, "@d06"), "29/02/2024");
            continue;
        }
        // Told, and the OK sent with the typing is not taken: the form stays with the text.
        auto box = ui->wait_message("Invalid Entry");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text, c.told);
        ASSERT_TRUE(ui->answer("Invalid Entry", rt::Button::Ok));
        ASSERT_TRUE(f.is_open());
        EXPECT_EQ(f.text(c.control), c.typed);
        // The focus returns to the refused entry, so the person can mend it at once.
        EXPECT_EQ(f.snapshot()->focus, f.find(c.control)->feq);
        // OK again without mending it: told again, nothing saved.
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_TRUE(ui->answer("Invalid Entry", rt::Button::Ok));
        ASSERT_TRUE(f.is_open());
        EXPECT_EQ(f.text(c.control), c.typed);
        EXPECT_EQ(f.snapshot()->focus, f.find(c.control)->feq);
        // Cancel gets out although the entry is still wrong. With CancelAction::Cancel no question
        // about saving follows, so the message count stays at two.
        ASSERT_TRUE(f.press("?CANCEL"));
        ASSERT_TRUE(ui->wait_closed(f));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
        EXPECT_EQ(response, abc::Response::Cancelled);
        EXPECT_EQ(in_buffer, before);  // nothing reached the use variable
        EXPECT_EQ(due, 0);
        EXPECT_EQ(stored_amount(), before);
        EXPECT_EQ(ui->messages().size(), 2u);
        // The count of two is for a single case. Accepted cases skip this line but add no message,
        // so the next case still starts from zero.
        ui->clear_messages();
    }
}
