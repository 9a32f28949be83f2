/*
 * Fills a list from a view and turns the text accepted in the control into field values copied
 * from the matching record. The queue and the positions grow together, so one index gives a row's
 * text and its record's position. TakeEvent looks the text up in the first column and hands the
 * row to take_choice; unmatched text goes to the update procedure when one can run, and is
 * otherwise cleared.
 */
#include "platform/abc/window/filedrop.h"

#include "platform/abc/data/file_manager.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"

namespace abc {

using rt::Event;
namespace fs = rt::file;


void FileDropClass::Init(int control, fs::View& view, RelationManager* lookup, WindowManager& wm) {
    Control = control;
    view_ = &view;
    lookup_ = lookup;
    wm_ = &wm;
    wm.AddItem(this);
    wm.window().from(control, &queue_);
}

void FileDropClass::AddField(std::string& field) { fields_.push_back(&field); }

void FileDropClass::AddUpdateField(std::string& source, std::string& target) { updates_.emplace_back(&source, &target); }

void FileDropClass::ResetQueue() {
    queue_.clear();
    positions_.clear();
    fs::SET(*view_);
    // The error code is tested after each NEXT, so a read error ends the list just as the end of
    // the view does.
    while (fs::NEXT(*view_), rt::ERRORCODE() == rt::err::NoError) {
        rt::ui::QueueRow row;
        for (auto* f : fields_) row.push_back(*f);
        queue_.push_back(std::move(row));
        positions_.push_back(fs::POSITION(*view_));
    }
    filled_ = true;
    auto& w = wm_->window();
    w.refresh_list(Control);
    w.display(Control);
}

void FileDropClass::Reset(bool force) {
    if (force || !filled_) ResetQueue();
}

bool FileDropClass::take_choice(int row) {
    if (row < 1 || row > int(positions_.size())) return false;
    // The buffers may hold another record by now and the updates copy from them, so the row's
    // record is read again first. Row 1 uses positions_[0].
    fs::RESET(*view_, positions_[size_t(row - 1)]);
    fs::NEXT(*view_);
    if (rt::ERRORCODE()) return false;
    for (auto& [src, dst] : updates_) *dst = *src;
    wm_->window().display();
    return true;
}

Level FileDropClass::TakeEvent() {
    auto& w = wm_->window();
    int ev = w.event();
    if (!w.field() && ev == Event::OpenWindow && !filled_) {
        ResetQueue();
        return Level::Benign;
    }
    if (w.field() != Control || ev != Event::Accepted) return Level::Benign;
    std::string typed = w.contents(Control);
    if (typed.empty()) return Level::Benign;
    // Case is ignored and the first match wins: of two rows with the same text the earlier one is
    // taken.
    for (size_t i = 0; i < queue_.size(); ++i)
        if (!queue_[i].empty() && rt::equal_nocase(queue_[i][0], typed)) {
            take_choice(int(i) + 1);
            return Level::Benign;
        }
    // Not in the list: the lookup file's form may add it, else the text goes.
    if (UpdateProcedure && lookup_ && lookup_->Me && lookup_->Me->PrimeRecord() == Level::Benign) {
        // Set after PrimeRecord, so that preparing the new record cannot overwrite the typed text.
        if (!fields_.empty()) *fields_[0] = typed;
        int response = wm_->Run(UpdateProcedure, Request::Insert);
        if (response == Response::Completed) {
            ResetQueue();
            for (size_t i = 0; i < queue_.size(); ++i)
                if (!queue_[i].empty() && rt::equal_nocase(queue_[i][0], *fields_[0])) take_choice(int(i) + 1);
            return Level::Benign;
        }
        lookup_->CancelAutoInc();
    }
    w.change(Control, "");
    w.select(Control);
    return Level::Notify;
}

}  // namespace abc
