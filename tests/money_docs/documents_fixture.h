#pragma once
// What the document tests share: reads on a thread of their own (as another station reads), the
// customer's balance, and a purchase order entered through its form and line form.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/rt/thread.h"
#include "tables/purchasing/windows.h"
#include "tests/reports/support.h"

namespace money_docs {

class DocumentsFixture : public reports_test::ReportFixture {
protected:
    void read(const std::function<void()>& work) {
        ASSERT_TRUE(rt::wait_thread(rt::START(work), std::chrono::seconds(10)));
    }
    double balance(const std::string& customer = "C1") {
        double v = -999;
        read([&] {
            ACCESS_CUSTOMER->Open();
            CUS = {};
            CUS.CustomerNo = customer;
            if (ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) == abc::Level::Benign) v = CUS.Balance;
            ACCESS_CUSTOMER->Close();
        });
        return v;
    }
    void add_vendor() {
        read([] {
            ACCESS_VENDOR->Open();
            VEN = {};
            VEN.Vendor = "Acme Supply";
            VEN.AccountNo = "AC-1";
            ASSERT_EQ(ACCESS_VENDOR->Insert(), abc::Level::Benign);
            ACCESS_VENDOR->Close();
        });
    }

    struct OrderLine {
        const char* stock;
        const char* quantity;
        int taxed = -1;  // 0 or 1: the Taxable box set so; -1: as the item has it
    };
    // A new purchase order of the vendor with its lines entered; the form stays open.
    rt::ui::headless::Driven new_order(const std::vector<OrderLine>& lines, int32_t& no) {
        rt::START([] {
            GLO.VENDORACCOUNTNO = "AC-1";
            GLOBALREQUEST = abc::Request::Insert;
            UPD_PURCHASEORDER();
        });
        auto f = ui->wait_window("Add a Purchase Order...");
        EXPECT_TRUE(f);
        if (!f) return f;
        no = std::stoi(f.text("?PUR:PORDERNO"));
        EXPECT_TRUE(f.press("?INSERT"));
        auto l = ui->wait_window("Add Items to Purchase Order...");
        EXPECT_TRUE(l);
        if (!l) return f;
        for (const auto& line : lines) {
            EXPECT_TRUE(l.type("?PUD:STOCKNO", line.stock));
            EXPECT_TRUE(l.type("?PUD:QUANTITY", line.quantity));
            if (line.taxed >= 0) {
                EXPECT_TRUE(l.check("?PUD:TAXABLE", line.taxed == 1));
            }
            EXPECT_TRUE(l.press("?OK"));
            EXPECT_TRUE(ui->wait_for([&] { return l.text("?CANCEL") == "&Close"; }));
        }
        EXPECT_TRUE(l.press("?CANCEL"));
        EXPECT_TRUE(ui->wait_closed(l));
        return f;
    }
};

}  // namespace money_docs
