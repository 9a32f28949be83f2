#pragma once
// The tax tests' fixture (data/fixture.txt): customers under each of the six tax systems and
// their invoices saved under each system, with labour, shipping, percent and amount discounts,
// a void invoice, a quote, payments, credit memos (one of them void) and a year end inside the
// range. The sums the reports must print are taken here from the stored invoices alone.
#include "tests/support/source_tree.h"
#include <functional>
#include <string>
#include <vector>

#include "platform/rt/date.h"
#include "platform/rt/file/file.h"
#include "platform/rt/picture.h"
#include "domain/amounts.h"
#include "tests/reports/support.h"
#include "tests/support/fixture_data.h"

namespace reports_test {

namespace fs = rt::file;
using data::TaxSystem;

struct TaxLine {
    const char* stock;
    double quantity, price;
    bool taxable = true;
    double discount = 0;  // the line's own percentage
    bool labour = false;
};

struct TaxInvoice {
    int32_t no;
    const char* customer;
    TaxSystem system;  // the system the invoice was made under
    int32_t date;
    std::vector<TaxLine> lines;
    double discount = 0;  // the document's discount
    bool percent = true;  // ...a percentage, else an amount
    double shipping = 0;
    bool paid = false;
    bool voided = false, quote = false;
};

inline const char* system_name(TaxSystem s) {
    switch (s) {
    case TaxSystem::CanadianGstPst: return "Canadian (GST/PST)";
    case TaxSystem::CanadianHst: return "Canadian (HST)";
    case TaxSystem::UnitedStates: return "United States (TAX)";
    case TaxSystem::European: return "European (VAT)";
    case TaxSystem::International: return "International (GST)";
    case TaxSystem::Australia: return "Australia (GST)";
    case TaxSystem::Other: break;
    }
    return "";
}

inline int32_t day(int y, int m, int d) { return rt::DATE(m, d, y); }

// The range the daily and annual runs ask for: a year end inside it.
inline const int32_t kStart = day(2025, 11, 15), kEnd = day(2026, 2, 20);

class TaxFixture : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        GLO.DATENAME = "@d2";
        GLO.CURRENCYNAME = "@n-12.2";
        GLO.CURRENCYNAME4 = "@n-13.5";
        GLO.QBEFILTER.clear();
        GLO.STARTDATE = kStart;
        GLO.ENDDATE = kEnd;
        reports_fixture::load(test_support::source_tree() / "tests/reports_tax/data/fixture.txt");
        company(TaxSystem::UnitedStates);
    }

    // The company's tax system for the reports; shipping taxed, labour not.
    void company(TaxSystem s, bool graduated = false, bool tax_shipping = true, bool tax_labour = false) {
        set_company([&](SetUpRecord& r) {
            r.DISPLAYTAXTYPE = system_name(s);
            r.GRADUATEDTAX = graduated;
            r.TAXSHIPPING = tax_shipping;
            r.TAXABLE = tax_labour;
        });
    }

    // An invoice a test adds, saved as the invoice form saves it under the system it was made
    // under, then paid in full as the payment form posts it, or voided as the invoice list voids it.
    static void store_invoice(const TaxInvoice& t) {
        InvoiceRecord doc{};
        doc.InvoiceNo = t.no;
        doc.CustomerNo = t.customer;
        doc.Date = t.date;
        doc.TAXRATE = t.system == TaxSystem::CanadianGstPst ? 0.08
                      : t.system == TaxSystem::CanadianHst   ? 0.13
                      : t.system == TaxSystem::UnitedStates  ? 0.0625
                      : t.system == TaxSystem::European      ? 0.19
                      : t.system == TaxSystem::International ? 0.09
                                                             : 0.10;
        doc.GSTTAXRATE = t.system == TaxSystem::CanadianGstPst ? 0.05 : 0;
        doc.COUNTYTAXRATE = t.system == TaxSystem::UnitedStates ? 0.01 : 0;
        doc.CITYTAXRATE = t.system == TaxSystem::UnitedStates ? 0.005 : 0;
        doc.CUSTOMERDISCOUNT = t.discount;
        doc.USEPERCENTDISCOUNT = t.percent;
        doc.SHIPPING = t.shipping;
        doc.TAXSHIPPING = t.shipping != 0;
        doc.Quotes = t.quote;
        std::vector<DescriptionRecord> lines;
        int32_t item = 0;
        for (const TaxLine& l : t.lines) {
            DescriptionRecord d{};
            d.ItemNo = ++item;
            d.StockNo = l.stock;
            d.QUANTITY = l.quantity;
            d.PRICE = l.price;
            d.TAXABLE = l.taxable;
            d.GSTTAXABLE = l.taxable;
            d.LINEITEMDISCOUNT = l.discount;
            d.LABORBUTTON = l.labour;
            lines.push_back(d);
        }
        reports_fixture::under_tax_system(system_name(t.system), [&] { reports_fixture::post_invoice(doc, lines); });
        if (t.paid) {
            ASSERT_FALSE(t.quote) << "quote " << t.no << " paid: no payment lands on a quote";
            ASSERT_TRUE(test_posting::post_payment(t.no, t.customer, doc.AmountOwed, t.date)) << "invoice " << t.no;
        }
        if (t.voided && !t.quote) {
            ASSERT_FALSE(postings::sales::void_document(t.no, t.date, "")) << "invoice " << t.no << " voided";
        }
    }

    // The sums a consolidation must print, from the stored invoices and credit memos alone: the
    // sales as the invoices charged them (subtotal after every discount, shipping, labour) and
    // the taxes they charged less their credit memos'.
    struct Sums {
        double sales = 0, gst = 0, tax = 0, county = 0, city = 0;
    };
    static Sums stored_sums(const std::function<bool()>& counted) {
        Sums s;
        std::vector<int32_t> taken;
        fs::OPEN(INVOICE);
        fs::SET(INV_InvoiceNo_Key);
        for (fs::NEXT(INVOICE); !rt::ERRORCODE(); fs::NEXT(INVOICE)) {
            if (INV.VoidInvoice || INV.Quotes || !counted()) continue;
            s.sales += INV.TOTALDISCOUNT + INV.SHIPPING + INV.LABOR;
            s.gst += INV.GST, s.tax += INV.TAX, s.county += INV.COUNTYTAX, s.city += INV.CITYTAX;
            taken.push_back(INV.InvoiceNo);
        }
        fs::CLOSE(INVOICE);
        fs::OPEN(CREDIT);
        fs::SET(CREDIT);
        for (fs::NEXT(CREDIT); !rt::ERRORCODE(); fs::NEXT(CREDIT))
            if (!CRE.VoidCreditMemo && std::find(taken.begin(), taken.end(), CRE.INVOICENO) != taken.end())
                s.gst -= CRE.GST, s.tax -= CRE.TAX, s.county -= CRE.COUNTYTAX, s.city -= CRE.CITYTAX;
        fs::CLOSE(CREDIT);
        return s;
    }

    // Runs a member; the date prompt (when it comes) is answered with the dates.
    std::vector<std::string> run(const std::string& name, int32_t start = kStart, int32_t end = kEnd) {
        Capture cap;
        const bool asks = rt::trim(GLO.QBEFILTER.str()).empty() || name == "PRN:TAXDAILYTOTALSALEONPAIDINVOICE";
        run_with_dates(name, asks, rt::FORMAT(double(start), "@d2").c_str(), rt::FORMAT(double(end), "@d2").c_str());
        EXPECT_EQ(cap.out.printed.size(), 1u) << name;
        return cap.out.printed.empty() ? std::vector<std::string>{} : dated(cap.out.printed[0].pages);
    }

    // The values of the closing line ("Report Totals:" or "Totals:"), left to right.
    static std::vector<std::string> totals(const std::vector<std::string>& pages) {
        if (pages.empty()) return {};
        const std::string& last = pages.back();
        size_t at = last.rfind("Totals:");
        if (at == std::string::npos) return {};
        std::string line = last.substr(at, last.find('\n', at) - at);
        std::vector<std::string> v;
        for (size_t p = line.find(" | "); p != std::string::npos; p = line.find(" | ", p + 3)) {
            const size_t e = line.find(" | ", p + 3);
            v.push_back(line.substr(p + 3, e == std::string::npos ? std::string::npos : e - p - 3));
        }
        return v;
    }
    static std::string money(double v) { return rt::trim(rt::FORMAT(v, "@n-12.2")); }
    static std::string tax(double v) { return rt::trim(rt::FORMAT(v, "@n-13.5")); }
};

}  // namespace reports_test
