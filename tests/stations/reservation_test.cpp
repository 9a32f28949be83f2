// A new document's number reserved by its form at one station and given up, beside another
// station numbering and saving its own documents in the same folder: what the first station
// gives up is its own reservation only, whatever the other station was given since (the number
// given back, the record's place in the file).
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "tests/invariants/walk_firm.h"
#include "tests/stations/station_thread.h"
#include "tests/support/folder_invariants.h"
#include "tests/support/posting.h"

namespace {

using abc::Level;
using data::FileId;

using stations_test::Station;

// A kind of document whose form reserves its number as it opens: the number as the buffer holds
// it, the kind's give-up (the posting its form's give-up calls), a whole document posted under a
// number reserved, and whether the document and its lines are on file.
struct Kind {
    const char* name;
    FileId file;
    std::function<int32_t()> number;
    std::function<abc::Failure(int32_t)> give_up;
    std::function<int32_t(int32_t)> post;
    std::function<bool(int32_t)> on_file;
};

const Kind kKinds[] = {
    {"invoice", FileId::INVOICE, [] { return INV.InvoiceNo; },
     [](int32_t no) { return postings::sales::delete_document(no, true, nullptr, false); },
     [](int32_t no) {
         InvoiceRecord doc{};
         doc.InvoiceNo = no;
         doc.CustomerNo = "C1";
         DescriptionRecord l{};
         l.StockNo = "S1";
         l.DESCRIPTION = "Item S1";
         l.QUANTITY = 2;
         l.PRICE = 10;
         l.COST = 4;
         l.TAXABLE = 1;
         std::vector<DescriptionRecord> lines{l};
         return test_posting::post_invoice(doc, lines);
     },
     [](int32_t no) {
         return test_posting::invoice_on_file(no).InvoiceNo == no && !postings::sales::document_lines(no).empty();
     }},
    {"credit memo", FileId::CREDIT, [] { return CRE.CreditMemoNo; },
     [](int32_t no) { return postings::credits::delete_credit_memo(no, true); },
     [](int32_t no) {
         CreditRecord memo{};
         memo.CreditMemoNo = no;
         memo.CustomerNo = "C1";
         memo.LName = "Last C1";
         memo.Customer = memo.LName;
         memo.SalesmanNo = "boss";
         CrscriptionRecord l{};
         l.STOCKNO = "S1";
         l.DESCRIPTION = "Item S1";
         l.QUANTITY = 1;
         l.PRICE = 10;
         l.COST = 4;
         l.TAXABLE = 1;
         l.ADDITEMTOSTOCK = 1;
         std::vector<CrscriptionRecord> lines{l};
         return test_posting::post_memo(memo, lines);
     },
     [](int32_t no) {
         ACCESS_CREDIT->Open();
         CRE = {};
         CRE.CreditMemoNo = no;
         bool found = ACCESS_CREDIT->TryFetch(CRE_CreditMemoNo_Key) == Level::Benign;
         ACCESS_CREDIT->Close();
         ACCESS_CRSCRIPTION->Open();
         bool lines = false;
         rt::file::SET(ACCESS_CRSCRIPTION->file());
         while (ACCESS_CRSCRIPTION->TryNext() == Level::Benign) lines = lines || CRS.CreditMemoNo == no;
         ACCESS_CRSCRIPTION->Close();
         return found && lines;
     }},
    {"purchase order", FileId::PURORDER, [] { return PUR.POrderNo; },
     [](int32_t no) { return postings::purchasing::delete_order(no, true, {}, true); },
     [](int32_t no) {
         PurOrderRecord o{};
         o.POrderNo = no;
         o.Vendor = walk::Firm::kVendor;
         o.AccountNo = "AC-1";
         PurDescriptionRecord l{};
         l.StockNo = "S1";
         l.PARTNO = "P-S1";
         l.DESCRIPTION = "Item S1";
         l.QUANTITY = 3;
         l.COST = 4;
         std::vector<PurDescriptionRecord> lines{l};
         return test_posting::post_order(o, lines);
     },
     [](int32_t no) {
         ACCESS_PURORDER->Open();
         PUR = {};
         PUR.POrderNo = no;
         bool found = ACCESS_PURORDER->TryFetch(PUR_POrderNo_Key) == Level::Benign;
         ACCESS_PURORDER->Close();
         ACCESS_PURDESCRIPTION->Open();
         bool lines = false;
         rt::file::SET(ACCESS_PURDESCRIPTION->file());
         while (ACCESS_PURDESCRIPTION->TryNext() == Level::Benign) lines = lines || PUD.PurOrderNo == no;
         ACCESS_PURDESCRIPTION->Close();
         return found && lines;
     }},
};

class Reservations : public invariants_test::WalkFirm, public ::testing::WithParamInterface<Kind> {};

// The form's life at the first station: its number reserved as it opens (the file kept open),
// given up through the kind's posting, then closed (the frame gives up an unused reservation).
// Between the give-up and the close the second station is given the same number, at the same
// place in the file, and saves a document under it: the close leaves that document whole.
TEST_P(Reservations, AFormGivenUpLeavesTheDocumentAnotherStationSavedUnderTheNumberSinceAlone) {
    const Kind& kind = GetParam();
    Station first, second;
    int32_t mine = 0, theirs = 0;
    first([&] {
        ASSERT_EQ(data::relate(kind.file)->Open(), Level::Benign);
        ASSERT_EQ(data::access(kind.file)->PrimeAutoInc(), Level::Benign);
        mine = kind.number();
        EXPECT_FALSE(kind.give_up(mine)) << kind.name;
    });
    ASSERT_NE(mine, 0);
    second([&] {
        ASSERT_EQ(data::relate(kind.file)->Open(), Level::Benign);
        ASSERT_EQ(data::access(kind.file)->PrimeAutoInc(), Level::Benign);
        theirs = kind.number();
        EXPECT_EQ(kind.post(theirs), theirs) << kind.name << " " << theirs << " was not posted: " << rt::ERROR();
    });
    EXPECT_EQ(theirs, mine) << "the number given back is given again";
    first([&] {
        EXPECT_EQ(data::relate(kind.file)->CancelAutoInc(), Level::Benign);
        data::relate(kind.file)->Close();
    });
    second([&] {
        EXPECT_TRUE(kind.on_file(theirs)) << kind.name << " " << theirs << " saved at the second station is gone";
        data::relate(kind.file)->Close();
    });
    const auto found = invariants::check_folder(data());
    EXPECT_TRUE(found.empty()) << kind.name << ":\n" << invariants::describe(found);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Reservations, ::testing::ValuesIn(kKinds),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == ' ') c = '_';
                             return n;
                         });

}  // namespace
