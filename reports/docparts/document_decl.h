#pragma once
// A kind's declaration of its printed document: where every part of the page stands (letterhead,
// title and logos, frames, column headings, rules, page header with the party's and the ship-to
// block, the line band, its companions, the totals, the page count), what each control shows,
// which parts the run's modes leave out, and how the frame finds the kind's documents, their
// lines and figures in the record buffers. The frame (document_frame.h) runs it.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "data/documents/kinds.h"
#include "domain/fields.h"
#include "platform/rt/file/file.h"
#include "platform/rt/print/report.h"
#include "reports/docparts/document_parts.h"

namespace reports::docparts {

namespace pr = rt::print;

// A caption of the report setup and its twin for the alternate language.
struct Caption {
    std::string SetRepRecord::*main = nullptr;
    std::string SetRepRecord::*alternate = nullptr;
    std::string text(bool alternate_language) const;  // clipped
};
#define DOC_CAPTION(field) ::reports::docparts::Caption{&SetRepRecord::field, &SetRepRecord::field##1}

// One control as a kind declares it; a band's controls are added in the order given. A text or
// amount the run sets lives in a slot of the frame: the control's name unless another is given
// ("company", "letterhead0".."6", "title", "party0".."6", "ship0".."6", "memo", "description",
// "price" and "amount" are the frame's own).
struct Item {
    enum class Shows : uint8_t { Nothing, Fixed, Caption, Text, Amount, Field, Page };
    pr::Kind kind = pr::Kind::String;
    const char* name = "";
    int x = 0, y = 0, w = 0, h = 0;
    Shows what = Shows::Nothing;
    const char* text = nullptr;  // Fixed: the text; Caption: what follows it; Text, Amount: the slot
    docparts::Caption caption{};
    pr::Value (*source)() = nullptr;
    const char* picture = nullptr;
    const char* face = "Arial";
    double points = 9;
    int style = pr::FONT::regular;
    pr::Just just = pr::Just::Left;
    bool hidden = false, grows = true;

    Item says(const char* fixed) const;                                // constant text
    Item captioned(docparts::Caption c, const char* suffix = nullptr) const;
    Item shows_text(const char* slot = nullptr) const;  // a text the run sets (slot: the name)
    Item shows_amount(const char* slot = nullptr) const;
    Item shows(pr::Value (*field)()) const;  // a record's field
    Item shows_page() const;                 // the page number within the document
    Item bold() const;
    Item size(double pt, int style = pr::FONT::regular) const;
    Item in(const char* face, double pt) const;
    Item right() const;
    Item center() const;
    Item hide() const;
    Item fixed_height() const;  // a TEXT box that does not grow with its text
    Item pic(const char* picture) const;
};
Item string_at(const char* name, int x, int y, int w, int h);
Item text_at(const char* name, int x, int y, int w, int h);  // wraps its text
Item box_at(const char* name, int x, int y, int w, int h);
Item line_at(const char* name, int x, int y, int w, int h);
Item image_at(const char* name, int x, int y, int w, int h);
using Items = std::vector<Item>;
// Items joined in order.
Items operator+(Items a, const Items& b);

// The parts that every document has, placed by its kind.
struct LetterheadAt {
    int x, reverse_x, y, w, h;  // the company name
    int line_y[7];              // the seven lines under it
    int line_w, line_h;
};
// The title, and the logos that stand in its place at its height: the small one (?IMAGE1) and
// the tall one (?IMAGE2, where `tall`; not in the reverse layout) at `small_x`, the wide one
// (?IMAGE3) at `wide_x`; in the reverse layout each at the title's place.
struct TitleAt {
    const char* name;
    int x, reverse_x, y, w, h;
    double points;
    int small_x, wide_x;
    bool tall;
};
// The two frames over the party's and the ship-to block (?GROUP1, ?GROUP2), with captions.
struct GroupsAt {
    int x[2], y, w, h;
    Caption caption[2];
};
// The page header: where it stands, the party's block and the ship-to block line by line
// (before or after the other controls), and the other controls.
struct HeaderDecl {
    int at[4];
    struct {
        int party_x, ship_x, y, dy, w, h;
        bool first;
    } addresses;
    Items items;
};
// The tax-number captions and numbers of the company: captions bold or not.
Items tax_number_items(const int taxno[4], const int gst[4], const int abn[4], const int abnumber[4], bool bold);
// ... in two rows right of the header's other captions, captions bold.
Items tax_numbers_in_two_rows();
// "Page n of ?PP?": x and width of each of the four, at one height.
Items page_count_items(int y, const int x[4], const int w[4], bool count_centered);

struct BandDecl {
    const char* name;
    int height;
    Items items;
};

// The line band's cells; a cell without a source shows the slot "price" or "amount" (the
// description always the slot "description"). Columns whose heading is blank give their room
// to their neighbours: the stock number takes the wide cell without a quantity and the widest
// without an item number, the description the wide one without a unit.
struct Cell {
    const char* name;
    int x, w;
    pr::Value (*source)() = nullptr;
};
struct LineAt {
    int height;
    Cell item, stock[3], quantity, unit, description[2], price, amount;
    bool item_centered, stock_wraps;
    Items more;  // after the cells
};
enum class When : uint8_t { Item, NoItem, ItemAndQuantity, ItemNoQuantity, Quantity, NoQuantity, Unit, NoUnit };
struct ColumnPart {
    enum Role : uint8_t { Cell, Heading, Rule };
    const char* name;
    When when;
    Role role = Cell;
};
// The seven headings in their order (item number, stock or part number, quantity, unit,
// description, price, amount), each {x, width}; the stock heading's x moves with the columns.
struct HeadingsAt {
    int y;
    int at[7][2];
    const char* stock_name;
    Caption stock_caption;
    int stock_x[3];        // with every column, without the item number, without the quantity
    int description_x[2];  // with the unit, without it
    const char* rules[3];  // the item number's, the quantity's and the unit's column rule
    std::vector<ColumnPart> more;  // other cells that follow a column
};

// A line of the totals: what it shows (from domain::printed_footer), at which height. Each
// figure has its caption control, caption and value control; `value` names another.
enum class Figure : uint8_t { Subtotal, Discount, AfterDiscount, Labor, Shipping, Cod, Tax, Gst, City, Total, Paid, Owed, Credit };
struct TotalLine {
    Figure figure;
    int y;
    const char* picture = "@n12.2b";  // before the document's own currency is known
    const char* value = nullptr;
};
struct TotalsDecl {
    int height;
    int page_x, page_y;  // a fixed place on the page; -1: in the flow after the last line
    Item memo;           // the memo beside the totals (slot "memo")
    int caption_x, caption_w, value_x, value_w;
    std::vector<TotalLine> lines;
};

// The pictures a document's currency gives its controls at each row: the date picture (-1) or
// one of the eleven number pictures, with "b" (blank when zero) always, only in the tagged run,
// or only in the reverse layout.
enum class Blank : uint8_t { Never, Always, Tagged, Reverse };
struct PictureUse {
    int picture;
    Blank blank;
    std::vector<const char*> names;
};

// How the frame finds a kind's documents and lines in the record buffers (DOC_ROWS makes one).
struct RowsDecl {
    const rt::file::Key* document_key;
    const rt::file::Key* lines_key;
    const rt::file::Key* party_key;
    void (*seek)(int32_t no);  // the document buffer primed for `no`
    void (*from_tag)();        // ... for the tag in TF_
    void (*to_party)();        // the party buffer primed from the document
    void (*prime_lines)();     // the lines buffer primed from the document
    void (*clear_lines)();
    void (*mark)(const char* status);  // the printed mark into the document buffer
};
#define DOC_ROWS(doc, number, lines, lines_number, lines_key, party, party_number, doc_party)                   \
    ::reports::docparts::RowsDecl {                                                                             \
        &doc##_##number##_Key, &lines_key, &party##_##party_number##_Key,                                       \
            [](int32_t no) { doc = {}, doc.number = no; }, [] { doc.number = TF_.Ptr; },                       \
            [] { party.party_number = doc.doc_party; }, [] { lines.lines_number = doc.number; }, [] { lines = {}; }, \
            [](const char* status) { doc.PRINTED = status; }                                                   \
    }

struct Facts;
enum class Policy : uint8_t {
    Plain = 0,
    CaptionsPerDocument = 1,  // each document in its party's language (else the first party's)
    TotalsHideable = 2,       // "hide discount and subtotal" hides the totals but the taxes
    ColonInAlternate = 4,     // the alternate language's discount caption ends in ":" before its percentage
};
constexpr Policy operator|(Policy a, Policy b) { return Policy(uint8_t(a) | uint8_t(b)); }
constexpr bool has(Policy set, Policy p) { return (uint8_t(set) & uint8_t(p)) != 0; }

// The run: the progress window's line (normal, reverse, tagged, tagged reverse), the single
// document's file in warning 35, the files of the single and the tagged run, whether a tagged run
// without documents prints its empty page, and the layout's title (single, tagged; "" takes the
// procedure's name).
struct RunDecl {
    const char* user_text[4];
    const char* file_word;
    std::vector<std::string> files, tagged_files;
    bool tagged_empty_page;
    const char* title[2];
};

struct DocumentDecl {
    const data::DocumentKind& kind;
    RunDecl run;
    int body[4];
    LetterheadAt letterhead;
    TitleAt title_at;
    GroupsAt groups;
    HeadingsAt headings;
    Items form;  // after the headings: boxes, rules, the memo box
    HeaderDecl header;
    LineAt line;
    std::vector<BandDecl> companions;  // bands a line prints after it (before "blank")
    TotalsDecl totals;
    int footer_at[4];
    Items footer;
    std::vector<PictureUse> pictures;
    std::vector<const char*> memo_hides;           // a standard-memo run, besides the addresses
    std::vector<const char*> stationery_hides;     // pre-printed stationery (a group with its caption)
    std::vector<const char*> stationery_captions;  // hidden on stationery, shown again without rules
    std::vector<const char*> plain_paper_hides;    // hidden on stationery even without rules
    uint8_t SetRepRecord::*ship_setting;           // prints the ship-to block
    Policy policy;
    RowsDecl rows;
    Facts (*facts)(bool tagged);
    domain::DocumentFigures (*figures)(Tax system);
};

// What the frame reads of the document under way.
struct Facts {
    int32_t number = 0;
    bool has_line = false;  // the row holds a line (a document without lines gives one row)
    std::string currency_type, currency_symbol;
    bool symbol_after = false;
    double rate = 0;  // 0: the company's own
    ShipTo ship;
    std::string salesman;
    double discount = 0;
    bool discount_percent = false;
    double tax_rate = 0, gst_rate = 0, county_rate = 0, city_rate = 0;
    std::string memo;  // its memo and item count, for the memo beside the totals
    int32_t total_items = 0;
    // Of its party, which the frame reads by the kind's party.
    bool alternate = false;  // reads the alternate captions
    std::string party_email, party_tax_number;
};

// The facts that every kind's record holds under the same names.
template <class Record>
Facts document_facts(const Record& d, int32_t number, int32_t lines_document, double discount, bool percent) {
    Facts f;
    f.number = number, f.has_line = lines_document != 0;
    f.currency_type = d.DISPLAYCURRENCYTYPE, f.currency_symbol = d.CURRENCYSYMBOL;
    f.symbol_after = d.CURRENCYLOCATION != 0, f.rate = d.CURRENCYRATE;
    f.ship = {d.SName, d.SCompany, d.SADDRESS, d.SADDRESS2, d.SADDRESS3, d.SCity,
              d.SZipCode, d.SState, d.SCounty, d.SCountry, d.SPHONENO};
    f.salesman = d.SalesmanNo;
    f.discount = discount, f.discount_percent = percent;
    f.tax_rate = d.TAXRATE, f.gst_rate = d.GSTTAXRATE, f.county_rate = d.COUNTYTAXRATE, f.city_rate = d.CITYTAXRATE;
    f.memo = d.Memos, f.total_items = d.TOTALITEMS;
    return f;
}

// The memo with the item count on a line of its own, not run into the memo's last word.
std::string memo_with_items(const std::string& memo, int32_t items);

// A record's field as a control shows it (DOC_FIELD(INV.Date) in a declaration).
inline pr::Value field_value(const std::string& s) { return s; }
inline pr::Value field_value(double v) { return v; }
template <class T>
    requires std::is_integral_v<T>
pr::Value field_value(T v) {
    return int64_t(v);
}
#define DOC_FIELD(v) ([]() -> ::rt::print::Value { return ::reports::docparts::field_value(v); })

}  // namespace reports::docparts
