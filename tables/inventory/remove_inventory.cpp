// The removal of tagged stock items.
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/tags/tag_files.h"
#include "platform/abc/data/transaction.h"
#include "platform/access/access.h"
#include "platform/rt/error.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/list_process.h"
#include "tables/frame/startup.h"
#include "postings/inventory.h"
#include "tables/inventory/inventory.h"

namespace tables::inventory {

namespace {

namespace fs = rt::file;
using abc::Level;
using rt::ui::ControlKind;

// Walks the tagged stock numbers (not the whole file) and removes each item that still exists,
// with everything that belongs to it, in one transaction per item.
class RemovalProcess : public ListProcess<std::string> {
public:
    int removed = 0;
    bool failed = false;

    // A stock number no longer in the file is not met.
    bool Fetch(const std::string& no) override {
        STO = {};
        STO.StockNo = no;
        return ACCESS_STOCK->TryFetch(STO_StockNo_Key) == Level::Benign;
    }

    Level TakeRecord() override {
        const std::string no = rt::CLIP(STO.StockNo);
        switch (delete_stock_item(ACCESS_STOCK->Errors(), no, false)) {
        case DeleteResult::Deleted:
            ++removed;
            CLRTAGPOS_(tags::TagPosStock, no);
            return Level::Benign;
        case DeleteResult::Gone: return Level::Benign;
        case DeleteResult::Failed: break;
        }
        return fail();
    }

private:
    Level fail() {
        failed = true;
        return Level::Fatal;
    }
};

// The stock numbers tagged in list 5, in the list's order.
std::vector<std::string> tagged_items() {
    std::vector<std::string> out;
    if (ACCESS_TAGFILEPOS_->Open() != Level::Benign) return out;
    for (std::string no = FSTTAGPOS_(tags::TagPosStock); !no.empty(); no = NXTTAGPOS_(tags::TagPosStock))
        out.push_back(no);
    ACCESS_TAGFILEPOS_->Close();
    return out;
}

const bool registered = rt::register_procedure({"WIN:REMOVEINVENTORYRECORD", "", "", WIN_REMOVEINVENTORYRECORD});

}  // namespace

}  // namespace tables::inventory

void WIN_REMOVEINVENTORYRECORD() {
    using namespace tables::inventory;
    using abc::Level;

    tables::errors()->SetProcedureName("Win:RemoveInventoryRecord");
    GLOBALRESPONSE = abc::Response::Cancelled;
    auto done = [] { tables::errors()->SetProcedureName(); };

    // Removing items deletes them: only who may delete them in the stock list may remove them.
    if (!(security::ds_Allowed(0, "Brw:Inventory") & kStockDeleteRight)) {
        security::ds_SecwinMessage("AccessRestricted");
        return done();
    }
    std::vector<std::string> items = tagged_items();
    if (items.empty()) {
        rt::MESSAGE("No tags found!  Aborting...", "Remove Inventory Records", rt::Icon::Exclamation);
        return done();
    }
    if (rt::MESSAGE("Delete the " + std::to_string(items.size()) +
                        " tagged inventory item(s) with their serial numbers, special item rows and receipts?",
                    "Confirm Delete", rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                    rt::Button::No) != rt::Button::Yes)
        return done();

    int response = abc::Response::Cancelled;
    bool opened = RELATE_STOCK->Open() == Level::Benign;
    bool totals = opened && RELATE_TOTALINV->Open() == Level::Benign;
    if (opened && totals) {
        RemovalProcess proc;
        proc.keys = std::move(items);
        response = run_list_process(proc, STOCK, "Removing Inventory Records", 10);
        if (proc.failed) response = abc::Response::Cancelled;
        // Each removal took one off the count; a count that had drifted is right again.
        if (proc.removed)
            if (auto f = postings::inventory::count_stock()) f->report();
    }
    if (totals) RELATE_TOTALINV->Close();
    if (opened) RELATE_STOCK->Close();
    GLOBALRESPONSE = uint8_t(response);
    done();
}
