#pragma once
// Saved tag sets: a header in TAGSET_ (number, owner, source, date, count, description) whose
// tags are ordinary tags in TAGFILE_ and TAGFILEPOS_ with the set's negative number as their
// list number and the set's owner as their user.
//
// Sets are kept for later runs, so their owner is not the tag user of the running process
// (which is new each run) but the logged-in operator's number (0 when nobody is logged in).
// Only the owner's sets are listed, changed and deleted.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tags {

struct TagSetRow {
    int32_t date = 0;
    int32_t count = 0;
    std::string description;
    int32_t set = 0;
};

// The owner of the sets made and listed now.
int32_t set_owner();

// The owner's sets of `source`, newest first, then by description.
std::vector<TagSetRow> list_tag_sets(std::string_view source);
// Reads a set of the owner into the thread's TS_ buffer; false when there is none.
bool fetch_tag_set(int32_t set);
// Adds a set dated today with the next free number (-1, -2, ...); returns the number, or 0
// when it could not be added (reported) or every number is taken.
int32_t insert_tag_set(std::string_view source, std::string_view description);
// New description for a set of the owner; false when it failed (reported) or is not the owner's.
bool change_tag_set(int32_t set, std::string_view description);
// Deletes a set of the owner with its tags in both tag files, in one transaction: all or
// nothing. False when nothing was deleted.
bool delete_tag_set(int32_t set);

}  // namespace tags
