#pragma once
// The view manager: a walk over an engine view of a primary file (and its joins) in a key order,
// with a filter and a range, opened through the primary file's relation manager.
#include <functional>

#include "platform/abc/data/relation_manager.h"
#include "platform/rt/file/view.h"

namespace abc {

class ViewManager {
public:
    virtual ~ViewManager();
    virtual void Init(rt::file::View& view, RelationManager* primary);
    virtual void Kill();

    void AddSortOrder(const rt::file::Key& key);
    void SetFilter(std::function<bool()> keep);
    // The first `components` of the order key equal the primary buffer's values at Reset.
    void AddRange(int components);
    void AddRange(int components, const void* low, const void* high);

    // Opens the primary file with its related files and positions at the start.
    Level Open();
    Level Close();
    Level Reset();                      // start of the range
    Level Reset(rt::file::Position pos);  // from a record
    // Benign with a row in the buffers; Notify at the end of the range; read errors reported.
    virtual Level Next();
    virtual Level Previous();
    rt::file::View& view() const { return *view_; }

protected:
    Level read(bool next);
    rt::file::View* view_ = nullptr;
    RelationManager* primary_ = nullptr;
    bool opened_ = false;
};

}  // namespace abc
