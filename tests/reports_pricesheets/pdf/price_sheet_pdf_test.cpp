// Price sheets written as PDF by the Qt writer and read back with pdftotext: the letterhead over
// the title and headings, each heading over the column of its values, the prices clear of the
// picture.
#include "tests/support/source_tree.h"
#include <regex>

#include "platform/printout/output.h"
#include "platform/rt/procedures.h"
#include "tests/reports/support.h"
#include "tests/support/fixture_data.h"
#include "tests/support/pdf_text.h"

namespace reports_test {
namespace {

const std::filesystem::path kHere = test_support::source_tree() / "tests/reports_pricesheets";

struct Word {
    std::string text;
    double left, top, right;
};

// The words of page 1 with their boxes, in points, as pdftotext finds them.
std::vector<Word> words(const std::string& pdf) {
    const std::string xml = print_test::command_output("pdftotext -bbox -f 1 -l 1 '" + pdf + "' -");
    static const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    std::vector<Word> out;
    for (std::sregex_iterator it(xml.begin(), xml.end(), word), end; it != end; ++it)
        out.push_back({(*it)[4], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3])});
    return out;
}

class PriceSheetPdf : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        reports_fixture::load(kHere / "data/stock.txt");
        GLO.DATENAME = "@d2";
        GLO.CURRENCYNAME = "@n$-12.2";
        GLO.SENDEMAIL = 0;
        std::filesystem::copy_file(kHere / "data/item.png", "item.png");
        ASSERT_EQ(ACCESS_STOCK->Open(), abc::Level::Benign);
        STO = {};
        STO.StockNo = "BOLT-10";
        ASSERT_EQ(ACCESS_STOCK->TryFetch(STO_StockNo_Key), abc::Level::Benign);
        STO.ItemPicture = (std::filesystem::current_path() / "item.png").string();
        ASSERT_EQ(ACCESS_STOCK->Update(), abc::Level::Benign);
        ACCESS_STOCK->Close();
        set_report_setup([](SetRepRecord& s) {
            s.PRINTPRICEA = s.PRINTPRICEB = s.PRINTPRICEC = s.PRINTPRICED = s.PRINTPRICEE = s.PRINTPRICEF = 1;
            s.PHONESTRING = "Phone:";
            s.PAGENODISPLAY = 1;
        });
    }
    // The member's page 1 as words, the PDF kept under PRICESHEETS_PDF_KEEP to look at.
    std::vector<Word> page_one(const std::string& procedure) {
        for (const char* s : {"BOLT-10", "NUT-10", "ROPE-5", "WASHER-10", "CLIP-1"}) SETTAGPOS_(tags::TagPosStock, s);
        pdf_text::printed_pages(*ui, [&] { rt::call_procedure(procedure); }, procedure.substr(4), "PRICESHEETS_PDF_KEEP");
        return words((std::filesystem::current_path() / "out.pdf").string());
    }
};

// The last word of that text on the page (a heading after a title that holds the same word).
const Word* last(const std::vector<Word>& ws, const std::string& text) {
    const Word* w = nullptr;
    for (const Word& x : ws)
        if (x.text == text) w = &x;
    return w;
}

TEST_F(PriceSheetPdf, EachHeadingStandsOverTheColumnOfItsValues) {
    struct Column {
        const char* heading;
        const char* value;  // the first word of its value in BOLT-10's row
        const char* next;   // the first word of the next column's value
    };
    const struct {
        const char* procedure;
        std::vector<Column> columns;
    } cases[] = {
        {"PRN:INVENTORYPRICESHEETSTOCKNO", {{"Description", "Hex", "Retail:"}, {"Price(s)", "Retail:", "$0.45"}}},
        {"PRN:INVENTORYPRICESHEETMANUFACTURER", {{"Description", "Hex", "Retail:"}, {"Price(s)", "Retail:", "$0.45"}}},
        {"PRN:INVENTORYPRICESHEETCATEGORY", {{"Description", "Hex", "Retail:"}, {"Price(s)", "Retail:", "$0.45"}}},
        {"PRN:INVENTORYPRICESHEETDESCRIPTION", {{"Stock", "BOLT-10", "Retail:"}, {"Price(s)", "Retail:", "$0.45"}}},
        {"PRN:INVENTORYPRICESHEETSTOCKNOPORTRAIT", {{"Description", "Hex", "Retail:"}, {"Price(s)", "Retail:", "$0.45"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.procedure);
        const std::vector<Word> ws = page_one(c.procedure);
        const Word *company = last(ws, "Northwind"), *title = last(ws, "Listing");
        ASSERT_TRUE(company && title);
        EXPECT_LT(company->top, title->top);  // the title under the letterhead
        for (const Column& col : c.columns) {
            SCOPED_TRACE(col.heading);
            const Word *heading = last(ws, col.heading), *value = last(ws, col.value), *next = last(ws, col.next);
            ASSERT_TRUE(heading && value && next);
            EXPECT_LT(heading->top, value->top);
            const double middle = (heading->left + heading->right) / 2;
            EXPECT_GE(middle, value->left);
            EXPECT_LT(middle, next->left);
        }
        // The picture's heading right of the prices, on the members that show it.
        if (const Word* picture = last(ws, "Picture")) {
            EXPECT_EQ(std::string(c.procedure).find("PORTRAIT"), std::string::npos);
            EXPECT_GT(picture->left, last(ws, "$0.45")->right);
        }
    }
}

}  // namespace
}  // namespace reports_test
