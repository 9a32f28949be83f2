#pragma once
// The purchase order document: one order (GLO.PURCHASEORDERNO), or every order of tag list 4 of
// the current tag user, in the normal layout or the reverse one. Each order is a document with
// its own page count, its vendor's captions and title, and its totals in its own currency.
#include <cstdint>

namespace reports::purchasedocs {

struct PurchaseOptions {
    bool reverse = false;  // letterhead right, title and logo left
    bool tagged = false;   // every order of tag list 4
};

// Runs the document on this thread; returns the response.
int run_purchase_document(const PurchaseOptions& options);

constexpr int32_t kPurchaseOrderTags = 4;

}  // namespace reports::purchasedocs
