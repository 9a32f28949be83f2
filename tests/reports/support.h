#pragma once
// Report tests: a data folder with invoices, the output captured as page text, and the
// expected text of each case in expected/<case>.txt (REPORTS_UPDATE_EXPECTED=1 rewrites them).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <fstream>
#include <map>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/tags/tag_files.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/picture.h"
#include "platform/rt/print/page.h"
#include "platform/rt/print/printer.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "tests/support/fixture_data.h"
#include "tests/support/golden.h"
#include "tests/support/posting.h"
#include "tests/tables/fixture.h"

namespace reports_test {

// A day as the pages print it, without the space "@d2" pads a one-digit month with: a page
// keeps its own spacing whatever the month of the run.
inline std::string shown_day(int32_t day) { return rt::trim(rt::FORMAT(double(day), "@d2")); }

// The run date changes daily: the pages show it as TODAY.
inline std::vector<std::string> dated(std::vector<std::string> pages) {
    const std::string today = shown_day(rt::TODAY());
    for (auto& p : pages)
        for (size_t at; (at = p.find(today)) != std::string::npos;) p.replace(at, today.size(), "TODAY");
    return pages;
}

inline bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

using golden::join_pages;
using golden::page_text;
using golden::pages_text;

// Compares with expected/<name>.txt.
inline void expect_pages(const std::string& name, const std::vector<std::string>& pages) {
    golden::expect_pages("tests/reports/expected", name, pages);
}

// What the runs sent to the printer, the previewer and the PDF writer.
struct Output {
    struct Job {
        std::vector<std::string> pages;
        std::vector<rt::print::Page> drawn;  // the page files as printed
        rt::print::PrinterSettings printer;
        std::string title;
    };
    std::mutex m;
    std::condition_variable printed_cv;
    std::vector<Job> printed;
    std::vector<Job> previewed;
    std::vector<std::pair<std::string, std::vector<std::string>>> pdfs;  // path, pages
    int preview_answer = 1;
    bool print_fails = false;
    std::string print_to;  // a printer that writes this file (as with no printer at all)
    // The PDF writer used (the Qt one in tests that link it); none: a small file stands in.
    std::function<rt::print::PrintResult(const rt::print::PageList&, const std::string&)> pdf_writer;
    // Waits until `n` jobs were printed by a report running on a thread of its own; false after
    // `timeout`. What was printed may be read after it without the lock.
    bool wait_printed(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::unique_lock lock(m);
        return printed_cv.wait_for(lock, timeout, [&] { return printed.size() >= n; });
    }
};

// Installs the capture for the life of the object.
class Capture {
public:
    Capture() {
        rt::print::OutputBackend b;
        b.print = [this](const rt::print::PageList& pages, const rt::print::PrinterSettings& s, const std::string& title) {
            std::lock_guard lock(out.m);
            if (out.print_fails) return rt::print::PrintResult{false, "printer is out of paper", {}};
            Output::Job j{pages_text(pages), {}, s, title};
            for (const auto& n : pages)
                if (auto p = rt::print::Page::load(n)) j.drawn.push_back(std::move(*p));
            out.printed.push_back(std::move(j));
            out.printed_cv.notify_all();
            return rt::print::PrintResult{true, {}, out.print_to};
        };
        b.write_pdf = [this](const rt::print::PageList& pages, const std::string& path) {
            {
                std::lock_guard lock(out.m);
                out.pdfs.push_back({path, pages_text(pages)});
            }
            if (out.pdf_writer) return out.pdf_writer(pages, path);
            std::ofstream(path) << "%PDF-1.4\n";
            return rt::print::PrintResult{true, {}, path};
        };
        b.supported = [](const std::string&, int) { return false; };
        rt::print::set_output_backend(b);
        rt::print::set_preview_handler([this](const rt::print::PreviewRequest& r) {
            std::lock_guard lock(out.m);
            Output::Job j{pages_text(r.pages), {}, rt::print::PRINTER(), r.title};
            out.previewed.push_back(std::move(j));
            return out.preview_answer;
        });
    }
    ~Capture() {
        // A report still running would print into a capture that is gone.
        EXPECT_TRUE(rt::wait_all_threads(std::chrono::minutes(2)));
        rt::print::set_output_backend({});
        rt::print::set_preview_handler({});
    }
    Output out;
};

struct Line {
    std::string stock;
    double quantity = 1, price = 0;
    std::string description;
    std::string serial = {};
    double line_discount = 0;
    std::string comments = {};
    bool list_contents = false;  // a kit's line that prints its contents
};

struct Invoice {
    int32_t no = 0;
    std::string customer;
    std::vector<Line> lines;
    bool quote = false;
    double rate = 1;
};

class ReportFixture : public tables_test::TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        GLO.PRINTPREVIEW = 0;
        GLO.SENDEMAIL = 0;
        GLO.THREADNO = 0;
        GLO.STARTUP = 0;
        GLO.PRINTCHOICE = 0;
        GLO.PAPERSIZE = 0;
        set_report_setup([](SetRepRecord&) {});
    }

    // Record 1 of the report setup with the captions the setup form starts with, then `edit`.
    template <class F>
    void set_report_setup(F edit) {
        ASSERT_EQ(ACCESS_SETREP->Open(), abc::Level::Benign);
        SER = {};
        SER.RECORDNO = 1;
        const bool exists = ACCESS_SETREP->TryFetch(SER_RecordNo_Key) == abc::Level::Benign;
        if (!exists) {
            SER = {};
            SER.RECORDNO = 1;
            default_captions(SER);
        }
        edit(SER);
        if (exists) { ASSERT_EQ(ACCESS_SETREP->Update(), abc::Level::Benign); }
        else ASSERT_EQ(ACCESS_SETREP->Insert(), abc::Level::Benign);
        ACCESS_SETREP->Close();
    }
    // The report setup's "Print Preview all Reports before Printing", which a run reads as it starts.
    void preview_setting(bool on) {
        set_report_setup([on](SetRepRecord& s) { s.PRINTPREVIEW = on ? 1 : 0; });
    }
    template <class F>
    void set_company(F edit) {
        ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
        SET = {};
        SET.RECORDNO = 1;
        ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
        edit(SET);
        ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
        ACCESS_SETUP->Close();
    }

    // Runs `procedure` on a thread of its own; when `dates`, answers its date prompt with the range.
    void run_with_dates(const std::string& procedure, bool dates, const char* start = "03/01/2026",
                        const char* end = "03/31/2026") {
        int t = rt::START([procedure] { rt::call_procedure(procedure); });
        if (dates) {
            auto w = ui->wait_window("Select Dates...");
            EXPECT_TRUE(w);
            if (w) {
                EXPECT_TRUE(w.type("?GLO:STARTDATE", start));
                EXPECT_TRUE(w.type("?GLO:ENDDATE", end));
                EXPECT_TRUE(w.press("?OK"));
            }
        }
        // Long enough for a loaded machine: what the run printed is read only after it ended.
        ASSERT_TRUE(rt::wait_thread(t, std::chrono::minutes(2)));
    }

    // A listing whose sort cannot write its files prints nothing and says why (its message box's
    // caption `caption`).
    void expect_unsorted_refusal(const std::string& procedure, const std::string& caption) {
        ui->expect_message(caption, rt::Button::Ok);
        Capture cap;
        EXPECT_TRUE(rt::call_procedure(procedure));
        EXPECT_EQ(GLOBALRESPONSE, 2);
        EXPECT_TRUE(cap.out.printed.empty());
        ASSERT_FALSE(ui->messages().empty());
        const std::string text = ui->messages().back().request.text;
        EXPECT_NE(text.find("cannot be put in order"), std::string::npos) << text;
        EXPECT_NE(text.find("no such folder"), std::string::npos) << text;
        EXPECT_NE(text.find("not printed"), std::string::npos) << text;
    }

    static void default_captions(SetRepRecord& s) {
        auto both = [](auto& a, auto& b, const char* t) { a = t, b = t; };
        both(s.DATESTRING, s.DATESTRING1, "Date:");
        both(s.CUSTOMERNOSTRING, s.CUSTOMERNOSTRING1, "Customer #:");
        both(s.SALESIDSTRING, s.SALESIDSTRING1, "Sales ID#:");
        both(s.TAXNOSTRING, s.TAXNOSTRING1, "Tax #:");
        both(s.ABNSTRING, s.ABNSTRING1, "ABN:");
        both(s.SUBTOTALSTRING, s.SUBTOTALSTRING1, "SubTotal:");
        both(s.DISCSTRING, s.DISCSTRING1, "Disc:");
        both(s.DISCTOTALSTRING, s.DISCTOTALSTRING1, "Disc Total:");
        both(s.LABORSTRING, s.LABORSTRING1, "Labor:");
        both(s.SHIPPINGSTRING, s.SHIPPINGSTRING1, "Shipping:");
        both(s.STATETAXSTRING, s.STATETAXSTRING1, "State Tax:");
        both(s.GSTSTRING, s.GSTSTRING1, "GST:");
        both(s.CITYTAXSTRING, s.CITYTAXSTRING1, "City Tax:");
        both(s.TOTALSTRING, s.TOTALSTRING1, "Total:");
        both(s.PAIDSTRING, s.PAIDSTRING1, "Paid:");
        both(s.TOTALDUESTRING, s.TOTALDUESTRING1, "Total Due:");
        both(s.ITNOSTRING, s.ITNOSTRING1, "It #");
        both(s.STOCKNOSTRING, s.STOCKNOSTRING1, "Stock #");
        both(s.QUANTITYSTRING, s.QUANTITYSTRING1, "Quantity");
        both(s.UNITSTRING, s.UNITSTRING1, "Unit");
        both(s.DESCRIPTIONSTRING, s.DESCRIPTIONSTRING1, "Description");
        both(s.PRICESTRING, s.PRICESTRING1, "Price");
        both(s.AMOUNTSTRING, s.AMOUNTSTRING1, "Amount");
        both(s.QUOTESTRING, s.QUOTESTRING1, "QUOTE");
        both(s.INVOICESTRING, s.INVOICESTRING1, "INVOICE");
        both(s.INGROUP1STRING, s.INGROUP1STRING1, "SOLD TO");
        both(s.INGROUP2STRING, s.INGROUP2STRING1, "SHIP TO");
        both(s.ORDERNOSTRING, s.ORDERNOSTRING1, "Order #:");
        both(s.PHONESTRING, s.PHONESTRING1, "Phone:");
        both(s.PACKINGLISTSTRING, s.PACKINGLISTSTRING1, "PACKING LIST");
        s.PAGENODISPLAY = 1;
        s.PRINTSHIPPING = 1;
        s.COPIESINVOICE = 1;
    }

    // The company setup on file.
    static SetUpRecord company_setup() {
        SetUpRecord set{};
        EXPECT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
        SET = {};
        SET.RECORDNO = 1;
        if (ACCESS_SETUP->TryFetch(SET_RecordNo_Key) == abc::Level::Benign) set = SET;
        ACCESS_SETUP->Close();
        return set;
    }

    // Invoices with their plain taxable lines at `tax_rate`, saved as the invoice form saves them
    // under the company's tax system; `terms` sets what the invoice adds (shipping, discount,
    // other rates, a payment) before it is saved. A payment is then posted on its date as the
    // payment form posts it.
    void add_invoices(const std::vector<Invoice>& list, double tax_rate = 0.05,
                      const std::function<void(InvoiceRecord&)>& terms = {}) {
        for (const Invoice& inv : list) {
            InvoiceRecord doc{};
            doc.InvoiceNo = inv.no;
            doc.CustomerNo = inv.customer;
            doc.Date = 80000;
            doc.SalesmanNo = "boss";
            doc.Quotes = inv.quote ? 1 : 0;
            doc.CURRENCYRATE = inv.rate;
            doc.DISPLAYCURRENCYTYPE = "";
            doc.TAXRATE = tax_rate;
            if (terms) terms(doc);
            const double paid = doc.AmountPaid;
            doc.AmountPaid = doc.AmountOwed = 0;
            std::vector<DescriptionRecord> lines;
            int32_t item = 0;
            for (const Line& l : inv.lines) {
                // A serial number sold is one in stock, as the line form offers them.
                if (!l.serial.empty()) { ASSERT_TRUE(test_posting::add_serial(l.stock, l.serial)) << l.serial; }
                DescriptionRecord d{};
                d.ItemNo = ++item;
                d.StockNo = l.stock;
                d.QUANTITY = l.quantity;
                d.PRICE = l.price;
                d.LINEITEMDISCOUNT = l.line_discount;
                d.DESCRIPTION = l.description;
                d.SERIALNO = l.serial;
                d.COMMENTS = l.comments;
                d.LISTSPECIALITEM = l.list_contents ? 1 : 0;
                d.PACKAGESIZE = "Each";
                d.TAXABLE = 1;
                lines.push_back(d);
            }
            reports_fixture::post_invoice(doc, lines);
            if (paid != 0) {
                ASSERT_FALSE(inv.quote) << "quote " << inv.no << " paid: no payment lands on a quote";
                ASSERT_TRUE(test_posting::post_payment(inv.no, inv.customer, paid, doc.Date)) << "invoice " << inv.no;
            }
        }
        reports_fixture::expect_checked("the invoices added");
    }

    // Changes one stored invoice's terms as the invoice form saves them.
    template <class F>
    void edit_invoice(int32_t no, F edit) {
        InvoiceRecord doc = test_posting::invoice_on_file(no);
        ASSERT_EQ(doc.InvoiceNo, no);
        edit(doc);
        test_posting::total_stored(doc);
        const abc::Failure f = postings::sales::save_document(doc).failure;
        ASSERT_FALSE(f) << "invoice " << no << ": " << f->text;
    }

    std::string printed_mark(int32_t no) {
        EXPECT_EQ(ACCESS_INVOICE->Open(), abc::Level::Benign);
        INV = {};
        INV.InvoiceNo = no;
        EXPECT_EQ(ACCESS_INVOICE->Fetch(INV_InvoiceNo_Key), abc::Level::Benign);
        std::string mark = INV.PRINTED;
        ACCESS_INVOICE->Close();
        return mark;
    }

    void tag_invoice(int32_t no) { SETTAG_(3, no); }
};

}  // namespace reports_test
