#pragma once
// The tag store in the tag files: numbered tag lists of the process's tag user (tag_user.h).
// The position family keeps text key values in TAGFILEPOS_, the pointer family 32-bit record
// numbers in TAGFILE_. List 0, a blank text and the number 0 are no value: the routines then
// do nothing and answer 0 or empty.
//
//   SETTAG_(list, number, sort)   tag: 1 when added, 0 when it was tagged already or failed
//   CLRTAG_(list, number)         untag
//   GETTAG_(list, number)         1 when tagged (the tag stays in the thread's TF_ buffer)
//   RVSTAG_(list, number, sort)   toggle
//   FSTTAG_/NXTTAG_/LSTTAG_/PRVTAG_(list)   walk in sort-value order; 0 at the end. The caller
//                                 keeps TAGFILE_ open on its thread while it walks.
//   CNTTAG_(list)                 count (cached per thread, kept up by this thread's changes)
//   NEWTAG_(list, batch)          clear the list
//   STREAMTAG_() / FLUSHTAG_()    batch mode: nested per thread; the outermost pair opens,
//                                 locks and streams the file, then flushes, unlocks and closes
//
// A numeric sort value is stored right-aligned in 10 characters so that numbers walk in
// order; any other is stored as given, cut to 10 characters. Tags without one walk first.
#include <cstdint>
#include <string>
#include <string_view>

// Pointer family (TAGFILE_).
uint8_t SETTAG_(int32_t list, int32_t pointer, std::string_view sort = {});
void CLRTAG_(int32_t list, int32_t pointer);
uint8_t GETTAG_(int32_t list, int32_t pointer);
void RVSTAG_(int32_t list, int32_t pointer, std::string_view sort = {});
int32_t FSTTAG_(int32_t list);
int32_t NXTTAG_(int32_t list);
int32_t LSTTAG_(int32_t list);
int32_t PRVTAG_(int32_t list);
int32_t CNTTAG_(int32_t list);
void NEWTAG_(int32_t list, uint8_t batch = 0);
void STREAMTAG_();
void FLUSHTAG_();

// Position family (TAGFILEPOS_); values are cut to 256 characters. Walks answer "" at the end.
uint8_t SETTAGPOS_(int32_t list, std::string_view position, std::string_view sort = {});
void CLRTAGPOS_(int32_t list, std::string_view position);
uint8_t GETTAGPOS_(int32_t list, std::string_view position);
void RVSTAGPOS_(int32_t list, std::string_view position, std::string_view sort = {});
std::string FSTTAGPOS_(int32_t list);
std::string NXTTAGPOS_(int32_t list);
std::string LSTTAGPOS_(int32_t list);
std::string PRVTAGPOS_(int32_t list);
int32_t CNTTAGPOS_(int32_t list);
void NEWTAGPOS_(int32_t list, uint8_t batch = 0);
void STREAMTAGPOS_();
void FLUSHTAGPOS_();

// Callers that walk a pointer list keep the number in hand here (one per thread).
namespace STAG {
extern thread_local int32_t NREFERENCE;
}

namespace tags {

// The tag lists of the system.
inline constexpr int32_t TagPosCustomers = 1;
inline constexpr int32_t TagReceiveLines = 2;
inline constexpr int32_t TagInvoices = 3;
inline constexpr int32_t TagPurchaseOrders = 4;
inline constexpr int32_t TagPosStock = 5;
inline constexpr int32_t TagPosVendors = 6;
inline constexpr int32_t TagPosSalesReps = 7;
inline constexpr int32_t TagChecks = 8;
inline constexpr int32_t TagCreditMemos = 10;
inline constexpr int32_t TagSerialNumbers = 11;

// The sort value as stored.
std::string sort_value(std::string_view sort);

// The calling thread's count cache and batch depth of each family (for tests and windows).
struct CountCache {
    int32_t list = 0;  // 0: nothing cached
    int32_t count = 0;
    int32_t user = 0;  // the tag user it was counted for
};
CountCache tag_count_cache();
CountCache tagpos_count_cache();
int tag_batch_depth();
int tagpos_batch_depth();

}  // namespace tags
