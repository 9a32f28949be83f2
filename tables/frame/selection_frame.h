#pragma once
// The tagged selection: a browse whose first column shows the tag of each record in a list of
// the tag store. A person tags rows (a click on the tag column, Tag, Untag, Tag All, Untag All)
// and confirms with Print; the window then starts what the member's StartChosen picks. The
// member's decl lists the buttons ?TAGONE ?UNTAGONE ?TAGALL ?UNTAGALL ?PRINTBUTTON ?CANCEL
// ?HELPBUTTON with the rest of its slots; the tag text and its icon come before its columns.
#include <functional>
#include <string>

#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"

namespace tables {

struct SelectionSpec {
    int32_t tag_list = 1;
    std::function<std::string()> identity = {};  // the record's value in a position list
    bool cancel_clears = true;              // Cancel empties the list
    // A pointer list (TAGFILE_) instead: the record's number, also its sort value.
    std::function<int32_t()> pointer = {};
    // After a person tagged (true) or untagged (false) one row: companion tags (the customer
    // of a tagged document). Emptying the list calls it with no row (`all`).
    std::function<void(bool tagged, bool all)> companion = {};
    // The highlight stays on the row just tagged or untagged (else it moves on to the next).
    bool stay_on_row = false;
};

class SelectionFrame : public BrowseFrame {
public:
    SelectionFrame(const BrowseSpec& decl, const SelectionSpec& selection);

    // Tags every record the current tab's view holds (filter and range included).
    void TagAll();
    int TagAllCount() const { return tag_all_count_; }

protected:
    // What Print starts as the window closes.
    virtual void StartChosen() {}

    void AddLeadingFields(abc::BrowseClass& brw) final;
    std::string FormatText(size_t pair, bool spreadsheet) const override;
    abc::Level Init() override;
    abc::Level Kill() override;
    abc::Level TakeEvent() override;
    abc::Level BeforeAccepted(int f) override;
    void AfterUpdateWindow() override;

    bool tagged() const;  // the record in the buffer
    void clear_list() const;

private:
    void toggle_current(bool set, bool clear, bool by_right_button);
    void tag(bool set, bool clear) const;
    const SelectionSpec& sel_;
    int tag_all_count_ = 0;
};

}  // namespace tables
