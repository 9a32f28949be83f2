#pragma once
// Credit memos, purchase orders and vendors for the document tests, and the expected page text
// of each case in tests/reports_docs/expected/<case>.txt (REPORTS_UPDATE_EXPECTED=1 rewrites).
#include <mutex>
#include <string>
#include <vector>

#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "tests/reports/support.h"

namespace docs_test {

using reports_test::Capture;
using reports_test::join_pages;

inline void expect_doc_pages(const std::string& name, const std::vector<std::string>& pages) {
    golden::expect_pages("tests/reports_docs/expected", name, pages);
}

inline bool has(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }

// The amount on the line of `caption` (the first text right of it) stands inside a box the page
// draws: no rule of the box crosses it, and it is not above or beside the box.
inline ::testing::AssertionResult amount_in_its_box(const rt::print::Page& page, const std::string& caption) {
    using rt::print::PageOp;
    const PageOp* cap = nullptr;
    for (const auto& o : page.ops)
        if (o.type == PageOp::Text && rt::trim(o.text) == caption) cap = &o;
    if (!cap) return ::testing::AssertionFailure() << "no " << caption;
    const PageOp* amount = nullptr;
    for (const auto& o : page.ops)
        if (o.type == PageOp::Text && o.y == cap->y && o.x > cap->x && !rt::trim(o.text).empty() && (!amount || o.x < amount->x))
            amount = &o;
    if (!amount) return ::testing::AssertionFailure() << "no amount after " << caption;
    for (const auto& o : page.ops)
        if (o.type == PageOp::Rect && amount->x >= o.x && amount->x + amount->w <= o.x + o.w && amount->y >= o.y &&
            amount->y + amount->h <= o.y + o.h)
            return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << rt::trim(amount->text) << " at (" << amount->x << ", " << amount->y
                                         << ") lies in no box";
}

struct CreditLine {
    std::string stock;
    double quantity = 1, price = 0;
    std::string description;
    double line_discount = 0;
    std::string serial = {};
    double restocking_fee = 0;  // percent; 0: no restocking
};

struct Memo {
    int32_t no = 0;
    std::string customer;
    std::vector<CreditLine> lines;
    double rate = 1;
    std::string currency = {};
};

struct OrderLine {
    std::string part;
    double quantity = 1, cost = 0;
    std::string description;
    double line_discount = 0;
};

struct Order {
    int32_t no = 0;
    std::string vendor;
    std::vector<OrderLine> lines;
    double rate = 1;
};

// Calls recorded for stand-in procedures (mail, labels, the invoice).
struct Calls {
    std::mutex m;
    std::vector<std::string> names;
    void stand_in(const std::string& name) {
        rt::register_procedure({name, "", "", [this, name] {
                                    std::lock_guard lock(m);
                                    names.push_back(name);
                                }});
    }
    std::vector<std::string> recorded() {
        rt::wait_all_threads(std::chrono::seconds(5));
        std::lock_guard lock(m);
        return names;
    }
};

class DocsFixture : public reports_test::ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        set_report_setup([](SetRepRecord& s) {
            auto both = [](auto& a, auto& b, const char* t) { a = t, b = t; };
            both(s.CREDITMEMOSTRING, s.CREDITMEMOSTRING1, "CREDIT MEMO");
            both(s.CMGROUP1STRING, s.CMGROUP1STRING1, "CREDIT TO");
            both(s.CMGROUP2STRING, s.CMGROUP2STRING1, "RETURNED FROM");
            both(s.TOTALCREDITSTRING, s.TOTALCREDITSTRING1, "Total Credit:");
            both(s.PURCHASEORDERSTRING, s.PURCHASEORDERSTRING1, "PURCHASE ORDER");
            both(s.POGROUP1STRING, s.POGROUP1STRING1, "VENDOR");
            both(s.POGROUP2STRING, s.POGROUP2STRING1, "CUSTOMER SHIPPING");
            both(s.PARTNOSTRING, s.PARTNOSTRING1, "Part #");
            // The second language: a few captions that show which set a document took.
            s.CREDITMEMOSTRING1 = "NOTE DE CREDIT";
            s.PURCHASEORDERSTRING1 = "BON DE COMMANDE";
            s.DESCRIPTIONSTRING1 = "Article";
            s.TOTALCREDITSTRING1 = "Credit total:";
            s.SUBTOTALSTRING1 = "Sous-total:";
            s.COPIESCREDITMEMO = 1;
            s.COPIESPURCHASEORDER = 1;
            s.PRINTCUSTOMERSHIPPINGADDRESS = 1;
        });
        set_company([](SetUpRecord& s) {
            s.COMPANYNAME = "Hollow Oak Supply";
            s.ADDRESS = "12 Mill Lane";
            s.CITY = "Ashford";
            s.STATE = "KY";
            s.ZIPCODE = "40001";
            s.DISPLAYCURRENCYTYPE = "x,xxx.xx";
            s.DISPLAYDATENAME = "mm/dd/yyyy";
            s.DISPLAYTAXTYPE = "United States (TAX)";
            s.USERESTOCKINGPERCENT = 1;
        });
    }

    // Memos stored as the credit memo form leaves them: a line discount is taken off the
    // amount, the restocking amount is a share of it; totals with a 5% tax.
    void add_memos(const std::vector<Memo>& list) {
        rt::file::OPEN(CREDIT);
        ASSERT_TRUE(rt::ERRORCODE() == 0 || rt::ERRORCODE() == 52);
        rt::file::OPEN(CRSCRIPTION);
        ASSERT_TRUE(rt::ERRORCODE() == 0 || rt::ERRORCODE() == 52);
        for (const Memo& m : list) {
            CRE = {};
            CRE.CreditMemoNo = m.no;
            CRE.CustomerNo = m.customer;
            CRE.Date = 80000;
            CRE.SalesmanNo = "boss";
            CRE.CURRENCYRATE = m.rate;
            CRE.DISPLAYCURRENCYTYPE = m.currency;
            double retail = 0, restocking = 0;
            int32_t item = 0;
            for (const CreditLine& l : m.lines) {
                CRS = {};
                CRS.CreditMemoNo = m.no;
                CRS.ItemNo = ++item;
                CRS.CUSTOMERNO = m.customer;
                CRS.STOCKNO = l.stock;
                CRS.QUANTITY = l.quantity;
                CRS.PRICE = l.price;
                CRS.AMOUNT = l.quantity * l.price;
                CRS.LINEITEMDISCOUNT = l.line_discount;
                CRS.DISCOUNTAMOUNT = CRS.AMOUNT * l.line_discount / 100;
                CRS.AMOUNT -= CRS.DISCOUNTAMOUNT;
                CRS.DESCRIPTION = l.description;
                CRS.SERIALNO = l.serial;
                CRS.PACKAGESIZE = "Each";
                if (l.restocking_fee != 0) {
                    CRS.RESTOCKINGCHECK = 1;
                    CRS.RESTOCKINGFEE = l.restocking_fee;
                    CRS.RESTOCKINGAMOUNT = CRS.AMOUNT * l.restocking_fee / 100;
                }
                rt::file::ADD(CRSCRIPTION);
                ASSERT_EQ(rt::ERRORCODE(), 0);
                retail += CRS.AMOUNT;
                restocking += CRS.RESTOCKINGAMOUNT;
            }
            CRE.RETAIL = retail;
            CRE.TOTALDISCOUNT = retail;
            CRE.RESTOCKINGAMOUNT = restocking;
            CRE.TAXRATE = 0.05;
            CRE.TAX = std::round((retail - restocking) * 5) / 100;
            CRE.TotalDue = retail - restocking + CRE.TAX;
            CRE.TOTALITEMS = item;
            rt::file::ADD(CREDIT);
            ASSERT_EQ(rt::ERRORCODE(), 0);
        }
        rt::file::CLOSE(CRSCRIPTION);
        rt::file::CLOSE(CREDIT);
    }

    template <class F>
    void edit_memo(int32_t no, F edit) {
        ASSERT_EQ(ACCESS_CREDIT->Open(), abc::Level::Benign);
        CRE = {};
        CRE.CreditMemoNo = no;
        ASSERT_EQ(ACCESS_CREDIT->Fetch(CRE_CreditMemoNo_Key), abc::Level::Benign);
        edit(CRE);
        ASSERT_EQ(ACCESS_CREDIT->Update(), abc::Level::Benign);
        ACCESS_CREDIT->Close();
    }

    std::string memo_mark(int32_t no) {
        EXPECT_EQ(ACCESS_CREDIT->Open(), abc::Level::Benign);
        CRE = {};
        CRE.CreditMemoNo = no;
        EXPECT_EQ(ACCESS_CREDIT->Fetch(CRE_CreditMemoNo_Key), abc::Level::Benign);
        std::string mark = CRE.PRINTED;
        ACCESS_CREDIT->Close();
        return mark;
    }

    void add_vendors(const std::vector<std::pair<std::string, bool>>& list) {
        ASSERT_EQ(ACCESS_VENDOR->Open(), abc::Level::Benign);
        for (const auto& [name, alt] : list) {
            VEN = {};
            VEN.Vendor = name;
            VEN.AccountNo = "A-" + name.substr(0, 3);
            VEN.Address = "1 " + name + " Road";
            VEN.City = "Dover";
            VEN.State = "DE";
            VEN.ZipCode = "19901";
            VEN.PhoneNo = "555-0100";
            VEN.EmailAddress = "orders@" + name.substr(0, 3) + ".example";
            VEN.UseAlternateLanguageVendor = alt ? 1 : 0;
            ASSERT_EQ(ACCESS_VENDOR->Insert(), abc::Level::Benign);
        }
        ACCESS_VENDOR->Close();
    }

    void add_orders(const std::vector<Order>& list) {
        rt::file::OPEN(PURORDER);
        ASSERT_TRUE(rt::ERRORCODE() == 0 || rt::ERRORCODE() == 52);
        rt::file::OPEN(PURDESCRIPTION);
        ASSERT_TRUE(rt::ERRORCODE() == 0 || rt::ERRORCODE() == 52);
        for (const Order& o : list) {
            PUR = {};
            PUR.POrderNo = o.no;
            PUR.Vendor = o.vendor;
            PUR.AccountNo = "A-" + o.vendor.substr(0, 3);
            PUR.Date = 80000;
            PUR.CURRENCYRATE = o.rate;
            double total = 0;
            int32_t item = 0;
            for (const OrderLine& l : o.lines) {
                PUD = {};
                PUD.PurOrderNo = o.no;
                PUD.ItemNo = ++item;
                PUD.Vendor = o.vendor;
                PUD.PARTNO = l.part;
                PUD.QUANTITY = l.quantity;
                PUD.COST = l.cost;
                PUD.LINEITEMDISCOUNT = l.line_discount;
                PUD.AMOUNT = l.quantity * (l.cost - l.cost * l.line_discount / 100);
                PUD.DESCRIPTION = l.description;
                PUD.PACKAGESIZEORDER = "Box";
                rt::file::ADD(PURDESCRIPTION);
                ASSERT_EQ(rt::ERRORCODE(), 0);
                total += PUD.AMOUNT;
            }
            PUR.AMOUNT = total;
            PUR.TOTALDUE = total;
            PUR.AmountOwed = total;
            PUR.TOTALITEMS = item;
            rt::file::ADD(PURORDER);
            ASSERT_EQ(rt::ERRORCODE(), 0);
        }
        rt::file::CLOSE(PURDESCRIPTION);
        rt::file::CLOSE(PURORDER);
    }

    template <class F>
    void edit_order(int32_t no, F edit) {
        ASSERT_EQ(ACCESS_PURORDER->Open(), abc::Level::Benign);
        PUR = {};
        PUR.POrderNo = no;
        ASSERT_EQ(ACCESS_PURORDER->Fetch(PUR_POrderNo_Key), abc::Level::Benign);
        edit(PUR);
        ASSERT_EQ(ACCESS_PURORDER->Update(), abc::Level::Benign);
        ACCESS_PURORDER->Close();
    }

    std::string order_mark(int32_t no) {
        EXPECT_EQ(ACCESS_PURORDER->Open(), abc::Level::Benign);
        PUR = {};
        PUR.POrderNo = no;
        EXPECT_EQ(ACCESS_PURORDER->Fetch(PUR_POrderNo_Key), abc::Level::Benign);
        std::string mark = PUR.PRINTED;
        ACCESS_PURORDER->Close();
        return mark;
    }
};

}  // namespace docs_test
