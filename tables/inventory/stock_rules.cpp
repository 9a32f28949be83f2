// Rules the stock lists share: the copy's number, the out-of-stock refusal, the red line, and
// deleting a stock item (what it leaves behind is posted by postings/inventory.h).
#include <string>

#include "data/dictionary/dictionary.h"
#include "data/dictionary/totals.h"
#include "data/managers/managers.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"
#include "postings/inventory.h"
#include "tables/inventory/inventory.h"

namespace tables::inventory {

using abc::Level;

std::string copy_stock_no(const std::string& stock_no) { return rt::SUB(rt::CLIP(stock_no) + "-1", 1, 20); }

bool out_of_stock_refused(const std::string& caller, bool do_not_track, bool prohibit_selling, double on_hand,
                          double minimum) {
    return rt::CLIP(caller) == "Invoice" && !do_not_track && prohibit_selling &&
           (on_hand < minimum || on_hand == 0);
}

bool red_line(uint8_t red_line_setting, bool do_not_track, double minimum, double on_hand) {
    return red_line_setting == 1 && !do_not_track && minimum >= on_hand;
}

DeleteResult delete_stock_item(abc::ErrorClass* errors, const std::string& stock_no, bool recount) {
    const std::string no = rt::CLIP(stock_no);
    int code = 0;
    std::string text, file;
    {
        abc::Transaction tx(errors, {&STOCK, &STSTREND, &SPECIAL, &SERIALNO, &TOTALINV});
        if (!tx) return DeleteResult::Failed;
        // Read again inside the transaction: that is the record deleted.
        STO = {};
        STO.StockNo = no;
        if (ACCESS_STOCK->TryFetch(STO_StockNo_Key) != Level::Benign) return DeleteResult::Gone;
        const StockRecord stored = STO;
        if (RELATE_STOCK->Delete(false) == Level::Benign && postings::inventory::remove_stock_dependants(stored) &&
            (recount ? !postings::inventory::count_stock() : postings::inventory::count_removed_stock()))
            return tx.commit() ? DeleteResult::Deleted : DeleteResult::Failed;  // a failed commit reports itself
        code = rt::ERRORCODE();
        text = rt::ERROR();
        file = rt::ERRORFILE();
    }
    // Reported once the transaction has given the files back.
    if (code && errors) {
        rt::SETERROR(code, file, text);
        errors->SetErrors();
        ACCESS_STOCK->ThrowFile(abc::Msg::DeleteFailed, file.empty() ? STOCK.name() : file);
    }
    return DeleteResult::Failed;
}

}  // namespace tables::inventory
