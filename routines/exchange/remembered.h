#pragma once
// The field choices the import and export windows remember in IMPEXP ('I' pairings with their
// column, 'E' field names), shared by all users of the data folder. IMPEXP is open.
#include <string>
#include <utility>
#include <vector>

namespace exchange {

// Records of a direction and file code, in IMP:IEFieldName_Key order: {field, source}.
std::vector<std::pair<std::string, std::string>> remembered(char direction, char code);
// Replaces them by `choices` in one transaction (an earlier choice is not kept beside the new
// one); false when that failed (reported).
bool remember(char direction, char code, const std::vector<std::pair<std::string, std::string>>& choices);

}  // namespace exchange
