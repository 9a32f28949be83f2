// Packing lists run headless against the fixture data folder data/invoices.txt; the text of
// every page is compared with expected/<case>.txt.
#include "tests/support/source_tree.h"
#include <algorithm>
#include <chrono>
#include <thread>

#include "data/globals/modes.h"
#include "platform/rt/file/file.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "reports/packing/packing_list.h"
#include "tests/reports/support.h"
#include "tests/support/fixture_data.h"

namespace reports_test {
namespace {

// Built from the source tree's path, so loading the data does not depend on the folder the test
// runs in.
const std::filesystem::path kHere = test_support::source_tree() / "tests/reports_packing";

void expect_case(const std::string& name, const std::vector<std::string>& pages) {
    golden::expect_pages("tests/reports_packing/expected", name, pages);
}

// The page total and number in a page footer ("Page | 2 | of | 3").
std::string footer_of(const std::string& page) {
    // Takes the text from the first "Page |" up to the end of that line. With no line break after
    // it, the count passed to substr is larger than what is left, and substr stops at the end of
    // the page. A page without a footer gives an empty string, so the caller's comparison fails
    // instead of substr throwing.
    const auto at = page.find("Page |");
    return at == std::string::npos ? std::string() : page.substr(at, page.find('\n', at) - at);
}

// The report setup's captions, the customers' second language included.
void captions(SetRepRecord& s) {
    s.LOCATIONSTRING = "Location";
    s.PACKINGLISTSTRING1 = "BON DE LIVRAISON";
    s.INGROUP1STRING1 = "VENDU A";
    s.INGROUP2STRING1 = "EXPEDIE A";
    s.ITNOSTRING1 = "No";
    s.STOCKNOSTRING1 = "Article";
    s.QUANTITYSTRING1 = "Quantite";
    s.UNITSTRING1 = "Unite";
    s.LOCATIONSTRING1 = "Endroit";
    s.DESCRIPTIONSTRING1 = "Designation";
    s.SALESIDSTRING1 = "Vendeur:";
    s.ORDERNOSTRING1 = "Commande:";
    s.TAXNOSTRING1 = "TPS:";
}

// One start of a label report. startup is the value of GLO.STARTUP during that call, kept because
// the global can change again before the test looks.
struct LabelCall {
    std::string name;
    int startup;
};

// Loads the invoices and registers recorders under the names of the three label reports, so a test
// can tell which labels a list started without printing any. A test adjusts the setup and the GLO
// fields first, then creates a Capture, runs the list and reads cap.out and labels().
class PackingTest : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        reports_fixture::load(kHere / "data/invoices.txt");
        // The empty edit still stores the captions, so a test that never calls setup itself prints
        // with them too.
        setup([](SetRepRecord&) {});
        GLO.DATENAME = "@d2";
        GLO.CURRENCYNAME2 = "@n9.2";
        // The label reports, as far as the lists see them.
        for (const char* name : {"PRN:CUSTOMERLABEL", "PRN:CUSTOMERLABELWITHBARCODE", "PRN:INVOICELABEL"})
            rt::register_procedure({name, "", "", [this, n = std::string(name)] {
                                        // The recorder takes the lock because a list may run on a
                                        // thread of its own and start its labels from there. It
                                        // notes GLO.STARTUP at once, as the caller's choice is
                                        // only certain to be readable during the call.
                                        std::lock_guard lock(m_);
                                        labels_.push_back({n, GLO.STARTUP});
                                    }});
    }
    void TearDown() override {
        // The recorders hold a pointer to this fixture. Procedures that do nothing are registered
        // under the same names before it goes away, or a later call by name would write into a
        // destroyed object.
        for (const char* name : {"PRN:CUSTOMERLABEL", "PRN:CUSTOMERLABELWITHBARCODE", "PRN:INVOICELABEL"})
            rt::register_procedure({name, "", "", [] {}});
        ReportFixture::TearDown();
    }

    template <class F>
    void setup(F edit) {
        // Captions go in first and the test's edit runs after them, so an edit can override a
        // caption as well as set switches.
        set_report_setup([&](SetRepRecord& s) {
            captions(s);
            edit(s);
        });
    }

    // Lines 1..n added to an invoice as the line form stores them, the invoice saved again.
    void add_lines(int32_t invoice, int n) {
        // Every value follows from the line number, so a line printed out of place shows in the
        // text. For n = 5 the locations run R-1, R-2, R-3, R-0, R-1, and the quantities 1 to 5 add
        // up to 15.
        std::vector<DescriptionRecord> lines;
        for (int i = 1; i <= n; ++i) {
            DescriptionRecord l{};
            l.ItemNo = i;
            l.StockNo = "PART-" + std::to_string(i);
            l.QUANTITY = i;
            l.PACKAGESIZE = "Each";
            l.LOCATION = "R-" + std::to_string(i % 4);
            l.DESCRIPTION = "Part number " + std::to_string(i);
            lines.push_back(l);
        }
        reports_fixture::add_lines(invoice, lines);
        reports_fixture::expect_checked("invoice " + std::to_string(invoice) + " with its lines added");
    }

    // Hands out a copy made under the lock, so a test can walk it without holding m_ while a list
    // is still running.
    std::vector<LabelCall> labels() {
        std::lock_guard lock(m_);
        return labels_;
    }

    // Guards labels_ between the test and the threads the lists run on. It is not recursive: code
    // that holds it must not start a list, since the recorder locks it again.
    std::mutex m_;
    std::vector<LabelCall> labels_;
};

TEST_F(PackingTest, OneInvoiceWithSerialBackOrderMemoAndTaxNumbers) {
    setup([](SetRepRecord& s) {
        s.ADDMEMOPICKLIST = 1;
        s.PRINTTOTALITEMS = 1;
        s.DISPLAYBACKORDER = 1;
        s.DISPLAYTAXNO = 1;
        // The invoice document offers these; the list it starts must not ask again.
        s.PRINTCUSTOMERADDRESSLABEL = 1;
        s.PRINTINVOICELABELS = 1;
    });
    Capture cap;
    // Answer 1 sends the previewed list on to the printer, which is why this one run leaves an
    // entry in both previewed and printed. Answer 0, used further down, is a preview that is
    // closed.
    cap.out.preview_answer = 1;
    preview_setting(true);
    GLO.INVOICENO = 3;
    PRN_INVOICEPICKLIST();
    EXPECT_EQ(GLOBALRESPONSE, 1);
    ASSERT_EQ(cap.out.previewed.size(), 1u);
    expect_case("single_invoice_3", cap.out.previewed[0].pages);
    ASSERT_EQ(cap.out.printed.size(), 1u);
    EXPECT_EQ(cap.out.printed[0].title, "InvoicePickList");
    EXPECT_TRUE(labels().empty());
    EXPECT_TRUE(ui->messages().empty());
    // A packing list writes nothing back.
    EXPECT_EQ(printed_mark(3), "");
}

TEST_F(PackingTest, ReverseLayoutInTheCustomersLanguage) {
    // Invoice 5 has no lines in the data file, so they are added here before the list runs.
    add_lines(5, 2);
    set_company([](SetUpRecord& s) { s.DISPLAYTAXTYPE = "Canadian (HST)"; });
    setup([](SetRepRecord& s) { s.ADDMEMOPICKLIST = 1; });
    Capture cap;
    GLO.INVOICENO = 5;
    PRN_INVOICEPICKLISTREVERSE();
    EXPECT_EQ(GLOBALRESPONSE, 1);
    ASSERT_EQ(cap.out.printed.size(), 1u);
    expect_case("single_reverse_invoice_5", cap.out.printed[0].pages);
}

TEST_F(PackingTest, PreprintedFormsGetTheDataOnly) {
    setup([](SetRepRecord& s) { s.ADDMEMOPICKLIST = 1; });
    Capture cap;
    // The procedure takes no arguments: both the form choice and the invoice number reach it
    // through GLO and must be set before the call.
    GLO.PRINTCHOICE = 1;
    GLO.INVOICENO = 7;
    PRN_INVOICEPICKLIST();
    ASSERT_EQ(cap.out.printed.size(), 1u);
    expect_case("single_preprinted_invoice_7", cap.out.printed[0].pages);
}

TEST_F(PackingTest, InvoiceWithoutLinesAndALogoOfTheSizeTheReverseLayoutLacks) {
    setup([](SetRepRecord& s) {
        s.ADDMEMOPICKLIST = 1;
        s.NETWORKPATH = "logo.png";
        s.LOGOSIZE = 2;
    });
    Capture cap;
    GLO.INVOICENO = 5;  // no lines
    PRN_INVOICEPICKLISTREVERSE();
    ASSERT_EQ(cap.out.printed.size(), 1u);
    ASSERT_EQ(cap.out.printed[0].pages.size(), 1u);
    const std::string& page = cap.out.printed[0].pages[0];
    // Header and memo print; with a logo file the title stays hidden whatever the logo's size.
    EXPECT_NE(page.find("00000005"), std::string::npos) << page;
    EXPECT_NE(page.find(" 8698: Fragile."), std::string::npos) << page;
    // The caption of the list number belongs to the header, not the title, so it is expected even
    // though the title is hidden.
    EXPECT_NE(page.find("PACKING LIST #:"), std::string::npos) << page;
    EXPECT_EQ(page.find("BON DE LIVRAISON"), std::string::npos) << page;
    EXPECT_EQ(page.find(" 3656:"), std::string::npos) << page;
}

// The single list does not stop at an unknown number: one job is still printed. The tagged list
// behaves differently when its invoices are gone, giving a message and no job.
TEST_F(PackingTest, AMissingInvoiceStillGivesTheFormAndHeader) {
    Capture cap;
    GLO.INVOICENO = 999;
    PRN_INVOICEPICKLIST();
    ASSERT_EQ(cap.out.printed.size(), 1u);
    expect_case("single_missing_invoice", cap.out.printed[0].pages);
}

TEST_F(PackingTest, TaggedListsInInvoiceOrderEachNumberingItsOwnPagesAlsoPrintingStraight) {
    add_lines(5, 35);
    setup([](SetRepRecord& s) {
        s.ADDMEMOPICKLIST = 1;
        s.PRINTTOTALITEMS = 1;
        s.DISPLAYTAXNO = 1;
    });
    // Tagged out of order on purpose, since the pages must come as 3, 5, 7. Invoice 5 with its 35
    // lines needs two pages and the others one each, so 1 + 2 + 1 makes the four pages and the
    // footers below.
    for (int32_t no : {7, 3, 5}) tag_invoice(no);
    SETTAG_(4, 3);  // another list's tag: not printed
    Capture cap;
    GLO.PRINTPREVIEW = 0;
    PRN_INVOICEPICKLISTTAGGED();
    EXPECT_EQ(GLOBALRESPONSE, 1);
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const auto& pages = cap.out.printed[0].pages;
    // Must stop the test on a mismatch: footers has four entries, and a fifth page would read past
    // its end.
    ASSERT_EQ(pages.size(), 4u);
    const char* footers[] = {"Page | 1 | of | 1", "Page | 1 | of | 2", "Page | 2 | of | 2", "Page | 1 | of | 1"};
    for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(footer_of(pages[i]), footers[i]) << "page " << i + 1;
    expect_case("tagged_invoices_3_5_7", pages);
    // The run leaves the tags alone.
    EXPECT_EQ(CNTTAG_(tags::TagInvoices), 3);
}

TEST_F(PackingTest, NoTaggedInvoiceNothingToPrint) {
    SETTAG_(tags::TagInvoices, 404);  // an invoice that is gone
    Capture cap;
    // The answer is lined up before the call because the message opens inside it. Response 2 then
    // tells the caller that nothing was printed, where a finished list leaves 1.
    ui->expect_message("NOTE...", rt::Button::Ok);
    PRN_INVOICEPICKLISTTAGGEDREVERSE();
    EXPECT_EQ(GLOBALRESPONSE, 2);
    EXPECT_TRUE(cap.out.printed.empty());
    EXPECT_TRUE(labels().empty());
}

// Labels need the tagged list, started with TaggedPickLists, and a list that was really printed.
// Each of the last three cases breaks one of these conditions and expects no label, though both
// label switches are on throughout.
TEST_F(PackingTest, LabelsFollowOnlyAListPrintedForTheTaggedSelection) {
    struct Case {
        const char* what;
        const char* procedure;  // reached by its exported name, as the selection starts it
        uint8_t startup;
        int preview;  // -1 print at once, else the previewer's answer
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"selection, printed", "PRN:INVOICEPICKLISTTAGGED", data::Startup::TaggedPickLists, -1,
         {"PRN:CUSTOMERLABEL", "PRN:INVOICELABEL"}},
        {"selection, reverse: one kind only", "PRN:INVOICEPICKLISTTAGGEDREVERSE", data::Startup::TaggedPickLists, 1,
         {"PRN:CUSTOMERLABEL"}},
        {"selection, preview closed", "PRN:INVOICEPICKLISTTAGGED", data::Startup::TaggedPickLists, 0, {}},
        {"called by a tagged document", "PRN:INVOICEPICKLISTTAGGED", data::Startup::TaggedDocuments, -1, {}},
        {"single list", "PRN:INVOICEPICKLIST", data::Startup::None, -1, {}},
    };
    setup([](SetRepRecord& s) {
        s.PRINTCUSTOMERADDRESSLABEL = 1;
        s.PRINTINVOICELABELS = 1;
    });
    tag_invoice(7);
    for (const Case& c : cases) {
        {
            // Calls recorded for the case before must not count for this one. The inner block
            // releases the lock before the list runs, as the recorder takes the same mutex and
            // would otherwise wait forever.
            std::lock_guard lock(m_);
            labels_.clear();
        }
        Capture cap;
        // A preview of -1 switches the previewer off, and the answer 1 is then only a filler. With
        // 0 or 1 the previewer is on and gets that value as its answer.
        cap.out.preview_answer = c.preview < 0 ? 1 : c.preview;
        preview_setting(c.preview >= 0);
        GLO.STARTUP = c.startup;
        GLO.INVOICENO = 7;
        // One message is answered for each label expected, so the reverse list lines up one answer
        // although both switches are set.
        for (size_t i = 0; i < c.labels.size(); ++i) ui->expect_message("Excuse me...", rt::Button::Ok);
        const rt::ProcedureInfo* p = rt::find_procedure(c.procedure);
        ASSERT_NE(p, nullptr) << c.procedure;
        p->run();
        std::vector<std::string> got;
        for (const auto& l : labels()) got.push_back(l.name);
        // Compared unsorted, so the customer label must also come before the invoice label.
        EXPECT_EQ(got, c.labels) << c.what;
        // The list changes GLO.STARTUP from TaggedPickLists to CustomerAddressLabels before it
        // starts the customer label, which comes first. The guard keeps [0] off an empty vector in
        // the cases without labels.
        if (!got.empty()) {
            EXPECT_EQ(labels()[0].startup, data::Startup::CustomerAddressLabels) << c.what;
        }
    }
    // Messages add up over the whole loop: 2 for the printed selection, 1 for the reverse one and
    // 0 for the other three.
    EXPECT_EQ(ui->messages().size(), 3u);
}

TEST_F(PackingTest, WithTheInvoiceDocumentsTheLabelsAreAskedOnce) {
    setup([](SetRepRecord& s) {
        // Makes each invoice document start a packing list as well. Both could offer the labels,
        // and the test shows that only one of them does.
        s.PICKLIST = 1;
        s.PRINTCUSTOMERADDRESSLABEL = 1;
        s.PRINTINVOICELABELS = 1;
    });
    struct Case {
        const char* document;
        uint8_t startup;
    };
    for (const Case c : {Case{"PRN:INVOICE", data::Startup::None}, Case{"PRN:INVOICETAGGED", data::Startup::TaggedDocuments}}) {
        {
            std::lock_guard lock(m_);
            labels_.clear();
        }
        tag_invoice(3);
        tag_invoice(7);
        Capture cap;
        GLO.PRINTPREVIEW = 0;
        GLO.STARTUP = c.startup;
        GLO.INVOICENO = 3;
        ui->expect_message("Excuse me...", rt::Button::Ok);
        ui->expect_message("Excuse me...", rt::Button::Ok);
        const rt::ProcedureInfo* p = rt::find_procedure(c.document);
        ASSERT_NE(p, nullptr) << c.document;
        p->run();
        // Nothing may be read before this: a list still running could add to labels_ and cap.out,
        // and cap is destroyed at the end of each pass.
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(30)));  // the single list runs on its own
        std::vector<std::string> got;
        for (const auto& l : labels()) got.push_back(l.name);
        // The document and its list may run on different threads, so the order of the calls is not
        // part of the check.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, (std::vector<std::string>{"PRN:CUSTOMERLABEL", "PRN:INVOICELABEL"})) << c.document;
        std::vector<std::string> titles;
        for (const auto& j : cap.out.printed) titles.push_back(j.title);
        // Two invoices are tagged and the count is still 1, because the tagged list prints its
        // invoices as a single job.
        EXPECT_EQ(std::count(titles.begin(), titles.end(), "InvoicePickList"), 1) << c.document;
    }
    // Two questions for each of the two documents. A list that asked again would raise the number.
    EXPECT_EQ(ui->messages().size(), 4u);
}

TEST_F(PackingTest, CancelledTaggedListOffersNoLabels) {
    // Enough lines to keep the walk going while the test waits for the first page and presses
    // Cancel.
    add_lines(5, 2000);
    tag_invoice(5);
    setup([](SetRepRecord& s) { s.PRINTINVOICELABELS = 1; });
    Capture cap;
    GLO.PRINTPREVIEW = 0;
    GLO.STARTUP = data::Startup::TaggedPickLists;
    // Runs on its own thread because the test has to press a button in the progress window while
    // the list is being made.
    const int thread = rt::START(PRN_INVOICEPICKLISTTAGGED);
    auto w = ui->wait_window("Printing Report");
    ASSERT_TRUE(w);
    // Cancel once a page is finished: pages as files here, so the test can see them come.
    rt::print::set_page_memory_budget(0);
    // Restores the memory budget on each way out of the test, including the early return of a
    // failed ASSERT, so later tests do not write their pages to files.
    struct Budget {
        ~Budget() { rt::print::set_page_memory_budget(rt::print::kPageMemoryBudget); }
    } put_back;
    auto pages_written = [] {
        std::error_code ec;
        int n = 0;
        // If the folder cannot be opened, ec is set and the count stays 0, so the loop below
        // simply tries again.
        for (auto it = std::filesystem::directory_iterator(rt::print::page_folder(), ec);
             !ec && it != std::filesystem::directory_iterator(); ++it)
            ++n;
        return n;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pages_written() == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), until);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Cancel asks for confirmation, and the Yes has to be waiting before the button is pressed.
    ui->expect_message("Question", rt::Button::Yes);
    ASSERT_TRUE(w.press("?PROGRESS:CANCEL")) << "the walk ended before Cancel";
    ASSERT_TRUE(rt::wait_thread(thread, std::chrono::seconds(60)));
    EXPECT_TRUE(labels().empty());
    // What was made before the cancel still went to the printer, numbered as far as it got.
    ASSERT_EQ(cap.out.printed.size(), 1u);
    ASSERT_FALSE(cap.out.printed[0].pages.empty());
    // The marker ?PP? must be replaced even in a list cut short. The last page is checked because
    // that is where the walk ended.
    EXPECT_EQ(cap.out.printed[0].pages.back().find("?PP?"), std::string::npos);
}

}  // namespace
}  // namespace reports_test
