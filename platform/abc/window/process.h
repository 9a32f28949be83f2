#pragma once
// The process: walks a view on the window's timer, a batch of records per tick, with a progress
// bar and a percentage text, and a Cancel button. The window closes by itself at the end
// (response Completed) or on Cancel (response Cancelled).
#include <cstdint>
#include <string>

#include "platform/abc/window/window_manager.h"
#include "platform/rt/file/view.h"

namespace abc {

class ProcessClass : public WindowComponent {
public:
    // progress: the progress bar (0 none); pct_text: the string showing "nn% Completed" (0 none);
    // records: how many records the walk is expected to read (0: the primary file's count).
    virtual void Init(WindowManager& wm, rt::file::View& view, int progress, int pct_text, int64_t records = 0);
    int CancelControl = 0;
    int RecordsPerCycle = 25;
    int64_t RecordsToProcess = 0;
    int64_t RecordsProcessed = 0;
    int PercentProgress = 0;
    std::string PctText = "% Completed";

    // Each record read: Benign counts it, Notify skips it, Fatal ends the walk early (Completed).
    virtual Level TakeRecord() { return Level::Benign; }
    // Starts the walk (on OpenWindow); the view's SET.
    virtual void Reset();
    // Reads the next record; false at the end.
    virtual bool Next();
    Level TakeEvent() override;
    bool Done() const { return done_; }

protected:
    void show_progress();
    void finish(int response);
    WindowManager* wm_ = nullptr;
    rt::file::View* view_ = nullptr;
    int progress_ = 0, pct_text_ = 0;
    bool started_ = false, done_ = false;
};

}  // namespace abc
