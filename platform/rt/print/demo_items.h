#pragma once
// The rows of the demonstration report: stock items by region and category, made up so the
// demonstration needs no data file.
#include <string>

namespace rt::print {

struct DemoItem {
    std::string region, category, code, description;
    int quantity = 0;
    double price = 0;
};

// The items in report order (60 a region, split over three categories).
DemoItem demo_item(int n);
// The demonstration's logo, drawn once into the page folder (a PNG file); "" when it cannot be.
std::string demo_logo();

}  // namespace rt::print
