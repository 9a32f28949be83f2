/*
 * Walks the rows of an engine view and turns the runtime's error state into Level results. Init
 * must come first, since ordering, opening and reading dereference view_. Sort order, filter and
 * range are handed to the view, Open opens the primary and positions, and Next or Previous fetch
 * rows.
 */
#include "platform/abc/data/view_manager.h"

#include "platform/rt/error.h"

namespace abc {

namespace fs = rt::file;

ViewManager::~ViewManager() {
    if (opened_) Close();
}

void ViewManager::Init(fs::View& view, RelationManager* primary) {
    view_ = &view;
    primary_ = primary;
}

void ViewManager::Kill() {
    if (opened_) Close();
    view_ = nullptr;
    primary_ = nullptr;
}

void ViewManager::AddSortOrder(const fs::Key& key) { view_->order(key); }
void ViewManager::SetFilter(std::function<bool()> keep) { view_->filter(std::move(keep)); }
void ViewManager::AddRange(int components) { view_->range(components); }
void ViewManager::AddRange(int components, const void* low, const void* high) {
    view_->range(components, low, high);
}

Level ViewManager::Open() {
    if (primary_ && !opened_) {
        Level l = primary_->Open();
        if (l != Level::Benign) return l;
    }
    // Set before Reset, so that if positioning fails, Close or the destructor still closes the
    // primary; a second Open skips the primary and only repositions.
    opened_ = true;
    return Reset();
}

Level ViewManager::Close() {
    if (!opened_) return Level::Benign;
    opened_ = false;
    return primary_ ? primary_->Close() : Level::Benign;
}

Level ViewManager::Reset() {
    fs::SET(*view_);
    return rt::ERRORCODE() ? Level::Notify : Level::Benign;
}

Level ViewManager::Reset(fs::Position pos) {
    fs::RESET(*view_, pos);
    return rt::ERRORCODE() ? Level::Notify : Level::Benign;
}

Level ViewManager::read(bool next) {
    next ? fs::NEXT(*view_) : fs::PREVIOUS(*view_);
    int code = rt::ERRORCODE();
    if (code == rt::err::NoError) return Level::Benign;
    // RecordNotAvailable is the normal end of the walk and goes back unreported. Another code is
    // reported through the primary's file manager, then set again because reporting may change the
    // error state.
    if (code != rt::err::RecordNotAvailable && primary_ && primary_->Me) {
        if (auto* e = primary_->Me->Errors()) e->SetErrors();
        primary_->Me->Throw(Msg::AbortReading);
        rt::SETERROR(code);
    }
    return Level::Notify;
}

Level ViewManager::Next() { return read(true); }
Level ViewManager::Previous() { return read(false); }

}  // namespace abc
