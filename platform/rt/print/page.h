#pragma once
// Page files: one page of drawing operations, in thousandths of an inch from the page's top
// left corner. Text is kept as text with its box and alignment, so that "?PP?" can be filled
// in after the page is written and every output aligns it the same way.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rt {
struct Picture;
}

namespace rt::print {

// The text a control shows: the blanks a picture pads on the right dropped (they would push
// aligned text aside), and on the left too when it is centred.
void trim_shown(std::string& text, bool centred);

struct PageFont {
    std::string face;  // as the report named it ("Arial")
    double size = 10;  // points
    int style = 400;   // FONT:: weight and flags
    uint32_t rgb = 0;  // 0xRRGGBB
    bool operator==(const PageFont&) const = default;
};

struct PageOp {
    enum Type : char { Text = 'T', Rect = 'R', Line = 'L', Ellipse = 'E', Image = 'I' };
    Type type = Text;
    int x = 0, y = 0, w = 0, h = 0;  // Line: from (x, y) to (x + w, y + h)
    char align = 'L';                // Text: L, C or R within the box
    int font = 0;                    // Text: index into Page::fonts
    uint32_t pen = 0;                // 0xRRGGBB; kNone for no outline
    int pen_width = 0;
    uint32_t fill = kNone;
    std::string text;                // Text: the text; Image: the file
    static constexpr uint32_t kNone = 0xffffffffu;
};

struct Page {
    int width = 8500, height = 11000;  // as printed (landscape pages are wider than high)
    std::vector<PageFont> fonts;
    std::vector<PageOp> ops;
    // Numbers whose text is made when the page is stored, perhaps on another thread (settle):
    // their ops' texts are empty till then. `pictures` keeps the pictures they go through.
    struct Later {
        size_t op;
        double value;
        const rt::Picture* picture;
        bool centred;
    };
    std::vector<Later> later;
    std::vector<std::shared_ptr<const rt::Picture>> pictures;
    void settle();

    int font_index(const PageFont& f);  // finds or adds
    std::string serialize() const;
    bool save(const std::string& path, std::string* error = nullptr) const;
    static std::optional<Page> load(const std::string& path, std::string* error = nullptr);

    // Left edge of a text op's text after alignment, and its baseline.
    int text_left(const PageOp& op) const;
    int text_baseline(const PageOp& op) const;
    // Every text op's text in reading order (top to bottom, then left to right).
    std::vector<const PageOp*> texts_in_order() const;
};

}  // namespace rt::print
