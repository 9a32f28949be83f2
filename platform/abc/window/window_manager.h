#pragma once
// The window manager: runs a procedure's window (Init, Ask with its event loop, Kill) and,
// for update forms, the insert / change / delete of one record of its primary file.
//
//   struct ThisWindow : abc::WindowManager {
//       abc::Level Init() override { ... WindowManager::Init(); ... Open(); return Level::Benign; }
//       abc::Level TakeAccepted() override { ...; return WindowManager::TakeAccepted(); }
//   };
//   rt::ui::Window win("Customers...");  ...controls...
//   ThisWindow tw;  tw.SetWindow(win);
//   GLOBALRESPONSE = tw.Run();
//
// Every event goes to TakeEvent, which hands it to TakeWindowEvent (window events), or to
// TakeAccepted / TakeNewSelection / TakeSelected / TakeRejected / TakeCompleted (field events
// of those kinds), or TakeFieldEvent (other field events). The base versions of these pass the
// event on to the window's components (browses, toolbar, ...). Each returns a Level: Benign go
// on, Notify take the next event (a CloseWindow answered with Notify keeps the window open),
// Fatal end the event loop.
#include <memory>
#include <string>
#include <vector>

#include "platform/abc/data/error.h"
#include "platform/abc/data/record.h"
#include "platform/abc/data/relation_manager.h"
#include "platform/rt/ui/window.h"

namespace abc {

// Requests (GLOBALREQUEST) and responses (GLOBALRESPONSE).
namespace Request {
inline constexpr int Insert = 1;
inline constexpr int Change = 2;
inline constexpr int Delete = 3;
inline constexpr int Select = 4;
inline constexpr int Process = 5;
inline constexpr int View = 6;
}  // namespace Request
namespace Response {
inline constexpr int Completed = 1;
inline constexpr int Cancelled = 2;
}  // namespace Response

// What a form does after an insert or change is stored, and on Cancel.
namespace InsertAction {
inline constexpr int None = 1;    // no inserts
inline constexpr int Caller = 2;  // store and return to the caller (default)
inline constexpr int Batch = 3;   // store, prepare the next record and stay open
}  // namespace InsertAction
namespace ChangeAction {
inline constexpr int None = 1;
inline constexpr int Caller = 2;
}  // namespace ChangeAction
namespace DeleteAction {
inline constexpr int None = 1;
inline constexpr int Warn = 2;    // delete after the person confirms (default)
}  // namespace DeleteAction
namespace CancelAction {
inline constexpr int Cancel = 0;  // close without asking
inline constexpr int Save = 1;    // ask whether to save changes (default)
}  // namespace CancelAction

class WindowManager;

// Something that lives in a window and sees its events: a browse, the toolbar, a drop list...
class WindowComponent {
public:
    virtual ~WindowComponent() = default;
    // Sees each event the manager's base handlers pass on; a non-Benign level stops the rest.
    virtual Level TakeEvent() { return Level::Benign; }
    // Redisplays (force: read its data again).
    virtual void Reset(bool force) { (void)force; }
    // Copies its controls into their variables.
    virtual void Update() {}
    virtual void SetAlerts() {}
    virtual void Kill() {}
};

class WindowManager {
public:
    WindowManager();
    virtual ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // The procedure's window (must be set before Init).
    void SetWindow(rt::ui::Window& w) { win_ = &w; }
    rt::ui::Window& window() const { return *win_; }
    bool HasWindow() const { return win_ != nullptr; }

    // ---- settings ----
    int Request = 0;
    int OriginalRequest = 0;
    int Response = 0;            // 0 while running; Run() answers Cancelled when none was set
    int FirstField = 0;          // feq the focus goes back to
    int OkControl = 0;
    int InsertAction = InsertAction::Caller;
    int ChangeAction = ChangeAction::Caller;
    int DeleteAction = DeleteAction::Warn;
    int CancelAction = CancelAction::Save;
    bool ResetOnGainFocus = false;
    bool AutoToolbar = true;
    bool FilesOpened = false;
    bool Opened = false;
    bool Dead = false;
    int* VCRRequest = nullptr;
    ErrorClass* Errors = nullptr;
    RelationManager* Primary = nullptr;
    int HistoryKey = 0;          // key code that recalls a field's last stored value

    // ---- life ----
    virtual Level Init();
    virtual void Ask();
    virtual Level Kill();
    // Init, Ask when Init succeeded, Kill; returns the response (Cancelled when none was set).
    virtual int Run();
    // Calls update procedure `number` with a request; the base has none and answers Cancelled.
    virtual int Run(int number, int request);
    // Opens the window and shows its variables; the focus goes to FirstField.
    virtual void Open();

    // ---- events ----
    virtual Level TakeEvent();
    virtual Level TakeWindowEvent();
    virtual Level TakeAccepted();
    virtual Level TakeNewSelection();
    virtual Level TakeSelected();
    virtual Level TakeRejected();
    virtual Level TakeFieldEvent();
    virtual Level TakeCloseEvent();
    // The accept-all pass after OK ended: stores the record.
    virtual Level TakeCompleted();

    // Redisplays the window and its components (force: they read their data again).
    virtual void Reset(bool force = false);
    // Copies every control into its variable.
    virtual void Update();
    virtual void SetAlerts();
    // Prepares the record by request; Benign when the window is to be shown.
    virtual Level PrimeUpdate();
    // Defaults of a new record.
    virtual void PrimeFields() {}
    // Ends the window with a response (posts CloseWindow).
    void SetResponse(int response);
    // Starts the accept-all pass that OK starts.
    void PostCompleted();

    // ---- registration ----
    void AddItem(WindowComponent* item);
    // Pressing the control ends the window with the response.
    void AddItem(int control, int response);
    void AddUpdateFile(FileManager* fm) { update_file_ = fm; }
    // History: the record and its per-thread copy of the last record stored; fields by number.
    void AddHistoryFile(void* record, void* history);
    void AddHistoryField(int control, int field);
    const std::vector<WindowComponent*>& Items() const { return items_; }
    // Puts back the control's field from the last record stored on this thread (the history key).
    void RecallHistory(int control);

protected:
    Level components(Level (WindowComponent::*fn)());
    bool changed_since_open() const;
    Level store();
    void start_accept_all();
    Level next_accept_all();

    rt::ui::Window* win_ = nullptr;
    std::vector<WindowComponent*> items_;
    std::vector<std::pair<int, int>> item_responses_;
    FileManager* update_file_ = nullptr;
    void* history_record_ = nullptr;
    void* history_copy_ = nullptr;
    std::vector<std::pair<int, int>> history_fields_;
    RecordCopy original_;       // the record at opening (change detection)
    RecordCopy prepared_;       // an insert's record as the caller prepared it (batch cycles)
    rt::file::Position last_stored_ = 0;
    bool batch_stored_ = false;
    bool inited_ = false;
    bool accept_all_ = false;
    int accept_all_next_ = 0;
    bool closing_asked_ = false;
};

}  // namespace abc
