#pragma once
// Where a report's rows come from. A row source is started once (set) and read row by row
// (next), leaving its outcome in ERRORCODE(): 0 a row, 33 the end, anything else a read error.
//
// ViewRows walks one view. NestedRows walks an outer view and, for each of its rows, an inner
// view primed from it: an invoice and its lines, a tag and its document's lines. An outer row
// whose inner view is empty can still give one row with the inner buffer cleared.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/rt/file/view.h"

namespace reports {

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual void set() = 0;
    virtual void next() = 0;
    // How many records the walk is measured against (the primary file's records).
    virtual int64_t records() = 0;
    // The source stopped the walk itself and has told the person why (a query that failed on
    // a row): the end it reports is not the end of the rows, and no read warning follows.
    virtual bool stopped() const { return false; }
    // A source that must read on its own before its first row (a walk in file order to sort)
    // does it a slice a call: next() then leaves ERRORCODE() 0 with preparing() true and gives
    // no row, and the walk calls it again, the window answering Cancel between calls.
    virtual bool preparing() const { return false; }
    // How far the walk is, counted against records(); -1: a step for every row given.
    virtual int64_t progress() const { return -1; }
};

class ViewRows : public RowSource {
public:
    // The view must outlive the source; it is ordered, joined and filtered by its declaration.
    explicit ViewRows(rt::file::View& view) : view_(view) {}
    void set() override;
    void next() override;
    int64_t records() override;

private:
    rt::file::View& view_;
};

class NestedRows : public RowSource {
public:
    // prime: sets the inner view's range values from the outer row. clear: empties the inner
    // buffers for an outer row without inner rows; without it such an outer row gives no row.
    NestedRows(rt::file::View& outer, rt::file::View& inner, std::function<void()> prime,
               std::function<void()> clear = {})
        : outer_(outer), inner_(inner), prime_(std::move(prime)), clear_(std::move(clear)) {}
    void set() override;
    void next() override;
    int64_t records() override;

private:
    rt::file::View& outer_;
    rt::file::View& inner_;
    std::function<void()> prime_, clear_;
    bool in_inner_ = false, had_inner_ = false;
};

}  // namespace reports
