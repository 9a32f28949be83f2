/*
 * Builds the report's bands and controls from the listing's description in l_, before a row is
 * printed. Layout drives it: the page header comes first because its height decides where the body
 * starts, then footer, break groups, detail and closing totals. Column bands walk the same shown
 * columns and add up the same widths, which keeps captions, values and sums aligned. What cannot
 * be settled yet (pictures, computed captions, conditions) is put with its control into pictures_,
 * sum_pictures_, caption_of_, texts_of_ and shown_when_, which OpenReport and Row later work
 * through.
 */
#include "reports/listing/frame.h"

#include <algorithm>

#include "data/globals/globals.h"
#include "data/tax/tax_system.h"
#include "domain/pictures.h"
#include "platform/rt/date.h"
#include "platform/rt/picture.h"
#include "platform/rt/print/paper.h"
#include "platform/rt/strings.h"

// The listing's layout: its bands and controls, each column's caption, value and sums under one x.
namespace reports::listing::engine {

namespace {

// The global is clipped before the test, so a setting of nothing but blanks counts as unset and
// gives the default.
std::string money_picture() {
    std::string p = rt::CLIP(GLO.CURRENCYNAME.str());
    return p.empty() ? "@n-14.2" : p;
}

std::string date_picture() {
    std::string p = rt::CLIP(GLO.DATENAME.str());
    return p.empty() ? "@d2" : p;
}

// "$1", "$2", "$4", "$5": the numbered currency pictures of the globals, each with a default.
std::string numbered_picture(const std::string& p) {
    // The last branch takes whatever is not one of the first three, so the caller must have
    // checked the name already, as resolve_picture does.
    const auto& g = p == kMoney1   ? GLO.CURRENCYNAME1
                    : p == kQuantity ? GLO.CURRENCYNAME2
                    : p == kMoney4   ? GLO.CURRENCYNAME4
                                     : GLO.CURRENCYNAME5;
    std::string v = rt::CLIP(g.str());
    if (!v.empty()) return v;
    return p == kMoney1 ? "@n-14.2" : p == kQuantity ? "@n-12.2" : p == kMoney4 ? "@n-14.5" : "@n-13.3";
}

// kDate is left out on purpose of the callers: a name listed here makes a cell numeric and so
// right-aligned.
bool named_picture(const std::string& p) {
    return p == kMoney || p == kMoney1 || p == kQuantity || p == kMoney4 || p == kMoney5;
}

}  // namespace

// A height given in the cell wins. Otherwise the font's points (1/72 inch) become thousandths of
// an inch plus 30 for spacing: 14 points give 194 + 30 = 224. The result never falls below kLine,
// and the bands stack their cells by it.
int cell_height(const Cell& c) {
    if (c.height > 0) return c.height;
    return c.font ? std::max(kLine, int(c.font->size * 1000 / 72) + 30) : kLine;
}

// "Inv:Number" gives "INV"; a name without a colon gives an empty string.
std::string prefix_of(const std::string& field) {
    const auto colon = field.find(':');
    return colon == std::string::npos ? std::string() : rt::UPPER(field.substr(0, colon));
}

// Text is moved out as it is and a Real keeps its fraction; a number of another field type is
// handed on as a whole number.
Value field_value(const data::FieldRef& f, const void* record) {
    abc::FieldValue v = abc::get_field(*f.field, record);
    if (v.text) return std::move(v.str);
    if (f.field->type == fs::FieldType::Real) return v.number;
    return int64_t(v.number);
}

// Throws on an unknown name, so a mistake in a declaration stops the run with the field's name
// instead of carrying an empty reference further.
data::FieldRef must_find(const std::string& name) {
    auto f = data::find_field(name);
    if (!f) throw std::invalid_argument("the listing names no field " + name);
    return *f;
}

}  // namespace reports::listing::engine

namespace reports::listing {
// Goes through the same picture as kDate cells, so a date set into running text reads like those
// in the columns.
std::string date_text(int32_t day) { return rt::trim(rt::FORMAT(double(day), engine::date_picture())); }
}  // namespace reports::listing

namespace reports::listing::engine {

// Turns a declared picture into the one to print with. OpenReport calls it for the stored
// pictures, so the setup's choice is read when the report opens, not while it is laid out. Text
// that is neither a name nor a month/day date comes back unchanged.
std::string resolve_picture(const std::string& p) {
    if (p == kMoney) return money_picture();
    if (p == kDate) return date_picture();
    // A month/day form written into a declaration prints as the setup's dates do.
    if (const rt::Picture d = rt::parse_picture(p); d.kind == rt::PictureKind::Date && (d.style == 1 || d.style == 2))
        return date_picture();
    if (p == kMoney1 || p == kQuantity || p == kMoney4 || p == kMoney5) return numbered_picture(p);
    return p;
}

// Names such as "$1" are accepted without being resolved, because alignment is decided during
// Layout, before OpenReport looks up the picture behind the name.
bool numeric_picture(const std::string& p) {
    return named_picture(p) || rt::parse_picture(p).kind == rt::PictureKind::Number;
}

bool ListingFrame::column_shown(const Column& c) const {
    if (c.shown && !c.shown()) return false;
    if (!c.tax_systems.empty()) {
        const data::TaxSystem t = data::tax_system(SET.DISPLAYTAXTYPE);
        if (std::find(c.tax_systems.begin(), c.tax_systems.end(), t) == c.tax_systems.end()) return false;
    }
    return true;
}

// Places one cell, with its label if it has one, and returns the value's control, not the label's,
// so that callers can add a total or clipping to it.
pr::Control* ListingFrame::add_cell(pr::Band& b, const Cell& c, int x, int y, int w, bool right, const std::string& suffix) {
    int vx = x, vw = w;
    if (!c.label.empty()) {
        // Without a width of its own the label takes 45 percent: of w = 1000 it gets 450, and the
        // value starts at x + 450 with the remaining 550.
        const int lw = c.label_width ? c.label_width : w * 45 / 100;
        auto& label = b.add_string(control_name(c, suffix) + ":LABEL", x, y, lw, kLine, c.label).font(kText);
        // The condition is registered for the label here and for the value below, so Row hides or
        // shows the two together.
        if (c.when) shown_when_.push_back({&label, c.when});
        vx += lw, vw -= lw;
    }
    const std::string name = control_name(c, suffix);
    const int h = cell_height(c);
    pr::Control& ctl = c.wrap ? b.add_text(name, vx, y, vw, h) : b.add_string(name, vx, y, vw, h);
    // A label keeps its pitch: its text box wraps inside the label and never grows it.
    if (c.wrap && l_.labels) ctl.grow(false);
    ctl.font(c.font ? *c.font : kText);
    // An empty Compute leaves the control without a value function.
    if (Compute v = value_of(c)) ctl.use(std::move(v));
    if (c.when) shown_when_.push_back({&ctl, c.when});
    // The picture is stored as declared; OpenReport resolves it and sets it on the control.
    if (!c.picture.empty()) pictures_.push_back({&ctl, c.picture});
    const bool numeric = right || (!c.picture.empty() && (c.picture == kMoney || numeric_picture(c.picture)));
    if (numeric) ctl.right();
    return &ctl;
}

// The columns' values in a band, left to right; returns the band's height.
int ListingFrame::columns_band(pr::Band& b, const std::vector<Column>& cols, int x0, const std::string& suffix) {
    int x = x0, height = 0;
    for (const Column& c : cols) {
        if (!column_shown(c)) continue;
        // The value is 50 narrower than its column while x moves on by the full width, which
        // leaves a gap between neighbours.
        const int w = c.width - 50;
        // Unlike a column refused by column_shown, this one keeps its width and at least one line
        // of height, so the columns to its right stay in place.
        if (!values_shown(c)) {
            height = std::max(height, kLine);
            x += c.width;
            continue;
        }
        add_cell(b, c.cell, x, 0, w, c.right, suffix);
        // Cells below are stacked under the first, and the tallest column sets the band's height:
        // two default cells below a default one make it 3 * kLine.
        int y = cell_height(c.cell);
        for (const Cell& below : c.below) {
            add_cell(b, below, x, y, w, c.right, suffix);
            y += cell_height(below);
        }
        height = std::max(height, y);
        x += c.width;
    }
    return height;
}

// y runs down the band as parts are added, and the band's real height is set at the very end.
// Layout reads that height to place the body, so a new part must move y past itself.
void ListingFrame::header_band(pr::Report& r, int w) {
    int y = 0;
    std::vector<std::pair<std::string, std::string>> lines;
    auto& h = r.header(500, 400, w, 0);
    const auto [logo_w, logo_h] = l_.logo_size ? l_.logo_size() : std::pair<int, int>{700, 700};
    // Evaluated once here, during layout; whether the text is empty also decides if a logo with
    // its own size takes up room.
    const std::string logo = l_.logo ? pr::value_text(l_.logo()) : std::string();
    if (l_.logo) h.add_image("?LOGO", l_.logo_right ? w - logo_w : 0, 0, logo_w, logo_h).image(logo);
    // A logo of a size of its own takes room only when there is one.
    const bool logo_room = l_.logo && (!l_.logo_size || !logo.empty());
    if (!l_.title_under_head) {
        h.add_string("?TITLE", 0, y, w, 300, l_.title).font(kTitle).center();
        y += 350;
    }
    // A legend_of alone is enough to create the control, still without its text, because
    // OpenReport looks up "?LEGEND" by name to fill it in.
    if ((!l_.legend.empty() || l_.legend_of) && !l_.legend_in_footer && !l_.legend_in_totals) {
        h.add_string("?LEGEND", 0, y, w, kLine, l_.legend).font(kText).center();
        y += kLine + 50;
    }
    for (size_t i = 0; i < l_.head_lines.size(); ++i) {
        const Cell& c = l_.head_lines[i];
        auto& line = h.add_string("?HEADLINE:" + std::to_string(i), 0, y, w, cell_height(c)).font(c.font ? *c.font : kText).center();
        if (Compute v = value_of(c)) line.use(std::move(v));
        y += cell_height(c);
    }
    if (!l_.head_lines.empty()) y += 50;
    if (l_.letterhead) {
        // The company as the setup gives it; the tax number by the tax system.
        h.add_string("?COMPANY", 0, y, w, kLine).use([] { return Value(rt::CLIP(SET.COMPANYNAME)); }).font(kText).center();
        // Joins whichever parts are filled in: "Austin", "TX" and "78701" become "Austin, TX
        // 78701", placed after the street address and a comma if there is an address.
        h.add_string("?COMPANYADDRESS", 0, y + kLine, w, kLine).use([] {
            std::string a = rt::CLIP(SET.ADDRESS), city = rt::CLIP(SET.CITY);
            if (!rt::CLIP(SET.STATE).empty()) city += (city.empty() ? "" : ", ") + rt::CLIP(SET.STATE);
            if (!rt::CLIP(SET.ZIPCODE).empty()) city += "  " + rt::CLIP(SET.ZIPCODE);
            return Value(a.empty() ? city : city.empty() ? a : a + ", " + city);
        }).font(kText).center();
        h.add_string("?TAXNUMBER", 0, y + 2 * kLine, w, kLine).use([] {
            switch (data::tax_system(SET.DISPLAYTAXTYPE)) {
            case data::TaxSystem::CanadianGstPst:
            case data::TaxSystem::CanadianHst: return Value("GST #: " + rt::CLIP(SET.GSTNUMBER));
            case data::TaxSystem::Australia: return Value("ABN: " + rt::CLIP(SET.ABNUMBER));
            default: return Value(std::string());
            }
        }).font(kText).center();
        // Three lines are reserved whatever they contain, so a tax system without a number to
        // print leaves its line blank.
        y += 3 * kLine + 50;
    }
    // Text beside the logo may end above its lower edge; a logo 700 high pushes y to at least 750.
    if (logo_room) y = std::max(y, logo_h + 50);  // under the logo
    // The dates at the left, one under the other: the run date and the range, or the range and
    // the run date; the run date alone is one line.
    const int wide = std::max(l_.range_start_caption.size(), l_.range_end_caption.size()) > 11 ? 200 : 0;
    // Moves y down one line per call, so the order of the calls is the order on the page. The
    // label is 900 wide, or 1100 if either range caption has more than 11 characters: "Start
    // Date:" has exactly 11 and stays at 900. The run date uses the same width, which keeps the
    // dates in one column.
    auto date_line = [&](const std::string& name, const std::string& caption, Compute value) {
        h.add_string(name + ":LABEL", 0, y, 900 + wide, kLine, caption).font(kText);
        auto& date = h.add_string(name, 900 + wide, y, 1400, kLine).use(std::move(value)).font(kText);
        pictures_.push_back({&date, kDate});
        y += kLine;
    };
    auto run_date = [&] { date_line("?REPORTRUNDATE", "Run Date:", [] { return Value(int64_t(rt::TODAY())); }); };
    if (l_.run_date == RunDate::First) run_date();
    if (l_.range_in_header) {
        // Asked when the dates are evaluated, not now. Without range_shown they come from
        // period(), which during a run gives the period that run() has fixed. Both date functions
        // hold their own copy, since this local is gone by then.
        auto shown = [this] { return l_.range_shown ? l_.range_shown() : std::pair{period().start, period().end}; };
        date_line("?GLO:STARTDATE", l_.range_start_caption, [shown] { return Value(int64_t(shown().first)); });
        date_line("?GLO:ENDDATE", l_.range_end_caption, [shown] { return Value(int64_t(shown().second)); });
    }
    if (l_.run_date == RunDate::Last) run_date();
    if (l_.run_date != RunDate::None || l_.range_in_header) y += 100;
    if (l_.title_under_head) {
        h.add_string("?TITLE", 0, y, 2000, kLine + 20, l_.title).font(pr::Font{"Arial", 10, pr::FONT::bold, pr::COLOR_BLACK});
        // When captions follow, y stays where it is and they share the title's line.
        if (!l_.captions_in_header || l_.columns.empty()) y += kLine + 20;
    }
    if (l_.captions_in_header && !l_.columns.empty()) {
        int x = 0, lines = 1;
        for (const Column& c : l_.columns) {
            if (!column_shown(c)) continue;
            const bool right = c.right || c.cell.picture == kMoney || numeric_picture(c.cell.picture);
            // The number is the column's position in l_.columns with hidden columns counted, so a
            // column's control keeps its name whichever others are shown.
            auto& cap = h.add_string("?CAPTION:" + std::to_string(&c - l_.columns.data()), x, y, c.width - 50, kLine, c.caption).font(kText);
            if (right) cap.right();
            else if (c.caption_centered) cap.center();
            // Keeps a pointer into l_.columns, so that vector must not be changed before
            // OpenReport has read the caption.
            if (c.caption_of) caption_of_.push_back({&cap, &c});
            if (!c.caption2.empty()) {
                auto& cap2 = h.add_string("?CAPTION2:" + std::to_string(&c - l_.columns.data()), x, y + kLine, c.width - 50, kLine, c.caption2).font(kText);
                if (right) cap2.right();
                // One second caption is enough to make the whole row two lines high.
                lines = 2;
            }
            x += c.width;
        }
        if (l_.image && !l_.image_caption.empty())
            h.add_string("?CAPTION:IMAGE", x + l_.image_gap, y, l_.image_width, kLine, l_.image_caption).font(kText).center();
        y += lines * kLine;
    }
    h.add_line("?HEADERRULE", 0, y + 30, w, 0).pen(pr::COLOR_BLACK, 15);
    // The band was opened with height 0; now that y is known it gets its height, 30 below the
    // rule.
    h.at(500, 400, w, y + 60);
}

// Lays rows of cells from y downwards and returns the y for what follows, 50 further on if there
// were any rows. A row shares w equally: with w = 7500 and three cells they start at 0, 2500 and
// 5000, each 2450 wide. A row without cells still takes kLine, so it serves as a blank line.
int ListingFrame::block_lines(pr::Band& b, const std::vector<std::vector<Cell>>& lines, int y, int w, const std::string& name) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const int n = std::max<int>(1, int(lines[i].size()));
        int h = kLine;
        for (int c = 0; c < n && c < int(lines[i].size()); ++c) {
            Cell cell = lines[i][c];
            // A skipped part keeps its share of the width, because positions come from the index
            // and not from the cells placed before.
            if (cell.field.empty() && !cell.value && cell.label.empty()) continue;  // a blank part
            if (cell.name.empty()) cell.name = "?" + name + ":" + std::to_string(i) + ":" + std::to_string(c);
            add_cell(b, cell, c * w / n, y, w / n - 50, false, {});
            h = std::max(h, cell_height(cell));
        }
        y += h;
    }
    return lines.empty() ? y : y + 50;
}

// A band of sums under the columns: the label at the left, each summed column under itself.
int ListingFrame::sums_band(pr::Band& b, const std::string& label, const Look Column::*look, const std::string& reset, int w,
                            bool last_values, bool rule, int y) {
    if (rule) b.add_line(b.name() + ":RULE", 0, 20, w, 0).pen(pr::COLOR_BLACK, 10);
    int x = 0, label_x = 0;
    const pr::Font& font = l_.sums_font ? *l_.sums_font : kText;  // the label's too: one line, one face
    // With an empty label no label control is made, which is why OpenReport tests for
    // "TOTALS:LABEL" before setting its text.
    bool labelled = label.empty();
    for (const Column& c : l_.columns) {
        if (!column_shown(c)) continue;
        const Look& lk = c.*look;
        // lk.when() is asked once, here in layout, unlike a cell's own condition, which Row tests
        // again for the rows it handles. A Last column appears only where the caller asks for last
        // values.
        const bool shows_sum = c.sum != Sum::None && (c.sum != Sum::Last || last_values) && lk.shown &&
                               (!lk.when || lk.when()) && values_shown(c);
        if (shows_sum) {
            const std::string pic = lk.picture.empty() ? c.cell.picture : lk.picture;
            auto& ctl = b.add_string(control_name(c.cell, ":" + b.name()), x, y, c.width - 50, kLine)
                            .font(font)
                            .right();
            ctl.use(lk.value ? lk.value : value_of(c.cell));
            // Totals go to the list whose pictures OpenReport passes through
            // domain::amount_picture; a Last value is a single row's figure and keeps its picture
            // as resolved.
            if (!pic.empty()) (c.sum == Sum::Last ? pictures_ : sum_pictures_).push_back({&ctl, pic});
            if (c.sum != Sum::Last) {
                // Last: a footer shows the value its group's last row had.
                ctl.total(c.sum == Sum::Count ? pr::Total::Count : pr::Total::Sum, reset).tally("DETAIL");
                // An empty reset means a sum over the whole run. It also counts the FEED band,
                // which Row prints for rows that fail print_when but pass sum_when; group sums
                // count DETAIL alone.
                if (reset.empty()) ctl.tally("FEED");
                ctl.sum_as_shown(c.sum == Sum::Shown);
                if (Test t = l_.sum_when) ctl.sum_when(t);
            }
            // The label may begin right after the leading sums. With widths 1000 and 1500 and a
            // sum in the first column, it starts at 1000 and is 1000 + 1500 - 50 - 1000 = 1450
            // wide.
            label_x = x + c.width;
        } else if (!labelled) {
            // The label takes the room from the last sum before it through this column.
            b.add_string(b.name() + ":LABEL", label_x, y, x + c.width - 50 - label_x, kLine, label).font(font);
            labelled = true;
        }
        x += c.width;
    }
    // Reached when no shown column was free to take the label, as in a listing without columns.
    if (!labelled) b.add_string(b.name() + ":LABEL", 0, y, 2000, kLine, label).font(font);
    return kLine;
}

// Stacks the group's own lines, one cell each, and returns the y below them. A line with a sum
// restarts with the group called name; a Last line has no total and shows its plain value.
int ListingFrame::footer_lines(pr::Band& b, const Group& g, const std::string& name, int y, int w) {
    for (size_t i = 0; i < g.lines.size(); ++i) {
        const Line& line = g.lines[i];
        pr::Control* ctl = add_cell(b, line.cell, 0, y, std::min(w, 5000), line.sum != Sum::None, ":" + name + ":LINE" + std::to_string(i));
        if (line.sum != Sum::None && line.sum != Sum::Last) {
            ctl->total(line.sum == Sum::Count ? pr::Total::Count : pr::Total::Sum, name).tally("DETAIL");
            ctl->sum_as_shown(line.sum == Sum::Shown);
            if (Test t = l_.sum_when) ctl->sum_when(t);
        }
        y += cell_height(line.cell);
    }
    return g.lines.empty() ? y : y + 30;
}

// Needs l_.sum_grid to be set; both calls in Layout check it first. Returns the height of the rows
// alone, without y.
int ListingFrame::sum_grid_band(pr::Band& b, const std::string& reset, int y) {
    const SumGrid& g = *l_.sum_grid;
    std::vector<std::pair<int, int>> at;  // x and width of each shown column
    for (int x = 0; const Column& c : l_.columns) {
        if (!column_shown(c)) continue;
        at.push_back({x, c.width - 50});
        x += c.width;
    }
    int rows = 0;
    for (size_t i = 0; i < g.cells.size(); ++i) {
        const SumCell& c = g.cells[i];
        // c.column counts shown columns, not positions in l_.columns: with the second of three
        // columns hidden, column 1 is the third. A cell pointing past the last shown column is
        // left out.
        if (c.column < 0 || c.column >= int(at.size()) || (c.shown && !c.shown())) continue;
        const auto [x, w] = at[size_t(c.column)];
        const int cw = g.caption_width ? g.caption_width : w * 45 / 100, cy = y + c.row * kLine;
        const std::string name = b.name() + ":GRID:" + std::to_string(i);
        // The height follows the highest row used, so a row left empty in between keeps its room.
        rows = std::max(rows, c.row + 1);
        if (!c.value) {
            // A note in the block: its text alone, as far as it reaches.
            b.add_string(name + ":CAPTION", x, cy, 4000, kLine, c.caption).font(kText);
            continue;
        }
        auto& cap = b.add_string(name + ":CAPTION", x, cy, cw, kLine, c.caption).font(kText);
        // An empty reset marks the run's totals, which may word a caption differently from the
        // groups; OpenReport fills in the text.
        auto caption = reset.empty() && c.totals_caption_of ? c.totals_caption_of : c.caption_of;
        if (caption) texts_of_.push_back({&cap, caption});
        auto& v = b.add_string(name, x + cw, cy, w - cw, kLine).font(kText).right();
        v.use(c.value);
        if (!g.picture.empty()) pictures_.push_back({&v, g.picture});
        v.total(pr::Total::Sum, reset).tally("DETAIL");
        if (reset.empty()) v.tally("FEED");
        if (Test t = l_.sum_when) v.sum_when(t);
    }
    return rows * kLine;
}

// Order matters here: the header's height places the body, the groups must exist before the detail
// can join the innermost one, and the detail needs its contents before its height can be set.
void ListingFrame::Layout(pr::Report& r) {
    // Laid out for the member's own paper, else for letter (A4 is close to it).
    const pr::PaperSize paper = pr::paper_size(l_.paper > 0 ? l_.paper : 1);
    const int page_w = l_.landscape ? paper.height : paper.width, page_h = l_.landscape ? paper.width : paper.height;
    // Leaves 500 at each side, so a page 8500 wide has 7500 for the columns.
    const int w = page_w - 1000;
    r.set_orientation(l_.landscape ? rt::print::Landscape : 0);
    // Labels on a sheet take the whole body from their own measures, without page header, frame or
    // footer.
    const bool sheet = l_.labels && l_.labels->sheet_width > 0;
    if (sheet) {
        r.set_body(l_.labels->left, l_.labels->top, l_.labels->sheet_width, l_.labels->sheet_height);
    } else {
        header_band(r, w);
        const int body_top = 400 + r.band("HEADER")->height() + 100;
        if (l_.page_frame) r.form(250, 250, page_w - 500, page_h - 500).add_box("?FRAME", 0, 0, page_w - 500, page_h - 500);
        // Running sums of the whole run so far stand on a line of their own over the page numbers.
        const bool page_sums = !l_.page_sums.empty();
        // The page number's y inside the footer; running sums, when asked for, take the line above
        // and push it down.
        const int pn = page_sums ? 50 + kLine + 30 : 50;
        auto& f = r.footer(500, page_h - 700, w, pn + kLine + 50);
        if (page_sums) sums_band(f, l_.page_sums, &Column::in_totals, {}, w, false, false, 50);
        if ((!l_.legend.empty() || l_.legend_of) && l_.legend_in_footer)
            f.add_string("?LEGEND", 0, pn, w - 2100, kLine, l_.legend).font(kText);
        f.add_string("?PAGESTRING", w - 2000, pn, 500, kLine, "Page").font(kText);
        auto& page_no = f.add_string("?REPORTPAGENO", w - 1500, pn, 400, kLine).font(kText).right();
        // A document's pages count from 1, as its total after "of" does.
        if (document_key_ || std::any_of(l_.groups.begin(), l_.groups.end(), [](const Group& g) { return g.document; }))
            page_no.use([this] { return Value(int64_t(document_page())); });
        else
            page_no.pageno();
        f.add_string("?OFSTRING", w - 1000, pn, 300, kLine, "of").font(kText).center();
        f.add_string("?CPCSPGOFPGSTR", w - 600, pn, 500, kLine, "?PP?").font(kText);
        // The body fills what header and footer leave. On a page 11000 high with a header of 900,
        // body_top is 1400 and the body is 11000 - 700 - 1400 - 100 = 8800 high.
        r.set_body(500, body_top, w, page_h - 700 - body_top - 100);
    }

    // Break groups, outermost first; the detail belongs to the innermost.
    pr::Break* inner = nullptr;
    for (size_t i = 0; i < l_.groups.size(); ++i) {
        const Group& g = l_.groups[i];
        Compute key = g.key ? g.key : value_of(Cell{g.field});
        // The outermost document group supplies the key. Row compares it from row to row and ends
        // the document when it changes.
        if (g.document && !document_key_) document_key_ = key;
        const std::string name = "GROUP" + std::to_string(i + 1);
        // The first group hangs on the report, each later one on the group before it.
        pr::Break& br = inner ? inner->add_break(name, key) : r.add_break(name, key);
        auto& hb = br.header(0);
        int hy = g.plain ? 0 : 50;
        if (g.plain) {
            // No header: the group's line is its footer.
        } else if (!g.cells.empty()) {
            const int n = int(g.cells.size());
            for (int c = 0, x = 0; c < n; ++c) {
                const int cw = c < int(g.widths.size()) ? g.widths[c] : w / n;
                add_cell(hb, g.cells[c], x, hy, cw - 50, false, ":" + name);
                x += cw;
            }
            hy += kLine + 50;
        } else if (!g.header.empty() || g.label || !g.field.empty()) {
            hb.add_string(name + ":HEADER:TEXT", 0, hy, 1200, kLine, g.header).font(kText);
            auto& lab = hb.add_string(name + ":LABEL", g.header.empty() ? 0 : 1200, hy, 4000, kLine).font(kText);
            // Without a label function the group's key itself is printed.
            lab.use(g.label ? g.label : key);
            if (!g.label_picture.empty()) pictures_.push_back({&lab, g.label_picture});
            hy += kLine + 50;
        }
        hy = block_lines(hb, g.block, hy, w, name + ":BLOCK");
        if (g.captions) {
            int x = 0;
            for (const Column& c : l_.columns) {
                if (!column_shown(c)) continue;
                auto& cap = hb.add_string(name + ":CAPTION:" + std::to_string(&c - l_.columns.data()), x, hy, c.width - 50, kLine, c.caption).font(kText);
                if (c.right || numeric_picture(c.cell.picture)) cap.right();
                if (c.caption_of) caption_of_.push_back({&cap, &c});
                x += c.width;
            }
            hb.add_line(name + ":CAPTIONRULE", 0, hy + kLine + 20, w, 0);
            hy += kLine + 60;
        }
        // A control of no size at the end of the content; the band was created with height 0, and
        // this marks how far down it reaches.
        hb.add_string(name + ":HEADER:END", 0, hy, 0, 0);
        const bool grid = g.sums && l_.sum_grid;
        const bool has_sums = g.sums && (grid || std::any_of(l_.columns.begin(), l_.columns.end(), [](auto& c) { return c.sum != Sum::None; }));
        if (!g.footer.empty() || has_sums || !g.lines.empty() || g.footer_label) {
            auto& fb = br.footer(0);
            const int sy = g.plain ? 0 : 80;
            // Called even when no column is summed, since it also places the footer's label. The
            // group's name as reset starts the sums again at each break.
            const int sums_h = sums_band(fb, g.footer, &Column::in_groups, has_sums || !g.lines.empty() ? name : std::string(), w,
                                         g.last_values, g.sums_rule && !g.plain, sy);
            if (grid || g.footer_label) {
                // A block of figures under the footer's label.
                int fh = kLine;
                if (g.footer_label) fb.add_string(name + ":FOOTER:LABEL", 0, 80, 3000, kLine).use(g.footer_label).font(kText);
                // If a label holds the first line, the grid starts one line lower and fh counts
                // that line too: three grid rows under a label give 4 * kLine.
                if (grid) fh = (g.footer_label || !g.footer.empty() ? kLine : 0) + sum_grid_band(fb, name, g.footer_label || !g.footer.empty() ? 80 + kLine : 80);
                if (g.rule) fb.add_line(name + ":FOOTER:RULE", 0, 80 + fh + 30, w, 0);
                fb.add_string(name + ":FOOTER:END", 0, 80 + fh + 60, 0, 0);
            } else {
                int y = footer_lines(fb, g, name, sy + sums_h + 30, w);
                y = block_lines(fb, g.footer_block, y, w, name + ":FOOTER:BLOCK");
                if (g.rule) fb.add_line(name + ":FOOTER:RULE", 0, y, w, 0);
                // A plain group with nothing under its sums ends closer, 20 below them, so its
                // footers follow one another like rows.
                fb.add_string(name + ":FOOTER:END", 0, g.plain && g.lines.empty() && g.footer_block.empty() ? sy + sums_h + 20 : y + 30, 0, 0);
            }
        } else if (!g.footer_block.empty()) {
            auto& fb = br.footer(0);
            fb.add_line(name + ":FOOTER:RULE", 0, 20, w, 0).pen(pr::COLOR_BLACK, 10);
            fb.add_string(name + ":FOOTER:END", 0, block_lines(fb, g.footer_block, 80, w, name + ":FOOTER:BLOCK"), 0, 0);
        } else if (g.rule) {
            // A rule alone after each run of the key (items sharing a description).
            auto& fb = br.footer(0);
            fb.add_line(name + ":FOOTER:RULE", 0, 20, w, 0);
            fb.add_string(name + ":FOOTER:END", 0, 60, 0, 0);
        }
        inner = &br;
    }

    int h = 0;
    auto& d = inner ? inner->detail("DETAIL", 0, l_.labels ? l_.labels->width : 0) : r.detail("DETAIL", 0, l_.labels ? l_.labels->width : 0);
    int x0 = l_.labels ? l_.labels->inset : 0;
    if (l_.image) {
        // Kept in image_ because Row gives it a new picture for the rows it prints.
        image_ = &d.add_image("?IMAGE", x0 + shown_width() + l_.image_gap, 0, l_.image_width, l_.image_height);
        h = l_.image_height;
    }
    if (l_.grid) {
        const Grid& g = *l_.grid;
        for (size_t row = 0; row < g.rows.size(); ++row) {
            const int y = int(row) * kLine;
            d.add_string("?GRID:" + std::to_string(row), x0, y, g.label_width - 50, kLine, g.rows[row]).font(kText);
            int x = x0 + g.label_width;
            int col = 0;
            for (const Column& c : l_.columns) {
                if (!column_shown(c)) continue;
                auto& v = d.add_string("?GRID:" + std::to_string(row) + ":" + std::to_string(col), x, y, c.width - 50, kLine).font(kText).right();
                // row and col are copied because the loops go on changing them; g refers to the
                // listing's own grid, which must live as long as the report uses it. col counts
                // shown columns.
                v.use([&g, row, col] { return g.value(int(row), col); });
                if (!g.picture.empty()) pictures_.push_back({&v, g.picture});
                x += c.width, ++col;
            }
        }
        // The band must be high enough for both the image and the text beside it.
        h = std::max(h, int(g.rows.size()) * kLine);
    } else if (l_.labels && !l_.labels->fields.empty()) {
        label_fields(d);
    } else {
        h = std::max(h, columns_band(d, l_.columns, x0, {}));
    }
    // Trailer cells start at the left edge, below the tallest part so far.
    for (const Cell& t : l_.trailer) {
        add_cell(d, t, 0, h, w, false, ":TRAILER");
        h += kLine;
    }
    if (l_.rule_per_row) {
        d.add_line("?ROWRULE", 0, h + 40, w, 0);
        h += 80;
    }
    // The band stays although nothing in it shows: Row still prints it, and the totals tally it.
    // Row also leaves the conditions in shown_when_ alone in this case, as they would unhide
    // controls again.
    if (!l_.detail_printed)
        for (auto& c : d.controls()) c.hide();
    // A label has its fixed height whatever its fields hold; a listing that prints no detail gets
    // height 0.
    d.at(0, 0, l_.labels ? l_.labels->width : 0, l_.detail_printed ? (l_.labels ? l_.labels->height : h + 50) : 0);
    // As large as one label, so that Row can print it before the first label to pass over places
    // on the sheet.
    if (l_.labels) r.detail("BLANK", l_.labels->height, l_.labels->width);
    r.detail("FEED", 0);  // rows counted in the totals but not printed

    for (const ExtraBand& e : l_.bands) {
        // Joined to the innermost group like the detail; Row prints these bands by name, before or
        // after the row's detail.
        auto& b = inner ? inner->detail(e.name, 0) : r.detail(e.name, 0);
        const int n = std::max<int>(1, int(e.cells.size()));
        for (size_t i = 0; i < e.cells.size(); ++i) add_cell(b, e.cells[i], int(i) * w / n, 0, w / n - 50, false, ":" + e.name);
        b.at(0, 0, 0, kLine + 50);
    }
    for (size_t i = 0; i < l_.children.size(); ++i) {
        const Children& c = l_.children[i];
        auto& b = inner ? inner->detail("CHILD" + std::to_string(i + 1), 0) : r.detail("CHILD" + std::to_string(i + 1), 0);
        // Child columns start at their indent and do not follow the parent's columns. The suffix
        // keeps their control names apart from those of the detail.
        b.at(0, 0, 0, columns_band(b, c.columns, c.indent, ":CHILD" + std::to_string(i + 1)) + 20);
    }

    if (l_.totals) {
        // Hangs on the report itself and not on a group; AfterWalk closes the open groups before
        // printing it.
        auto& t = r.detail("TOTALS", 0);
        const int sums_h = sums_band(t, l_.totals_label, &Column::in_totals, {}, w);
        // The grid starts one line below the label's line, and th grows with what is added so that
        // the closing control lands under everything.
        int th = l_.sum_grid ? kLine + sum_grid_band(t, {}, 80 + kLine) : sums_h;
        if ((!l_.legend.empty() || l_.legend_of) && l_.legend_in_totals) {
            t.add_string("?LEGEND", 0, 80 + th + 30, w, kLine, l_.legend).font(kText);
            th += kLine + 30;
        }
        t.add_string("TOTALS:END", 0, 80 + th + 60, 0, 0);
    }
}

void ListingFrame::label_fields(pr::Band& d) {
    // The room a box keeps from the label's right edge.
    constexpr int kEdge = 40;
    for (size_t i = 0; i < l_.labels->fields.size(); ++i) {
        const LabelField& f = l_.labels->fields[i];
        // Cuts a box that would run over: on a label 4000 wide, a field at x = 3000 asking for
        // 1200 gets 4000 - 3000 - 40 = 960.
        const int w = std::min(f.w, l_.labels->width - f.x - kEdge);
        // A rule is a bare line: its condition is registered here, since add_cell is not called
        // for it.
        if (f.rule) {
            auto& line = d.add_line("?LINE" + std::to_string(i + 1), f.x, f.y, w, 0);
            if (f.cell.when) shown_when_.push_back({&line, f.cell.when});
            continue;
        }
        // A copy, so that the name and height can be filled in without touching the listing's
        // description.
        Cell c = f.cell;
        if (c.name.empty()) c.name = "?FIELD" + std::to_string(i + 1);
        if (f.h > 0) c.height = f.h;
        pr::Control* ctl = add_cell(d, c, f.x, f.y, w, false, {});
        // Text that does not wrap is clipped to its box, since neighbouring fields have fixed
        // places.
        if (!c.wrap) ctl->clip();
    }
}

}  // namespace reports::listing::engine
