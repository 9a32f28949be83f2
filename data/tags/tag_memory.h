#pragma once
// In-memory tag lists: numbered lists of text values (:POSM) or 32-bit numbers (:PTRM) that
// live as long as the process, have no owner, and are shared by all its threads under the tag
// lock. Each list keeps its values once each, in ascending order (text compares as the
// runtime compares strings: without regard to case or trailing blanks), and one walking
// cursor shared by every thread. List 0 and no value (blank, 0) do nothing.
//
// A walk finds its place again from the value it returned last, so tagging and untagging
// between two steps do not break it: next goes on with the first value above the last one
// returned, previous with the last value below it, whether or not that value is still tagged.
#include <cstdint>
#include <string>
#include <string_view>

// Text lists; values are cut to 1024 characters. Walks answer "" when there is no value.
uint8_t SETTAG_POSM(int32_t list, std::string_view value);
void CLRTAG_POSM(int32_t list, std::string_view value);
uint8_t GETTAG_POSM(int32_t list, std::string_view value);
void RVSTAG_POSM(int32_t list, std::string_view value);
std::string FSTTAG_POSM(int32_t list);
std::string NXTTAG_POSM(int32_t list);
std::string LSTTAG_POSM(int32_t list);
std::string PRVTAG_POSM(int32_t list);
int32_t CNTTAG_POSM(int32_t list);
void NEWTAG_POSM(int32_t list);
void SHUTDOWNTAG_POSM();

// Number lists. Walks answer 0 when there is no value.
uint8_t SETTAG_PTRM(int32_t list, int32_t value);
void CLRTAG_PTRM(int32_t list, int32_t value);
uint8_t GETTAG_PTRM(int32_t list, int32_t value);
void RVSTAG_PTRM(int32_t list, int32_t value);
int32_t FSTTAG_PTRM(int32_t list);
int32_t NXTTAG_PTRM(int32_t list);
int32_t LSTTAG_PTRM(int32_t list);
int32_t PRVTAG_PTRM(int32_t list);
int32_t CNTTAG_PTRM(int32_t list);
void NEWTAG_PTRM(int32_t list);
void SHUTDOWNTAG_PTRM();
