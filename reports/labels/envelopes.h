#pragma once
// The envelope reports: one table of the seven envelope sizes, each upright and landscape.
#include <string>
#include <vector>

namespace reports::labels {

struct Envelope {
    std::string procedure;  // "PRN:ENVELOPENO10", "PRN:ENVELOPEREVERSENOC6"
    int paper;              // the printer's paper number of the size
    bool reverse;           // the landscape member
    // Where the delivery block, its bar code and the name line sit (thousandths of an inch).
    int delivery_x, barcode_y, name_y;
};
const std::vector<Envelope>& envelopes();

// Prints one envelope per tagged customer; returns the response.
int print_envelopes(const Envelope& envelope);

}  // namespace reports::labels
