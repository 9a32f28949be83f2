#pragma once
// The clerk's day, shared by its run on the headless presenter and on the Qt one: what the day
// starts with, the windows each step opens, and what the files hold after each step.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tables/credits/credit_windows.h"
#include "tables/inventory/update_stock.h"
#include "tables/sales/invoice_windows.h"
#include "tests/money_docs/documents_fixture.h"

namespace money_docs {

class ClerksDayFixture : public DocumentsFixture {
protected:
    using Serials = std::vector<std::pair<std::string, int>>;

    // The clerk's day starts with a customer, a vendor and bolts (none on hand); Save prints, the
    // preview comes first, and the back-order run prints its invoices.
    void start_the_day() {
        add_customers({{"C1", "Carter", "Cy"}});
        add_vendor();
        read([] {
            ACCESS_STOCK->Open();
            STO = {};
            STO.StockNo = "BOLT";
            STO.PartNo = "B-1";
            STO.Description = "Bolt";
            STO.Retail = 2;
            STO.Cost = 1;
            ASSERT_EQ(ACCESS_STOCK->Insert(), abc::Level::Benign);
            ACCESS_STOCK->Close();
        });
        set_report_setup([](SetRepRecord& s) {
            s.PRINTINVOICE = 1;
            s.PRINTPREVIEW = 1;
            s.PRINTCUSTOMERBACKORDERINVOICES = 1;
        });
    }
    StockRecord item(const std::string& no) {
        StockRecord out{};
        read([&] {
            ACCESS_STOCK->Open();
            STO = {};
            STO.StockNo = no;
            if (ACCESS_STOCK->TryFetch(STO_StockNo_Key) == abc::Level::Benign) out = STO;
            ACCESS_STOCK->Close();
        });
        return out;
    }
    // The serial numbers of an item: number and whether it is still available.
    std::vector<std::pair<std::string, int>> serials(const std::string& no) {
        std::vector<std::pair<std::string, int>> out;
        read([&] {
            ACCESS_SERIALNO->Open();
            rt::file::SET(SERIALNO);
            while (ACCESS_SERIALNO->TryNext() == abc::Level::Benign)
                if (rt::CLIP(SEN.STOCKNO) == no) out.push_back({rt::CLIP(SEN.SERIALNO), int(SEN.COUNTER)});
            ACCESS_SERIALNO->Close();
        });
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<InvoiceRecord> invoices() {
        std::vector<InvoiceRecord> out;
        read([&] {
            ACCESS_INVOICE->Open();
            rt::file::SET(INVOICE);
            while (ACCESS_INVOICE->TryNext() == abc::Level::Benign) out.push_back(INV);
            ACCESS_INVOICE->Close();
        });
        return out;
    }

    // The windows each step opens.
    static void start_new_item() {
        rt::START([] {
            ACCESS_STOCK->Open();
            STO = {};
            ACCESS_STOCK->PrimeRecord();
            GLOBALREQUEST = abc::Request::Insert;
            UPD_INVENTORY();
            ACCESS_STOCK->Close();
        });
    }
    static void start_new_invoice() {
        rt::START([] {
            GLO.NEWINVOICE = 1;
            UPD_INVOICE();
        });
    }
    static void start_new_credit_memo() {
        rt::START([] {
            GLO.NEWCREDITMEMO = 1;
            UPD_CREDITMEMO();
        });
    }

    // Saved, then previewed and printed from the preview: the camera's serial number on the
    // page, the invoice marked printed, the camera sold and the bolts owed.
    void expect_invoiced(reports_test::Output& out, int32_t invoice_no) {
        {
            std::lock_guard lock(out.m);
            ASSERT_EQ(out.previewed.size(), 1u);
            ASSERT_EQ(out.printed.size(), 1u);
            EXPECT_NE(out.printed[0].pages[0].find("S-2"), std::string::npos) << out.printed[0].pages[0];
        }
        EXPECT_EQ(printed_mark(invoice_no), "P");
        EXPECT_EQ(serials("CAM9"), (Serials{{"S-1", 1}, {"S-2", 0}}));
        EXPECT_DOUBLE_EQ(item("CAM9").AmountInStock, 1);
        EXPECT_DOUBLE_EQ(item("BOLT").AmountInStock, -4);
        EXPECT_DOUBLE_EQ(item("BOLT").AmountBackOrdered, 4);
    }
    // The camera is back on the shelf, the bolts owed again, and the customer owes less.
    void expect_credited(double owed) {
        EXPECT_DOUBLE_EQ(item("CAM9").AmountInStock, 2);
        EXPECT_EQ(serials("CAM9"), (Serials{{"S-1", 1}, {"S-2", 1}}));
        EXPECT_DOUBLE_EQ(item("BOLT").AmountInStock, -4);
        EXPECT_DOUBLE_EQ(item("BOLT").AmountBackOrdered, 4);
        EXPECT_LT(balance(), owed);
    }
    // The back-order run made one invoice: the bolts, for the customer, none owed any more. The
    // camera credited, the customer owes the bolts once: 4 x 2.00.
    void expect_back_order_invoice(size_t before) {
        const auto all = invoices();
        ASSERT_EQ(all.size(), before + 1);
        const InvoiceRecord& made = all.back();
        EXPECT_EQ(made.BACKORDERINVOICE, 1);
        EXPECT_EQ(rt::CLIP(made.CustomerNo), "C1");
        EXPECT_DOUBLE_EQ(made.RETAIL, 8);
        EXPECT_DOUBLE_EQ(made.TOTALDUE, 8);
        EXPECT_DOUBLE_EQ(balance(), 8);
        EXPECT_DOUBLE_EQ(item("BOLT").AmountBackOrdered, 0);
        EXPECT_DOUBLE_EQ(item("BOLT").AmountInStock, 0);
    }
};

}  // namespace money_docs
