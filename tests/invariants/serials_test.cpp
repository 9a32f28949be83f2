// Serial numbers: a line holds exactly the numbers the clerk picked, whatever its description
// prints; voiding or deleting gives back only what the document still holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "data/dictionary/serials.h"
#include "platform/rt/date.h"
#include "platform/rt/strings.h"
#include "tables/inventory/serials.h"
#include "tables/sales/invoice_commands.h"
#include "tests/invariants/shop.h"

namespace invariants_test {
namespace {

using invariants::check_folder;
using invariants::describe;

class Serials : public Shop {
protected:
    void SetUp() override {
        Shop::SetUp();
        if (HasFatalFailure()) return;
        add_item("CAM", 64, 40, true);  // on hand: its numbers
        for (int i = 0; i < 60; ++i) sixty.push_back("SN-" + std::to_string(1000 + i));
        numbers = sixty;
        for (const char* no : {"V1.0-A", "V1.0-B", "SN-1", "SN-10"}) numbers.push_back(no);
        for (const auto& no : numbers) add_serial("CAM", no);
    }

    // A line of CAM as the line form writes the numbers the clerk tagged: they print in the
    // description (cut at its 500 characters) and the line holds them.
    static DescriptionRecord tagged(const std::vector<std::string>& picked) {
        DescriptionRecord l = line("CAM", double(picked.size()), 90);
        if (picked.size() > 1) {
            std::string text = rt::CLIP(l.DESCRIPTION) + " " + data::serials::kHeading;
            for (const auto& p : picked) text += " " + p + ",";
            text.back() = '.';
            l.DESCRIPTION = rt::SUB(text, 1, 500);
        }
        EXPECT_TRUE(data::serials::hold(l, picked));
        return l;
    }

    // The invoice each number of CAM is marked sold to (0: available).
    std::map<std::string, int32_t> sold_to() {
        std::map<std::string, int32_t> out;
        ACCESS_SERIALNO->Open();
        rt::file::SET(ACCESS_SERIALNO->file());
        while (ACCESS_SERIALNO->TryNext() == abc::Level::Benign) {
            if (rt::CLIP(SEN.STOCKNO) != "CAM") continue;
            out[rt::CLIP(SEN.SERIALNO)] = SEN.COUNTER == 0 ? SEN.INVOICENO : 0;
            EXPECT_EQ(SEN.COUNTER == 0, SEN.INVOICENO != 0) << SEN.SERIALNO;
        }
        ACCESS_SERIALNO->Close();
        return out;
    }
    // What sold_to() must read when `invoices` hold the numbers given.
    std::map<std::string, int32_t> expected(const std::vector<std::pair<int32_t, std::vector<std::string>>>& invoices) {
        std::map<std::string, int32_t> out;
        for (const auto& no : numbers) out[no] = 0;
        for (const auto& [invoice, held] : invoices)
            for (const auto& no : held) out[no] = invoice;
        return out;
    }
    int32_t sell(const std::vector<std::string>& picked, const std::string& customer = "C1") {
        InvoiceRecord d = invoice_of(customer);
        std::vector<DescriptionRecord> lines{tagged(picked)};
        return test_posting::post_invoice(d, lines);
    }

    static bool stored_void(int32_t memo) {
        ACCESS_CREDIT->Open();
        CRE = {};
        CRE.CreditMemoNo = memo;
        ACCESS_CREDIT->TryFetch(CRE_CreditMemoNo_Key);
        ACCESS_CREDIT->Close();
        return CRE.VoidCreditMemo != 0;
    }

    std::vector<std::string> sixty, numbers;
};

TEST_F(Serials, ALineHoldsTheNumbersPickedAndGivesThemBack) {
    struct Case {
        const char* name;
        std::vector<std::string> picked;
    };
    const Case cases[] = {
        {"numbers holding a full stop", {"V1.0-A", "V1.0-B"}},
        {"sixty numbers, more than the description prints", sixty},
        {"a number that begins another", {"SN-10"}},
        {"numbers that begin others", {"SN-1", "SN-10", "V1.0-A"}},
    };
    for (const Case& c : cases) {
        for (bool void_it : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (void_it ? ", voided" : ", deleted"));
            const int32_t no = sell(c.picked);
            ASSERT_NE(no, 0);
            auto lines = postings::sales::document_lines(no);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(data::serials::held(lines[0]), c.picked);
            EXPECT_EQ(sold_to(), expected({{no, c.picked}}));
            EXPECT_EQ(describe(check_folder(data())), "");
            const auto f = void_it ? tables::sales::void_invoice(no, rt::TODAY(), "boss", nullptr)
                                   : tables::sales::delete_invoice(no, true, nullptr);
            ASSERT_FALSE(f);
            EXPECT_EQ(sold_to(), expected({}));
            EXPECT_EQ(describe(check_folder(data())), "");
        }
    }
}

// A number a credit memo brought back and another invoice sold again stays sold there when the
// first invoice's line or the memo's is changed, or the first invoice voided or deleted.
TEST_F(Serials, ANumberReturnedAndSoldAgainStaysWithItsNewInvoice) {
    enum Then { ChangeLine, ChangeMemoLine, Void, Delete };
    const char* const names[] = {"invoice line changed", "memo line changed", "voided", "deleted"};
    for (Then then : {ChangeLine, ChangeMemoLine, Void, Delete}) {
        SCOPED_TRACE(names[then]);
        const std::vector<std::string> first{"SN-1", "SN-10", "V1.0-A"};
        const int32_t a = sell(first);
        ASSERT_NE(a, 0);
        // The memo returns one number, as the memo form stores a line of it.
        CreditRecord m = memo_of("C1", a);
        std::vector<CrscriptionRecord> ml{memo_line("CAM", 1, 90, true, "SN-1")};
        const int32_t memo = test_posting::post_memo(m, ml);
        ASSERT_NE(memo, 0);
        EXPECT_EQ(sold_to(), expected({{a, {"SN-10", "V1.0-A"}}}));
        const int32_t b = sell({"SN-1"}, "C2");
        ASSERT_NE(b, 0);
        EXPECT_EQ(sold_to(), expected({{a, {"SN-10", "V1.0-A"}}, {b, {"SN-1"}}}));
        EXPECT_EQ(describe(check_folder(data())), "");

        if (then == ChangeLine) {
            auto lines = postings::sales::document_lines(a);
            ASSERT_EQ(lines.size(), 1u);
            lines[0].COMMENTS = "gift wrapped";
            ASSERT_FALSE(postings::sales::store_line(lines[0], false));
            EXPECT_EQ(sold_to(), expected({{a, {"SN-10", "V1.0-A"}}, {b, {"SN-1"}}}));
        } else if (then == ChangeMemoLine) {
            auto lines = postings::credits::memo_lines(memo);
            ASSERT_EQ(lines.size(), 1u);
            lines[0].COMMENTS = "box damaged";
            ASSERT_FALSE(test_posting::store_memo_line(lines[0]));
            EXPECT_EQ(sold_to(), expected({{a, {"SN-10", "V1.0-A"}}, {b, {"SN-1"}}}));
        } else {
            const auto f = then == Void ? tables::sales::void_invoice(a, rt::TODAY(), "boss", nullptr)
                                        : tables::sales::delete_invoice(a, true, nullptr);
            ASSERT_FALSE(f);
            EXPECT_EQ(sold_to(), expected({{b, {"SN-1"}}}));
        }
        EXPECT_EQ(describe(check_folder(data())), "");
        // The next round starts from every number available.
        ASSERT_FALSE(tables::sales::delete_invoice(b, true, nullptr));
        if (then == ChangeLine || then == ChangeMemoLine) { ASSERT_FALSE(tables::sales::delete_invoice(a, true, nullptr)); }
        EXPECT_EQ(sold_to(), expected({}));
    }
}

// A line stored while its new document was a quote takes its numbers once it is stored as an
// invoice's: nothing it held before was sold.
TEST_F(Serials, ALineOfAQuoteTakesItsNumbersWhenItsDocumentBecomesAnInvoice) {
    const int32_t no = test_posting::reserve_invoice();
    ASSERT_NE(no, 0);
    DescriptionRecord l = tagged({"SN-1", "V1.0-A"});
    l.InvoiceNo = no;
    l.CustomerNo = "C1";
    l.Date = rt::TODAY();
    ASSERT_FALSE(postings::sales::store_line(l, true));
    EXPECT_EQ(sold_to(), expected({}));
    ASSERT_FALSE(postings::sales::store_line(l, false));
    EXPECT_EQ(sold_to(), expected({{no, {"SN-1", "V1.0-A"}}}));
}

// A line of an item sold by serial number takes one number with each unit: a line of other
// units than numbers is refused with nothing written (an invoice's, a quote's as it becomes an
// invoice, a memo's return), while a quote holds no stock and keeps what it is given.
TEST_F(Serials, ALineOfASerialItemHoldsANumberForEachUnit) {
    struct Case {
        const char* name;
        double units;
        std::vector<std::string> picked;
        bool quote;
        std::string refused;  // what the refusal says, empty when stored
    };
    const Case cases[] = {
        {"two units, one number", 2, {"SN-1"}, false, "A line of invoice # holds 1 serial number for 2 units of Stock # CAM"},
        {"one unit, no number", 1, {}, false, "holds no serial number for 1 unit of Stock # CAM"},
        {"one unit, two numbers", 1, {"SN-1", "SN-10"}, false, "holds 2 serial numbers for 1 unit of Stock # CAM"},
        {"two units, two numbers", 2, {"SN-1", "SN-10"}, false, ""},
        {"a quote's two units, one number", 2, {"SN-1"}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double on_hand = test_posting::stock_on_file("CAM").AmountInStock;
        const int32_t no = test_posting::reserve_invoice();
        ASSERT_NE(no, 0);
        DescriptionRecord l = tagged(c.picked);
        l.QUANTITY = c.units;
        l.InvoiceNo = no;
        l.CustomerNo = "C1";
        l.Date = rt::TODAY();
        const auto f = postings::sales::store_line(l, c.quote);
        std::string want = c.refused;
        if (const auto at = want.find('#'); at != std::string::npos && at < 20) want.replace(at, 1, std::to_string(no));
        if (c.refused.empty()) {
            ASSERT_FALSE(f) << f->text;
        } else {
            ASSERT_TRUE(f);
            EXPECT_NE(f->text.find(want), std::string::npos) << f->text;
            EXPECT_TRUE(postings::sales::document_lines(no).empty());
            EXPECT_EQ(sold_to(), expected({}));
            EXPECT_EQ(test_posting::stock_on_file("CAM").AmountInStock, on_hand);
        }
        if (c.quote) {
            // The quote turned into an invoice would take two units on one number.
            const auto turned = postings::sales::store_line(l, false);
            ASSERT_TRUE(turned);
            EXPECT_NE(turned->text.find("holds 1 serial number for 2 units of Stock # CAM"), std::string::npos)
                << turned->text;
            EXPECT_EQ(sold_to(), expected({}));
        }
        EXPECT_FALSE(tables::sales::delete_invoice(no, true, nullptr));
        EXPECT_EQ(describe(check_folder(data())), "");
    }

    // A memo returning two units of the invoice that sold them on one number.
    const int32_t sold = sell({"SN-1", "SN-10"});
    ASSERT_NE(sold, 0);
    const int32_t memo = test_posting::reserve_memo();
    ASSERT_NE(memo, 0);
    CrscriptionRecord r = memo_line("CAM", 2, 90, true);
    ASSERT_TRUE(data::serials::hold(r, {"SN-1"}));
    r.CreditMemoNo = memo;
    r.CUSTOMERNO = "C1";
    r.DATE = rt::TODAY();
    const auto f = test_posting::store_memo_line(r);
    ASSERT_TRUE(f);
    EXPECT_NE(f->text.find("of credit memo " + std::to_string(memo) + " holds 1 serial number for 2 units of Stock # CAM"),
              std::string::npos)
        << f->text;
    EXPECT_EQ(sold_to(), expected({{sold, {"SN-1", "SN-10"}}}));
    EXPECT_EQ(describe(check_folder(data())), "");
}

// The checker reads what a line holds from its records: a record that lost a number, or gained
// one its description prints, is found.
TEST_F(Serials, TheCheckerHoldsTheSoldMarksToTheLinesRecords) {
    const int32_t no = sell({"SN-1", "SN-10", "V1.0-A"});
    ASSERT_NE(no, 0);
    const auto copy = dir_ / "copy";
    struct Case {
        const char* name;
        std::vector<std::string> held;
        std::string found;
    };
    const Case cases[] = {
        {"a number lost from the records", {"SN-1", "SN-10"}, "serial number V1.0-A of CAM: marked sold to invoice"},
        {"a number the records gained", {"SN-1", "SN-10", "V1.0-A", "V1.0-B"},
         "serial number V1.0-B of CAM: held by invoice " + std::to_string(no) + " but not marked sold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(copy);
        std::filesystem::copy(data(), copy, std::filesystem::copy_options::recursive);
        damage<DescriptionRecord>(copy, DESCRIPTION_DECL, [&](DescriptionRecord& l) {
            return rt::CLIP(l.StockNo) == "CAM" && data::serials::hold(l, c.held);
        });
        const auto found = check_folder(copy);
        bool named = false;
        for (const auto& v : found) named = named || v.find(c.found) != std::string::npos;
        EXPECT_TRUE(named) << "looked for \"" << c.found << "\", found:\n" << describe(found);
    }
    std::filesystem::remove_all(copy);
}

// The list of an item's serial numbers shows the counts the item keeps, moved by every posting
// that adds, sells, returns or deletes one; the checker holds them to the serial numbers.
TEST_F(Serials, TheListShowsTheCountsThePostingsKeep) {
    rt::START([] {
        ACCESS_STOCK->Open();
        STO = {};
        STO.StockNo = "SER";
        ACCESS_STOCK->Fetch(STO_StockNo_Key);
        BRW_INVENTORYSERIALNO();
        ACCESS_STOCK->Close();
    });
    auto w = ui->wait_window("Browse Stock #: SER Serial #s...");
    ASSERT_TRUE(w);
    auto shows = [&](const char* available, const char* all) {
        ASSERT_TRUE(w.activate_window());  // come back to: another station may have posted
        EXPECT_EQ(rt::CLIP(w.text("?TOTALAVAILABLE")), available);
        EXPECT_EQ(rt::CLIP(w.text("?TOTALONHAND")), all);
        // On hand is its numbers in stock at every step, not only once the list has closed.
        EXPECT_EQ(test_posting::stock_on_file("SER").AmountInStock, std::stod(available));
        EXPECT_EQ(describe(check_folder(data())), "");
    };
    shows("3", "3");
    ASSERT_TRUE(test_posting::add_serial("SER", "D4"));
    shows("4", "4");
    InvoiceRecord d = invoice_of("C1");
    std::vector<DescriptionRecord> lines{line("SER", 1, 100, "A1"), line("SER", 1, 100, "B2")};
    const int32_t sold = test_posting::post_invoice(d, lines);
    ASSERT_NE(sold, 0);
    shows("2", "4");
    CreditRecord m = memo_of("C1", sold);
    std::vector<CrscriptionRecord> ml{memo_line("SER", 1, 100, true, "A1")};
    ASSERT_NE(test_posting::post_memo(m, ml), 0);
    shows("3", "4");
    // Deleted on the list's form (a number an invoice holds stays on file).
    for (const char* no : {"C3", "D4"}) {
        const auto serials = w.column("?LIST", 1);
        const auto at = std::find(serials.begin(), serials.end(), no);
        ASSERT_NE(at, serials.end()) << no;
        ASSERT_TRUE(w.select_row("?LIST", int(at - serials.begin()) + 1));
        ui->expect_message("*", rt::Button::Yes);
        ASSERT_TRUE(w.press("?DELETE"));
    }
    shows("1", "2");
    ASSERT_TRUE(w.press("?CLOSE"));
    ASSERT_TRUE(ui->wait_closed(w));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(describe(check_folder(data())), "");
    // Read back through what wrote them: the item keeps two, one in stock, which it now has.
    ACCESS_STOCK->Open();
    const auto kept = postings::inventory::serial_counts("SER");
    ACCESS_STOCK->Close();
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, (postings::inventory::SerialCounts{2, 1}));
    ACCESS_STOCK->Open();
    STO = {};
    STO.StockNo = "SER";
    ASSERT_EQ(ACCESS_STOCK->TryFetch(STO_StockNo_Key), abc::Level::Benign);
    ACCESS_STOCK->Close();
    EXPECT_EQ(STO.AmountInStock, 1);  // its number in stock, as every posting left it
}

// A number a credit memo brought back goes, when the memo gives it up, to the invoice whose line
// holds it, and only there: a memo of no invoice finds that invoice; a memo whose number was sold
// again since cannot give it up; a memo filled from one invoice cannot be turned to another
// while it holds that invoice's numbers.
TEST_F(Serials, AMemoGivesUpAReturnedNumberOnlyToTheInvoiceThatHoldsIt) {
    auto refused_naming = [](const postings::Failure& f, const std::vector<std::string>& words) {
        ASSERT_TRUE(f);
        for (const auto& w : words) EXPECT_NE(f->text.find(w), std::string::npos) << f->text;
    };
    // A memo of no invoice, voided.
    {
        const int32_t a = sell({"SN-1"});
        CreditRecord m = memo_of("C1", 0);
        std::vector<CrscriptionRecord> ml{memo_line("CAM", 1, 90, true, "SN-1")};
        const int32_t memo = test_posting::post_memo(m, ml);
        ASSERT_NE(memo, 0);
        EXPECT_EQ(sold_to(), expected({}));
        ASSERT_FALSE(postings::credits::void_credit_memo(memo, rt::TODAY(), "boss"));
        EXPECT_EQ(sold_to(), expected({{a, {"SN-1"}}}));
        EXPECT_EQ(describe(check_folder(data())), "");
        ASSERT_FALSE(tables::sales::delete_invoice(a, true, nullptr));
    }
    // A memo whose number was sold again since: voided or deleted, with its goods or without, it
    // would be sold twice; once the second sale is gone it may be voided.
    {
        const int32_t a = sell({"SN-1"});
        CreditRecord m = memo_of("C1", a);
        std::vector<CrscriptionRecord> ml{memo_line("CAM", 1, 90, true, "SN-1")};
        const int32_t memo = test_posting::post_memo(m, ml);
        ASSERT_NE(memo, 0);
        const int32_t b = sell({"SN-1"}, "C2");
        ASSERT_NE(b, 0);
        const auto sold = sold_to();
        const double on_hand = test_posting::stock_on_file("CAM").AmountInStock;
        refused_naming(postings::credits::void_credit_memo(memo, rt::TODAY(), "boss"),
                       {"SN-1", "invoice " + std::to_string(b)});
        refused_naming(postings::credits::delete_credit_memo(memo, true), {"SN-1"});
        refused_naming(postings::credits::delete_credit_memo(memo, false), {"invoice " + std::to_string(a)});
        EXPECT_EQ(sold_to(), sold);
        EXPECT_DOUBLE_EQ(test_posting::stock_on_file("CAM").AmountInStock, on_hand);
        EXPECT_FALSE(stored_void(memo));
        EXPECT_EQ(describe(check_folder(data())), "");
        ASSERT_FALSE(tables::sales::delete_invoice(b, true, nullptr));
        ASSERT_FALSE(postings::credits::void_credit_memo(memo, rt::TODAY(), "boss"));
        EXPECT_EQ(sold_to(), expected({{a, {"SN-1"}}}));
        EXPECT_EQ(describe(check_folder(data())), "");
        ASSERT_FALSE(tables::sales::delete_invoice(a, true, nullptr));
    }
    // A memo filled from one invoice, its invoice number corrected to another, then voided.
    {
        const int32_t a = sell({"SN-1"});
        const int32_t b = sell({"SN-10"});
        const int32_t memo = test_posting::reserve_memo();
        ASSERT_FALSE(postings::credits::return_invoice_lines(memo, a, rt::TODAY()));
        EXPECT_EQ(sold_to(), expected({{b, {"SN-10"}}}));
        CreditRecord m = memo_of("C1", b);
        m.CreditMemoNo = memo;
        m.Date = rt::TODAY();
        m.DISPLAYPAYMENTTERMS = postings::credits::kCreditToAccount;
        refused_naming(postings::credits::save_credit_memo(m, "boss"), {"SN-1", "invoice " + std::to_string(a)});
        EXPECT_EQ(sold_to(), expected({{b, {"SN-10"}}}));
        EXPECT_EQ(describe(check_folder(data())), "");
        m.INVOICENO = a;
        ASSERT_FALSE(postings::credits::save_credit_memo(m, "boss"));
        ASSERT_FALSE(postings::credits::void_credit_memo(memo, rt::TODAY(), "boss"));
        EXPECT_EQ(sold_to(), expected({{a, {"SN-1"}}, {b, {"SN-10"}}}));
        EXPECT_EQ(describe(check_folder(data())), "");
    }
}

// A serial number sold keeps its number while its invoice holds it: renamed or deleted on its form
// it is refused naming the invoice, so the invoice never holds a number not on file and its void
// gives the unit back to a number that counts it.
TEST_F(Serials, ASoldNumberCannotBeRenamedOrDeletedOnItsForm) {
    InvoiceRecord d = invoice_of("C1");
    std::vector<DescriptionRecord> lines{line("CAM", 1, 90, "SN-1")};
    const int32_t sold = test_posting::post_invoice(d, lines);
    ASSERT_NE(sold, 0);
    rt::START([] {
        ACCESS_STOCK->Open();
        STO = {};
        STO.StockNo = "CAM";
        ACCESS_STOCK->Fetch(STO_StockNo_Key);
        BRW_INVENTORYSERIALNO();
        ACCESS_STOCK->Close();
    });
    auto w = ui->wait_window("Browse Stock #: CAM Serial #s...");
    ASSERT_TRUE(w);
    auto select_sold = [&] {
        const auto serials = w.column("?LIST", 1);
        const auto at = std::find(serials.begin(), serials.end(), "SN-1");
        ASSERT_NE(at, serials.end());
        ASSERT_TRUE(w.select_row("?LIST", int(at - serials.begin()) + 1));
    };
    const std::string refused = "Serial # SN-1 of Stock # CAM is sold on invoice " + std::to_string(sold) +
                                ": it cannot be renamed or deleted while that invoice holds it.";
    select_sold();
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ui->expect_message("Excuse me...", rt::Button::Ok);
    ASSERT_TRUE(w.press("?DELETE"));
    ASSERT_TRUE(ui->wait_for([&] { return ui->messages().back().request.text == refused; }));

    select_sold();
    ASSERT_TRUE(w.press("?CHANGE"));
    auto f = ui->wait_window("Change Serial Number Information...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?SEN:SERIALNO", "SN-9X"));
    ui->expect_message("Excuse me...", rt::Button::Ok);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_for([&] { return ui->messages().back().request.text == refused; }));
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(w.press("?CLOSE"));
    ASSERT_TRUE(ui->wait_closed(w));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));

    EXPECT_EQ(sold_to().at("SN-1"), sold);
    EXPECT_EQ(sold_to().count("SN-9X"), 0u);
    EXPECT_EQ(describe(check_folder(data())), "");
    ASSERT_FALSE(postings::sales::void_document(sold, rt::TODAY(), "boss"));
    EXPECT_EQ(sold_to().at("SN-1"), 0);
    EXPECT_EQ(describe(check_folder(data())), "");
}

}  // namespace
}  // namespace invariants_test
