#pragma once
// The demonstration layout laid out by hand on the print engine (the previewer's and the PDF
// writer's tests use it): header with a logo, page footer with "Page n of ?PP?", two break levels
// with totals, a wrapping description, a Code 39 bar code and a grand total. The demonstration
// report PRN:DEMO itself is declared on the listing layer (reports/listing/demo.cpp).
#include <memory>
#include <string>

#include "platform/rt/print/demo_items.h"
#include "platform/rt/print/report.h"

namespace printout {

using rt::print::demo_item;
using rt::print::DemoItem;

struct DemoRun {
    rt::print::Report report{"Demonstration Report"};
    rt::print::PageList pages;
    DemoItem current;
};

// Lays the demonstration out into page files (the run owns them; page count filled in).
std::unique_ptr<DemoRun> demo_report(int items = 120);
using rt::print::demo_logo;

}  // namespace printout
