#pragma once
// A list opened for one stock item keeps to that item, whatever the stock browse highlights or
// the record buffers hold meanwhile: its range field is set back to the item before every event
// and after every form it calls. While it is open, `open_slot` (a thread-local pointer of its
// kind, when it has one) names the item, so the forms it calls give their new rows to it.
#include <string>
#include <utility>

#include "platform/rt/strings.h"
#include "tables/frame/browse_frame.h"

namespace tables::inventory {

inline bool same_item(const std::string& a, const std::string& b) {
    return rt::UPPER(rt::CLIP(a)) == rt::UPPER(rt::CLIP(b));
}

class ItemList : public BrowseFrame {
public:
    ItemList(const BrowseSpec& browse, std::string item, std::string& range, const std::string** open_slot = nullptr)
        : BrowseFrame(browse), item_(std::move(item)), range_(range), slot_(open_slot),
          outer_(open_slot ? std::exchange(*open_slot, &item_) : nullptr) {}
    ~ItemList() override {
        if (slot_) *slot_ = outer_;
    }

    int Run(int number, int request) override {
        int response = BrowseFrame::Run(number, request);
        keep_item();
        return response;
    }
    using BrowseFrame::Run;

    abc::Level Init() override {
        range_ = item_;
        return BrowseFrame::Init();
    }

    abc::Level TakeEvent() override {
        keep_item();
        return BrowseFrame::TakeEvent();
    }

protected:
    void keep_item() {
        if (!same_item(range_, item_)) range_ = item_;
    }
    const std::string item_;

private:
    std::string& range_;
    const std::string** slot_;
    const std::string* outer_;
};

}  // namespace tables::inventory
