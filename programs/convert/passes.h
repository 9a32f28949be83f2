#pragma once
// The conversion passes: each walks one file, recomputes what older installations lack and adds
// the documents into running totals kept in memory; the driver writes the totals at the end.
#include <array>
#include <cstdint>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/dictionary/totals.h"
#include "domain/totals.h"

namespace convert {

class Totals {
public:
    Totals();
    // Counts a document in each of its records, with its amounts where it is priced.
    void add(const std::vector<domain::Counted>& records, const TotalInvRecord& amounts);
    TotalInvRecord& operator[](int n) { return rec_[static_cast<size_t>(n)]; }

private:
    std::array<TotalInvRecord, totals::kLast + 1> rec_;
};

// How the passes may write.
struct Context {
    Totals& totals;
    bool ledger_ok = true;      // FINANCE could be opened: customer balances can be recomputed
    bool vendor_ledger_ok = true;
    bool customers_ok = true;   // CUSTOMER could be opened: invoices can look up their customer
    bool can_seal = true;       // payment credentials can be sealed, so records holding them may be written
};

// Each returns false when it stopped before the end of its file.
bool FixBusinessExpenses(Context& c);
bool FixCheckBook(Context& c);
bool FixCustomer(Context& c);
bool FixCredit(Context& c);
bool FixDescription(Context& c);
bool FixInventory(Context& c);
bool FixInvoice(Context& c);
bool FixVendor(Context& c);
bool FixPurchaseOrder(Context& c);
// After FixInvoice: links the back-order deliveries an earlier version made (DESCRIPTION, read
// with INVOICE) to the lines that charged their units.
bool LinkBackOrderDeliveries(Context& c);
// Last: every stock item stored before its opening figure was kept keeps one, its on hand less
// what the documents now stored make of it (postings::inventory::keep_openings), so the folder
// check holds its on hand to its movements from then on.
bool KeepOpenings(Context& c);

}  // namespace convert
