#pragma once
// Company checks from the check book, three to a letter page, each with its amount in words.
// PRN:COMPANYCHECK prints the check numbered GLO.CHECKNO; PRN:COMPANYCHECKTAGGED the entries
// tagged in list 8, in check-number order, from the check position the person chooses.
//
// Only checks that reached the printer (directly, or from the preview) are marked printed; a
// cancelled run, a read error or a preview closed without printing marks nothing. Each tagged
// check prints once. The tagged run empties list 8 after any run past the position prompt.
#include <string>

void PRN_COMPANYCHECK();
void PRN_COMPANYCHECKTAGGED();

namespace reports::checks {

// What the words line of a check holds: the amount to the nearest cent in words, without
// " DOLLARS", cut to the 80 characters of the field.
std::string check_words(double amount);

}  // namespace reports::checks
