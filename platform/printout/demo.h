#pragma once
// The demonstration report "PRN:DEMO": header with a logo, page footer with "Page n of ?PP?",
// two break levels with totals, a wrapping description, a Code 39 bar code and a grand total.
#include <memory>
#include <string>

#include "platform/rt/print/report.h"

namespace printout {

struct DemoItem {
    std::string region, category, code, description;
    int quantity = 0;
    double price = 0;
};

struct DemoRun {
    rt::print::Report report{"Demonstration Report"};
    rt::print::PageList pages;
    DemoItem current;
};

// Lays the demonstration out into page files (the run owns them; page count filled in).
std::unique_ptr<DemoRun> demo_report(int items = 120);
// The items the demonstration prints, in report order.
DemoItem demo_item(int n);
// Previews the demonstration and prints it when asked to.
void PRN_DEMO();

}  // namespace printout
