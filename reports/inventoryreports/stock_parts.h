#pragma once
// What the stock listings' files share: their cells, the cost columns' rule, a listing over one
// file in the order of a key. Only stock_listings.cpp and stock_histories.cpp include it.
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "platform/rt/strings.h"
#include "reports/listing/listing.h"

namespace reports::stock_parts {

using namespace listing;

inline Cell f(const char* field, std::string picture = {}) { return Cell{.field = field, .picture = std::move(picture)}; }
inline Cell computed(Compute v, std::string picture, const char* name) {
    return Cell{.value = std::move(v), .picture = std::move(picture), .name = name};
}

// The cost columns print empty under their captions when the report setup hides cost: in
// the detail, the group sums and the closing totals alike.
inline bool cost_shown() { return !SER.HIDECOSTREPORTS; }

inline double extended_cost() { return STO.Cost * STO.AmountInStock; }
inline double extended_price() { return STO.Retail * STO.AmountInStock; }

// A blank maximum when none is set.
inline Value maximum() { return STO.MaxAmount == 0 ? Value(std::string()) : Value(STO.MaxAmount); }

// Items without a sub-category print under "NONE" (the record buffer only).
inline void none_for_blank_subcategory() {
    if (rt::CLIP(STO.SubCatagory).empty()) STO.SubCatagory = "NONE";
}

// A landscape listing over one file in the order of one key.
inline Listing over(const char* file, const char* file_word, std::string procedure, std::string title, std::string progress,
             std::string key) {
    Listing l;
    l.procedure = std::move(procedure);
    l.title = std::move(title);
    l.progress = std::move(progress);
    l.file_word = file_word;
    l.files = {file};
    l.primary = file;
    l.key = std::move(key);
    l.landscape = true;
    return l;
}
inline Listing stock(std::string procedure, std::string title, std::string progress, std::string key) {
    return over("STOCK", "Stock", std::move(procedure), std::move(title), std::move(progress), std::move(key));
}
// The rows dated within the range the run asks for, the range in the page header.
inline void asks_dates(Listing& l, const char* date_field) {
    l.prompt = Prompt::DateRange;
    l.date_field = date_field;
    l.range_in_header = true;
}

// The members of stock_histories.cpp.
void received(std::vector<Listing>& v);
void sold_history(std::vector<Listing>& v);
void purchase_history(std::vector<Listing>& v);
void best_sellers(std::vector<Listing>& v);

}  // namespace reports::stock_parts
