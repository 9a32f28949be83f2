#pragma once
#include "tests/support/folder_invariants.h"
#include "tests/support/posting.h"
// The invoice windows' fixture: two customers, stock with serial numbers, documents saved through
// the posting, and readers of the stock, serial numbers, balances, running totals and ledger rows
// they leave.
#include "tests/tables/fixture.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/rt/date.h"
#include "platform/rt/thread.h"
#include "tables/sales/invoice_browse.h"
#include "postings/sales.h"

namespace sales_test {

using namespace tables_test;
using namespace tables::sales;
using namespace postings::sales;
using rt::ui::headless::Driven;
using data::FileId;

class InvoiceBrowse : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        add_customers({{"C1", "Carter", "Cy", "", 0, "", "", "cy@carter.test"}, {"C2", "Dale", "Di", "Dale Ltd"}});
        stock("S1", 5);
        // SER's on hand is its two numbers in stock, added as the serial number form adds them.
        stock("SER", 0, true);
        ASSERT_TRUE(test_posting::add_serial("SER", "A1"));
        ASSERT_TRUE(test_posting::add_serial("SER", "B2"));
        ASSERT_EQ(invariants::describe(invariants::check_folder("data")), "") << "the invoice tests' folder";
    }
    void setup(const std::function<void()>& change) {
        ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
        SET.RECORDNO = 1;
        ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
        change();
        ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
        ACCESS_SETUP->Close();
    }
    void stock(const std::string& no, double on_hand, bool serials = false) {
        STO = {};
        STO.StockNo = no;
        STO.AmountInStock = on_hand;
        STO.SerialNoHistory = serials;
        ASSERT_TRUE(test_posting::add_stock_item(STO));
    }
    struct Doc {
        std::string customer;
        double total = 100;
        bool quote = false;
        double paid = 0;
        std::string cycle = {};
        std::string shipping_method = {};
        std::string memo = {};
        bool service = false;  // without goods: one service line carries the total
    };
    // A document saved through the posting, with a line of S1 (2 units) and one of SER (the first
    // serial number in stock).
    int32_t invoice(const Doc& d, bool lines = true) {
        InvoiceRecord doc{};
        doc.CustomerNo = d.customer;
        doc.LName = d.customer == "C1" ? "Carter" : "Dale";
        doc.Customer = d.customer == "C1" ? "Carter, Cy" : "Dale, Di";
        doc.Company = d.customer == "C2" ? "Dale Ltd" : "";
        doc.SalesmanNo = "boss";
        doc.Date = rt::TODAY();
        doc.Quotes = d.quote;
        doc.TAXRATE = 0.05;
        doc.USEPERCENTDISCOUNT = 1;
        doc.RETAIL = doc.TOTALDISCOUNT = d.total;
        doc.COST = d.total / 2;
        doc.TAX = d.total * 0.05;
        doc.TOTALDUE = d.total * 1.05;
        doc.AmountPaid = d.paid;
        doc.AmountOwed = doc.TOTALDUE - d.paid;
        doc.DISPLAYREBILLCYCLE = d.cycle.empty() ? "None" : d.cycle;
        doc.REBILL = !d.cycle.empty();
        doc.SHIPPINGMETHOD = d.shipping_method;
        doc.Memos = d.memo;
        ACCESS_INVOICE->Open();
        INV = {};  // a reserved number carries nothing of the buffer's last invoice
        EXPECT_EQ(ACCESS_INVOICE->PrimeAutoInc(), abc::Level::Benign);
        doc.InvoiceNo = INV.InvoiceNo;
        ACCESS_INVOICE->Close();
        auto r = save_document(doc);
        EXPECT_FALSE(r.failure);
        // The lines carry the document's figures: S1 its total (5 % tax on it), SER nothing.
        const SetUpRecord set = test_posting::setup_on_file();
        const domain::LineRules rules = domain::line_rules(set, doc, test_posting::customer_on_file(d.customer));
        if (!lines && d.service) {
            DescriptionRecord l{};
            l.InvoiceNo = doc.InvoiceNo;
            l.CustomerNo = d.customer;  // as the line form writes its invoice's customer
            l.DESCRIPTION = "Service";
            l.QUANTITY = 1;
            l.PRICE = d.total;
            l.TAXABLE = 1;
            l.Date = rt::TODAY();
            domain::compute_line(l, rules);
            EXPECT_FALSE(store_line(l, d.quote));
        }
        if (lines) {
            DescriptionRecord l{};
            l.InvoiceNo = doc.InvoiceNo;
            l.CustomerNo = d.customer;
            l.StockNo = "S1";
            l.QUANTITY = 2;
            l.PRICE = d.total / 2;
            l.TAXABLE = 1;
            l.Date = rt::TODAY();
            domain::compute_line(l, rules);
            EXPECT_FALSE(store_line(l, d.quote));
            // A serial number is sold once: the first still in stock (A1 first). With none left
            // the line form offers none to pick, and stores no line of SER.
            for (const char* n : {"A1", "B2"})
                if (serial_available(n)) {
                    l = {};
                    l.InvoiceNo = doc.InvoiceNo;
                    l.CustomerNo = d.customer;
                    l.StockNo = "SER";
                    l.QUANTITY = 1;
                    l.SERIALNO = n;
                    l.Date = rt::TODAY();
                    EXPECT_FALSE(store_line(l, d.quote));
                    break;
                }
        }
        return doc.InvoiceNo;
    }
    // A payment row against the invoice, as the payment form posts it (the row, the invoice's
    // amount paid and the balance together).
    void payment(int32_t no, const std::string& customer, double amount) {
        ASSERT_TRUE(test_posting::post_payment(no, customer, amount)) << "payment of invoice " << no;
    }

    double on_hand(const std::string& no) {
        ACCESS_STOCK->Open();
        STO = {};
        STO.StockNo = no;
        EXPECT_EQ(ACCESS_STOCK->TryFetch(STO_StockNo_Key), abc::Level::Benign);
        ACCESS_STOCK->Close();
        return STO.AmountInStock;
    }
    bool serial_available(const std::string& no) {
        ACCESS_SERIALNO->Open();
        SEN = {};
        SEN.STOCKNO = "SER";
        SEN.SERIALNO = no;
        EXPECT_EQ(ACCESS_SERIALNO->TryFetch(SEN_StockNo_Key), abc::Level::Benign);
        ACCESS_SERIALNO->Close();
        return SEN.COUNTER == 1 && SEN.INVOICENO == 0;
    }
    // The invoice a serial number of SER is sold to (0: none).
    int32_t serial_holder(const std::string& no) {
        ACCESS_SERIALNO->Open();
        SEN = {};
        SEN.STOCKNO = "SER";
        SEN.SERIALNO = no;
        EXPECT_EQ(ACCESS_SERIALNO->TryFetch(SEN_StockNo_Key), abc::Level::Benign);
        ACCESS_SERIALNO->Close();
        return SEN.COUNTER == 0 ? SEN.INVOICENO : 0;
    }
    double balance(const std::string& no) {
        ACCESS_CUSTOMER->Open();
        CUS.CustomerNo = no;
        EXPECT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
        ACCESS_CUSTOMER->Close();
        return CUS.Balance;
    }
    TotalInvRecord totals(int n) {
        ACCESS_TOTALINV->Open();
        TOT = {};
        TOT.RECORDNO = uint8_t(n);
        EXPECT_EQ(ACCESS_TOTALINV->TryFetch(TOT_RecordNo_Key), abc::Level::Benign);
        ACCESS_TOTALINV->Close();
        return TOT;
    }
    int count(FileId id, const std::function<bool()>& keep = {}) {
        auto* f = data::access(id);
        f->Open();
        rt::file::SET(f->file());
        int n = 0;
        while (f->TryNext() == abc::Level::Benign)
            if (!keep || keep()) ++n;
        f->Close();
        return n;
    }
    int ledger_rows(int32_t no) {
        return count(FileId::FINANCE, [no] { return FIN.InvoiceNo == no; });
    }
    int lines(int32_t no) {
        return count(FileId::DESCRIPTION, [no] { return DEC.InvoiceNo == no; });
    }
    bool stored(int32_t no) {
        return count(FileId::INVOICE, [no] { return INV.InvoiceNo == no; }) == 1;
    }

    Driven open_browse() {
        rt::START(BRW_INVOICE);
        return ui->wait_window("Invoices...");
    }
    // The list row (1-based) showing the invoice number, on a tab listing invoice numbers third.
    int row_of(Driven& w, int32_t no) {
        char text[16];
        std::snprintf(text, sizeof text, "%08d", no);
        auto col = w.column("?LIST", 3);
        for (size_t i = 0; i < col.size(); ++i)
            if (col[i] == text) return int(i) + 1;
        return 0;
    }
    void close(Driven& w) {
        ASSERT_TRUE(w.close());
        ASSERT_TRUE(ui->wait_closed(w));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    }
};

}  // namespace sales_test
