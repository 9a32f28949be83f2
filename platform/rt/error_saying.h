#pragma once
// Setting the error state with the text ERROR() gives in place of the code's standard one: a
// failure whose cause the standard text does not tell (a folder this account may not write).
#include <string>

namespace rt {

void SETERROR_SAYING(int code, std::string file, std::string text);

}  // namespace rt
