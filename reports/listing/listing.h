#pragma once
// The listing layer: a listing is a constant declaration (files, rows, filter, prompt, columns,
// groups, totals, close-out) and one engine, ListingFrame on the report frame, lays it out and
// runs it. Columns are laid out left to right from one entry each: the caption in the page
// header (or group header), the value in the detail, its sums in group footers and the closing
// totals all sit under the same x. See README.md for how to declare one.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/tax/tax_system.h"
#include "platform/rt/print/report.h"
#include "reports/frame/rows.h"

namespace reports::listing {

using rt::print::Value;
using Compute = std::function<Value()>;  // reads this thread's record buffers
using Test = std::function<bool()>;

// Pictures the run takes from the globals when the layout opens.
inline const std::string kMoney = "$";  // GLO:CURRENCYNAME
inline const std::string kMoney4 = "$4";  // GLO:CURRENCYNAME4 (taxes, five decimals)
inline const std::string kDate = "D";   // GLO:DATENAME
inline const std::string kMoney1 = "$1";  // GLO:CURRENCYNAME1 (totals in some listings)
inline const std::string kQuantity = "$2";  // GLO:CURRENCYNAME2 (quantities)
inline const std::string kMoney5 = "$5";  // GLO:CURRENCYNAME5 (unit costs, three decimals)

// One value: a field by its name through the data dictionary ("CUS:PhoneNo"), or computed.
struct Cell {
    std::string field{};
    Compute value{};
    std::string picture{};   // "@s20", "@n12.2", kMoney, kDate; "" the plain value
    std::string label{};     // a caption before the value in the same line ("Credit Limit:")
    int label_width = 0;   // room the label takes (0: 45% of the column)
    bool wrap = false;     // multi-line text that grows the band (a comment list)
    std::string name{};      // the control's name ("?CUS:CREDITLIMIT"); "" = "?" + field
    std::optional<rt::print::Font> font{};  // another font (a bar code face); Arial 9 bold else
    Test when{};             // shown on the rows where it holds (a label only with its value)
    int height = 0;        // the line's height (0: what its font needs); labels set it tight
};

enum class Sum {
    None,
    Shown,   // the sum of the values as their picture shows them (money columns)
    Stored,  // the values as stored, only the total's picture rounds (tax at five decimals)
    Last,    // the group's last value
    Count,
};

// How a column shows in one kind of band: whether, with which caption and picture.
struct Look {
    bool shown = true;
    Test when{};            // decided when the layout opens (the tax system)
    std::string picture{};  // "" the column's
    Compute value{};        // the band's own value (a stored balance under Sum::Last); {} the column's
};

struct Column {
    std::string caption{};
    int width = 1000;            // thousandths of an inch, the gap to the next column included
    Cell cell{};                   // the first line
    std::vector<Cell> below{};     // stacked values under it, one line each
    Sum sum = Sum::None;
    bool right = false;          // right-aligned (numbers)
    bool caption_centered = false;  // a heading over the middle of a wide column
    // Decided when the layout opens: the column shows (a setting, the tax system)...
    Test shown{};
    std::vector<data::TaxSystem> tax_systems{};  // ...or only under these tax systems
    // Decided when the layout opens: the column's values print (detail, group sums, totals);
    // when not, its caption stays over an empty column (cost hidden by the report setup).
    Test values_shown{};
    // ...and its caption (by the tax system, a setting).
    std::function<std::string()> caption_of{};
    Look in_groups{}, in_totals{};   // per band: group footers and the closing totals
    std::string caption2{};        // a second caption line
};

// A line under a group's sums: a value with its label, or the sum of a value over the group
// (a commission total under the amounts).
struct Line {
    Cell cell{};
    Sum sum = Sum::None;
};

// A break: a header before the first row of a new key, a footer after the last.
struct Group {
    std::string field{};           // the key field, or
    Compute key{};                 // a computed key (a month, a "thru" range)
    std::string header{};          // header text before the label ("Country:")
    Compute label{};               // the label (the key's value when empty)
    std::string label_picture{};   // picture of the label ("@d17")
    std::vector<Cell> cells{};     // in place of header and label: values across the line, equal parts
    std::vector<int> widths{};     // ...or these widths, one per cell
    bool captions = false;       // column captions in the group header
    std::string footer{};          // footer label ("Total Due:"); "" and no sums: no footer
    bool sums = true;            // the summed columns total in the footer
    bool rule = false;           // a rule under the footer (a footer of its own when nothing else)
    // Lines of values under the header's label (or cells), each laid across the line in equal
    // parts; a cell with neither field, value nor label leaves its part blank (an address block).
    std::vector<std::vector<Cell>> block{};
    std::vector<std::vector<Cell>> footer_block{};  // the same in the footer, under its sums
    // Each run of the key is a document of its own: it starts on a new page, and "Page n of m"
    // counts its own pages (a statement per customer).
    bool document = false;
    std::vector<Line> lines{};     // lines under the sums, one each
    bool last_values = true;     // the footer shows the Sum::Last columns (an inner group's only)
    bool sums_rule = true;       // a rule over the footer's sums (none: a footer that is a line of its own)
    bool plain = false;          // no header, the footer a plain line of sums (a day's line)
    Compute footer_label{};        // a value at the footer's left, over its sums (a month line's month)
};

enum class FilterKind {
    None,
    Fixed,      // the clause, always
    Tagged,     // rows tagged in tag_list (position family: the row's tag_position value)
    Query,      // the browse's query (argument 0 or GLO:QBEFILTER), else the clause as default
    QueryAnd,   // the browse's query joined to the clause, bracketed whole
};

enum class Prompt { None, DateRange, OneDate };

// "Run Date:" and today in the page header's date line: before the range, after it, or not at all.
enum class RunDate { First, Last, None };

// A file read per row through a key (cached: the same key value reads nothing again).
struct Lookup {
    std::string file{};            // "CUSTOMER"
    std::string key{};             // "CUS:CustomerNo_Key"
    std::function<void()> prime{}; // sets the key fields from the row
};

// Rows of another file under each row, each printed in a band of its own.
struct Children {
    std::string file{};                    // "SERIALNO"
    std::string key{};                     // ordered by this key...
    int range = 1;                       // ...its first components equal to the primed values
    std::function<void()> prime{};         // primes the key fields from the row
    std::vector<Column> columns{};         // the child band, laid out like the main columns
    int indent = 0;
    Test when{};                           // a child row prints when it holds (a serial number in stock)
    // Few rows have children: their keys are read in one walk before the rows, and a row
    // without any is not searched (serial numbers under a long stock listing).
    bool sparse = false;
    Test for_row{};                        // the child rows are read only for rows where it holds
};

// Another band per row, printed when its test holds (before the columns' band when `before`).
struct ExtraBand {
    std::string name{};
    Test when{};
    std::vector<Cell> cells{};             // laid out across the page, equal parts
    bool before = false;
};

// Values laid out as a grid: `rows` labels down, the columns across, value(row, column).
struct Grid {
    std::vector<std::string> rows{};
    std::function<Value(int row, int column)> value{};
    std::string picture{};
    int label_width = 1500;
};

// Captioned figures summed in every group footer and in the closing totals, in rows down and
// the listing's shown columns across (a consolidation's block of figures); every row of the
// walk feeds every sum, the engine adds them exactly.
struct SumCell {
    int row = 0, column = 0;     // the block's row; the column among the shown columns
    std::string caption{};         // "Cost:"
    std::function<std::string()> caption_of{};         // decided when the layout opens (the tax system)
    std::function<std::string()> totals_caption_of{};  // the closing band's own, when it differs
    Compute value{};               // the row's figure
    Test shown{};                  // decided when the layout opens
};
struct SumGrid {
    std::vector<SumCell> cells{};
    std::string picture = kMoney;
    int caption_width = 0;       // 0: 45% of the column
};

// A value of a label in a box of its own: at x, y of the label, w x h. Its text stays in the
// box (a line is cut, a text box wraps inside it) and never inside the next label: a box
// reaching past the label's right edge ends there. A rule is a line from x, y, w long.
struct LabelField {
    Cell cell{};
    int x = 0, y = 0, w = 0, h = 0;
    bool rule = false;
};

// Labels several across: a band `width` x `height` repeated `across` a row of the page.
struct Labels {
    int across = 1;
    int width = 0, height = 0;
    std::function<int()> blank{};   // positions left blank at the start (GLO:ROW - 1)
    std::function<int()> copies{};  // copies of each label (0: none)
    // A sheet of labels: the body at left, top of this size, no page header or footer
    // (sheet_width 0: the body under the listing's page header).
    int left = 0, top = 0, sheet_width = 0, sheet_height = 0;
    int inset = 0;                  // the text's distance from the label's left edge
    std::vector<LabelField> fields{};  // each value in its box (in place of the columns)
};

// An order the file has no key for: the rows that share `run` (consecutive in the key's order)
// come sorted by `order`, each read again by its position. One run's positions are held at a
// time (a day's lines), never the listing's.
struct SortWithin {
    Compute run{};
    Compute order{};   // compared as text
    // The run is the key's first `key_parts` components (0: not known). Then, with
    // scan_and_sort, the one sort of the file's rows gives this order too.
    int key_parts = 0;
};

struct Listing {
    // ---- the run ----
    std::string procedure{};       // "Prn:CustomerNameListing": job title and error name
    std::string title{};           // the page title
    // The title at the left of the captions' line, under the head lines (a letterhead on top).
    bool title_under_head = false;
    std::function<std::string()> title_of{};  // a computed title (the tax system, the dates)
    std::string legend{};          // a line under the title
    std::function<std::string()> legend_of{};
    bool legend_in_footer = false; // the legend at the left of the page footer
    bool legend_in_totals = false; // the legend on a line of its own under the closing totals
    std::string progress{};        // "Printing Customers by Name"
    std::string file_word{};       // "Customer" in the read-error warning
    std::vector<std::string> files{};  // opened (SETREP and SETUP always)
    bool landscape = false;
    int paper = 0;               // a paper number of its own (0: GLO:PAPERSIZE)
    enum class Device { Paper, Label, Receipt } device = Device::Paper;
    bool letterhead = false;     // the company's name and address under the title
    std::vector<Cell> head_lines{};  // lines of the member's own, centred under the title
    Compute logo{};              // an image file at the left of the title
    bool logo_right = false;     // ...at the right
    std::function<std::pair<int, int>()> logo_size{};  // its width and height (700 x 700 when not given)
    bool page_frame = false;     // a box around the page

    // ---- the rows ----
    std::string primary{};         // "CUSTOMER": its records count for the progress bar
    std::string key{};             // "CUS:CustomerName_Key"; "" file order
    bool blank_keys_first = false; // an optional key's blank records first, in record order
    std::optional<SortWithin> sort_within{};
    // The key's order made by one walk of the file in its own order and a sort in bounded
    // memory (sorted_walk.h), not by a walk of the key, which reads each row at a place of its
    // own: for a listing that prints a small share of a large file. The rows print_when refuses
    // stay out of the sort where a row does nothing else (no lookups, row hook, sum_when, bands,
    // labels or documents). Not with blank_keys_first, nor with a sort_within that does not say
    // its key_parts, nor over a file with sealed fields: those walk the key. Hooks see the row's
    // fields, not its position in the file.
    bool scan_and_sort = false;
    // A long listing that prints most of its file in the key's order. Alone: the key's walk read
    // ahead on a thread of its own while this one lays out the pages (the walk finds each row in
    // the table through the key). With scan_and_sort: each thread reading the file sorts every
    // row it reads and the filter is asked as the rows are handed over, so this thread does
    // nothing per row until the first is handed over. Hooks see the row's fields, not its
    // position in the file. Not with blank_keys_first or sort_within.
    bool read_ahead = false;
    std::string date_field{};      // rows whose date lies in the prompt's range ("CUS:Date")
    std::vector<Lookup> lookups{};
    std::vector<Children> children{};
    std::vector<std::string> uses{};  // primary fields the hooks read (with none, hooks read all)
    // Rows computed rather than read (no primary file): called with 0, 1, 2... it fills the
    // declaration's own values and answers false after the last; `computed_rows` for progress.
    std::function<bool(int64_t row)> compute_rows{};
    int64_t computed_rows = 0;
    std::function<int64_t()> computed_count{};  // ...or counted when the walk starts (files open)
    Test computed_stopped{};  // after the last: the rows ended on a fault (told), the run stops
    // Rows the declaration walks itself (the lines of tagged documents), made once the files
    // are open; the declared files give the counts and the read warning.
    std::function<std::unique_ptr<RowSource>()> rows_of{};

    // ---- the filter and the prompt ----
    FilterKind filter = FilterKind::None;
    std::string clause{};          // the fixed clause or the default
    std::function<std::string()> clause_of{};  // ...computed when the run starts (the tax system)
    int32_t tag_list = 0;        // Tagged: the list, and the row's value in it
    std::string tag_position{};    // a field ("CUS:CustomerNo") whose value is the tag
    Prompt prompt = Prompt::None;
    bool prompt_unless_query = false;  // a handed-over query asks for no dates
    Test prompt_when{};                // asked only when it holds (a PDF run takes the dates it was given)
    RunDate run_date = RunDate::First;
    bool range_in_header = false;      // "Start Date:" and "End Date:" in the page header
    std::string range_start_caption = "Start Date:", range_end_caption = "End Date:";  // their captions
    // The first and last day the header shows when the run counts others than the dates asked
    // (whole months); unset: the period's.
    std::function<std::pair<int32_t, int32_t>()> range_shown{};
    // The longer pair most range listings print.
    void starting_ending_captions() {
        range_start_caption = "Starting Date:";
        range_end_caption = "Ending Date:";
    }

    // ---- the layout ----
    std::vector<Column> columns{};
    std::vector<Cell> trailer{};   // full-width lines under the columns (a comment list)
    bool rule_per_row = false;   // a rule under each row's block
    bool captions_in_header = true;
    std::vector<Group> groups{};
    std::vector<ExtraBand> bands{};
    std::optional<Grid> grid{};    // in place of the columns' detail
    std::optional<SumGrid> sum_grid{};  // summed in the group footers and the closing totals
    std::optional<Labels> labels{};
    Compute image{};               // an image file per row, in a box after the columns
    int image_width = 1000, image_height = 1000;
    int image_gap = 0;             // room between the last column and the picture
    std::string image_caption{};   // its caption over it in the page header
    bool totals = false;         // the closing band with the summed columns
    // The sums' own font (the lines of sums, daily and report totals): a smaller one keeps a year's
    // totals of many columns on one line, each within its column; Arial 9 bold else.
    std::optional<rt::print::Font> sums_font{};
    std::string page_sums{};       // a label: every page footer shows the sums of the rows so far
    std::string totals_label = "Report Totals:";
    std::function<std::string()> totals_label_of{};  // ...computed when the layout opens (the dates)
    bool detail_printed = true;  // false: rows feed sums only, the footers are the lines

    // ---- per row ----
    // Rows left out first, before lookups, hooks and the filter: a test of the row's own fields
    // in code (a declaration's fixed conditions, without the evaluator's cost per row).
    Test keep{};
    std::function<void()> row{};   // work before the bands (edits of the row, WIN:ROUTINE)
    Test print_when{};             // the detail prints
    Test sum_when{};               // the row counts in the sums (default: when it prints)

    // ---- open and close ----
    std::function<void()> on_start{};  // the prompt answered, before the filter and the rows (dates taken)
    std::function<void()> on_open{};   // settings of the run (GLO:TESTDATA = 1), prompt modes
    std::function<void()> on_close{};  // put them back, delete a scratch file
    std::function<void()> on_printed{};  // the pages reached the printer or the PDF: mark printed
    // A PDF run in place of printing: asked after the setup is read, the file to write ("": print).
    std::function<std::string()> pdf_path{};
    Test progress_shown{};           // the progress window shows unless it fails (a batch shows its own)
    bool clears_tags = false;        // the tag list is cleared after the run (one transaction)
    bool clears_query = true;        // GLO:QBEFILTER cleared after a Query run

    // ---- the family's rules ----
    bool cancel_prints_made = true;  // a cancelled print run prints the pages made so far
    bool empty_page = true;          // a run without rows prints one empty page
    bool totals_after_cancel = true; // the closing band prints after a cancel or read error
    bool totals_need_listed_rows = false;  // no closing band when no row printed or counted
    int tick_budget_ms = 60;         // time a timer event walks (0: 25 rows an event)
};

// Runs the listing on this thread (the prompt first); returns the response (1 or 2).
int run(const Listing& listing);

// The period a run uses from start to end: GLO:STARTDATE and GLO:ENDDATE as they stood after
// its date prompt. Its filter, date range, page header and hooks read this copy, so a date
// prompt answered on another thread meanwhile changes nothing in the run. Outside a run on
// this thread: the globals as they stand.
struct Period {
    int32_t start = 0, end = 0;
};
Period period();
// A date as every report prints one: in the setup's picture (GLO:DATENAME), trimmed.
std::string date_text(int32_t day);

// Whether the run on this thread lists a browse's query in place of its own selection.
bool query_given();

// A caller that has asked for the period itself (the best-seller pass, which starts its listing
// on a thread of its own) hands it over by value: while this lives, runs on this thread that
// show no date prompt take it in place of GLO:STARTDATE and GLO:ENDDATE, which other threads
// may be writing.
class HandedPeriod {
public:
    explicit HandedPeriod(Period p);
    ~HandedPeriod();
    HandedPeriod(const HandedPeriod&) = delete;
    HandedPeriod& operator=(const HandedPeriod&) = delete;

private:
    Period period_;
    const Period* outer_;
};

// The filter text a run uses: the query or the clause by the filter kind, the query
// bracketed whole when joined. Exposed for the tests and the browse's hand-over.
std::string filter_text(const Listing& listing, const std::string& query);

}  // namespace reports::listing
