/*
 * Reads a view in batches driven by timer ticks, so the window can take other events, such as
 * Cancel, between them. OpenWindow or the first tick starts the walk through Reset; later ticks
 * call Next and TakeRecord until the view ends, a record returns Fatal or the user cancels. Each
 * of these ends in finish, which stops the timer and sets the response.
 */
#include "platform/abc/window/process.h"

#include <algorithm>

#include "platform/rt/error.h"

namespace abc {

using rt::Event;

void ProcessClass::Init(WindowManager& wm, rt::file::View& view, int progress, int pct_text, int64_t records) {
    wm_ = &wm;
    view_ = &view;
    progress_ = progress;
    pct_text_ = pct_text;
    RecordsToProcess = records;
    wm.AddItem(this);
    auto& w = wm.window();
    if (progress) w.set_range(progress, 0, 100);
    // A timer the window already has is kept; without one no record would be read.
    if (!w.timer()) w.set_timer(10);
}

void ProcessClass::Reset() {
    if (!RecordsToProcess) RecordsToProcess = rt::file::RECORDS(view_->primary());
    RecordsProcessed = 0;
    PercentProgress = 0;
    started_ = true;
    done_ = false;
    rt::file::SET(*view_);
    show_progress();
}

bool ProcessClass::Next() {
    rt::file::NEXT(*view_);
    return rt::ERRORCODE() == rt::err::NoError;
}

void ProcessClass::show_progress() {
    auto& w = wm_->window();
    // 50 of 200 records give 25; 250 of 200 would give 125 and is held at 100. A total of zero
    // skips the division.
    if (RecordsToProcess > 0)
        PercentProgress = int(std::min<int64_t>(100, RecordsProcessed * 100 / RecordsToProcess));
    if (progress_) w.set_progress(progress_, PercentProgress);
    if (pct_text_) w.set_text(pct_text_, std::to_string(PercentProgress) + PctText);
}

void ProcessClass::finish(int response) {
    done_ = true;
    wm_->window().set_timer(0);
    if (response == Response::Completed) {
        PercentProgress = 100;
        if (progress_) wm_->window().set_progress(progress_, 100);
        if (pct_text_) wm_->window().set_text(pct_text_, "100" + PctText);
    }
    wm_->SetResponse(response);
}

Level ProcessClass::TakeEvent() {
    auto& w = wm_->window();
    int ev = w.event();
    if (!w.field() && ev == Event::OpenWindow && !started_) {
        Reset();
        return Level::Benign;
    }
    if (CancelControl && w.field() == CancelControl && ev == Event::Accepted) {
        if (!done_) finish(Response::Cancelled);
        return Level::Notify;
    }
    if (w.field() || ev != Event::Timer || done_) return Level::Benign;
    if (!started_) Reset();
    // With 60 records and 25 per cycle, the third tick reads 10 and finishes on the failed read.
    // With exactly 50, a third tick is needed to find the end.
    for (int i = 0; i < RecordsPerCycle; ++i) {
        if (!Next()) {
            finish(Response::Completed);
            return Level::Benign;
        }
        ++RecordsProcessed;
        Level l = TakeRecord();
        if (l == Level::Fatal) {
            finish(Response::Completed);
            return Level::Benign;
        }
    }
    show_progress();
    return Level::Benign;
}

}  // namespace abc
