/*
 * Saves, lists, renames and deletes the headers of tag sets, working through the shared TS_ record
 * buffer. Each set has a negative number that fits in 16 bits and belongs to the owner given by
 * set_owner. Changing and deleting first go through fetch_tag_set, which checks that owner and
 * leaves the header in TS_ for the next step. Because TS_ is overwritten along the way, texts from
 * callers are copied before it is touched.
 */
#include "data/tags/tag_sets.h"

#include <algorithm>

#include "data/managers/managers.h"
#include "platform/abc/data/transaction.h"
#include "platform/access/access.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"

namespace tags {

namespace {

using abc::Level;
namespace fs = rt::file;

// The smallest free set number below the lowest one in use, or a gap left by a deleted set.
int32_t free_number() {
    fs::SET(TAGSET_, TS_TblKey);
    fs::NEXT(TAGSET_);
    if (rt::ERRORCODE() || TS_.Tbl > 0) return -1;
    // The first record in key order holds the lowest number, so with -3 lowest the answer is -4.
    // Once -32768 is in use there is nothing below it, and the loop looks for a gap from -1 down;
    // 0 means none was found.
    if (TS_.Tbl > INT16_MIN) return TS_.Tbl - 1;
    // n is 32 bits wide so that it can step past -32768 and end the loop; a 16-bit counter could
    // not.
    for (int32_t n = -1; n >= INT16_MIN; --n) {
        TS_.Tbl = static_cast<int16_t>(n);
        fs::GET(TAGSET_, TS_TblKey);
        if (rt::ERRORCODE() == rt::err::RecordNotFound) return n;
    }
    return 0;
}

// Deletes every tag of (user, list) in one tag file; false at the first failure.
template <class Record>
bool delete_tags(fs::File& f, Record& rec, const fs::Key& primary, int32_t user, int16_t list) {
    rec = Record{};
    rec.Usr = user;
    rec.Tbl = list;
    // The scan starts at the key values in the buffer, so a start at 0 would pass over tags with
    // negative numbers. Records without a Ptr field start from their cleared values.
    if constexpr (requires { rec.Ptr; }) rec.Ptr = INT32_MIN;
    fs::SET(f, primary, primary);
    for (;;) {
        fs::NEXT(f);
        if (rt::ERRORCODE() == rt::err::RecordNotAvailable) return true;
        if (rt::ERRORCODE()) return false;
        // The key keeps the tags of one user and list together, so the first record of another
        // pair ends the work with success.
        if (rec.Usr != user || rec.Tbl != list) return true;
        fs::DELETE(f);
        if (rt::ERRORCODE()) return false;
    }
}

}  // namespace

int32_t set_owner() { return security::ds_CurrentOperatorNumber(0); }

std::vector<TagSetRow> list_tag_sets(std::string_view source) {
    std::vector<TagSetRow> rows;
    int32_t owner = set_owner();
    std::string src = rt::CLIP(source);
    RELATE_TAGSET_->Open();
    TS_ = TagSetRecord{};
    TS_.Usr = owner;
    TS_.Source = src;
    fs::SET(TAGSET_, TS_UsrSourceDateKey, TS_UsrSourceDateKey);
    for (;;) {
        fs::NEXT(TAGSET_);
        // Owner and source lead the key, so the first record that differs in either one ends the
        // list.
        if (rt::ERRORCODE() || TS_.Usr != owner || !rt::equal_nocase(TS_.Source, src)) break;
        rows.push_back({TS_.Date, TS_.Count, TS_.Description, TS_.Tbl});
    }
    RELATE_TAGSET_->Close();
    std::stable_sort(rows.begin(), rows.end(), [](const TagSetRow& a, const TagSetRow& b) {
        if (a.date != b.date) return a.date > b.date;
        return rt::compare_nocase(a.description, b.description) < 0;
    });
    return rows;
}

bool fetch_tag_set(int32_t set) {
    // Checked before the cast to 16 bits, which would turn -40000 into 25536 and look up a
    // different number.
    if (set >= 0 || set < INT16_MIN) return false;
    ACCESS_TAGSET_->Open();
    TS_ = TagSetRecord{};
    TS_.Tbl = static_cast<int16_t>(set);
    bool ok = ACCESS_TAGSET_->TryFetch(TS_TblKey) == Level::Benign && TS_.Usr == set_owner();
    // A header of another owner has been read by now; clearing TS_ keeps it from reaching the
    // caller.
    if (!ok) TS_ = TagSetRecord{};
    ACCESS_TAGSET_->Close();
    return ok;
}

int32_t insert_tag_set(std::string_view source_text, std::string_view description_text) {
    // Copies first: the caller's texts may live in the TS_ buffer that is cleared below.
    const std::string source = rt::CLIP(source_text), description = rt::CLIP(description_text);
    int32_t owner = set_owner();
    int32_t result = 0;
    RELATE_TAGSET_->Open();
    for (int tries = 0; tries < 100 && !result; ++tries) {
        int32_t n = free_number();
        if (n == 0) break;
        // free_number leaves the record it read last in TS_, so the buffer is emptied before the
        // new header is filled in.
        TS_ = TagSetRecord{};
        TS_.Tbl = static_cast<int16_t>(n);
        TS_.Usr = owner;
        TS_.Source = source;
        TS_.Date = rt::TODAY();
        TS_.Description = description;
        // The next try calls free_number again, which then sees the number just taken. A failed
        // insert is not retried.
        if (fs::DUPLICATE(TS_TblKey)) continue;  // another station took the number meanwhile
        if (ACCESS_TAGSET_->Insert() != Level::Benign) break;
        result = n;
    }
    RELATE_TAGSET_->Close();
    return result;
}

bool change_tag_set(int32_t set, std::string_view description_text) {
    const std::string description = rt::CLIP(description_text);  // may live in TS_, read below
    RELATE_TAGSET_->Open();
    bool ok = fetch_tag_set(set);
    if (ok) {
        TS_.Description = description;
        ok = RELATE_TAGSET_->Update() == Level::Benign;
    }
    RELATE_TAGSET_->Close();
    return ok;
}

bool delete_tag_set(int32_t set) {
    RELATE_TAGSET_->Open();
    bool ok = fetch_tag_set(set);
    if (ok) {
        const int32_t user = TS_.Usr;
        const int16_t list = TS_.Tbl;
        // The position leads back to this same header inside the transaction, where it is read
        // again before it is deleted.
        const fs::Position header = fs::POSITION(TAGSET_);
        // The set and its tags go together or not at all.
        ok = [&] {
            abc::Transaction tx(ACCESS_TAGSET_->Errors(), {&TAGSET_, &TAGFILE_, &TAGFILEPOS_});
            if (!tx) return false;
            if (!delete_tags(TAGFILE_, TF_, TF_PtrKey, user, list) ||
                !delete_tags(TAGFILEPOS_, TP_, TP_PosKey, user, list))
                return false;
            fs::GET(TAGSET_, header);
            if (!rt::ERRORCODE()) fs::DELETE(TAGSET_);
            // Checks whichever call ran last: the read if it failed, otherwise the delete. A
            // header that can no longer be read therefore stops the commit.
            if (rt::ERRORCODE()) return false;
            return tx.commit();
        }();
        // Done on success and failure alike, since delete_tags leaves its start key or the last
        // tag it read in these buffers.
        TF_ = TagFileRecord{};
        TP_ = TagFilePosRecord{};
    }
    RELATE_TAGSET_->Close();
    return ok;
}

}  // namespace tags
