#pragma once
// The printed document of every kind (invoice, credit memo, purchase order): one frame that lays
// the page out from the kind's declaration (letterhead, title and logo, frames, column headings,
// rules, header, party and ship-to blocks, line bands, totals, page count), walks its documents
// (one, or every document of the kind's tag list, each with its own page count), sets captions
// from the report setup in the party's language, and completes the run (stationery and memo
// modes, copies, the PDF, the printed mark, the mail). What truly differs between kinds (a line's
// figures, an invoice's specials and pick list, a memo's restocking, an order's vendor) is the
// kind's own code in the hooks below. Money comes from domain/: the frame works none out.
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "data/documents/kinds.h"
#include "data/routines/win_routine.h"
#include "domain/fields.h"
#include "reports/docparts/document_parts.h"
#include "reports/frame/report_frame.h"

namespace reports::docparts {

namespace pr = rt::print;

// A caption of the report setup and its twin for the alternate language.
struct Caption {
    std::string SetRepRecord::*main = nullptr;
    std::string SetRepRecord::*alternate = nullptr;
    std::string text(bool alternate_language) const;  // clipped
};
#define DOC_CAPTION(field) ::reports::docparts::Caption{&SetRepRecord::field, &SetRepRecord::field##1}

// One control as a kind declares it; a band's controls are added in the order given.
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
enum class Rule : uint8_t {
    Plain = 0,
    CaptionsPerDocument = 1,  // each document in its party's language (else the first party's)
    TotalsHideable = 2,       // "hide discount and subtotal" hides the totals but the taxes
    ColonInAlternate = 4,     // the alternate language's discount caption ends in ":" before its percentage
};
constexpr Rule operator|(Rule a, Rule b) { return Rule(uint8_t(a) | uint8_t(b)); }
constexpr bool has(Rule set, Rule r) { return (uint8_t(set) & uint8_t(r)) != 0; }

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
    Rule rules;
    RowsDecl rows;
    Facts (*facts)(bool tagged);
    domain::DocumentFigures (*figures)(Tax system);
};

struct DocumentOptions {
    bool reverse = false;  // letterhead right, title and logo left
    bool tagged = false;   // every document of the kind's tag list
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

class DocumentFrame : public ReportFrame {
public:
    DocumentFrame(const DocumentDecl& decl, DocumentOptions options);

protected:
    // ---- the kind's own code ----
    // The memo beside the totals, as each document starts: its memo with the item count on a
    // line of its own where the setup asks for it.
    virtual std::string memo(const Facts& f);
    // One row's line: its texts and amounts (adding what it prints to `printed_lines`), then
    // totals(); the frame prints the line band after it.
    virtual void line(Tax system, double rate) = 0;
    // After the line band: what else a line prints.
    virtual void after_line() {}
    // The footer's figures as the kind shows them (a memo's restocking).
    virtual void adjust(domain::PrintedFooter&) {}
    // After the declared bands are made: what the layout variant changes.
    virtual void layout(pr::Report&) {}
    // After the captions and columns are set (at the opening, and per document where captions
    // follow each document): the title or logo.
    virtual void captioned(bool alternate) { (void)alternate; }
    // Whether the run prints a standard memo (GLO:STARTUP 5).
    virtual bool memo_run() const;
    // The standard-memo run as it opens, before its parts are hidden.
    virtual void memo_opening() {}
    // After the run: chains, labels and the exchange variables the kind resets (the frame then
    // clears the tagged run's list or hands the written PDF to the mail).
    virtual void finish(const Outcome&) {}

    // ---- for the kind's code ----
    std::string& text(const std::string& slot);
    double& amount(const std::string& slot);
    std::string caption(const std::string& name, bool alternate) const;  // a captioned control's caption
    void totals(Tax system, double rate);
    // Hides the logos and the title, then shows the logo of the setup's size or else the title
    // (where shown); the title's text is `caption` either way. True when a logo was set.
    bool logo_or_title(const std::string& caption, bool title_shown, bool logo_allowed);
    void show(const std::string& name, bool on);  // with its ":CAPTION"
    void on(const std::string& name, bool on);
    // A caption in the report setup's size, or smaller where it would pass its column's rule.
    void fit(const std::string& name, const std::string& text);
    // The customer address and shipping labels the report setup asks for after a document.
    void customer_labels();

    const DocumentDecl& decl() const { return decl_; }
    const DocumentOptions& options() const { return opt_; }
    int32_t number() const { return number_; }
    bool batch() const { return batch_; }
    bool memo_mode() const { return memo_mode_; }
    bool captions_hidden() const { return captions_hidden_; }
    bool document_alternate() const { return doc_alt_; }
    bool first_document() const { return first_document_; }
    const routines::NumberPictures& pictures() const { return pics_; }
    const std::string& date_picture() const { return date_picture_; }
    const uint8_t startup;

    double printed_lines = 0;  // the lines as they print, before conversion (domain::printed_line)
    double labor_tax = 0;      // the tax of labor lines, shown with the labor

private:
    void Layout(pr::Report& r) override;
    std::unique_ptr<RowSource> Rows() override;
    int Copies() override;
    bool EmailRun() override;
    std::string PdfPath() override;
    void BeforeWindow() override;
    void OpenReport() override;
    void Row() override;
    void AfterWalk() override;
    void Complete(const Outcome& o) override;
    void AfterClose(const Outcome& o) override;

    void add(pr::Band& band, const Item& item);
    void add(pr::Band& band, const Items& items);
    void form_band(pr::Report& r);
    void totals_band(pr::Report& r);
    void line_bands(pr::Report& r);
    void stationery();
    void set_captions_shown(bool on);
    void captions(bool alternate);
    void columns();
    void tax_numbers(Tax system);
    void begin_document(const Facts& f);
    void finish_document();
    MarkedFile marked() const;
    Facts current() const;  // the kind's facts and its party's
    void set_party_email(const std::string& address);

    const DocumentDecl& decl_;
    const DocumentOptions opt_;
    const int32_t number_;
    const bool batch_;
    bool memo_mode_ = false, doc_alt_ = false, captions_hidden_ = false, lines_hidden_ = false;
    bool started_ = false, first_document_ = true;
    int32_t current_no_ = 0;
    std::set<int32_t> printed_;  // the tagged documents whose pages were made
    routines::NumberPictures company_pictures_, pics_;
    std::string date_picture_, party_tax_number_;
    Facts facts_;
    std::unordered_map<std::string, std::string> texts_;
    std::unordered_map<std::string, double> amounts_;
    struct Captioned {
        std::string name;
        Caption caption;
        const char* suffix;
    };
    std::vector<Captioned> captioned_;
    std::map<std::string, std::string> fitted_;  // the text each caption was last fitted to
    rt::file::File& documents_file_;
    rt::file::View documents_, tags_, lines_;
};

// Runs a kind's document on this thread.
template <class Document>
Outcome run_document(const DocumentDecl& decl, const DocumentOptions& options) {
    Document d(decl, options);
    d.Run();
    return d.outcome();
}

// Registers a kind's four document procedures (its names in data/documents/kinds.h).
bool register_documents(const data::DocumentKind& kind, void (*normal)(), void (*reverse)(), void (*tagged)(),
                        void (*tagged_reverse)());
// Defines the four exported procedures of a kind's document (PRN_INVOICE, PRN_INVOICEREVERSE,
// PRN_INVOICETAGGED, PRN_INVOICETAGGEDREVERSE) on `run`, and registers them.
#define DOC_PROCEDURES(name, kind, run)                                                                   \
    void name() { run({false, false}); }                                                                  \
    void name##REVERSE() { run({true, false}); }                                                          \
    void name##TAGGED() { run({false, true}); }                                                           \
    void name##TAGGEDREVERSE() { run({true, true}); }                                                     \
    [[maybe_unused]] static const bool name##_registered =                                                \
        ::reports::docparts::register_documents(kind, name, name##REVERSE, name##TAGGED, name##TAGGEDREVERSE)

}  // namespace reports::docparts
