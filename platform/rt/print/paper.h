#pragma once
// Windows paper numbers, as the report setup and GLO:PAPERSIZE hold them, and their sizes.
#include <string>

namespace rt::print {

struct PaperSize {
    int code = 0;
    const char* name = "";
    int width = 0, height = 0;  // thousandths of an inch, portrait
};

// The size of a paper number; Letter for a number the table does not know.
PaperSize paper_size(int code);
bool paper_known(int code);

}  // namespace rt::print
