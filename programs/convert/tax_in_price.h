#pragma once
// Documents an older installation stored where sales prices include the tax ("Australia (GST)").
// Its forms stored an item line's amount after the line's discount and with its tax, a labor
// line's charge with its tax, and the document's subtotal and labor as the sums of those; the
// document's total added no tax. Today a line's amount is before its discount and without its
// tax under every tax system (domain/README.md), so such a document would print its tax twice.
//
// A line is worked out again from what it holds (quantity, price, discounts, taxable flag and
// the document's rate) both by the older forms' rule and by today's: the one whose figures it
// holds stored it. A document some of whose lines only the older rule gives, and none only
// today's, is brought to today's meaning: each line's amount (a labor line's charge) becomes the
// amount before its discount and without its tax, its discount and tax kept as stored; the
// document's subtotal, labor, subtotal after discount and tax become the sums of its lines. Its
// total, payments and ledger stay: they are what the customer was charged.
//
// A document whose lines fit neither rule (a rate or a discount changed after the lines were
// entered), that mixes the two, or that took a discount by amount (the older forms then stored
// its item lines without their amounts) cannot be told or worked back: it is left as stored.
#include <vector>

#include "data/dictionary/records.h"

namespace convert {

enum class StoredBy { Today, Older, Either, Neither };

StoredBy stored_by(const DescriptionRecord& line, const InvoiceRecord& doc, const SetUpRecord& setup);
StoredBy stored_by(const CrscriptionRecord& line, const CreditRecord& memo, const SetUpRecord& setup);

// What the lines of one document say of it.
enum class Verdict { Today, Older, Unknown };
Verdict verdict(const std::vector<StoredBy>& lines);

// A line the older rule stored, as today stores it.
void to_today(DescriptionRecord& line, const InvoiceRecord& doc);
void to_today(CrscriptionRecord& line, const CreditRecord& memo);

// The document's sums from its lines as today stores them; `older` are the lines as they were.
void sums_to_today(InvoiceRecord& doc, const std::vector<DescriptionRecord>& lines);
void sums_to_today(CreditRecord& memo, const std::vector<CrscriptionRecord>& older,
                   const std::vector<CrscriptionRecord>& lines);

}  // namespace convert
