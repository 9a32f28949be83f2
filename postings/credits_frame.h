#pragma once
// What the credit memo postings' files share (credits.cpp: the memo's effects, its save, void,
// delete and take-back with its invoice; credits_lines.cpp: its lines stored, deleted, filled
// from an invoice and copied): the files a posting opens, its frame, the memo as stored, and the
// one way a memo posts.
#include <optional>
#include <string>
#include <vector>

#include "postings/credits.h"
#include "postings/posting.h"

namespace postings::credits::frame {

using data::FileId;

// The buffers a posting works in, given back to the caller as they were.
inline auto kept_buffers() { return abc::KeptBuffers{CRE, CRS, INV, DEC, STO, SEN, FIN, CUS, TOT, SET}; }

// The sales posting's files and the memos'.
std::vector<FileId> written();

// One memo posting: its files open, the setup read once, `body(setup)` in one transaction.
template <class F>
Failure in_transaction(F body) {
    Posting posting(written(), FileId::CREDIT);
    return posting.run_with_setup(body);
}

bool stored_memo(int32_t no, CreditRecord& out);
bool stored_line(int32_t record_no, CrscriptionRecord& out);

bool saved(const CreditRecord& m);

// How a new memo's reserved number may go, as its refusals say it.
inline constexpr const char* kMemoNumberGone = "taken away at another station (its invoice voided or deleted)";

// A memo and its lines in line order. `kept_goods` are lines gone whose returned goods stay in
// stock (a delete that keeps them): they count for the goods alone, their serial numbers going
// back to the invoice that holds them (unless that invoice is going too). With no memo on file the lines return from
// `invoice_if_none`.
struct MemoState {
    std::optional<CreditRecord> memo;
    std::vector<CrscriptionRecord> lines;
    std::vector<CrscriptionRecord> kept_goods;
    int32_t invoice_if_none = 0;

    int32_t memo_no() const { return memo ? memo->CreditMemoNo : lines.empty() ? 0 : lines.front().CreditMemoNo; }
    int32_t invoice() const { return memo ? memo->INVOICENO : invoice_if_none; }
    bool is_void() const { return memo && memo->VoidCreditMemo; }
};

// The memo and its lines as stored.
MemoState stored_state(int32_t memo_no);

// The one way a memo posts: the effects of the memo as stored (`was`) and as the operation leaves
// it (`now`, its lines noting what earlier returns still settle), the folder's refusal judged on
// the effects after, then their difference written. The caller writes the memo and its lines.
Failure post_change(const MemoState& was, MemoState& now, const SetUpRecord& set, const std::string& operator_name = {});

}  // namespace postings::credits::frame
