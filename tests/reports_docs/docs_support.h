/*
 * Stores memos, orders and vendors for the document tests and reads back what a print run did to
 * them. DocsFixture adds captions and company data to the common report setup; its add_ methods
 * save new documents through the posting helpers, and its edit_ methods load a stored one, change
 * it, price it again and save it. Records pass through the shared buffers CRE, CRS, PUR, PUD and
 * VEN, so a method clears the buffer, sets the key, reads, and copies out what it needs before
 * going on. Calls notes which follow-up procedures a run started.
 */
#pragma once
// Credit memos, purchase orders and vendors for the document tests, and the expected page text
// of each case in tests/reports_docs/expected/<case>.txt (REPORTS_UPDATE_EXPECTED=1 rewrites).
#include <mutex>
#include <string>
#include <vector>

#include "platform/rt/print/fonts.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "tests/reports/support.h"
#include "tests/support/posting.h"

namespace docs_test {

using reports_test::Capture;
using reports_test::join_pages;

inline void expect_doc_pages(const std::string& name, const std::vector<std::string>& pages) {
    golden::expect_pages("tests/reports_docs/expected", name, pages);
}

// A plain search for text anywhere on the page. Cells are separated by " | " and rows end in a
// newline, so put those into the text to tie a value to its place: "5.50" alone is also found in
// "55.50".
inline bool has(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }

// The amount on the line of `caption` (the first text right of it) stands inside a box the page
// draws: its printed extent, measured in its font, lies within the box (no rule crosses it).
inline ::testing::AssertionResult amount_in_its_box(const rt::print::Page& page, const std::string& caption) {
    using rt::print::PageOp;
    // The loop doesn't stop at a match, so if the caption is drawn more than once the last one
    // counts.
    const PageOp* cap = nullptr;
    for (const auto& o : page.ops)
        if (o.type == PageOp::Text && rt::trim(o.text) == caption) cap = &o;
    if (!cap) return ::testing::AssertionFailure() << "no " << caption;
    // Only texts on exactly the same height count, and the smallest x to the right of the caption
    // wins. Blank texts are passed over, or an empty cell could be taken for the amount.
    const PageOp* amount = nullptr;
    for (const auto& o : page.ops)
        if (o.type == PageOp::Text && o.y == cap->y && o.x > cap->x && !rt::trim(o.text).empty() && (!amount || o.x < amount->x))
            amount = &o;
    if (!amount) return ::testing::AssertionFailure() << "no amount after " << caption;
    const std::string text = rt::trim(amount->text);
    const auto& f = page.fonts[size_t(amount->font)];
    // Widths are rounded to the nearest whole unit, because the positions they are compared with
    // are whole numbers.
    auto width = [&](const std::string& t) { return int(rt::print::text_width(f.face, f.style, f.size, t) + 0.5); };
    // Leading blanks belong to the drawn text but not to the visible amount. For "  12.50" the
    // width of the two blanks is added to the text's left edge, so that left is where the 1
    // begins.
    const int left = page.text_left(*amount) + width(amount->text.substr(0, amount->text.find(text)));
    const int right = left + width(text);
    // One rectangle must hold the whole amount, across and down; touching an edge still counts as
    // inside. An amount that runs over a rule between two boxes lies wholly in neither and fails.
    for (const auto& o : page.ops)
        if (o.type == PageOp::Rect && left >= o.x && right <= o.x + o.w && amount->y >= o.y && amount->y + amount->h <= o.y + o.h)
            return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text << " printed from " << left << " to " << right << " at " << amount->y
                                         << " lies in no box";
}

// One line as a test writes it. The discount is a percentage: price 10 with 10 gives 9 each. The
// fee is taken from the discounted amount, so 5 on an amount of 20 holds back 1.00.
struct CreditLine {
    std::string stock;
    double quantity = 1, price = 0;
    std::string description;
    double line_discount = 0;
    std::string serial = {};
    double restocking_fee = 0;  // percent; 0: no restocking
};

// A rate of 1 leaves amounts as they are; at 1.5 a stored 18.00 prints as 27.00. Prices in the
// lines are always given before conversion.
struct Memo {
    int32_t no = 0;
    std::string customer;
    std::vector<CreditLine> lines;
    double rate = 1;
    std::string currency = {};
};

// The purchase side of CreditLine: cost in place of price, and no serial number or restocking.
struct OrderLine {
    std::string part;
    double quantity = 1, cost = 0;
    std::string description;
    double line_discount = 0;
};

// The vendor is matched by name, and the first three letters of that name also make up the account
// number.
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

// Base for tests that print documents. A derived SetUp must call this one first and add its
// records afterwards, so that they are saved under the company setup made here.
class DocsFixture : public reports_test::ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        set_report_setup([](SetRepRecord& s) {
            // Gives the first and the second language the same caption. The second-language texts
            // further down must come after these calls, or both() would overwrite them.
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
            // Makes restocking fees percentages. A fee of 5 on the 20.00 saw is then 1.00 and not
            // 5.00.
            s.USERESTOCKINGPERCENT = 1;
        });
    }

    // Memos saved as the credit memo form saves them: taxable lines at 5 %, their restocking
    // fees a percentage of their amounts.
    void add_memos(const std::vector<Memo>& list) {
        for (const Memo& m : list) {
            CreditRecord memo{};
            memo.CreditMemoNo = m.no;
            memo.CustomerNo = m.customer;
            // A fixed day, not today's, keeps the date on the page equal to the one in the
            // expected text.
            memo.Date = 80000;
            memo.SalesmanNo = "boss";
            memo.CURRENCYRATE = m.rate;
            memo.DISPLAYCURRENCYTYPE = m.currency;
            memo.TAXRATE = 0.05;
            std::vector<CrscriptionRecord> lines;
            int32_t item = 0;
            for (const CreditLine& l : m.lines) {
                CrscriptionRecord c{};
                c.CreditMemoNo = m.no;
                c.ItemNo = ++item;
                c.CUSTOMERNO = m.customer;
                c.STOCKNO = l.stock;
                c.QUANTITY = l.quantity;
                c.PRICE = l.price;
                c.LINEITEMDISCOUNT = l.line_discount;
                c.DESCRIPTION = l.description;
                c.SERIALNO = l.serial;
                c.PACKAGESIZE = "Each";
                c.TAXABLE = 1;
                // A fee of 0 leaves the check off as well, so the line counts as having no
                // restocking at all and not as one with a fee of nothing.
                if (l.restocking_fee != 0) {
                    c.RESTOCKINGCHECK = 1;
                    c.RESTOCKINGFEE = l.restocking_fee;
                }
                lines.push_back(c);
            }
            // Counts lines, not pieces: memo 3 of the credit tests has two bolts and a saw and
            // prints 2 total items.
            memo.TOTALITEMS = item;
            // The number is reserved before posting because the posting hands back the number it
            // saved under, and the check below insists that it is the one the test asked for.
            reports_fixture::reserve("CREDIT", "CreditMemoNo", m.no);
            ASSERT_EQ(test_posting::post_memo(memo, lines), m.no) << "credit memo " << m.no;
        }
        reports_fixture::expect_checked("the credit memos added");
    }

    // A memo's terms changed and saved as the memo form saves them: its lines priced again on
    // the new terms and stored, then the memo.
    template <class F>
    void edit_memo(int32_t no, F edit) {
        ASSERT_EQ(ACCESS_CREDIT->Open(), abc::Level::Benign);
        CRE = {};
        CRE.CreditMemoNo = no;
        ASSERT_EQ(ACCESS_CREDIT->Fetch(CRE_CreditMemoNo_Key), abc::Level::Benign);
        // Copied before the file is closed and before edit runs, so the changes are made to the
        // copy and not to the buffer that later reads fill again.
        CreditRecord memo = CRE;
        ACCESS_CREDIT->Close();
        edit(memo);
        std::vector<CrscriptionRecord> lines;
        ASSERT_EQ(ACCESS_CRSCRIPTION->Open(), abc::Level::Benign);
        CRS = {};
        CRS.CreditMemoNo = no;
        // Starts at the first line with this memo's number and reads on in key order. The loop
        // ends at a read error, such as the end of the file, or at the first line of another memo.
        rt::file::SET(CRS_CreditMemoNo_Key, CRS_CreditMemoNo_Key);
        while (rt::file::NEXT(CRSCRIPTION), rt::ERRORCODE() == 0 && CRS.CreditMemoNo == no) lines.push_back(CRS);
        ACCESS_CRSCRIPTION->Close();
        // Prices lines and memo together on the new terms, with the customer as now on file. It
        // must come before the saves below, which store the results.
        test_posting::make_memo(memo, lines, company_setup(), test_posting::customer_on_file(rt::CLIP(memo.CustomerNo)));
        // The store and save calls give back something that tests true on failure, hence
        // ASSERT_FALSE.
        for (auto& l : lines) ASSERT_FALSE(test_posting::store_memo_line(l)) << "memo " << no << " line " << l.ItemNo;
        ASSERT_FALSE(postings::credits::save_credit_memo(memo, "boss")) << "memo " << no;
        reports_fixture::expect_checked("credit memo " + std::to_string(no) + " changed");
    }

    // Reads the mark from the file again, so it shows what the run stored and not what it left in
    // the buffer: "P" once printed, empty before. The checks are EXPECT_ because ASSERT_ can't be
    // used in a function that returns a value.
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
            // Cleared for each vendor, so that no field of the one before is inserted again.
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
        reports_fixture::count_parties();
    }

    // Orders saved as the purchase order form saves them.
    void add_orders(const std::vector<Order>& list) {
        for (const Order& o : list) {
            PurOrderRecord order{};
            order.POrderNo = o.no;
            order.Vendor = o.vendor;
            // Built by the same rule as in add_vendors, so the order carries its vendor's account
            // number without looking the vendor up.
            order.AccountNo = "A-" + o.vendor.substr(0, 3);
            order.Date = 80000;
            order.CURRENCYRATE = o.rate;
            std::vector<PurDescriptionRecord> lines;
            int32_t item = 0;
            for (const OrderLine& l : o.lines) {
                PurDescriptionRecord d{};
                d.ItemNo = ++item;
                d.PARTNO = l.part;
                d.QUANTITY = l.quantity;
                d.COST = l.cost;
                d.LINEITEMDISCOUNT = l.line_discount;
                d.TAXABLE = 1;
                d.DESCRIPTION = l.description;
                d.PACKAGESIZEORDER = "Box";
                lines.push_back(d);
            }
            // As with the memos, the number is reserved first so that post_order returns exactly
            // o.no.
            reports_fixture::reserve("PURORDER", "POrderNo", o.no);
            ASSERT_EQ(test_posting::post_order(order, lines), o.no) << "purchase order " << o.no;
        }
        reports_fixture::expect_checked("the purchase orders added");
    }

    // An order's terms changed and saved as the order form saves them: its lines priced again on
    // the new terms and stored, then the order.
    template <class F>
    void edit_order(int32_t no, F edit) {
        ASSERT_EQ(ACCESS_PURORDER->Open(), abc::Level::Benign);
        PUR = {};
        PUR.POrderNo = no;
        ASSERT_EQ(ACCESS_PURORDER->Fetch(PUR_POrderNo_Key), abc::Level::Benign);
        // The copy carries the order through the reads of lines and vendor that follow; edit may
        // change the vendor too, since the vendor is looked up after it.
        PurOrderRecord order = PUR;
        ACCESS_PURORDER->Close();
        edit(order);
        std::vector<PurDescriptionRecord> lines;
        ASSERT_EQ(ACCESS_PURDESCRIPTION->Open(), abc::Level::Benign);
        PUD = {};
        PUD.PurOrderNo = no;
        rt::file::SET(PUD_PurOrderNo_Key, PUD_PurOrderNo_Key);
        while (rt::file::NEXT(PURDESCRIPTION), rt::ERRORCODE() == 0 && PUD.PurOrderNo == no) lines.push_back(PUD);
        ACCESS_PURDESCRIPTION->Close();
        VendorRecord vendor{};
        ASSERT_EQ(ACCESS_VENDOR->Open(), abc::Level::Benign);
        VEN = {};
        VEN.Vendor = order.Vendor;
        // An unknown vendor isn't a failure here: TryFetch finds nothing, vendor stays blank, and
        // the order is priced with an empty record.
        if (ACCESS_VENDOR->TryFetch(VEN_Vendor_Key) == abc::Level::Benign) vendor = VEN;
        ACCESS_VENDOR->Close();
        test_posting::make_order(order, lines, company_setup(), vendor);
        for (auto& l : lines)
            ASSERT_FALSE(postings::purchasing::store_order_line(l, order, false)) << "order " << no << " line " << l.ItemNo;
        // Saved after its lines, with the totals make_order worked out from them.
        ASSERT_FALSE(postings::purchasing::save_order(order)) << "order " << no;
        reports_fixture::expect_checked("purchase order " + std::to_string(no) + " changed");
    }

    // The counterpart of memo_mark for purchase orders; the order must exist, or the Fetch check
    // fails the test.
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
