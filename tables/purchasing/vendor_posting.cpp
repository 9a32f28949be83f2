/*
 * Moves a vendor's balance through the shared VEN record: the clipped key goes into a blank
 * record, the fetch fills in the rest, and the changed record is written back. A refused write
 * returns the file and error details for the caller.
 */
#include "tables/purchasing/vendor_posting.h"

#include "data/dictionary/dictionary.h"
#include "data/managers/managers.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"

namespace tables::purchasing {

sales::Posted post_vendor_balance(const std::string& vendor, double delta, bool mark_present) {
    auto* f = data::access(data::FileId::VENDOR);
    VEN = VendorRecord{};
    VEN.Vendor = rt::CLIP(vendor);
    if (f->TryFetch(VEN_Vendor_Key) != abc::Level::Benign) return std::nullopt;
    VEN.Balance += delta;
    if (mark_present) {
        VEN.FinancePresent = 1;
        VEN.InventoryPresent = 1;
    }
    if (f->TryUpdate() == abc::Level::Benign) return std::nullopt;
    return sales::PostingFailure{f, rt::ERRORCODE(), rt::ERROR(), f->file().duplicate_key_label()};
}

// A payment of 40 gives -40.
double payment_balance_change(double amount) { return -amount; }

}  // namespace tables::purchasing
