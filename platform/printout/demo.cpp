/*
 * Builds a sample stock report in code and runs it through the print engine to finished pages. The
 * breaks, bound fields and computed fields read their data from one current item kept in the
 * returned run, so printing a row means refilling that item and then printing the detail band. The
 * order matters: the layout comes first, then opening, the items, the closing of the groups, the
 * grand total, the end of the page, and last the page count.
 */
#include "platform/printout/demo.h"

#include <filesystem>


namespace printout {
namespace {

using namespace rt::print;

}  // namespace

std::unique_ptr<DemoRun> demo_report(int items) {
    auto run = std::make_unique<DemoRun>();
    Report& r = run->report;
    // The lambdas below capture this reference by reference, which ties them to run->current
    // itself and not to the local name. They stay usable after the function returns, but only
    // while the DemoRun lives at the same address.
    DemoItem& cur = run->current;
    r.set_paper(1);
    // The bands are spaced to fit around this area: the header ends at 400 + 1300 = 1700, the body
    // runs from 1800 to 9600, and the footer starts at 9800.
    r.set_body(500, 1800, 7500, 7800);

    r.form(250, 250, 8000, 10500).add_box("?FRAME", 0, 0, 8000, 10500).pen(COLOR_BLACK, 10);

    auto& h = r.header(500, 400, 7500, 1300);
    h.add_image("?LOGO", 0, 0, 1000, 1000, demo_logo());
    h.add_string("?TITLE", 1200, 100, 5000, 350, "Demonstration Report").font("Arial", 16, FONT::bold);
    h.add_string("?SUBTITLE", 1200, 550, 5000, 250, "Stock by region and category").font("Arial", 10, FONT::italic);
    Font bold{"Arial", 9, FONT::bold, COLOR_BLACK};
    h.add_string("?HITEM", 0, 1050, 1300, 200, "Item").font(bold);
    h.add_string("?HDESC", 1400, 1050, 3000, 200, "Description").font(bold);
    h.add_string("?HQTY", 4500, 1050, 600, 200, "Qty").font(bold).right();
    h.add_string("?HPRICE", 5200, 1050, 1000, 200, "Price").font(bold).right();
    h.add_string("?HAMOUNT", 6300, 1050, 1200, 200, "Amount").font(bold).right();
    h.add_line("?HLINE", 0, 1280, 7500, 0).pen(COLOR_BLACK, 15);

    auto& f = r.footer(500, 9800, 7500, 400);
    f.add_line("?FLINE", 0, 0, 7500, 0);
    f.add_string("?FNOTE", 0, 80, 4000, 200, "Quorvix demonstration").font("Arial", 8);
    f.add_string("?PAGE", 5600, 80, 450, 200, "Page").font("Arial", 8);
    f.add_string("?REPORTPAGENO", 6050, 80, 400, 200).pageno().font("Arial", 8);
    f.add_string("?OF", 6500, 80, 250, 200, "of").font("Arial", 8);
    // The number of pages is not known while pages are still being laid out, so the footer carries
    // a mark that is filled in after the last page.
    f.add_string("?PAGECOUNT", 6750, 80, 600, 200, "?PP?").font("Arial", 8);

    auto amount = [&cur] { return Value(cur.quantity * cur.price); };
    Break& region = r.add_break("REGION", [&cur] { return Value(cur.region); });
    region.header(350).add_string("?REGION", 0, 50, 5000, 250).use([&cur] { return Value("Region: " + cur.region); })
        .font("Arial", 12, FONT::bold);
    auto& rf = region.footer(450);
    rf.add_line("?RLINE", 5000, 20, 2500, 0).pen(COLOR_BLACK, 20);
    rf.add_string("?RNAME", 1400, 80, 3500, 220).use([&cur] { return Value("Total for region " + cur.region); })
        .font("Arial", 10, FONT::bold);
    rf.add_string("?RTOTAL", 6000, 80, 1500, 220).use(amount).total(Total::Sum, "REGION").picture("@n13.2")
        .font("Arial", 10, FONT::bold).right();

    // Added to the region and not to the report, which nests the categories inside it.
    Break& category = region.add_break("CATEGORY", [&cur] { return Value(cur.category); });
    category.header(300).add_string("?CATEGORY", 200, 50, 4000, 220).use([&cur] { return Value(cur.category); })
        .font("Arial", 10, FONT::bold | FONT::italic);
    auto& cf = category.footer(350);
    cf.add_string("?CNAME", 1400, 50, 3500, 200).use([&cur] { return Value(cur.category + " total"); }).font("Arial", 9, FONT::italic);
    cf.add_string("?CTOTAL", 6000, 50, 1500, 200).use(amount).total(Total::Sum, "CATEGORY").picture("@n13.2").right();

    auto& d = category.detail("DETAIL", 520);
    d.add_string("?CODE", 0, 0, 1300, 200).bind(&cur.code);
    // Code 39 needs an asterisk as its start and stop character, so code AB12 is set as *AB12*.
    d.add_string("?BARCODE", 0, 220, 1300, 260).use([&cur] { return Value("*" + cur.code + "*"); }).font("Free 3 of 9", 18);
    d.add_text("?DESCRIPTION", 1400, 0, 3000, 200).bind(&cur.description).font("Arial", 9);
    d.add_string("?QTY", 4500, 0, 600, 200).bind(&cur.quantity).picture("@n6").right();
    d.add_string("?PRICE", 5200, 0, 1000, 200).bind(&cur.price).picture("@n10.2").right();
    d.add_string("?AMOUNT", 6300, 0, 1200, 200).use(amount).picture("@n12.2").right();

    auto& g = r.detail("GRAND", 500);
    g.add_line("?GLINE", 5000, 50, 2500, 0).pen(COLOR_BLACK, 30);
    g.add_string("?GNAME", 1400, 150, 3500, 250, "Grand total").font("Arial", 11, FONT::bold);
    // GRAND is a detail band too, so its count and sum name DETAIL as the band to tally.
    g.add_string("?GCOUNT", 4500, 150, 600, 250).total(Total::Count).tally("DETAIL").picture("@n6").right();
    g.add_string("?GTOTAL", 5800, 150, 1700, 250).use(amount).total(Total::Sum).tally("DETAIL").picture("@n14.2")
        .font("Arial", 11, FONT::bold).right();

    r.set_preview(&run->pages);
    r.OPEN();
    for (int n = 0; n < items; ++n) {
        // Assigns into the same object each time, because the fields were bound to the addresses
        // of its members.
        cur = demo_item(n);
        r.PRINT("DETAIL");
    }
    // The groups of the last item are still open here; closing them first puts their totals ahead
    // of the grand total. With no items the loop is skipped, and GRAND is still printed.
    r.close_groups();
    r.PRINT("GRAND");
    r.ENDPAGE();
    ASSGNPGOFPG(run->pages);
    return run;
}

}  // namespace printout
