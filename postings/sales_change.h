#pragma once
// The sales postings' own workings, shared by the files of the invoice postings (sales.cpp, the
// lines, the back-order deliveries, the runs): a document read as stored, the back orders and
// prices its lines take as an operation leaves them, and the change from one state to the other
// posted as the difference of their effects. Not for callers outside postings/.
#include <cstdint>
#include <optional>
#include <string>

#include "data/dictionary/dictionary.h"
#include "domain/amounts.h"
#include "platform/abc/data/write.h"
#include "postings/posting.h"
#include "postings/sales.h"
#include "postings/sales_effects.h"

namespace postings::sales {

// The buffers a posting works in, given back to the caller as they were.
inline auto kept_buffers() { return abc::KeptBuffers{INV, DEC, STO, SEN, FIN, CUS, TOT, SET}; }

// A posting of this folder: its files, the setup, one transaction.
struct SalesPosting : Posting {
    SalesPosting() : Posting(written_files(), data::FileId::INVOICE) {}
};

// The terms a save prices its lines on (none: the lines keep their amounts), and how many lines
// it priced again. A line charges what its back order leaves under the setup the posting reads:
// a line whose back order moved is priced again once the posting knows it, and so is a line
// whose back order the posting set from the stock while its amount is the other setting's charge
// of it (a copy's source line priced under the setting of its day, a form whose setup another
// station changed since it read it).
struct Pricing {
    std::optional<domain::LineRules> rules;
    int repriced = 0;

    static Pricing on(const InvoiceRecord& doc, const SetUpRecord& set) {
        Pricing p;
        p.rules = domain::line_rules(set, doc, customer_of(doc));
        return p;
    }
    // `assigned`: the posting set the line's back order from the stock.
    void follow(DescriptionRecord& l, double priced_with, bool assigned) {
        if (!rules || l.LABORBUTTON) return;
        if (l.AMOUNTBACKORDERED == priced_with) {
            if (!assigned) return;
            DescriptionRecord other = l;
            domain::LineRules under_other = *rules;
            under_other.charge_backorders = !under_other.charge_backorders;
            domain::compute_line(other, under_other);
            DescriptionRecord priced = l;
            domain::compute_line(priced, *rules);
            if (!(other == l) || priced == l) return;
            l = priced;
            ++repriced;
            return;
        }
        domain::compute_line(l, *rules);
        ++repriced;
    }
};

// The stored document (false: none), the stored line (record 0 is none); each left in its buffer.
bool stored_document(int32_t no, InvoiceRecord& out);
bool stored_line(int32_t record_no, DescriptionRecord& out);
// Rewrites a stored line whose fields differ from `l` (a line no longer on file is left alone).
Failure write_line(const DescriptionRecord& l);

// A payment received on the invoice (not its charge, a credit it took, an initial balance or a
// credit memo's row).
bool payment_row(const FinanceRecord& r);

// The document as stored with its lines; the lines of a number not on file hold stock as `quote`
// says. Document 0 is no document: it has no lines of its own.
DocumentState stored_state(int32_t no, bool quote);

// The lines of `after` get their back-order fields: a line that holds no stock owes nothing; a
// line that newly holds it (`fresh`, a new line, or one that held none before) owes what the stock
// left for it does not cover, the stock left being what is on hand with the document's effects
// before taken back, less what its other lines hold; the others keep theirs. `pricing` prices
// the lines whose back order was set so, and any other whose back order moved.
void assign_back_orders(const DocumentState& before, DocumentState& after, int32_t fresh, const SetUpRecord& set,
                        Pricing* pricing);

// Posts the change from `before` (the document as stored) to `after` (as the operation leaves it):
// a line that stops holding stock while a delivery of its charged units stands is refused, a
// payment on what would become a quote is refused, the folder judges the effects after, and only
// then are the deliveries no longer held handed back, the difference of the effects written and
// the lines whose fields changed rewritten. With `goods_back` false the document's stock and serial
// numbers stay as they are (the goods are gone). The line `caller_writes` is the caller's to write;
// lines not on file yet are the caller's too.
Failure post_change(const DocumentState& before, const DocumentState& after, const SetUpRecord& set,
                   bool goods_back = true, bool* over_limit = nullptr, int32_t caller_writes = 0);

// ---- back-order deliveries (sales_deliveries.cpp) ----
// " of Stock # X" for a line that names an item.
std::string stock_words(const DescriptionRecord& l);
// Refuses to take away, or move to another item or document, a line whose charged units
// back-order invoices delivered: they would be delivered and charged nowhere.
Failure refuse_delivered(const DescriptionRecord& l);
// The units a back-order invoice's line delivered go back to the line they came from (see
// sales_deliveries.cpp); `owed_again`: the goods came back.
Failure return_delivery(const DescriptionRecord& l, const SetUpRecord& set, bool owed_again);

}  // namespace postings::sales
