#pragma once
// Report layouts and the print engine. A report is a page form, a page header and footer,
// detail bands and break groups of controls placed in thousandths of an inch (or millimetres).
// PRINT(band) flows bands onto pages; each finished page is written to a page file (page.h)
// whose name goes to the page list that the previewer, the printer and the PDF writer read.
// One Report belongs to one thread; page files it wrote are deleted when it is destroyed.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
#include <string>
#include <variant>
#include <vector>

#include "platform/rt/print/printer.h"

namespace rt {
struct Picture;
}

namespace rt::print {

// A value a control shows: text, a number, or nothing.
using Value = std::variant<std::monostate, std::string, double, int64_t>;
std::string value_text(const Value& v);  // plain text of a value, no picture
// Formats a value with a picture ("@n10.2", "@s20", "@d2"...) as the runtime does.
std::string format_value(const Value& v, const std::string& picture);
std::string format_value(const Value& v, const rt::Picture& picture);  // the picture parsed once

namespace FONT {
inline constexpr int thin = 100;
inline constexpr int regular = 400;
inline constexpr int bold = 700;
inline constexpr int weight_mask = 0x0fff;
inline constexpr int italic = 0x1000;
inline constexpr int underline = 0x2000;
inline constexpr int strikeout = 0x4000;
}  // namespace FONT

// Colours are Windows COLORREF values (0x00BBGGRR) as the setup records store them.
inline constexpr uint32_t COLOR_NONE = 0xffffffffu;
inline constexpr uint32_t COLOR_BLACK = 0;

struct Font {
    std::string face = "Arial";
    double size = 10;  // points; 0 makes a string invisible (as does a control sized 0 by 0)
    int style = FONT::regular;
    uint32_t color = COLOR_BLACK;
};

enum class Kind { String, Text, Box, Line, Ellipse, Image };
enum class Just { Left, Center, Right, Decimal };
enum class Total { None, Sum, Count, Average, Min, Max };
enum class Units { Thousandths, Millimetres };

class Band;
class Report;
class PageWriter;
struct StoredPage;

// A control of a band; positions are relative to the band, in the report's units.
class Control {
public:
    Control(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}

    Control& at(int x, int y, int w, int h);
    Control& text(std::string t);                 // constant text, or the TEXT box's text
    Control& use(std::function<Value()> source);  // the variable the control shows
    template <class T> Control& bind(const T* var) {
        return use([var]() -> Value {
            if constexpr (std::is_floating_point_v<T>) return double(*var);
            else if constexpr (std::is_arithmetic_v<T>) return int64_t(*var);
            else return std::string(*var);
        });
    }
    Control& picture(std::string p);
    Control& left(int offset = 0);
    Control& center(int offset = 0);
    Control& right(int offset = 0);
    Control& decimal(int offset = 0);
    Control& font(const Font& f);
    Control& font(const std::string& face, double size, int style = FONT::regular, uint32_t color = COLOR_BLACK);
    Control& hide();
    Control& unhide();
    Control& pageno();  // shows the page number
    // Totals: accumulate the source value each time a tallied band prints (all detail bands
    // when none is named); reset after the named break's footer, after each page, or never.
    Control& total(Total kind, std::string reset_break = {});
    Control& total_per_page(Total kind);
    Control& tally(std::string band);
    // Sums are exact (a fixed-point accumulator of six decimals). As stored (default), each value
    // enters whole and only the picture rounds the total; as shown, each value enters rounded to
    // the picture's decimals, so the total is the sum of what the rows printed.
    Control& sum_as_shown(bool on = true);
    // A tallied band adds the value only when this holds ("print when" is the band's own).
    Control& sum_when(std::function<bool()> when);
    // Boxes, lines and ellipses.
    Control& pen(uint32_t color, int width = 10);
    Control& fill(uint32_t color);
    Control& image(std::string file);  // an image file; blank or missing leaves the box empty
    Control& grow(bool on);            // TEXT: the band grows to the wrapped text (default on)
    Control& clip(bool on = true);     // STRING: shows only what fits its width (a label's box)

    // Run-time properties.
    void set_text(std::string t) { text(std::move(t)); }
    void set_picture(std::string p) { picture(std::move(p)); }
    void set_font(const std::string& face, double size, uint32_t color, int style);
    void set_x(int x) { x_ = x; }
    void set_y(int y) { y_ = y; }
    void set_position(int x, int y, int w, int h) { at(x, y, w, h); }

    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    int x() const { return x_; }
    int y() const { return y_; }
    int width() const { return w_; }
    int height() const { return h_; }
    bool hidden() const { return hidden_; }
    const std::string& text() const { return text_; }
    const std::string& picture() const { return picture_; }
    const Font& font() const { return font_; }
    Just just() const { return just_; }
    Total total_kind() const { return total_; }
    const std::string& image_file() const { return image_; }
    // Set in a bar-code typeface: a report that sets one font on every control skips these,
    // or its bar codes would print as plain text.
    bool barcode() const;

    // The text the control shows now (its value through its picture).
    std::string display_text(int page_no) const;

private:
    friend class Report;
    friend class Band;
    void tally_value();
    void reset_total();
    Value total_value() const;
    std::string text_of(Value v) const;  // a value through the control's picture
    // A footer's snapshot kept as the value or as the live constant text is turned into its
    // text before anything it depends on changes.
    void pin_snapshot();

    Kind kind_;
    std::string name_;
    int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
    std::string text_, picture_, image_;
    std::function<Value()> use_;
    Just just_ = Just::Left;
    int offset_ = 0;
    Font font_;
    bool hidden_ = false, pageno_ = false, grow_ = true, clip_ = false;
    uint32_t pen_ = COLOR_BLACK, fill_ = COLOR_NONE;
    int pen_width_ = 10;
    Total total_ = Total::None;
    std::string reset_break_;
    bool reset_page_ = false;
    std::vector<std::string> tally_;
    // Accumulator of a total: the sum in millionths.
    __int128 sum_ = 0;
    double min_ = 0, max_ = 0;
    bool sum_as_shown_ = false;
    std::function<bool()> sum_when_;
    int64_t count_ = 0;
    // The text a break footer shows: captured at the last detail of its group. Per row only
    // the value is kept (formatted when the footer prints); constant text is not copied at all.
    enum class Snap : uint8_t { Text, Value, Live };
    bool has_snapshot_ = false;
    Snap snap_kind_ = Snap::Text;
    std::string snapshot_;
    Value snap_value_;
    std::string snapshot_text(int page_no) const;
    // Worked out from the font once, not for every band printed (cleared when the font changes):
    // the bar-code face, the line height, and the font's index on the page under way.
    mutable int8_t face_kind_ = -1;
    mutable int line_h_ = -1;
    mutable int page_font_ = -1;
    mutable uint64_t page_serial_ = 0;
    // The picture parsed once (cleared when the picture changes).
    mutable std::shared_ptr<const rt::Picture> parsed_picture_;
    // The last number this control formatted and its text: a column's value often repeats
    // from row to row (a tax of zero, a rate), and formatting is much of a listing's time.
    mutable double memo_number_ = 0;
    mutable bool memo_set_ = false;
    mutable std::string memo_text_;
    const rt::Picture& parsed_picture() const;
};

enum class BandKind { Form, Header, Footer, Detail, GroupHeader, GroupFooter };

class Break;

class Band {
public:
    Band(BandKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}

    Control& add_string(std::string name, int x, int y, int w, int h, std::string text = {});
    Control& add_text(std::string name, int x, int y, int w, int h, std::string text = {});
    Control& add_box(std::string name, int x, int y, int w, int h);
    Control& add_line(std::string name, int x, int y, int w, int h);
    Control& add_ellipse(std::string name, int x, int y, int w, int h);
    Control& add_image(std::string name, int x, int y, int w, int h, std::string file = {});

    // A band of height 0 in the flow is as high as its lowest visible control (0 when it has
    // none). Where the band prints: within the flow (default), or at a fixed place on the page.
    Band& at(int x, int y, int w, int h);
    Band& at_page(int x, int y);
    Band& page_before(bool on = true);
    Band& page_after(bool on = true);

    BandKind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    int x() const { return x_; }
    int y() const { return y_; }
    int width() const { return w_; }
    int height() const { return h_; }
    bool absolute() const { return absolute_; }
    std::deque<Control>& controls() { return controls_; }
    const std::deque<Control>& controls() const { return controls_; }
    Control* find(const std::string& name);
    Break* group() const { return group_; }

private:
    friend class Report;
    friend class Break;
    Control& add(Kind k, std::string name, int x, int y, int w, int h);
    BandKind kind_;
    std::string name_;
    int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
    bool absolute_ = false, page_before_ = false, page_after_ = false;
    Break* group_ = nullptr;  // the innermost break group a detail band belongs to
    std::deque<Control> controls_;
    // The controls that total this band, found again only when totals or tallies changed.
    std::vector<Control*> tallied_by_;
    uint64_t tallied_generation_ = 0;
};

// A break group: its header prints before the first detail of a new key value, its footer
// after the last. Groups nest; inner groups close first.
class Break {
public:
    Break(Report* r, std::string name, std::function<Value()> key, Break* parent)
        : report_(r), name_(std::move(name)), key_(std::move(key)), parent_(parent) {}
    Band& header(int h);
    Band& footer(int h);
    Band& detail(std::string name, int h, int w = 0);
    Break& add_break(std::string name, std::function<Value()> key);
    const std::string& name() const { return name_; }
    Break* parent() const { return parent_; }
    Band* header_band() const { return header_; }
    Band* footer_band() const { return footer_; }

private:
    friend class Report;
    Report* report_;
    std::string name_;
    std::function<Value()> key_;
    Break* parent_;
    Band* header_ = nullptr;
    Band* footer_ = nullptr;
    bool open_ = false;
    std::string last_key_;
    // The footer's controls that take a snapshot after each detail, found again on layout changes.
    std::vector<Control*> snapshots_;
    uint64_t snapshots_generation_ = 0;
};

class Report {
public:
    explicit Report(std::string title = {});
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Layout. Set the units first. The page size comes from a Windows paper number (paper.h):
    // OPEN puts the layout's paper into this thread's printer, and pages take the printer's
    // paper as it is when they start (a run may change it after OPEN). set_page_size fixes it.
    void set_units(Units u) { units_ = u; }
    Units units() const { return units_; }
    void set_paper(int paper_code);
    void set_page_size(int w, int h);  // report units, portrait
    void set_orientation(int o) { orientation_ = o; }
    int orientation() const { return orientation_; }
    int paper() const { return paper_; }
    void set_body(int x, int y, int w, int h);  // where detail bands flow
    Band& form(int x, int y, int w, int h);
    Band& header(int x, int y, int w, int h);
    Band& footer(int x, int y, int w, int h);
    Band& detail(std::string name, int h, int w = 0);
    Break& add_break(std::string name, std::function<Value()> key);

    std::string title;
    int copies = 1;        // the report's own copies
    bool collate = false;  // copies made from the page list (HANDLECOPIES)

    Band* band(const std::string& name);
    Control* control(const std::string& name);  // first control of that name
    Control& operator[](const std::string& name);  // throws when missing
    // Every control of every band (for fonts set on all controls at once).
    std::vector<Control*> all_controls();

    // Running.
    void OPEN();
    // Where pages go: the given page list (preview target). Without one, pages are printed at CLOSE.
    void set_preview(PageList* list);
    PageList* preview() const { return preview_; }
    // Names the page files: given the page number, returns the file to write.
    void set_page_namer(std::function<std::string(int)> namer) { namer_ = std::move(namer); }
    void PRINT(const std::string& band_name);
    void PRINT(Band& band);
    // Closes the open break groups: their footers print (before a closing band of totals).
    void close_groups() { close_groups_from(nullptr); }
    // Closes open groups (their footers print) and finishes the page under way.
    void ENDPAGE();
    // Prints the preview target's pages on this thread's printer (the flush-preview property).
    bool flush(std::string* error = nullptr);
    // Ends the run; pages not sent to a list go to the printer.
    void CLOSE();
    // Throws away the pages printed so far (files deleted, the list emptied).
    void discard();

    int page_no() const { return page_no_; }  // the page under way (or the next)
    int pages_done() const { return pages_done_; }
    const std::string& last_error() const { return last_error_; }

    // Converts report units to thousandths of an inch.
    int mil(int v) const { return units_ == Units::Millimetres ? mil_of(v) : v; }

private:
    struct PageState;
    int mil_of(int millimetres) const;
    void start_page();
    void finish_page();
    void emit_band(Band& b, int ox, int oy, bool use_snapshot = false);
    int band_height(Band& b, bool use_snapshot);
    std::string shown_text(const Control& c, bool use_snapshot) const;
    void place_in_flow(Band& b, bool use_snapshot = false);
    void open_groups_for(Band& detail);
    void keep_with_next(const std::vector<Break*>& chain, size_t first, Band& detail);
    void close_groups_from(Break* outer);
    void after_detail(Band& detail);
    void tally(Band& b);
    void reset_totals(const std::string& break_name, bool page);
    Band& make_band(BandKind k, std::string name);

    Units units_ = Units::Thousandths;
    int paper_ = 1, orientation_ = 0;
    int page_w_ = 8500, page_h_ = 11000;  // thousandths, portrait
    int body_x_ = 500, body_y_ = 1000, body_w_ = 7500, body_h_ = 9000;
    bool body_set_ = false, explicit_size_ = false;
    std::deque<std::unique_ptr<Band>> bands_;
    std::deque<std::unique_ptr<Break>> breaks_;
    Band* form_ = nullptr;
    Band* header_ = nullptr;
    Band* footer_ = nullptr;
    friend class Break;

    PageList* preview_ = nullptr;
    PageList own_pages_;
    // Every page this report wrote: those the engine keeps by their number (a long run has
    // tens of thousands), the page files of their own by name.
    std::vector<long> kept_;
    std::vector<std::string> files_;
    std::function<std::string(int)> namer_;
    std::unique_ptr<PageState> page_;
    size_t ops_per_page_ = 0;  // the last page's operations: the next one reserves as many
    // The controls that keep totals, found again only when a total was declared since.
    std::vector<Control*> totals_;
    uint64_t totals_generation_ = 0;
    const std::vector<Control*>& total_controls();
    std::vector<Break*> chain_buf_;     // open_groups_for's work space
    std::vector<std::string> keys_buf_;
    int page_no_ = 1, pages_done_ = 0;
    bool pending_new_page_ = false;
    bool opened_ = false;
    std::string last_error_;
    // Past a few pages in a row, pages are stored by a thread of their own (page_writer.h); every
    // call that hands pages out, or ends the run, waits for them first.
    std::unique_ptr<PageWriter> writer_;
    int pages_in_row_ = 0;  // finished since the last wait
    bool writing_ = false;  // pages go to the writer until the next wait
    void keep_stored(StoredPage&& s);
    void wait_for_pages();
};

}  // namespace rt::print
