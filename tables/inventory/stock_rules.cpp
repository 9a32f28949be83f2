// Rules the stock lists share: the copy's number, the out-of-stock refusal, the red line, and
// what a deleted stock item leaves behind.
#include <utility>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/dictionary/totals.h"
#include "data/managers/managers.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"
#include "tables/inventory/inventory.h"

namespace tables::inventory {

namespace fs = rt::file;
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

bool recount_stock() {
    TOT.RECORDNO = totals::StockCount;
    if (ACCESS_TOTALINV->TryFetch(TOT_RecordNo_Key) != Level::Benign) return true;  // nothing kept
    TOT.TOTALITEMS = int32_t(fs::RECORDS(STOCK));
    return ACCESS_TOTALINV->TryUpdate() == Level::Benign;
}

bool count_removed_stock() {
    TOT.RECORDNO = totals::StockCount;
    if (ACCESS_TOTALINV->TryFetch(TOT_RecordNo_Key) != Level::Benign) return true;
    if (TOT.TOTALITEMS > 0) --TOT.TOTALITEMS;
    return ACCESS_TOTALINV->TryUpdate() == Level::Benign;
}

bool remove_stock_dependants(const std::string& stock_no) {
    const std::string no = rt::CLIP(stock_no);
    if (no.empty()) return true;

    // The item's component rows, read first: each is then written on its own.
    std::vector<fs::Position> rows;
    SPE = {};
    SPE.STOCKNO = no;
    fs::SET(SPECIAL, SPE_StockNo_Key, SPE_StockNo_Key);
    while (fs::NEXT(SPECIAL), !rt::ERRORCODE()) {
        if (!rt::equal_nocase(rt::CLIP(SPE.STOCKNO), no)) break;
        rows.push_back(fs::POSITION(SPECIAL));
    }
    if (rt::ERRORCODE() && rt::ERRORCODE() != rt::err::RecordNotAvailable) return false;
    for (fs::Position pos : rows) {
        fs::GET(SPECIAL, pos);
        if (rt::ERRORCODE()) return false;
        const double amount = SPE.AMOUNT;
        STO = {};
        STO.StockNo = SPE.STOCKNO1;
        if (ACCESS_STOCK->TryFetch(STO_StockNo_Key) != Level::Benign) continue;  // no component: the row stays
        STO.AmountInStock += amount;
        if (STO.BackOrdered == 1) {
            STO.AmountBackOrdered -= amount;
            if (STO.AmountBackOrdered <= 0) {
                STO.AmountBackOrdered = 0;
                STO.BackOrdered = 0;
            }
        }
        if (ACCESS_STOCK->TryUpdate() != Level::Benign) return false;
        fs::GET(SPECIAL, pos);
        if (rt::ERRORCODE()) return false;
        fs::DELETE(SPECIAL);
        if (rt::ERRORCODE()) return false;
    }

    // Serial numbers of an item that is gone belong to nothing: all of them go, sold or not.
    std::vector<fs::Position> serials;
    SEN = {};
    SEN.STOCKNO = no;
    fs::SET(SERIALNO, SEN_StockNo_Key, SEN_StockNo_Key);
    while (fs::NEXT(SERIALNO), !rt::ERRORCODE()) {
        if (!rt::equal_nocase(rt::CLIP(SEN.STOCKNO), no)) break;
        serials.push_back(fs::POSITION(SERIALNO));
    }
    if (rt::ERRORCODE() && rt::ERRORCODE() != rt::err::RecordNotAvailable) return false;
    for (fs::Position pos : serials) {
        fs::GET(SERIALNO, pos);
        if (rt::ERRORCODE()) return false;
        fs::DELETE(SERIALNO);
        if (rt::ERRORCODE()) return false;
    }
    return true;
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
        if (RELATE_STOCK->Delete(false) == Level::Benign && remove_stock_dependants(no) &&
            (recount ? recount_stock() : count_removed_stock()))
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
