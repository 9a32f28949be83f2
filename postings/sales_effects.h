#pragma once
// The whole effects of an invoice or quote with its lines, as one value computed from the document
// as stored (or as an operation would leave it), and their difference posted: every sales
// operation reads the effects before, computes those after, has the folder judge what the effects
// after ask for, and only then writes the difference, in the caller's transaction.
//
// What a document accounts for (see sales.h for the rules behind each part):
//   - per stock item, the units its lines take off the stock on hand and those they leave on back
//     order: the lines that sell stock while the document holds stock (an invoice, neither quote
//     nor void; a number only reserved follows its stored status). A back-order delivery's line
//     (DEC.BACKORDERLINE) holds none of its own: its units are the line's that charged them, which
//     counts them in DEC.BACKORDERDELIVERED, and taking it back hands them to that line;
//   - per serial number, the document that holds it: the numbers its stock-selling lines hold;
//   - an auction lot's line, which makes its item again when the lot comes back;
//   - a posted invoice's charge row and "CREDIT" row, what it adds to its customer's balance and
//     the customer credit it spends; a posted document's share of the running totals.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "domain/money.h"
#include "postings/posting.h"

namespace postings::sales {

// A document and its lines, in line order. With no document on file the lines hold stock as the
// caller's status says (`quote_if_none`).
struct DocumentState {
    std::optional<InvoiceRecord> doc;
    std::vector<DescriptionRecord> lines;
    bool quote_if_none = false;
};

struct Effects {
    struct Item {
        std::string stock_no;  // as its lines spell it
        double sold = 0;          // units off the stock on hand
        double back_ordered = 0;  // of those, what the stock did not cover
        std::optional<DescriptionRecord> auction;  // an auction lot's line
    };
    struct Held {
        std::string stock_no, serial;
        int32_t invoice_no = 0, date = 0;
    };
    std::map<std::string, Item> items;                               // by stock number, upper case
    std::map<std::pair<std::string, std::string>, Held> serials;     // by stock number (upper case), number
    std::map<std::pair<std::string, std::string>, Held> held_twice;  // numbers a second line holds too
    std::optional<FinanceRecord> charge, credit;                     // its own ledger rows
    std::map<std::string, domain::Cents> balance;                    // what it adds to each customer's balance
    std::map<std::string, domain::Cents> credit_spent;               // the customer credit it spends
    std::map<int, TotalInvRecord> totals;                            // its share of each running total
};

// Whether the state's lines hold their stock and serial numbers.
bool holds(const DocumentState& s);
// A line that sells stock when its document is an invoice.
bool sells_stock(const DescriptionRecord& l, const SetUpRecord& set);
bool posted(const InvoiceRecord& d);          // stored and not only reserved
bool posted_invoice(const InvoiceRecord& d);  // posted, neither quote nor void
double credit_used(const InvoiceRecord& d);

Effects effects_of(const DocumentState& s, const SetUpRecord& set);

// The document's rows in the customer ledger (FIN:InvoiceNo), and among them its own.
struct LedgerRows {
    std::vector<FinanceRecord> rows;
    const FinanceRecord* charge() const;
    const FinanceRecord* credit() const;
};
LedgerRows ledger_rows(int32_t invoice_no);
// Makes the row `wanted` stored: written over `current` (nullptr: added); with wanted nullptr,
// `current` goes.
Failure put_row(const FinanceRecord* current, const FinanceRecord* wanted);
// Balance changes by customer number, applied (credit left following); `doc_customer` is marked as
// having ledger rows and documents, and `over_limit` tells whether it reached its credit limit.
Failure apply_balances(const std::map<std::string, double>& change, const std::string& doc_customer, bool* over_limit);

// A line of an item counted by its serial numbers (stock tracked, sold by serial number, numbers
// on file: its on hand is its numbers in stock) moves one number with each unit: `units` units
// holding `numbers` numbers otherwise are refused, naming `line` ("Line 2 of invoice 5") and the
// item. The invoice and quote lines (`post_change`, judging the lines it newly makes hold stock)
// and a memo's returned lines alike. Reads STOCK and SERIALNO through the posting's open files.
Failure refuse_unnumbered(const std::string& line, const std::string& stock_no, double units, size_t numbers,
                          const SetUpRecord& set);

// What the folder must allow for the effects after, judged against it before anything is
// written: each serial number the document newly holds in stock (and on one line only), each auction lot it newly takes
// still on file with the units, the customer credit it newly spends still the customer's. A
// refusal names the record. Reads through the posting's open files.
Failure refuse_effects(const Effects& before, const Effects& after, const DocumentState& doc_after,
                      const SetUpRecord& set);

// Writes the difference of the effects: stock on hand and back orders, serial numbers and their
// counts, an auction item taken away or made again, the document's own ledger rows, balances and
// credit left, running totals. `over_limit` (when given) tells whether the document's customer has
// reached its credit limit. In the caller's transaction, the posting's files open.
Failure post_effects(int32_t invoice_no, const Effects& before, const Effects& after, const SetUpRecord& set,
                    const std::string& doc_customer = {}, bool* over_limit = nullptr);

}  // namespace postings::sales
