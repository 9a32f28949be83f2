#pragma once
// The credit memo windows (each registered by name).
//
// UPD_CREDITMEMO: the credit memo form (GLOBALREQUEST 1, 2, 3, 6, or GLO.NEWCREDITMEMO 1).
// UPD_CREDITMEMODESCRIPTION: the line form of the memo in the thread's CRE buffer
// (GLOBALREQUEST 1, 2, 3); a delete takes the line's returned goods out of stock only when the
// caller asked for it first (set_delete_takes_goods_out).
// BRW_CREDITMEMO: the list of credit memos with their delete and void.
// BRW_GETCREDITMEMOPRINTMULITPLE: the tagged credit memo selection (GLO.STARTUP 7 or 50).
#include "tables/frame/document_list.h"

void UPD_CREDITMEMO();
void UPD_CREDITMEMODESCRIPTION();
void BRW_CREDITMEMO();
void BRW_GETCREDITMEMOPRINTMULITPLE();

namespace tables::credits {

// What the credit memo lists (the browse and the tagged selection) read of a memo.
const DocumentRows& credit_memo_rows();

// What the next delete of a line on this thread does with its returned goods.
void set_delete_takes_goods_out(bool take_out);

// Opens the credit memo selection for a purpose (a GLO:STARTUP code) kept while it is open.
void select_credit_memos(int code);

}  // namespace tables::credits
