// A serial number a credit memo returned, through what may follow the memo: the memo changed,
// voided or deleted (its goods taken out or kept), its line deleted, its invoice voided or
// deleted, each with the number sold again since on another invoice or not, for every kind of
// memo. After every step the folder check finds nothing (a number is sold exactly when one live
// line holds it, net of the memos standing against it), and the number ends where the clerk's
// steps leave it.
#include "tests/tables_credits/credit_fixture.h"

#include "platform/rt/thread.h"
#include "tables/credits/credit_windows.h"
#include "tables/sales/invoice_commands.h"
#include "tests/support/folder_invariants.h"

using namespace credits_test;
using namespace postings::credits;

namespace {

enum class Then {
    Nothing,
    ToNoInvoice,          // the saved memo's invoice number cleared
    ToNoInvoiceThenVoid,  // cleared, then the memo voided
    Void,
    DeleteGoodsOut,
    DeleteGoodsKept,
    DeleteLine,           // the serial number's line deleted, its goods taken out
    InvoiceVoided,
    InvoiceDeletedGoodsBack,
    InvoiceDeletedGoodsKept,
    InvoiceLineDeleted,        // the first invoice's line of the number deleted
    InvoiceGoneThenDelete,     // the invoice number cleared, that invoice deleted without its goods, the memo deleted
    SaleVoidedThenMemoVoided,  // the second sale voided, then the memo
};

const char* name_of(Then t) {
    switch (t) {
    case Then::Nothing: return "nothing";
    case Then::ToNoInvoice: return "invoice number cleared";
    case Then::ToNoInvoiceThenVoid: return "invoice number cleared, then voided";
    case Then::Void: return "memo voided";
    case Then::DeleteGoodsOut: return "memo deleted, goods out";
    case Then::DeleteGoodsKept: return "memo deleted, goods kept";
    case Then::DeleteLine: return "line deleted";
    case Then::InvoiceVoided: return "invoice voided";
    case Then::InvoiceDeletedGoodsBack: return "invoice deleted, goods back";
    case Then::InvoiceDeletedGoodsKept: return "invoice deleted, goods kept";
    case Then::InvoiceLineDeleted: return "the invoice's line deleted";
    case Then::InvoiceGoneThenDelete: return "invoice number cleared, that invoice deleted without its goods, then the memo with its goods";
    case Then::SaleVoidedThenMemoVoided: return "second sale voided, then the memo";
    }
    return "?";
}

// Where the number ends: in stock, sold to the first invoice or to the one that sold it again, or
// gone with the goods of an invoice no longer on file (sold to none).
enum class Ends { InStock, First, Again, Gone };

struct Case {
    bool typed;       // a line typed on a memo of no invoice (else the memo is filled from the invoice)
    bool sold_again;  // another invoice sold the number after the memo returned it
    Then then;
    bool refused;     // the last operation is refused, nothing written
    Ends ends;
};

class MemoSerials : public CreditFixture {
protected:
    // The firm made as its forms make it: S1 and SER (numbers A1 and B2) through the stock
    // postings, so the folder check holds from the start.
    void SetUp() override {
        tables_test::TablesFixture::SetUp();
        add_customers({{"C1", "Carter", "Cy"}, {"C2", "Dale", "Di", "Dale Ltd"}});
        auto item = [](const std::string& no, double on_hand, bool serials) {
            STO = {};
            STO.StockNo = no;
            STO.Description = "Item " + no;
            STO.AmountInStock = on_hand;
            STO.Cost = 4;
            STO.Retail = 10;
            STO.SerialNoHistory = serials;
            ASSERT_TRUE(test_posting::add_stock_item(STO)) << rt::ERROR();
        };
        item("S1", 5, false);
        item("SER", 0, true);
        for (const char* n : {"A1", "B2"}) ASSERT_TRUE(test_posting::add_serial("SER", n)) << rt::ERROR();
    }

    int32_t first_ = 0, again_ = 0, memo_ = 0;

    std::string check() { return invariants::describe(invariants::check_folder("data")); }

    std::pair<int, int32_t> a1() { return state().serials.at("A1"); }

    std::pair<int, int32_t> where(Ends e) const {
        if (e == Ends::InStock) return {1, 0};
        return {0, e == Ends::First ? first_ : e == Ends::Again ? again_ : 0};
    }

    void memo_returning_a1(bool typed, const char* kind) {
        first_ = invoice("C1", {{"S1", 1}, {"SER", 1, "A1"}});
        memo_ = reserve_memo();
        if (typed) {
            CrscriptionRecord l{};
            l.CreditMemoNo = memo_;
            l.STOCKNO = "SER";
            l.SERIALNO = "A1";
            l.QUANTITY = 1;
            l.PRICE = 10;
            l.AMOUNT = 10;
            l.ADDITEMTOSTOCK = 1;
            l.CUSTOMERNO = "C1";
            ASSERT_FALSE(test_posting::store_memo_line(l));
        } else {
            ASSERT_FALSE(return_invoice_lines(memo_, first_, rt::TODAY()));
        }
        CreditRecord m = memo(memo_, "C1", typed ? 10.5 : 21, typed ? 0 : first_, kind);
        ASSERT_FALSE(save_credit_memo(m, "boss"));
    }

    int32_t serial_line() {
        for (const auto& l : memo_lines(memo_))
            if (rt::CLIP(l.SERIALNO) == "A1") return l.RECORDNO;
        return 0;
    }

    postings::credits::Failure clear_invoice_number() {
        CreditRecord m = stored_memo(memo_);
        m.INVOICENO = 0;
        return save_credit_memo(m);
    }

    postings::credits::Failure apply(Then t) {
        switch (t) {
        case Then::Nothing: return std::nullopt;
        case Then::ToNoInvoice: return clear_invoice_number();
        case Then::ToNoInvoiceThenVoid:
            if (auto f = clear_invoice_number()) {
                ADD_FAILURE() << "the invoice number's change was refused: " << f->text;
                return f;
            }
            EXPECT_EQ(check(), "");
            return void_credit_memo(memo_, rt::TODAY(), "boss");
        case Then::Void: return void_credit_memo(memo_, rt::TODAY(), "boss");
        case Then::DeleteGoodsOut: return delete_credit_memo(memo_, true);
        case Then::DeleteGoodsKept: return delete_credit_memo(memo_, false);
        case Then::DeleteLine: return delete_credit_line(serial_line(), true);
        case Then::InvoiceVoided: return tables::sales::void_invoice(first_, rt::TODAY(), "boss");
        case Then::InvoiceDeletedGoodsBack: return tables::sales::delete_invoice(first_, true);
        case Then::InvoiceDeletedGoodsKept: return tables::sales::delete_invoice(first_, false);
        case Then::InvoiceLineDeleted:
            for (const auto& l : postings::sales::document_lines(first_))
                if (rt::CLIP(l.SERIALNO) == "A1") return postings::sales::delete_line(l.RECORDNO, false);
            ADD_FAILURE() << "no line of invoice " << first_ << " holds A1";
            return std::nullopt;
        case Then::InvoiceGoneThenDelete:
            for (auto f : {clear_invoice_number(), tables::sales::delete_invoice(first_, false)}) {
                if (f) ADD_FAILURE() << "refused: " << f->text;
                EXPECT_EQ(check(), "");
            }
            return delete_credit_memo(memo_, true);
        case Then::SaleVoidedThenMemoVoided:
            if (auto f = tables::sales::void_invoice(again_, rt::TODAY(), "boss")) {
                ADD_FAILURE() << "the second sale's void was refused: " << f->text;
                return f;
            }
            EXPECT_EQ(check(), "");
            return void_credit_memo(memo_, rt::TODAY(), "boss");
        }
        return std::nullopt;
    }
};

// The same invoice filled in twice on one memo: its serial number cannot come back on two lines.
TEST_F(MemoSerials, AFillOfTheSameInvoiceAgainDoesNotReturnItsNumberTwice) {
    memo_returning_a1(false, kCreditToAccount);
    const State before = state();
    EXPECT_TRUE(return_invoice_lines(memo_, first_, rt::TODAY()));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(check(), "");
}

TEST_F(MemoSerials, ANumberAMemoReturnedEndsSoldOnceOrInStockWhateverFollows) {
    using enum Then;
    using enum Ends;
    const Case cases[] = {
        // Filled from the invoice that sold it.
        {false, false, Nothing, false, InStock},
        {false, false, ToNoInvoice, false, InStock},
        {false, false, ToNoInvoiceThenVoid, false, First},
        {false, false, Void, false, First},
        {false, false, DeleteGoodsOut, false, First},
        {false, false, DeleteGoodsKept, true, InStock},  // its invoice would bring the goods back again
        {false, false, DeleteLine, false, First},
        {false, false, InvoiceVoided, false, InStock},
        {false, false, InvoiceDeletedGoodsBack, false, InStock},
        {false, false, InvoiceDeletedGoodsKept, false, InStock},
        {false, false, InvoiceGoneThenDelete, false, Gone},  // its unit leaves with the memo's goods
        // Sold again since: the memo's return cannot be taken back, its invoice can go.
        {false, true, Nothing, false, Again},
        {false, true, ToNoInvoice, false, Again},
        {false, true, ToNoInvoiceThenVoid, true, Again},
        {false, true, Void, true, Again},
        {false, true, DeleteGoodsOut, true, Again},
        {false, true, DeleteGoodsKept, true, Again},
        {false, true, DeleteLine, true, Again},
        {false, true, InvoiceVoided, false, Again},
        {false, true, InvoiceDeletedGoodsBack, false, Again},
        {false, true, InvoiceDeletedGoodsKept, false, Again},
        {false, true, SaleVoidedThenMemoVoided, false, First},
        // Its invoice's line goes while the memo stands: the unit would come back twice.
        {false, false, InvoiceLineDeleted, true, InStock},
        {false, true, InvoiceLineDeleted, true, Again},
        // Typed on a memo of no invoice: it brings back the one sale of the number, and that sale
        // cannot be given up again while the memo stands, nor its number kept in stock with the
        // memo gone.
        {true, false, Nothing, false, InStock},
        {true, false, Void, false, First},
        {true, false, DeleteGoodsOut, false, First},
        {true, false, DeleteGoodsKept, true, InStock},
        {true, false, DeleteLine, false, First},
        {true, false, InvoiceVoided, true, InStock},
        {true, false, InvoiceDeletedGoodsBack, true, InStock},
        {true, false, InvoiceDeletedGoodsKept, false, InStock},  // no unit comes back, the memo keeps it
        {true, false, InvoiceLineDeleted, true, InStock},
        {true, true, Nothing, false, Again},
        {true, true, Void, true, Again},
        {true, true, DeleteGoodsOut, true, Again},
        {true, true, DeleteGoodsKept, true, Again},
        {true, true, InvoiceVoided, true, Again},
        {true, true, InvoiceDeletedGoodsBack, true, Again},
        {true, true, InvoiceDeletedGoodsKept, true, Again},
        {true, true, SaleVoidedThenMemoVoided, false, First},
    };
    for (const char* kind : {kCreditToAccount, kCash, "Check"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind) + ", " + (c.typed ? "typed on a memo of no invoice" : "filled") +
                         (c.sold_again ? ", sold again since" : "") + ", then " + name_of(c.then));
            TearDown();
            SetUp();
            memo_returning_a1(c.typed, kind);
            ASSERT_EQ(a1(), std::make_pair(1, 0));
            ASSERT_EQ(check(), "");
            if (c.sold_again) {
                again_ = invoice("C2", {{"SER", 1, "A1"}});
                ASSERT_EQ(a1(), std::make_pair(0, again_));
                ASSERT_EQ(check(), "");
            }
            const State before = state();
            const auto f = apply(c.then);
            EXPECT_EQ(bool(f), c.refused) << (f ? f->text : "done");
            if (f && c.then != ToNoInvoiceThenVoid && c.then != SaleVoidedThenMemoVoided && c.then != InvoiceGoneThenDelete) {
                EXPECT_EQ(state(), before);
            }
            EXPECT_EQ(a1(), where(c.ends));
            EXPECT_EQ(check(), "");
        }
    }
}

// A memo that returned a number, the number sold again on another invoice of its customer, then
// the memo turned to that invoice: the return now settles the later sale, so the number is sold to
// the invoice whose sale stands again (the first), whichever memo it was; turned back, to the later.
TEST_F(MemoSerials, AMemoTurnedToTheInvoiceThatSoldItsNumberAgainLeavesItSoldToTheFirst) {
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed on a memo of no invoice" : "filled from the invoice");
        TearDown();
        SetUp();
        memo_returning_a1(typed, kCreditToAccount);
        again_ = invoice("C1", {{"SER", 1, "A1"}});
        ASSERT_EQ(a1(), (std::pair<int, int32_t>{0, again_}));
        ASSERT_EQ(check(), "");
        CreditRecord m = stored_memo(memo_);
        m.INVOICENO = again_;
        const auto f = save_credit_memo(m);
        ASSERT_FALSE(f) << f->text;
        EXPECT_EQ(a1(), (std::pair<int, int32_t>{0, first_}));
        EXPECT_EQ(check(), "");
        // And back: the first sale returned again, the later one stands.
        m = stored_memo(memo_);
        m.INVOICENO = first_;
        const auto back = save_credit_memo(m);
        ASSERT_FALSE(back) << back->text;
        EXPECT_EQ(a1(), (std::pair<int, int32_t>{0, again_}));
        EXPECT_EQ(check(), "");
    }
}

}  // namespace

namespace {

// A number whose sale a memo returned, sold again on another invoice and that invoice deleted
// without its goods, is out of stock sold to none: a second memo of the first invoice (filled from
// it, or a line typed) cannot return it again, for its unit would come back with no number in
// stock to count it. Refused naming the number, nothing written.
TEST_F(MemoSerials, ASaleReturnedAlreadyCannotBeReturnedAgainOnceTheNumberLeftWithAnotherInvoice) {
    memo_returning_a1(false, kCreditToAccount);
    again_ = invoice("C1", {{"SER", 1, "A1"}});
    ASSERT_FALSE(tables::sales::delete_invoice(again_, false));
    ASSERT_EQ(a1(), (std::pair<int, int32_t>{0, 0}));
    ASSERT_EQ(check(), "");
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "a line typed" : "filled from the invoice");
        const State before = state();
        const int32_t second = reserve_memo();
        postings::credits::Failure f;
        if (typed) {
            CrscriptionRecord l{};
            l.CreditMemoNo = second;
            l.STOCKNO = "SER";
            l.SERIALNO = "A1";
            l.QUANTITY = 1;
            l.PRICE = 10;
            l.AMOUNT = 10;
            l.ADDITEMTOSTOCK = 1;
            l.CUSTOMERNO = "C1";
            CreditRecord m = memo(second, "C1", 0, first_);
            ASSERT_FALSE(save_credit_memo(m, "boss"));
            f = test_posting::store_memo_line(l);
        } else {
            f = return_invoice_lines(second, first_, rt::TODAY());
        }
        ASSERT_TRUE(f) << "the number's unit came back again";
        EXPECT_NE(f->text.find("A1"), std::string::npos) << f->text;
        EXPECT_EQ(state().on_hand, before.on_hand);
        EXPECT_EQ(state().serials, before.serials);
        EXPECT_EQ(check(), "");
    }
}

}  // namespace

namespace {

// The memo's delete through the credit memo list, its goods taken out of stock, after what may
// have become of the memo, its invoice and the number first: the number leaves stock to the
// sale its return had cancelled where one stands (a live line holding it that no other return or
// sale accounts for), else sold to none; or the delete is refused and nothing is written. The
// folder check finds nothing either way.
class MemoDeleted : public MemoSerials {
protected:
    // Deletes the memo through the list as the clerk does; the notice of a refusal, or "".
    std::string delete_through_list() {
        rt::START(BRW_CREDITMEMO);
        auto w = ui->wait_window("Credit Memos...");
        EXPECT_TRUE(w);
        if (!w) return "no list";
        char text[16];
        std::snprintf(text, sizeof text, "%08d", memo_);
        const auto col = w.column("?LIST", 2);
        const auto at = std::find(col.begin(), col.end(), std::string(text));
        EXPECT_NE(at, col.end());
        EXPECT_TRUE(w.select_row("?LIST", int(at - col.begin()) + 1));
        ui->clear_messages();
        ui->expect_message("Confirm Delete", rt::Button::Yes);
        ui->expect_message("Excuse me...", rt::Button::Yes);
        ui->expect_message("*", rt::Button::Ok);
        EXPECT_TRUE(w.press("?DELETE"));
        EXPECT_TRUE(w.press("?CLOSE"));
        EXPECT_TRUE(ui->wait_closed(w));
        EXPECT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        for (const auto& m : ui->messages())
            if (m.request.caption != "Confirm Delete" &&
                m.request.text.find("Do you wish to remove the Credit Items") == std::string::npos)
                return m.request.text;
        return "";
    }
};

TEST_F(MemoDeleted, ItsNumberGoesBackToWhatTheInvoicesLeftHoldingItSay) {
    enum class Before {
        AsSaved,
        InvoiceCleared,
        InvoiceClearedSoldAgain,
        InvoiceClearedInvoiceGone,
        InvoiceClearedInvoiceGoneSoldAgain,
        TurnedToTheLaterSale,
        TypedInvoiceGone,
        TypedInvoiceGoneSoldAgain,
    };
    const struct {
        const char* name;
        bool typed;
        Before before;
        bool refused;
        Ends ends;
    } cases[] = {
        {"as saved", false, Before::AsSaved, false, Ends::First},
        {"its invoice number cleared", false, Before::InvoiceCleared, false, Ends::First},
        // Both sales would stand again: the number sold twice.
        {"cleared, sold again", false, Before::InvoiceClearedSoldAgain, true, Ends::Again},
        {"cleared, its invoice deleted without its goods", false, Before::InvoiceClearedInvoiceGone, false, Ends::Gone},
        // Its unit left with the later sale, kept out when that sale went without its goods.
        {"cleared, its invoice deleted without its goods, sold again, that sale deleted without its goods", false,
         Before::InvoiceClearedInvoiceGoneSoldAgain, true, Ends::Gone},
        {"turned to the invoice that sold it again", false, Before::TurnedToTheLaterSale, true, Ends::First},
        {"typed, the invoice deleted without its goods", true, Before::TypedInvoiceGone, false, Ends::Gone},
        {"typed, the invoice deleted without its goods, sold again, that sale deleted without its goods", true,
         Before::TypedInvoiceGoneSoldAgain, true, Ends::Gone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        memo_returning_a1(c.typed, kCreditToAccount);
        auto step = [&](postings::credits::Failure f) {
            ASSERT_FALSE(f) << f->text;
            ASSERT_EQ(check(), "");
        };
        const bool cleared = c.before == Before::InvoiceCleared || c.before == Before::InvoiceClearedSoldAgain ||
                             c.before == Before::InvoiceClearedInvoiceGone ||
                             c.before == Before::InvoiceClearedInvoiceGoneSoldAgain;
        const bool gone = c.before == Before::InvoiceClearedInvoiceGone ||
                          c.before == Before::InvoiceClearedInvoiceGoneSoldAgain || c.before == Before::TypedInvoiceGone ||
                          c.before == Before::TypedInvoiceGoneSoldAgain;
        const bool again = c.before == Before::InvoiceClearedSoldAgain || c.before == Before::InvoiceClearedInvoiceGoneSoldAgain ||
                           c.before == Before::TurnedToTheLaterSale || c.before == Before::TypedInvoiceGoneSoldAgain;
        if (cleared) step(clear_invoice_number());
        if (gone) step(tables::sales::delete_invoice(first_, false));
        if (again) {
            again_ = invoice("C1", {{"SER", 1, "A1"}});
            ASSERT_EQ(a1(), std::make_pair(0, again_));
            // (Beside a memo of no invoice whose sale is gone, the check takes this sale for the
            // one the memo returned: left to the check.)
            if (!gone) {
                ASSERT_EQ(check(), "");
            }
        }
        if (again && gone) step(tables::sales::delete_invoice(again_, false));
        if (c.before == Before::TurnedToTheLaterSale) {
            CreditRecord m = stored_memo(memo_);
            m.INVOICENO = again_;
            step(save_credit_memo(m));
        }
        const State before = state();
        const std::string refused = delete_through_list();
        EXPECT_EQ(!refused.empty(), c.refused) << refused;
        if (c.refused) {
            EXPECT_EQ(state(), before);
        }
        EXPECT_EQ(a1(), where(c.ends));
        EXPECT_EQ(check(), "");
    }
}

}  // namespace

namespace {

// A serial number sells once: a line of an invoice naming a number another line of the same
// invoice holds (sold, or returned by a memo and in stock again) is refused naming the number,
// nothing written; else the line's unit leaves the stock while the number stays where it was.
TEST_F(MemoSerials, AnInvoiceCannotSellOnASecondLineTheNumberItsOtherLineHolds) {
    for (const bool returned : {false, true}) {
        SCOPED_TRACE(returned ? "a memo of the invoice returned it" : "sold on the invoice");
        TearDown();
        SetUp();
        if (returned) {
            memo_returning_a1(false, kCreditToAccount);
            ASSERT_EQ(a1(), std::make_pair(1, 0));
        } else {
            first_ = invoice("C1", {{"SER", 1, "A1"}});
            ASSERT_EQ(a1(), std::make_pair(0, first_));
        }
        ASSERT_EQ(check(), "");
        const State before = state();
        DescriptionRecord l{};
        l.InvoiceNo = first_;
        l.StockNo = "SER";
        l.SERIALNO = "A1";
        l.QUANTITY = 1;
        l.PRICE = 10;
        l.COST = 4;
        l.CustomerNo = "C1";
        l.DESCRIPTION = "Item SER";
        l.Date = rt::TODAY();
        const auto f = postings::sales::store_line(l, false);
        EXPECT_TRUE(f) << "a second line sold A1";
        if (f) {
            EXPECT_NE(f->text.find("A1"), std::string::npos) << f->text;
        }
        EXPECT_EQ(state(), before);
        EXPECT_EQ(check(), "");
    }
}

}  // namespace
