#pragma once
// The label run every label report shares: the start prompt (first position, copies), the
// label size of the report setup, blank positions on a used sheet, copies per record, the tag
// list walked and cleared. A member says only what is particular to it (`LabelMember`).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reports/listing/listing.h"

namespace reports::labels {

// A sheet size the report setup offers, as its setting reads (the label pitch in thousandths).
struct LabelSize {
    std::string name;
    int width, height;
    bool shipping;      // a shipping size (SER:DISPLAYLABEL1TYPE)
    bool blanks = true; // blank positions can be skipped (not on continuous dot-matrix stock)
    int across() const { return 8250 / width; }
    int down() const { return 10000 / height; }
};
// The sizes in the report setup's order: 4144, 8160, 8161, J8163 (address), 8163, 8164, J8165.
const std::vector<LabelSize>& label_sizes();
// The size whose name the setting holds (trailing blanks ignored); nullptr for none.
const LabelSize* label_size(const std::string& setting);
// Its place in label_sizes() (0 the 4144 size ... 6 the J8165 size).
int size_number(const LabelSize& size);

// The values of one label for a sheet size, each in its box: cells read per row.
using Fields = std::function<std::vector<listing::LabelField>(const LabelSize& size)>;

struct LabelMember {
    std::string procedure, progress;
    uint8_t kind = 0;              // data::LabelKind, for the start prompt
    std::string primary, key;      // the rows, in this order
    std::vector<std::string> files;
    int32_t tag_list = 0;          // 0: no tag list (the company labels)
    std::string tag_position;
    bool shipping = false;         // sized by the shipping size setting
    int top = 490;                 // where the sheet's first row starts
    // Labels for the lines of tagged records, in place of the records themselves: the pointer
    // list `tag_list` names the records in number order, and each of their lines in `file`
    // (by `key`, its first component primed from the tag) is one label.
    struct TaggedLines {
        std::string file, key;
        std::function<void(int32_t tag)> prime;
    };
    std::optional<TaggedLines> tagged_lines;
    std::optional<listing::SortWithin> sort_within;  // an order the key does not give
    std::function<void()> row;     // fills the member's values from the row
    Fields fields;
    // Copies of the current row when the prompt answered 0 (0 = none); nullptr: none.
    std::function<int()> copies_when_zero;
    std::function<void()> on_close;
};

// Asks, then runs; returns the response (1 printed, 2 cancelled).
int run_labels(const LabelMember& member);

// A line of text read from a value the row filled, in Arial of `points`, `height` apart.
listing::Cell text(std::function<std::string()> value, int points = 9, int height = 145, bool bold = true);
// A value in its box on a label, in `font` (w 0: as far as the label reaches; h 0: a line of the font).
listing::LabelField field(std::function<std::string()> value, const rt::print::Font& font, int x, int y, int w = 0,
                          int h = 0);
// A bar code drawn from its text in a bar-code face ("Free 3 of 9", "USPSTTF").
listing::Cell barcode(std::function<std::string()> value, const char* face, int points);

}  // namespace reports::labels
