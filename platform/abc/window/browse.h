#pragma once
// The browse: a list over a view that holds one page of rows in its data queue, never the
// whole file. Scrolling re-positions the view on the first or last row's record; sort orders
// (one per tab) each have a key, a filter, a range, a step object (the thumb) and a locator.
//
//   BRW.Init(list, view, queue, &RELATE_CUSTOMER, ThisWindow);
//   BRW.AddSortOrder(&step2, CUS_CustomerNameR_Key); BRW.AddLocator(&loc2); loc2.Init(?S2, true, &BRW);
//   BRW.AddSortOrder(&step1, CUS_CustomerNo_Key);    BRW.AddLocator(&loc1); ...
//   BRW.AddField(CUS.CustomerNo); BRW.AddColors(); ...
//   BRW.InsertControl = feq("?INSERT"); ...   BRW.AskProcedure = 1;
//
// Rows: each AddField adds one field to every queue row, read from the record buffers when the
// row is built (SetQueueRecord). The row's record position is kept beside the queue.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/abc/window/popup.h"
#include "platform/abc/window/window_manager.h"
#include "platform/rt/file/view.h"

namespace abc {

class BrowseClass;

// Step objects: where a key value lies between the first and last record, as a thumb
// position 0..100, and back.
class StepClass {
public:
    virtual ~StepClass() = default;
    // flags: 1 ascending, 17 descending (16 = descending); controls: unused (kept for callers).
    virtual void Init(int flags, int controls = 0) {
        descending = flags & 16;
        (void)controls;
    }
    virtual int GetPercentile(const std::string& value) const = 0;
    // The key value for a thumb position.
    virtual std::string GetValue(int percentile) const = 0;
    bool descending = false;
};

// Text keys: the position of the first two characters in the alphabet.
class StepStringClass : public StepClass {
public:
    int GetPercentile(const std::string& value) const override;
    std::string GetValue(int percentile) const override;
};

// Number keys between a low and a high limit.
class StepLongClass : public StepClass {
public:
    void SetLimit(double low, double high) {
        low_ = low;
        high_ = high;
    }
    int GetPercentile(const std::string& value) const override;
    std::string GetValue(int percentile) const override;

private:
    double low_ = 0, high_ = 0;
};

// Locators: text typed into an entry positions the list on the first row at or after it in the
// sort order, on the key's first field (case-insensitive with nocase).
class LocatorClass {
public:
    virtual ~LocatorClass() = default;
    virtual void Init(int control, bool nocase, BrowseClass* browse);
    // Positions the browse on the entry's text; Benign when it moved.
    virtual Level TakeAccepted();
    virtual void Reset() {}  // a new sort order or page: incremental locators clear their text
    int Control = 0;
    bool NoCase = true;
    std::string Text;  // the text last located
    // When set, the text is read through this picture before locating (a date typed as shown).
    std::string Picture;

protected:
    BrowseClass* browse_ = nullptr;
};
// Locates on every change of the entry (each Accepted of the entry).
class IncrementalLocatorClass : public LocatorClass {
public:
    void Reset() override;
};
// Locates when the entry is completed.
class EntryLocatorClass : public LocatorClass {};
// Locates on the first character.
class StepLocatorClass : public LocatorClass {
public:
    Level TakeAccepted() override;
};

class QueryClass;  // query.h

class BrowseClass : public WindowComponent {
public:
    BrowseClass();
    ~BrowseClass() override;

    // list: the list control; view: walked in pages; queue: the list's data queue (also given
    // to the window's list with FROM); primary: the browsed file; wm: the window.
    virtual void Init(int list, rt::file::View& view, rt::ui::Queue& queue, RelationManager* primary,
                      WindowManager& wm);
    void Kill() override;

    // ---- sort orders (numbered from 1 in the order added) ----
    int AddSortOrder(StepClass* step, const rt::file::Key& key);
    int AddSortOrder(const rt::file::Key& key) { return AddSortOrder(nullptr, key); }
    void AddLocator(LocatorClass* locator);           // to the last order added
    void SetFilter(std::function<bool()> keep);       // to the last order added
    // Range on the last order: the first `components` key components equal the buffer's
    // (a parent's value) when the order is set.
    void AddRange(int components);
    void AddRange(int components, const void* low, const void* high);
    // The first `equal` components equal the buffer's, the rest up to `components` between
    // those of low and high (rt::file::View::range).
    void AddRange(int equal, int components, const void* low, const void* high);
    // Chooses an order (force: refill even when it is the current one); returns true when changed.
    virtual bool SetSort(int order, bool force = false);
    // Chooses the order for the current state (frames pick it from the chosen tab).
    virtual void ResetSort(bool force);
    int CurrentOrder() const { return current_; }
    int Orders() const { return int(orders_.size()); }
    LocatorClass* Locator() const;

    // ---- row layout ----
    // Adds a queue field read from a variable (usually a record buffer field) or a function.
    int AddField(std::string& var);
    int AddField(int32_t& var);
    int AddField(int16_t& var);
    int AddField(uint8_t& var);
    int AddField(double& var);
    int AddField(std::function<std::string()> value);
    // Adds the four colour fields (-1) after the last field; SetColors fills them per row.
    int AddColors();
    // In SetQueueRecord: the row being built.
    rt::ui::QueueRow& Row() { return row_; }
    void SetCell(int field, const std::string& text);
    void SetColors(int value_field, int32_t fg, int32_t bg, int32_t sel_fg, int32_t sel_bg);

    // ---- controls and settings ----
    int ListControl = 0;
    int InsertControl = 0;
    int ChangeControl = 0;
    int DeleteControl = 0;
    int SelectControl = 0;
    int QueryControl = 0;
    bool HideSelect = false;   // hide the select button unless the window was opened to select
    int AskProcedure = 0;      // update procedure number for WindowManager::Run (0 = none)
    bool QueryShared = false;  // one query for every sort order
    QueryClass* Query = nullptr;
    int PrimeInsert = true;    // the browse prepares (numbers) a new record before the form runs
    std::string QueryFilterText() const { return query_text_; }
    // The list's right-click menu: the update actions of the controls set above, then the
    // items added to Popup (AddItemMimic for the window's other buttons).
    bool UsePopup = true;
    PopupClass Popup;

    // ---- refilling ----
    // Reads the page again (force) around the selected record.
    void Reset(bool force) override;
    virtual void ResetQueue(bool force);
    // Positions the list on the record in the buffer (by its key in the current order).
    virtual void ResetFromBuffer();
    // Positions on the first row of the order.
    void ResetFromFile();
    // After the update form: completed requests show the stored record.
    virtual void ResetFromAsk(int request, int response);
    // Moves: ScrollUp/Down, PageUp/Down, ScrollTop/Bottom (Event:: numbers).
    virtual void ScrollOne(int event);
    void ScrollPage(int event);
    void ScrollEnd(int event);
    void ScrollDrag(int thumb);
    // Positions on a key value of the current order's first field.
    virtual bool Locate(const std::string& value, bool nocase = true);

    // ---- the selected row ----
    int Records() const { return int(queue_->size()); }
    int Selected() const;
    void Select(int row);
    // Reads the selected row's record (and its joins) into the buffers; false when none.
    virtual bool UpdateViewRecord();
    rt::file::Position RowPosition(int row) const;

    // ---- hooks ----
    // Builds row_ from the fields (override to add colours after the parent).
    virtual void SetQueueRecord();
    // After each fill and new selection: buttons follow the list (empty: no change/delete/select).
    virtual void UpdateWindow();
    // The list's new selection (a person chose a row).
    virtual void TakeNewSelection();
    // Runs the update procedure; returns its response.
    virtual int Ask(int request);
    virtual void TakeScroll(int event);
    // Right click on the list: the pop-up menu.
    virtual void TakePopup();
    Level TakeEvent() override;
    void SetAlerts() override;

    // Filter text produced by a query (QBE); "" clears it. The test is given by keep.
    void SetQueryFilter(const std::string& text, std::function<bool()> keep);

    WindowManager& Window() const { return *wm_; }
    rt::file::View& View() const { return *view_; }
    rt::ui::Queue& Queue() const { return *queue_; }

protected:
    struct Order {
        rt::file::Key key;
        StepClass* step = nullptr;
        LocatorClass* locator = nullptr;
        std::function<bool()> filter;
        int range = 0;
        int range_equal = 0;
        const void* range_low = nullptr;
        const void* range_high = nullptr;
    };
    void apply_order();
    int page() const;
    bool read(bool next);
    void build_row();
    int collect(bool next, int n, rt::ui::Queue& rows, std::vector<rt::file::Position>& pos);
    void fill_from(rt::file::Position pos, bool from_start, int select_pos_row);
    void fill_backward_to_page();
    void show(int select);
    void update_thumb();
    std::string first_key_value() const;

    WindowManager* wm_ = nullptr;
    rt::file::View* view_ = nullptr;
    rt::ui::Queue* queue_ = nullptr;
    RelationManager* primary_ = nullptr;
    std::deque<Order> orders_;  // deque: the view keeps a reference to the key
    int current_ = 0;
    bool order_applied_ = false;
    std::vector<std::function<std::string()>> fields_;
    std::vector<rt::file::Position> positions_;
    rt::ui::QueueRow row_;
    std::string query_text_;
    std::function<bool()> query_keep_;
    bool filled_ = false;
};

}  // namespace abc
