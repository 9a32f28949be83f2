// Worked invoices under each tax system entered as a clerk enters them (customer, discount
// before or after the lines, lines through the line form, shipping through its window), saved,
// printed to PDF and credited in full or in part through the credit memo form; and a purchase
// order. Every expected figure below was worked out by hand from the rates and prices of the
// fixture: each tax and each discount of a document rounded once, to the cent, halves away from
// zero; none comes from the code under test.
#include <filesystem>
#include <functional>
#include <regex>
#include <tuple>

#include "data/globals/globals.h"
#include "platform/printout/output.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/print/printer.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "tables/credits/credit_windows.h"
#include "tables/purchasing/windows.h"
#include "tables/sales/invoice_windows.h"
#include "tests/reports/qt_pdf.h"
#include "tests/money_docs/documents_fixture.h"
#include "tests/reports/support.h"

void PRN_INVOICE();
void PRN_CREDITMEMO();
void PRN_PURCHASEORDER();

namespace {

using rt::ui::headless::Driven;

using reports_test::pdf_text;
[[maybe_unused]] auto* const env = testing::AddGlobalTestEnvironment(new reports_test::QtEnvironment);

// The figure stands on its own in the text (not as the tail of a longer number).
bool shows(const std::string& text, const std::string& figure) {
    const std::string escaped = std::regex_replace(figure, std::regex(R"([.])"), R"(\.)");
    return std::regex_search(text, std::regex("(^|[^0-9.,])" + escaped + "($|[^0-9])"));
}

struct Line {
    const char* stock;
    const char* quantity;
    const char* item_discount = "";
    bool taxable = true;
};
struct Discount {
    const char* value = "";  // "" none
    bool percent = true;
    bool after_lines = false;
};
struct Shipping {
    const char* charge = "";  // "" none
    bool taxed = false;
};
struct Expected {
    double tax, gst, county, city, total_discount, total;
};
struct Case {
    const char* name;
    const char* system;
    bool exempt;
    Discount discount;
    std::vector<Line> lines;
    Shipping shipping;
    Expected invoice;
    std::vector<const char*> printed;  // figures the invoice's PDF shows
    int memo_row_deleted;               // 0: the whole invoice is credited
    double memo_total;
};

// Rates of the company setup, which the customer's blank rates fall back to.
void rates_for(SetUpRecord& s, const std::string& system) {
    s.CUSTOMERTAXRATE = s.GST = s.CUSTOMERCOUNTYTAXRATE = s.CUSTOMERCITYTAXRATE = 0;
    if (system == "United States (TAX)") {
        s.CUSTOMERTAXRATE = 0.0625, s.CUSTOMERCOUNTYTAXRATE = 0.01, s.CUSTOMERCITYTAXRATE = 0.005;
    } else if (system == "Canadian (GST/PST)") {
        s.CUSTOMERTAXRATE = 0.07, s.GST = 0.05;
    } else if (system == "Canadian (HST)") {
        s.CUSTOMERTAXRATE = 0.13;
    } else if (system == "European (VAT)") {
        s.CUSTOMERTAXRATE = 0.2;
    } else if (system == "International (GST)") {
        s.CUSTOMERTAXRATE = 0.15;
    } else if (system == "Australia (GST)") {
        s.CUSTOMERTAXRATE = 0.1;
    }
}

class WorkedDocuments : public money_docs::DocumentsFixture {
protected:
    void SetUp() override {
        DocumentsFixture::SetUp();
        printout::install();
        add_customers({{"C1", "Carter", "Cy"}});
        ASSERT_EQ(ACCESS_STOCK->Open(), abc::Level::Benign);
        // A and B taxable, N not; all GST-taxable. BIG is the largest price a line takes here.
        const struct {
            const char* no;
            double price;
            bool taxable;
        } items[] = {{"A", 10, true}, {"B", 4.99, true}, {"N", 20, false}, {"BIG", 9999999.99, true}};
        for (const auto& i : items) {
            STO = {};
            STO.StockNo = i.no;
            STO.Description = std::string("Item ") + i.no;
            STO.AmountInStock = 100;
            STO.Retail = i.price;
            STO.Cost = 1;
            STO.Taxable = i.taxable;
            STO.GST = 1;
            ASSERT_EQ(ACCESS_STOCK->Insert(), abc::Level::Benign);
        }
        ACCESS_STOCK->Close();
    }
    void TearDown() override {
        rt::print::set_output_backend({});
        rt::print::set_preview_handler({});
        DocumentsFixture::TearDown();
    }

    void company(const std::string& system, const std::function<void()>& more = {}) {
        make_setup(system);
        ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
        SET.RECORDNO = 1;
        ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
        rates_for(SET, system);
        if (more) more();
        ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
        ACCESS_SETUP->Close();
    }
    void exempt(bool on) {
        read([&] {
            ACCESS_CUSTOMER->Open();
            CUS = {};
            CUS.CustomerNo = "C1";
            ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
            CUS.NoPSTTax = CUS.NoGSTTax = on;
            ASSERT_EQ(ACCESS_CUSTOMER->Update(), abc::Level::Benign);
            ACCESS_CUSTOMER->Close();
        });
    }
    InvoiceRecord stored_invoice(int32_t no) {
        InvoiceRecord out{};
        read([&] {
            ACCESS_INVOICE->Open();
            INV = {};
            INV.InvoiceNo = no;
            if (ACCESS_INVOICE->TryFetch(INV_InvoiceNo_Key) == abc::Level::Benign) out = INV;
            ACCESS_INVOICE->Close();
        });
        return out;
    }
    CreditRecord stored_memo(int32_t no) {
        CreditRecord out{};
        read([&] {
            ACCESS_CREDIT->Open();
            CRE = {};
            CRE.CreditMemoNo = no;
            if (ACCESS_CREDIT->TryFetch(CRE_CreditMemoNo_Key) == abc::Level::Benign) out = CRE;
            ACCESS_CREDIT->Close();
        });
        return out;
    }
    void close(Driven& w, const char* button) {
        ASSERT_TRUE(w.press(button));
        ASSERT_TRUE(ui->wait_closed(w));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
    }
    void discount(Driven& w, const Discount& d) {
        ASSERT_TRUE(w.check("?INV:USEPERCENTDISCOUNT", d.percent));
        ASSERT_TRUE(w.type("?INV:CUSTOMERDISCOUNT", d.value));
    }
    void add_lines(Driven& w, const std::vector<Line>& lines) {
        ASSERT_TRUE(w.press("?INSERT"));
        auto f = ui->wait_window("Add Items to the Invoice...");
        ASSERT_TRUE(f);
        for (const auto& l : lines) {
            ASSERT_TRUE(f.type("?DEC:STOCKNO", l.stock));
            ASSERT_TRUE(f.type("?DEC:QUANTITY", l.quantity));
            if (*l.item_discount) { ASSERT_TRUE(f.type("?DEC:LINEITEMDISCOUNT", l.item_discount)); }
            ASSERT_TRUE(f.check("?DEC:TAXABLE", l.taxable));
            ASSERT_TRUE(f.press("?OK"));
        }
        ASSERT_TRUE(f.press("?CANCEL"));
        ASSERT_TRUE(ui->wait_closed(f));
    }
    void shipping(Driven& w, const Shipping& s, bool delivery) {
        ASSERT_TRUE(w.press("?SHIPPINGBUTTON"));
        auto f = ui->wait_window(delivery ? "Invoice Delivery Information" : "Invoice Shipping Information");
        ASSERT_TRUE(f);
        ASSERT_TRUE(f.check("?INV:ADDSHIPPING", true));
        if (s.taxed) { ASSERT_TRUE(f.check("?INV:TAXSHIPPING", true)); }
        ASSERT_TRUE(f.type("?INV:SHIPPING", s.charge));
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_TRUE(ui->wait_closed(f));
    }

    // The invoice entered and saved; returns its number.
    int32_t enter_invoice(const Case& c) {
        rt::START([] {
            GLO.NEWINVOICE = 1;
            UPD_INVOICE();
        });
        auto w = ui->wait_window("Add an Invoice...");
        EXPECT_TRUE(w);
        if (!w) return 0;
        const int32_t no = int32_t(rt::to_number(w.text("?INV:INVOICENO")));
        EXPECT_TRUE(w.type("?INV:CUSTOMERNO", "C1"));
        if (*c.discount.value && !c.discount.after_lines) discount(w, c.discount);
        add_lines(w, c.lines);
        if (*c.discount.value && c.discount.after_lines) discount(w, c.discount);
        if (*c.shipping.charge) shipping(w, c.shipping, std::string(c.system) == "European (VAT)");
        EXPECT_EQ(rt::trim(w.text("?INV:TOTALDUE")), rt::trim(rt::FORMAT(c.invoice.total, "@n-15.2")));
        close(w, "?OK");
        return no;
    }

    // A credit memo of the invoice through the credit memo form; returns its number.
    int32_t credit(int32_t invoice, int row_deleted) {
        rt::START([] {
            GLO.NEWCREDITMEMO = 1;
            UPD_CREDITMEMO();
        });
        auto w = ui->wait_window("Add a Credit Memo...");
        EXPECT_TRUE(w);
        if (!w) return 0;
        const int32_t no = int32_t(rt::to_number(w.text("?CRE:CREDITMEMONO")));
        ui->expect_message("Pardon me...", rt::Button::Yes);  // the whole invoice, lines and all
        EXPECT_TRUE(w.type("?CRE:INVOICENO", std::to_string(invoice)));
        if (row_deleted) {
            EXPECT_TRUE(w.select_row("?LIST", row_deleted));
            ui->expect_message("Excuse Me...", rt::Button::Yes);  // its goods leave stock again
            ui->expect_message("Confirm Delete", rt::Button::Yes);
            EXPECT_TRUE(w.press("?DELETE"));
        }
        close(w, "?OK");
        return no;
    }

    std::string invoice_pdf(int32_t no) {
        GLO.INVOICENO = no;
        GLO.SENDEMAIL = 1;
        ui->expect_message("Report Printed", rt::Button::Ok);  // where the PDF went
        PRN_INVOICE();
        GLO.SENDEMAIL = 0;
        char name[32];
        std::snprintf(name, sizeof name, "IN%08d.pdf", no);
        const auto path = std::filesystem::current_path() / "Pdf" / name;
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
        return pdf_text(path.string());
    }
};

const std::vector<Case>& cases() {
    static const std::vector<Case> list = {
        // A 3 x 10.00 = 30.00: state 1.875, county 0.30, city 0.15. N 20.00 untaxed. 5.00 off the
        // taxable 30.00 takes 0.3125, 0.05, 0.025 of tax with it. Shipping 8.00: 0.50, 0.08, 0.04.
        // State 2.0625 -> 2.06, county 0.33, city 0.165 -> 0.17. 50.00 - 5.00 = 45.00;
        // 45.00 + 8.00 + 2.06 + 0.33 + 0.17 = 55.56.
        {"US amount discount typed after the lines, untaxed line, taxed shipping", "United States (TAX)", false,
         {"5", false, true}, {{"A", "3"}, {"N", "1", "", false}}, {"8", true},
         {2.06, 0, 0.33, 0.17, 45.00, 55.56}, {"50.00", "5.00", "45.00", "8.00", "2.06", "0.33", "0.17", "55.56"}, 0, 55.56},
        // B 3 x 4.99 = 14.97 less 10 % (1.497) = 13.473: 0.8420625, 0.13473, 0.067365. A 10.00 less
        // 1.00 = 9.00: 0.5625, 0.09, 0.045. Discount 2.497 -> 2.50; state 1.4045625 -> 1.40, county
        // 0.22473 -> 0.22, city 0.112365 -> 0.11. Shipping 5.00 untaxed.
        // 22.47 + 5.00 + 1.40 + 0.22 + 0.11 = 29.20. Credit of A alone: 9.00 + 5.00 + 0.56 + 0.09 + 0.05 = 14.70.
        {"US percent discount before the lines, half cents, partial credit", "United States (TAX)", false,
         {"10", true, false}, {{"B", "3"}, {"A", "1"}}, {"5", false},
         {1.40, 0, 0.22, 0.11, 22.47, 29.20}, {"24.97", "2.50", "22.47", "5.00", "1.40", "0.22", "0.11", "29.20"}, 1, 14.70},
        // Exempt: no rate, no tax, shipping included. 9,999,999.99 + 10.00.
        {"US tax-exempt customer, the largest price, taxed shipping", "United States (TAX)", true, {},
         {{"BIG", "1"}}, {"10", true}, {0, 0, 0, 0, 9999999.99, 10000009.99}, {"9,999,999.99", "10.00", "10,000,009.99"},
         0, 10000009.99},
        // A 2 x 10.00 and N 20.00, 15 % typed afterwards: 17.00 each. GST 0.85 + 0.85, PST 1.19 (A only).
        // Shipping 6.00: GST 0.30, PST 0.42. GST 2.00, PST 1.61. 34.00 + 6.00 + 2.00 + 1.61 = 43.61.
        {"GST/PST percent discount typed after the lines, untaxed line, taxed shipping", "Canadian (GST/PST)", false,
         {"15", true, true}, {{"A", "2"}, {"N", "1", "", false}}, {"6", true},
         {1.61, 2.00, 0, 0, 34.00, 43.61}, {"40.00", "6.00", "34.00", "1.61", "2.00", "43.61"}, 0, 43.61},
        // B 4.99: GST 0.2495, PST 0.3493. A 4 x 10.00: GST 2.00, PST 2.80. 5.00 off the taxable 44.99:
        // GST 0.25, PST 0.35 less: GST 1.9995 -> 2.00, PST 2.7993 -> 2.80. 39.99 + 2.00 + 2.80 = 44.79.
        // Credit of A alone: its share of the 5.00 off, 5.00 x 40.00 / 44.99 = 4.44543 -> 4.45;
        // 35.55 + (2.00 - 0.22227 -> 1.78) + (2.80 - 0.31118 -> 2.49) = 39.82.
        {"GST/PST amount discount before the lines, half cents, partial credit", "Canadian (GST/PST)", false,
         {"5", false, false}, {{"B", "1"}, {"A", "4"}}, {},
         {2.80, 2.00, 0, 0, 39.99, 44.79}, {"44.99", "5.00", "39.99", "2.80", "2.00", "44.79"}, 1, 39.82},
        // A 10.00 less 5 % = 9.50: 1.235. B 4.99: 0.6487. Shipping 3.00: 0.39. 2.2737 -> 2.27.
        // 14.49 + 3.00 + 2.27 = 19.76.
        {"HST item discount with a half cent, taxed shipping", "Canadian (HST)", false, {},
         {{"A", "1", "5"}, {"B", "1"}}, {"3", true}, {2.27, 0, 0, 0, 14.49, 19.76},
         {"9.50", "4.99", "14.49", "3.00", "2.27", "19.76"}, 0, 19.76},
        // 9,999,999.99 x 0.13 = 1,299,999.9987 -> 1,300,000.00.
        {"HST the largest price taxed", "Canadian (HST)", false, {}, {{"BIG", "1"}}, {},
         {1300000.00, 0, 0, 0, 9999999.99, 11299999.99}, {"9,999,999.99", "1,300,000.00", "11,299,999.99"}, 0,
         11299999.99},
        // A 9.00 taxed 1.80, N 18.00 untaxed, shipping 4.00 untaxed: 27.00 + 4.00 + 1.80 = 32.80.
        // Credit of A alone: 9.00 + 4.00 + 1.80 = 14.80.
        {"VAT percent discount before the lines, untaxed line, untaxed shipping", "European (VAT)", false,
         {"10", true, false}, {{"A", "1"}, {"N", "1", "", false}}, {"4", false},
         {1.80, 0, 0, 0, 27.00, 32.80}, {"30.00", "3.00", "27.00", "4.00", "1.80", "32.80"}, 2, 14.80},
        // Exempt: 20.00 - 3.00 + 5.00 = 22.00.
        {"VAT tax-exempt customer, amount discount after the lines, taxed shipping", "European (VAT)", true,
         {"3", false, true}, {{"A", "2"}}, {"5", true}, {0, 0, 0, 0, 17.00, 22.00},
         {"20.00", "3.00", "17.00", "5.00", "22.00"}, 0, 22.00},
        // B 5 x 4.99 = 24.95: 3.7425 -> 3.74; 2.00 off takes 0.30: 3.44. 22.95 + 3.44 = 26.39.
        {"International amount discount after the lines, half cents", "International (GST)", false,
         {"2", false, true}, {{"B", "5"}}, {}, {3.44, 0, 0, 0, 22.95, 26.39}, {"24.95", "2.00", "22.95", "3.44", "26.39"},
         0, 26.39},
        // A 3 x 10.00 less 20 % = 24.00: 3.60; shipping 2.00: 0.30. 24.00 + 2.00 + 3.90 = 29.90.
        {"International percent discount typed after the lines, taxed shipping", "International (GST)", false,
         {"20", true, true}, {{"A", "3"}}, {"2", true}, {3.90, 0, 0, 0, 24.00, 29.90},
         {"30.00", "6.00", "24.00", "2.00", "3.90", "29.90"}, 0, 29.90},
        // Prices include the tax: A 2 x 10.00 = 20.00 stored, its tax 2.00 beside it; it prints as
        // 22.00 and the total adds no more: 22.00 + 5.00 = 27.00.
        {"Australia prices include the tax, shipping", "Australia (GST)", false, {}, {{"A", "2"}}, {"5", false},
         {2.00, 0, 0, 0, 20.00, 27.00}, {"22.00", "5.00", "27.00"}, 0, 27.00},
        // A 10.00 less 10 % = 9.00 + 0.90 prints 9.90; N 20.00 less 10 % = 18.00. 27.00 stored, 27.90
        // with the tax. Credit of A alone: 9.90.
        {"Australia percent discount before the lines, partial credit", "Australia (GST)", false, {"10", true, false},
         // The lines print whole with their tax (11.00, 20.00) and the footer takes the 10 % off: 31.00 - 3.10.
         {{"A", "1"}, {"N", "1", "", false}}, {}, {0.90, 0, 0, 0, 27.00, 27.90}, {"11.00", "20.00", "31.00", "3.10", "27.90"}, 2, 9.90},
    };
    return list;
}

TEST_F(WorkedDocuments, InvoicesPostPrintAndAreCreditedAsWorkedOutByHand) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        company(c.system);
        exempt(c.exempt);
        const double before = balance();
        const int32_t no = enter_invoice(c);
        ASSERT_GT(no, 0);
        const InvoiceRecord inv = stored_invoice(no);
        EXPECT_DOUBLE_EQ(inv.TAX, c.invoice.tax);
        EXPECT_DOUBLE_EQ(inv.GST, c.invoice.gst);
        EXPECT_DOUBLE_EQ(inv.COUNTYTAX, c.invoice.county);
        EXPECT_DOUBLE_EQ(inv.CITYTAX, c.invoice.city);
        EXPECT_DOUBLE_EQ(inv.TOTALDISCOUNT, c.invoice.total_discount);
        EXPECT_DOUBLE_EQ(inv.TOTALDUE, c.invoice.total);
        EXPECT_DOUBLE_EQ(inv.AmountOwed, c.invoice.total);
        EXPECT_DOUBLE_EQ(balance(), rt::round_cents(before + c.invoice.total));

        const std::string text = invoice_pdf(no);
        for (const char* figure : c.printed) EXPECT_TRUE(shows(text, figure)) << figure << "\n" << text;
        EXPECT_EQ(text.find("###"), std::string::npos) << text;  // no amount too wide for its field

        const int32_t memo = credit(no, c.memo_row_deleted);
        ASSERT_GT(memo, 0);
        EXPECT_DOUBLE_EQ(stored_memo(memo).TotalDue, c.memo_total);
        GLO.CREDITMEMONO = memo;
        GLO.SENDEMAIL = 1;
        ui->expect_message("Report Printed", rt::Button::Ok);  // where the PDF went
        PRN_CREDITMEMO();
        GLO.SENDEMAIL = 0;
        char name[32];
        std::snprintf(name, sizeof name, "CM%08d.pdf", memo);
        const std::string memo_text = pdf_text((std::filesystem::current_path() / "Pdf" / name).string());
        EXPECT_TRUE(shows(memo_text, rt::trim(rt::FORMAT(c.memo_total, "@n-15.2")))) << memo_text;
        EXPECT_DOUBLE_EQ(balance(), rt::round_cents(before + c.invoice.total - c.memo_total));
        if (!c.memo_row_deleted) { EXPECT_DOUBLE_EQ(balance(), before); }
        // Nothing below a cent is left on the balance.
        EXPECT_DOUBLE_EQ(balance(), rt::round_cents(balance()));
    }
}

// A new invoice takes its defaults from the setup as it stands when the invoice opens, on a
// thread of its own: shipping is taxed while the company taxes it, and not once it stops.
// A 10.00 at 20 % = 2.00; shipping 5.00 taxed 1.00: 18.00; untaxed: 17.00.
TEST_F(WorkedDocuments, ANewInvoiceTakesTheSetupAsItStandsWhenItOpens) {
    for (bool taxed : {true, false}) {
        SCOPED_TRACE(taxed);
        company("European (VAT)", [=] { SET.TAXSHIPPING = taxed; });
        const Case c{"", "European (VAT)", false, {}, {{"A", "1"}}, {"5", false}, {}, {}, 0, 0};
        Case expected = c;
        expected.invoice.total = taxed ? 18.00 : 17.00;
        const InvoiceRecord inv = stored_invoice(enter_invoice(expected));
        EXPECT_EQ(inv.TAXSHIPPING, taxed ? 1 : 0);
        EXPECT_DOUBLE_EQ(inv.TAX, taxed ? 3.00 : 2.00);
        EXPECT_DOUBLE_EQ(inv.TOTALDUE, expected.invoice.total);
    }
}

// A purchase order under "United States (TAX)" with taxes on orders: P 3 x 3.335 = 10.005 -> 10.01
// taxed 0.625625 -> 0.63, 0.1001 -> 0.10, 0.05005 -> 0.05; Q 2 x 1.00 untaxed; shipping 4.00 taxed
// 0.25, 0.04, 0.02. Tax 0.88, county 0.14, city 0.07: 12.01 + 4.00 + 1.09 = 17.10.
TEST_F(WorkedDocuments, APurchaseOrderTotalsAndPrintsAsWorkedOutByHand) {
    company("United States (TAX)", [] { SET.TAXPURCHASEORDER = 1; });
    add_vendor();
    read([] {
        ACCESS_STOCK->Open();
        for (auto [no, cost] : {std::pair{"P", 3.335}, std::pair{"Q", 1.0}}) {
            STO = {};
            STO.StockNo = no;
            STO.PartNo = std::string("P-") + no;
            STO.Description = std::string("Part ") + no;
            STO.Cost = cost;
            STO.Retail = 2 * cost;
            ASSERT_EQ(ACCESS_STOCK->Insert(), abc::Level::Benign);
        }
        ACCESS_STOCK->Close();
    });
    int32_t no = 0;
    auto f = new_order({{"P", "3", 1}, {"Q", "2", 0}}, no);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.press("?SHIPPINGBUTTON"));
    auto s = ui->wait_window("Purchase Order Shipping Information");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s.check("?PUR:ADDSHIPPING", true));
    ASSERT_TRUE(s.check("?PUR:TAXSHIPPING", true));
    ASSERT_TRUE(s.type("?PUR:SHIPPING", "4"));
    ASSERT_TRUE(s.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(s));
    EXPECT_EQ(rt::trim(f.text("?PUR:TOTALDUE")), "17.10");
    close(f, "?OK");

    PurOrderRecord o{};
    double owed = -1;
    read([&] {
        ACCESS_PURORDER->Open();
        PUR = {};
        PUR.POrderNo = no;
        if (ACCESS_PURORDER->TryFetch(PUR_POrderNo_Key) == abc::Level::Benign) o = PUR;
        ACCESS_PURORDER->Close();
        ACCESS_VENDOR->Open();
        VEN = {};
        VEN.Vendor = "Acme Supply";
        if (ACCESS_VENDOR->TryFetch(VEN_Vendor_Key) == abc::Level::Benign) owed = VEN.Balance;
        ACCESS_VENDOR->Close();
    });
    EXPECT_DOUBLE_EQ(o.COST, 12.01);
    EXPECT_DOUBLE_EQ(o.TAX, 0.88);
    EXPECT_DOUBLE_EQ(o.COUNTYTAX, 0.14);
    EXPECT_DOUBLE_EQ(o.CITYTAX, 0.07);
    EXPECT_DOUBLE_EQ(o.TOTALDUE, 17.10);
    EXPECT_DOUBLE_EQ(owed, 17.10);

    GLO.PURCHASEORDERNO = no;
    GLO.SENDEMAIL = 1;
    ui->expect_message("Report Printed", rt::Button::Ok);  // where the PDF went
    PRN_PURCHASEORDER();
    GLO.SENDEMAIL = 0;
    char name[32];
    std::snprintf(name, sizeof name, "PO%08d.pdf", no);
    const std::string text = pdf_text((std::filesystem::current_path() / "Pdf" / name).string());
    for (const char* figure : {"10.01", "2.00", "12.01", "4.00", "0.88", "0.14", "0.07", "17.10"})
        EXPECT_TRUE(shows(text, figure)) << figure << "\n" << text;
}

}  // namespace
