/*
 * Shows the records of a view in a list control, one page at a time. queue_ holds the rows on
 * display and positions_ the view position of each row at the same index, so both must change
 * together. TakeEvent turns window events into moves, searches and form calls; these read records
 * through read and collect, and refills end in show, which selects a row and loads its record into
 * the buffer. Locators turn typed text into a Locate call, and steps convert between key values
 * and thumb percentages. Init comes first; locators, filters and ranges then attach to the sort
 * order added last.
 */
#include "platform/abc/window/browse.h"

#include <algorithm>
#include <cctype>

#include "platform/abc/data/file_manager.h"
#include "platform/abc/window/query.h"
#include "platform/rt/error.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"

namespace abc {

namespace fs = rt::file;
using rt::Event;

// ---- steps ----

namespace {
constexpr int kRanks = 37;  // blank, 10 digits, 26 letters

// Digits rank 1 to 10 and letters 11 to 36 without regard to case. Everything else ranks 0, the
// same as a missing character.
int rank(char c) {
    unsigned char u = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
    if (u >= '0' && u <= '9') return 1 + (u - '0');
    if (u >= 'A' && u <= 'Z') return 11 + (u - 'A');
    return 0;
}
// The inverse of rank: 0 gives a blank, 1 gives "0", 10 gives "9", 11 gives "A" and 36 gives "Z".
char unrank(int r) {
    if (r <= 0) return ' ';
    if (r <= 10) return char('0' + r - 1);
    return char('A' + r - 11);
}
}  // namespace

// Reads the first two characters as a two-digit number in base 37, from 0 to 1368, and scales it
// to 0 to 100. "M" ranks 23, so it gives 23 * 37 = 851 and 62 percent, or 38 in a descending
// order.
int StepStringClass::GetPercentile(const std::string& value) const {
    int r1 = value.size() > 0 ? rank(value[0]) : 0;
    int r2 = value.size() > 1 ? rank(value[1]) : 0;
    int p = (r1 * kRanks + r2) * 100 / (kRanks * kRanks - 1);
    return descending ? 100 - p : p;
}

// Goes back from a percentage to at most two characters. 62 gives 848, which is 22 * 37 + 34,
// hence "LX": rounding down lands a little before the "M" that GetPercentile maps to 62. 0 gives
// an empty string, as the blanks are cut off.
std::string StepStringClass::GetValue(int percentile) const {
    int p = std::clamp(descending ? 100 - percentile : percentile, 0, 100);
    int n = p * (kRanks * kRanks - 1) / 100;
    std::string v{unrank(n / kRanks), unrank(n % kRanks)};
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
}

int StepLongClass::GetPercentile(const std::string& value) const {
    // Without this test an empty range would divide by zero below.
    if (high_ <= low_) return 0;
    double v = rt::to_number(value);
    // Values outside the limits stick to the ends. With limits 0 and 200, a value of 50 gives 25,
    // or 75 when descending.
    int p = int(std::clamp((v - low_) * 100 / (high_ - low_), 0.0, 100.0));
    return descending ? 100 - p : p;
}

std::string StepLongClass::GetValue(int percentile) const {
    // The descending flip comes before the scaling: with limits 0 and 200, 25 percent gives 50, or
    // 150 when descending.
    int p = std::clamp(descending ? 100 - percentile : percentile, 0, 100);
    return rt::number_text(low_ + (high_ - low_) * p / 100);
}

// ---- locators ----

void LocatorClass::Init(int control, bool nocase, BrowseClass* browse) {
    Control = control;
    NoCase = nocase;
    browse_ = browse;
}

// Text keeps what the control shows, while the search uses it with the picture's formatting
// removed when a Picture is set. Benign means that Locate left rows in the list, not that it found
// an exact match.
Level LocatorClass::TakeAccepted() {
    if (!browse_) return Level::Notify;
    Text = browse_->Window().window().contents(Control);
    return browse_->Locate(Picture.empty() ? Text : rt::DEFORMAT(Text, Picture), NoCase) ? Level::Benign
                                                                                           : Level::Notify;
}

// SetSort calls this when the order changes, because the text typed so far was meant for the key
// of the previous order.
void IncrementalLocatorClass::Reset() { Text.clear(); }

Level StepLocatorClass::TakeAccepted() {
    if (!browse_) return Level::Notify;
    std::string t = browse_->Window().window().contents(Control);
    // Searches by the first character alone; substr copes with an empty control and gives an empty
    // string.
    Text = t.substr(0, 1);
    return browse_->Locate(Text, NoCase) ? Level::Benign : Level::Notify;
}

// ---- browse ----

BrowseClass::BrowseClass() = default;
BrowseClass::~BrowseClass() = default;

void BrowseClass::Init(int list, fs::View& view, rt::ui::Queue& queue, RelationManager* primary,
                       WindowManager& wm) {
    // The browse keeps pointers to the view, the queue and the window manager, so these must
    // outlive its use. primary may be null; Locate and Ask then do nothing and report failure.
    ListControl = list;
    view_ = &view;
    queue_ = &queue;
    primary_ = primary;
    wm_ = &wm;
    wm.AddItem(this);
    if (wm.HasWindow()) wm.window().from(list, &queue);
    Popup.Init(wm, list, false);
}

void BrowseClass::Kill() {
    queue_->clear();
    positions_.clear();
    // With filled_ off, the next Reset or OpenWindow event fills the list from the start.
    filled_ = false;
}

// Returns the number, counted from 1, that SetSort takes. step may be null: update_thumb then
// leaves the thumb alone, and ScrollDrag reacts only at the two ends.
int BrowseClass::AddSortOrder(StepClass* step, const fs::Key& key) {
    Order o;
    o.key = key;
    o.step = step;
    orders_.push_back(std::move(o));
    return int(orders_.size());
}

void BrowseClass::AddLocator(LocatorClass* locator) {
    if (!orders_.empty()) orders_.back().locator = locator;
}

void BrowseClass::SetFilter(std::function<bool()> keep) {
    if (!orders_.empty()) orders_.back().filter = std::move(keep);
}

void BrowseClass::AddRange(int components) {
    // The count also says which key component is the first free one: with a range of 1, Locate and
    // first_key_value work on the second component.
    if (!orders_.empty()) orders_.back().range = components;
}

void BrowseClass::AddRange(int components, const void* low, const void* high) { AddRange(0, components, low, high); }

void BrowseClass::AddRange(int equal, int components, const void* low, const void* high) {
    if (orders_.empty()) return;
    orders_.back().range = components;
    orders_.back().range_equal = equal;
    // The addresses are stored, not the values behind them, and are handed to the view each time
    // apply_order runs, so they must stay valid that long.
    orders_.back().range_low = low;
    orders_.back().range_high = high;
}

LocatorClass* BrowseClass::Locator() const {
    return current_ >= 1 && current_ <= int(orders_.size()) ? orders_[size_t(current_ - 1)].locator : nullptr;
}

int BrowseClass::AddField(std::string& var) {
    // The variable is captured by reference and read again for each row built, so it must live as
    // long as the browse builds rows.
    return AddField([&var] { return var; });
}
int BrowseClass::AddField(int32_t& var) {
    return AddField([&var] { return std::to_string(var); });
}
int BrowseClass::AddField(int16_t& var) {
    return AddField([&var] { return std::to_string(var); });
}
int BrowseClass::AddField(uint8_t& var) {
    return AddField([&var] { return std::to_string(int(var)); });
}
int BrowseClass::AddField(double& var) {
    return AddField([&var] { return rt::number_text(var); });
}
int BrowseClass::AddField(std::function<std::string()> value) {
    // The order of these calls is the order of the cells in a row, and the number returned counts
    // from 1, as SetCell expects.
    fields_.push_back(std::move(value));
    return int(fields_.size());
}

int BrowseClass::AddColors() {
    for (int i = 0; i < 4; ++i) AddField([] { return std::string("-1"); });
    // The number of the first of the four new cells: with two fields before, there are six now and
    // the result is 3. SetColors takes the field just before them, here 2.
    return int(fields_.size()) - 3;
}

// Changes row_, the row being built, so it has to run before that row is put in the queue. Field
// numbers outside the row are ignored.
void BrowseClass::SetCell(int field, const std::string& text) {
    if (field >= 1 && field <= int(row_.size())) row_[size_t(field - 1)] = text;
}

void BrowseClass::SetColors(int value_field, int32_t fg, int32_t bg, int32_t sel_fg, int32_t sel_bg) {
    SetCell(value_field + 1, std::to_string(fg));
    SetCell(value_field + 2, std::to_string(bg));
    SetCell(value_field + 3, std::to_string(sel_fg));
    SetCell(value_field + 4, std::to_string(sel_bg));
}

void BrowseClass::SetQueueRecord() {
    row_.clear();
    row_.reserve(fields_.size());
    // Each function reads the present contents of its variable, so the record must have been read
    // from the view before this runs.
    for (auto& f : fields_) row_.push_back(f());
}

void BrowseClass::build_row() { SetQueueRecord(); }

// Reads up to n rows on from the view's position, appending them in reading order.
int BrowseClass::collect(bool next, int n, rt::ui::Queue& rows, std::vector<fs::Position>& pos) {
    // Stops early at the end of the view or on an error, so got may be less than n. Reading
    // backward yields the nearest record first, which is why callers reverse such rows before
    // inserting them.
    int got = 0;
    while (got < n && read(next)) {
        build_row();
        rows.push_back(row_);
        pos.push_back(fs::POSITION(*view_));
        ++got;
    }
    return got;
}

// ---- sort orders ----

void BrowseClass::apply_order() {
    if (orders_.empty()) return;
    // A current_ of 0, as before any SetSort, or one out of range selects the order added last.
    if (current_ < 1 || current_ > int(orders_.size())) current_ = int(orders_.size());
    Order& o = orders_[size_t(current_ - 1)];
    view_->order(o.key);
    // Drops the range of the previous order, which would otherwise stay in force when the new
    // order has none.
    view_->no_range();
    if (o.range > 0) {
        if (o.range_low) view_->range(o.range_equal, o.range, o.range_low, o.range_high);
        else view_->range(o.range);
    }
    // The lambda below holds copies of both functions, so it does not depend on orders_ or
    // query_keep_ staying as they are. With two filters set, a record must pass both.
    auto keep = o.filter;
    auto query = query_keep_;
    if (keep && query) view_->filter([keep, query] { return keep() && query(); });
    else if (keep) view_->filter(keep);
    else if (query) view_->filter(query);
    else view_->filter(nullptr);
    order_applied_ = true;
}

bool BrowseClass::SetSort(int order, bool force) {
    if (orders_.empty()) return false;
    order = std::clamp(order, 1, int(orders_.size()));
    if (order != current_ || !order_applied_) {
        // Remembers the selected record so that it can be found and selected again under the new
        // order. A position of 0 means there is none, and the list then starts at the top.
        fs::Position keep = filled_ ? RowPosition(Selected()) : 0;
        current_ = order;
        apply_order();
        if (auto* l = Locator()) l->Reset();
        if (keep) fill_from(keep, false, 0);
        else fill_from(0, true, 0);
        return true;
    }
    // With the order unchanged, the list is read again only on request; the result true is kept
    // for a real change of order.
    if (force) ResetQueue(true);
    return false;
}

void BrowseClass::ResetSort(bool force) { SetSort(current_ ? current_ : int(orders_.size()), force); }

// ---- reading ----

int BrowseClass::page() const { return std::max(1, wm_->window().items(ListControl)); }

bool BrowseClass::read(bool next) {
    if (next) fs::NEXT(*view_);
    else fs::PREVIOUS(*view_);
    int code = rt::ERRORCODE();
    // Running off either end of the view gives RecordNotAvailable, which merely returns false;
    // other codes go to the error manager first.
    if (code == rt::err::NoError) return true;
    // A read error is reported; the list keeps what it could read.
    if (code != rt::err::RecordNotAvailable && primary_ && primary_->Me) {
        if (auto* e = primary_->Me->Errors()) e->SetErrors();
        primary_->Me->Throw(Msg::AbortReading);
        // Puts the code back, so that whatever Throw does in between does not change what the
        // caller finds in ERRORCODE.
        rt::SETERROR(code);
    }
    return false;
}

fs::Position BrowseClass::RowPosition(int row) const {
    // 0 stands for no position, which covers an empty list, where the selected row is 0.
    return row >= 1 && row <= int(positions_.size()) ? positions_[size_t(row - 1)] : 0;
}

// Fills a page forward from a record (or the start), topping it up backwards near the end.
// select_pos_row: 0 selects the row of pos (or the first); n > 0 selects row n.
void BrowseClass::fill_from(fs::Position pos, bool from_start, int select_pos_row) {
    if (!order_applied_) apply_order();
    queue_->clear();
    positions_.clear();
    if (from_start) fs::SET(*view_);
    else fs::RESET(*view_, pos);
    collect(true, page(), *queue_, positions_);
    // Holds the number of rows read forward, then becomes the number added in front of them. With
    // a page of 10 and 4 rows read forward, 6 are added and shifted ends as 6.
    int shifted = int(queue_->size());
    fill_backward_to_page();
    shifted = int(queue_->size()) - shifted;
    filled_ = true;
    int select = 1;
    if (select_pos_row > 0) {
        select = select_pos_row;
    } else if (pos) {
        auto it = std::find(positions_.begin(), positions_.end(), pos);
        // When the record of pos is not among the rows, the first one read forward is selected:
        // with shifted at 6 that is row 7.
        select = it == positions_.end() ? 1 + shifted : int(it - positions_.begin()) + 1;
    }
    show(select);
}

void BrowseClass::fill_backward_to_page() {
    int n = page();
    if (int(queue_->size()) >= n) return;
    // With no rows yet, the backward read starts from the end of the view, which is how ScrollEnd
    // gets the last page. Otherwise it goes on from the top row, and the code relies on the first
    // backward read giving the record before it.
    if (positions_.empty()) fs::SET(*view_);
    else fs::RESET(*view_, positions_.front());
    rt::ui::Queue before;
    std::vector<fs::Position> before_pos;
    collect(false, n - int(queue_->size()), before, before_pos);
    std::reverse(before.begin(), before.end());
    std::reverse(before_pos.begin(), before_pos.end());
    queue_->insert(queue_->begin(), before.begin(), before.end());
    positions_.insert(positions_.begin(), before_pos.begin(), before_pos.end());
}

// queue_ and positions_ must agree by now, because TakeNewSelection looks up the record of the
// selected row. select may be out of range, as it is clamped, and an empty list selects 0.
void BrowseClass::show(int select) {
    auto& w = wm_->window();
    w.refresh_list(ListControl);
    w.set_selected(ListControl, queue_->empty() ? 0 : std::clamp(select, 1, int(queue_->size())));
    // A row highlighted by a locate, a page move or a refill is chosen as much as a clicked one:
    // the window's own steps must follow it (an empty list leaves the buffer cleared).
    TakeNewSelection();
}

int BrowseClass::Selected() const { return wm_->window().selected(ListControl); }

void BrowseClass::Select(int row) {
    if (queue_->empty()) return;
    // The rows themselves stay as they are, so unlike show this does not refresh the list.
    wm_->window().set_selected(ListControl, std::clamp(row, 1, int(queue_->size())));
    TakeNewSelection();
}

bool BrowseClass::UpdateViewRecord() {
    fs::Position pos = RowPosition(Selected());
    if (pos) {
        fs::RESET(*view_, pos);
        // The position is compared because, when the row's record is gone, the read may deliver a
        // different record.
        if (read(true) && fs::POSITION(*view_) == pos) return true;
    }
    // The row's record is gone or no longer in the view: the buffer must not hold another one.
    if (primary_ && primary_->Me) primary_->Me->decl().clear_record(primary_->Me->Buffer());
    return false;
}

void BrowseClass::update_thumb() {
    if (current_ < 1 || current_ > int(orders_.size()) || queue_->empty()) return;
    StepClass* step = orders_[size_t(current_ - 1)].step;
    // Takes the key value from the record buffer, so the selected row's record must have been
    // loaded first.
    if (step) wm_->window().set_thumb(ListControl, step->GetPercentile(first_key_value()));
}

std::string BrowseClass::first_key_value() const {
    if (!primary_ || !primary_->Me || current_ < 1) return {};
    const Order& o = orders_[size_t(current_ - 1)];
    const auto& comps = o.key.decl().components;
    if (comps.empty()) return {};
    // Skips the components fixed by the range, whose value is the same in all rows: a range of 1
    // gives index 1. When the range covers the whole key, the last component is used.
    size_t c = std::min(size_t(o.range), comps.size() - 1);
    const auto* f = find_field(primary_->Me->decl(), comps[c].field);
    if (!f) return {};
    FieldValue v = get_field(*f, primary_->Me->Buffer());
    return v.text ? v.str : rt::number_text(v.number);
}

// ---- refilling ----

void BrowseClass::Reset(bool force) {
    // A list that is already filled is left alone unless force is set.
    if (!filled_ || force) ResetSort(force || !filled_);
}

void BrowseClass::ResetQueue(bool) {
    if (!filled_ || positions_.empty()) {
        fill_from(0, true, 0);
        return;
    }
    // The selection and its position are taken before fill_from, which replaces both. The old top
    // row is kept on top where possible. If the selected record has gone, the same row number is
    // selected, so after deleting row 3 the record that moved up into row 3 is chosen.
    int sel = Selected();
    fs::Position keep = RowPosition(sel);
    fs::Position top = positions_.front();
    fill_from(top, false, 0);
    auto it = std::find(positions_.begin(), positions_.end(), keep);
    show(it != positions_.end() ? int(it - positions_.begin()) + 1 : sel);
}

void BrowseClass::ResetFromBuffer() {
    if (!primary_ || !primary_->Me) return ResetQueue(true);
    if (!order_applied_) apply_order();
    // With a current record in the file, the page starts there. Otherwise the key fields in the
    // buffer are used to find the nearest place.
    fs::Position pos = fs::POSITION(primary_->Me->file());
    if (pos) {
        fill_from(pos, false, 0);
        return;
    }
    fs::SET_FROM_BUFFER(*view_);
    queue_->clear();
    positions_.clear();
    collect(true, page(), *queue_, positions_);
    int had = int(queue_->size());
    fill_backward_to_page();
    filled_ = true;
    // Selects the first row read forward: 10 rows of which 4 were read forward give row 7. If none
    // was, the number is one too high and show clamps it to the last row.
    show(int(queue_->size()) - had + 1);
}

void BrowseClass::ResetFromFile() { fill_from(0, true, 0); }

void BrowseClass::ResetFromAsk(int request, int response) {
    // A completed insert or change moves the list to the record just saved. A delete or a
    // cancelled form keeps the present place.
    if (response == Response::Completed && request != Request::Delete) ResetFromBuffer();
    else ResetQueue(true);
}

// Searches by filling the key fields in the record buffer and positioning the view on them. The
// search values overwrite the buffer, and show then loads the selected record into it. The result
// is true when the list has any rows, even without an exact match.
bool BrowseClass::Locate(const std::string& value, bool nocase) {
    if (!primary_ || !primary_->Me || orders_.empty()) return false;
    if (!order_applied_) apply_order();
    const Order& o = orders_[size_t(current_ - 1)];
    const auto& d = primary_->Me->decl();
    void* buf = primary_->Me->Buffer();
    const auto& comps = o.key.decl().components;
    if (comps.empty()) return false;
    // Components before this one belong to the range and keep what the buffer holds.
    size_t at = std::min(size_t(o.range), comps.size() - 1);
    for (size_t i = at; i < comps.size(); ++i) {
        const auto* f = find_field(d, comps[i].field);
        if (!f) continue;
        if (i == at) {
            FieldValue v;
            v.text = f->type == fs::FieldType::String || f->type == fs::FieldType::CString;
            v.str = value;  // NOCASE keys compare without case already
            (void)nocase;
            v.number = rt::to_number(value);
            set_field(*f, buf, v);
        } else if (comps[i].descending) {
            // Later components get the value that sorts first in their direction, so the search
            // lands ahead of all records sharing the value looked for. For a name followed by a
            // descending date, the date is set to its highest.
            set_field_highest(*f, buf);
        } else {
            clear_field(*f, buf);
        }
    }
    fs::SET_FROM_BUFFER(*view_);
    queue_->clear();
    positions_.clear();
    collect(true, page(), *queue_, positions_);
    int found = int(queue_->size());
    fill_backward_to_page();
    filled_ = true;
    // The located row is the first one read forward; past the end, the last row.
    show(found ? int(queue_->size()) - found + 1 : int(queue_->size()));
    return !queue_->empty();
}

// ---- moving ----

void BrowseClass::ScrollOne(int event) {
    if (queue_->empty()) return;
    int sel = Selected();
    int n = int(queue_->size());
    if (event == Event::ScrollDown) {
        if (sel < n) return Select(sel + 1);
        fs::RESET(*view_, positions_.back());
        // The first read returns the last row itself and the second the record after it. If there
        // is none, the page stays as it is.
        if (!read(true) || !read(true)) return;
        build_row();
        // One row leaves at the top and one enters at the bottom, in both lists, so the page keeps
        // its length.
        queue_->erase(queue_->begin());
        positions_.erase(positions_.begin());
        queue_->push_back(row_);
        positions_.push_back(fs::POSITION(*view_));
        show(n);
    } else {
        if (sel > 1) return Select(sel - 1);
        fs::RESET(*view_, positions_.front());
        // One read is enough in this direction, as reading backward from the top row gives the
        // record before it.
        if (!read(false)) return;
        build_row();
        queue_->pop_back();
        positions_.pop_back();
        queue_->insert(queue_->begin(), row_);
        positions_.insert(positions_.begin(), fs::POSITION(*view_));
        show(1);
    }
}

void BrowseClass::ScrollPage(int event) {
    if (queue_->empty()) return;
    int sel = Selected();
    int n = page();
    bool down = event == Event::PageDown;
    fs::RESET(*view_, down ? positions_.back() : positions_.front());
    if (down && !read(true)) return;  // the last row itself
    rt::ui::Queue more;
    std::vector<fs::Position> more_pos;
    collect(down, n, more, more_pos);
    // Nothing lies beyond this edge, so the page stays and the selection moves to its last or
    // first row.
    if (more.empty()) return show(down ? int(queue_->size()) : 1);
    if (down) {
        queue_->insert(queue_->end(), more.begin(), more.end());
        positions_.insert(positions_.end(), more_pos.begin(), more_pos.end());
        // With a page of 10 and 4 new rows there are 14, so 4 are dropped from the top. After a
        // full page of new rows the old ones are all gone and the selection keeps its row number.
        size_t drop = queue_->size() > size_t(n) ? queue_->size() - size_t(n) : 0;
        queue_->erase(queue_->begin(), queue_->begin() + long(drop));
        positions_.erase(positions_.begin(), positions_.begin() + long(drop));
    } else {
        std::reverse(more.begin(), more.end());
        std::reverse(more_pos.begin(), more_pos.end());
        queue_->insert(queue_->begin(), more.begin(), more.end());
        positions_.insert(positions_.begin(), more_pos.begin(), more_pos.end());
        queue_->resize(std::min(queue_->size(), size_t(n)));
        // Cuts positions_ to the same length, so that each row still has its own position.
        positions_.resize(queue_->size());
    }
    // A short move (near an end) puts the selection on the end row.
    show(int(more.size()) < n ? (down ? int(queue_->size()) : 1) : sel);
}

void BrowseClass::ScrollEnd(int event) {
    if (event == Event::ScrollTop) return fill_from(0, true, 1);
    if (!order_applied_) apply_order();
    // Emptying both lists first makes fill_backward_to_page start from the end of the view.
    queue_->clear();
    positions_.clear();
    fill_backward_to_page();
    filled_ = true;
    show(int(queue_->size()));
}

void BrowseClass::ScrollDrag(int thumb) {
    StepClass* step = current_ >= 1 && current_ <= int(orders_.size()) ? orders_[size_t(current_ - 1)].step : nullptr;
    // The ends go to the real first and last record, since a value computed by the step may miss
    // them. In between, the thumb becomes a key value: 62 on an ascending StepStringClass looks
    // for "LX".
    if (thumb <= 0) return ScrollEnd(Event::ScrollTop);
    if (thumb >= 100) return ScrollEnd(Event::ScrollBottom);
    if (step) Locate(step->GetValue(thumb));
}

void BrowseClass::TakeScroll(int event) {
    switch (event) {
    case Event::ScrollUp: case Event::ScrollDown: ScrollOne(event); break;
    case Event::PageUp: case Event::PageDown: ScrollPage(event); break;
    case Event::ScrollTop: case Event::ScrollBottom: ScrollEnd(event); break;
    case Event::ScrollDrag: ScrollDrag(wm_->window().control(ListControl)->thumb); break;
    default: break;
    }
}

// ---- window side ----

void BrowseClass::UpdateWindow() {
    auto& w = wm_->window();
    // The buttons that act on a row are disabled when there is none. Insert is not among them, as
    // it works on an empty list. A control number of 0 means the window has no such button.
    bool empty = queue_->empty();
    for (int c : {ChangeControl, DeleteControl, SelectControl})
        if (c) w.set_disabled(c, empty);
    if (SelectControl && HideSelect && wm_->Request != Request::Select) {
        w.hide(SelectControl);
        w.disable(SelectControl);
    }
    w.display();
}

void BrowseClass::TakeNewSelection() {
    // The record is loaded first, because the window update and the thumb rely on the buffer
    // holding the selected row.
    UpdateViewRecord();
    UpdateWindow();
    update_thumb();
}

int BrowseClass::Ask(int request) {
    if (!AskProcedure || !primary_ || !primary_->Me) return Response::Cancelled;
    if (request == Request::Insert) {
        // An insert starts from a primed record unless PrimeInsert is off. The other requests load
        // the selected row again and are cancelled if its record is no longer in the view.
        if (PrimeInsert && primary_->Me->PrimeRecord() != Level::Benign) return Response::Cancelled;
    } else if (!UpdateViewRecord()) {
        return Response::Cancelled;
    }
    int response = wm_->Run(AskProcedure, request);
    // An insert that was not stored gives its number back (a no-op when the form did).
    if (request == Request::Insert && response != Response::Completed) primary_->CancelAutoInc();
    ResetFromAsk(request, response);
    return response;
}

void BrowseClass::SetQueryFilter(const std::string& text, std::function<bool()> keep) {
    query_text_ = text;
    query_keep_ = text.empty() ? nullptr : std::move(keep);
    // Called directly because the order itself does not change, and SetSort would then not apply
    // the new filter. An empty text removes the query but leaves the order's own filter in force.
    apply_order();
    fill_from(0, true, 0);
}

void BrowseClass::SetAlerts() {
    // This alert produces the AlertKey event that TakeEvent answers with TakePopup.
    if (UsePopup) wm_->window().alert(rt::Key::MouseRight, ListControl);
}

void BrowseClass::TakePopup() {
    auto& w = wm_->window();
    // The row under the mouse becomes the selected one first.
    if (w.mouse_row() >= 1 && w.mouse_row() <= Records() && w.mouse_row() != Selected()) Select(w.mouse_row());
    // Each item carries the number of its button, and buttons the window does not have get no
    // item. Select is offered only when the window was opened for selecting.
    std::vector<std::pair<std::string, int>> lead;
    if (SelectControl && wm_->Request == Request::Select) lead.push_back({"&Select", SelectControl});
    if (InsertControl) lead.push_back({"&Insert", InsertControl});
    if (ChangeControl) lead.push_back({"&Change", ChangeControl});
    if (DeleteControl) lead.push_back({"&Delete", DeleteControl});
    Popup.SetLeadingItems(std::move(lead));
    Popup.Ask();
}

Level BrowseClass::TakeEvent() {
    auto& w = wm_->window();
    int f = w.field();
    int ev = w.event();
    // Events without a field concern the window as a whole: opening fills the list for the first
    // time, and a new size changes the number of rows in a page, so the list is read again.
    if (!f) {
        if (ev == Event::OpenWindow) {
            if (SelectControl && wm_->Request == Request::Select) w.set_default(SelectControl);
            if (!filled_) ResetSort(true);
        } else if (ev == Event::Sized && filled_) {
            ResetQueue(true);
        }
        return Level::Benign;
    }
    if (f == ListControl) {
        switch (ev) {
        case Event::NewSelection: TakeNewSelection(); break;
        case Event::ScrollUp: case Event::ScrollDown: case Event::PageUp: case Event::PageDown:
        case Event::ScrollTop: case Event::ScrollBottom: case Event::ScrollDrag:
            TakeScroll(ev);
            break;
        case Event::AlertKey:
            if (UsePopup && w.keycode() == rt::Key::MouseRight) {
                TakePopup();
                return Level::Notify;
            }
            break;
        case Event::Accepted:
            if (w.keycode() == rt::Key::MouseLeft2 && !queue_->empty()) {
                // In a window opened for selecting, this chooses the record and completes the
                // request. Otherwise it opens the change form, provided the Change button exists
                // and is neither disabled nor hidden.
                const auto* sc = w.control(SelectControl);
                if (SelectControl && wm_->Request == Request::Select && sc && !sc->disabled) {
                    if (UpdateViewRecord()) wm_->SetResponse(Response::Completed);
                } else if (const auto* cc = w.control(ChangeControl); cc && !cc->disabled && !cc->hidden) {
                    Ask(Request::Change);
                }
            }
            break;
        default: break;
        }
        return Level::Benign;
    }
    if (ev == Event::NewSelection && w.control(f)->kind == rt::ui::ControlKind::Sheet) {
        ResetSort(true);
        return Level::Benign;
    }
    if (ev != Event::Accepted) return Level::Benign;
    // f is not 0 here, so button numbers left at 0 cannot match.
    if (f == InsertControl) Ask(Request::Insert);
    else if (f == ChangeControl) Ask(Request::Change);
    else if (f == DeleteControl) Ask(Request::Delete);
    else if (f == SelectControl) {
        // The request completes only if the record could be loaded, so the caller does not get a
        // cleared buffer as its choice.
        if (UpdateViewRecord()) wm_->SetResponse(Response::Completed);
    } else if (f == QueryControl && Query) {
        // The query is bound to the record's fields and buffer before it is asked, and the list
        // changes only when Ask returns true.
        if (primary_ && primary_->Me) Query->Bind(primary_->Me->decl(), primary_->Me->Buffer());
        if (Query->Ask()) SetQueryFilter(Query->GetFilterText(), Query->Filter());
    } else if (auto* l = Locator(); l && f == l->Control) {
        l->TakeAccepted();
    }
    return Level::Benign;
}

}  // namespace abc
