#include "reports/listing/listing.h"

#include <algorithm>
#include <utility>
#include <unordered_set>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/managers/record_query.h"
#include "data/routines/prompts.h"
#include "data/tags/tag_files.h"
#include "domain/pictures.h"
#include "data/tags/tag_user.h"
#include "platform/abc/data/record.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/file/view.h"
#include "platform/rt/picture.h"
#include "platform/rt/print/paper.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "reports/frame/report_frame.h"
#include "reports/listing/sorted_walk.h"

namespace reports::listing {

namespace fs = rt::file;
namespace pr = rt::print;

namespace {

constexpr int kLine = 200;  // one text line of Arial 9
const pr::Font kText{"Arial", 9, pr::FONT::bold, pr::COLOR_BLACK};
const pr::Font kTitle{"Arial", 14, pr::FONT::bold, pr::COLOR_BLACK};

// The height a cell's line takes: a line of Arial 9, or more for a larger font.
int cell_height(const Cell& c) {
    if (c.height > 0) return c.height;
    return c.font ? std::max(kLine, int(c.font->size * 1000 / 72) + 30) : kLine;
}

std::string prefix_of(const std::string& field) {
    const auto colon = field.find(':');
    return colon == std::string::npos ? std::string() : rt::UPPER(field.substr(0, colon));
}

// `record` is the file's record buffer of the thread that runs the listing.
Value field_value(const data::FieldRef& f, const void* record) {
    abc::FieldValue v = abc::get_field(*f.field, record);
    if (v.text) return std::move(v.str);
    if (f.field->type == fs::FieldType::Real) return v.number;
    return int64_t(v.number);
}

// A field named in a declaration; a name the dictionary does not know is a fault of the
// declaration, caught by its tests.
data::FieldRef must_find(const std::string& name) {
    auto f = data::find_field(name);
    if (!f) throw std::invalid_argument("the listing names no field " + name);
    return *f;
}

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
    const auto& g = p == kMoney1   ? GLO.CURRENCYNAME1
                    : p == kQuantity ? GLO.CURRENCYNAME2
                    : p == kMoney4   ? GLO.CURRENCYNAME4
                                     : GLO.CURRENCYNAME5;
    std::string v = rt::CLIP(g.str());
    if (!v.empty()) return v;
    return p == kMoney1 ? "@n-14.2" : p == kQuantity ? "@n-12.2" : p == kMoney4 ? "@n-14.5" : "@n-13.3";
}
std::string resolve_picture(const std::string& p) {
    if (p == kMoney) return money_picture();
    if (p == kDate) return date_picture();
    if (p == kMoney1 || p == kQuantity || p == kMoney4 || p == kMoney5) return numbered_picture(p);
    return p;
}
bool named_picture(const std::string& p) {
    return p == kMoney || p == kMoney1 || p == kQuantity || p == kMoney4 || p == kMoney5;
}
bool numeric_picture(const std::string& p) {
    return named_picture(p) || rt::parse_picture(p).kind == rt::PictureKind::Number;
}


// The query handed over by the browse: its argument, else GLO:QBEFILTER.
std::string handed_query() {
    std::string q = rt::trim(rt::call_argument(0));
    if (q.empty()) q = rt::trim(GLO.QBEFILTER.str());
    return q;
}

bool is_query_kind(FilterKind k) { return k == FilterKind::Query || k == FilterKind::QueryAnd; }

// The running listing's period on this thread (nullptr outside a run), and whether it took a
// browse's query.
thread_local const Period* running_period = nullptr;
thread_local const Period* handed_period = nullptr;
thread_local bool running_query = false;

// The names a listing's filter may use besides the fields of the dictionary.
std::function<void(rt::ExprValue&)> run_global(const std::string& name) {
    if (name == "GLO:STARTDATE") return [](rt::ExprValue& o) { o = {false, double(period().start), {}}; };
    if (name == "GLO:ENDDATE") return [](rt::ExprValue& o) { o = {false, double(period().end), {}}; };
    if (name == "GLO:CUSTOMERNO") return [](rt::ExprValue& o) { o = {true, 0, GLO.CUSTOMERNO.str()}; };
    if (name == "GLO:VENDORNAME") return [](rt::ExprValue& o) { o = {true, 0, GLO.VENDORNAME.str()}; };
    if (name == "ST::TAGUSR") return [](rt::ExprValue& o) { o = {false, double(ST::GETTAGUSR()), {}}; };
    if (name == "GLO:STOCKNO" || name == "GLO:VENDORNAME" || name == "GLO:CUSTOMERNO") {
        // As they stand when the run starts: a browse rewrites them on every new selection.
        const std::string v = rt::CLIP(name == "GLO:STOCKNO" ? GLO.STOCKNO.str()
                                       : name == "GLO:VENDORNAME" ? GLO.VENDORNAME.str() : GLO.CUSTOMERNO.str());
        return [v](rt::ExprValue& o) { o = {true, 0, v}; };
    }
    return {};
}

// The keys of the rows that have children, kept as hashes in one flat table: looked up for every
// row, so it stays small enough for the cache. A false match costs only a search that finds nothing.
class KeyHashes {
public:
    void insert(const std::string& key) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        if (place(hash(key))) ++count_;
    }
    bool contains(const std::string& key) const {
        if (slots_.empty()) return false;
        const uint64_t h = hash(key);
        for (size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == h) return true;
            if (slots_[i] == 0) return false;
        }
    }

private:
    static uint64_t hash(const std::string& key) { return uint64_t(std::hash<std::string>{}(key)) | 1; }
    bool place(uint64_t h) {
        for (size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == h) return false;
            if (slots_[i] == 0) {
                slots_[i] = h;
                return true;
            }
        }
    }
    void grow() {
        std::vector<uint64_t> old = std::move(slots_);
        slots_.assign(std::max<size_t>(64, old.size() * 2), 0);
        for (uint64_t h : old)
            if (h) place(h);
    }
    std::vector<uint64_t> slots_;
    size_t count_ = 0;
};

// The rows the listing prints: the view, then the date range, the tag test and the filter.
// With `blanks`, the records an optional key leaves out (all its components blank) come first,
// in record order, then the view's rows in key order.
class ListingRows : public RowSource {
public:
    ListingRows(fs::View& view, fs::File& primary, std::function<int()> keep, fs::View* blanks = nullptr,
                std::function<bool()> blank = {}, std::optional<SortWithin> sorted = {})
        : view_(view), primary_(primary), keep_(std::move(keep)), blanks_(blanks), blank_(std::move(blank)),
          sorted_(std::move(sorted)) {}
    void set() override {
        in_blanks_ = blanks_ != nullptr;
        run_.clear();
        at_ = 0;
        pending_ = false;
        end_code_ = 0;
        fs::SET(in_blanks_ ? *blanks_ : view_);
    }
    void next() override {
        if (sorted_) next_sorted();
        else next_kept();
    }
    int64_t records() override { return fs::RECORDS(primary_); }
    bool stopped() const override { return stopped_; }

private:
    // The view a row is read from: the blank-key records, then the key's order.
    fs::View& source(bool blank) { return blank ? *blanks_ : view_; }

    // The rows of the next run, sorted, then one by one taken again: from the copy of the
    // record kept while the run was read, or, past the copies' budget, read again by their
    // position (in the view each came from). Reading each row again costs a read of its own.
    void next_sorted() {
        if (at_ >= run_.size()) {
            run_.clear();
            copies_used_ = 0;
            at_ = 0;
            if (end_code_) return rt::SETERROR(end_code_);
            if (pending_) {
                in_blanks_ = pending_blank_;
                fs::RESET(source(in_blanks_), pending_pos_);
            }
            next_kept();
            if (rt::ERRORCODE()) return;
            const std::string run = pr::value_text(sorted_->run());
            do {
                run_.push_back({rt::UPPER(pr::value_text(sorted_->order())), fs::POSITION(source(in_blanks_)), in_blanks_});
                keep_copy(run_.back().copy);
                next_kept();
            } while (!rt::ERRORCODE() && pr::value_text(sorted_->run()) == run);
            end_code_ = rt::ERRORCODE();
            pending_ = end_code_ == 0;
            if (pending_) pending_pos_ = fs::POSITION(source(in_blanks_)), pending_blank_ = in_blanks_;
            std::stable_sort(run_.begin(), run_.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
        }
        const Sorted& row = run_[at_++];
        if (row.copy >= 0) {
            copies_[size_t(row.copy)].restore(primary_.record());
            rt::CLEARERROR();
            return;
        }
        fs::RESET(source(row.blank), row.pos);
        fs::NEXT(source(row.blank));
    }
    // The record just read, copied for the run while the copies stay within their budget.
    void keep_copy(int& copy) {
        const rt::file::FileDecl& decl = primary_.decl();
        if (copies_used_ >= kCopyBudget / std::max<size_t>(decl.record_size, 64)) return;
        if (copies_used_ < copies_.size()) copies_[copies_used_].save(primary_.record());
        else copies_.emplace_back(decl, primary_.record());
        copy = int(copies_used_++);
    }
    void next_kept() {
        for (;;) {
            fs::NEXT(in_blanks_ ? *blanks_ : view_);
            if (in_blanks_ && rt::ERRORCODE() == 33) {
                in_blanks_ = false;
                fs::SET(view_);
                continue;
            }
            if (rt::ERRORCODE()) return;
            if (in_blanks_ && !blank_()) continue;
            const int k = keep_();
            if (k == 1) return;
            if (k < 0) {
                stopped_ = true;
                rt::SETERROR(33);
                return;
            }
        }
    }

    fs::View& view_;
    fs::File& primary_;
    std::function<int()> keep_;
    fs::View* blanks_;
    std::function<bool()> blank_;
    bool in_blanks_ = false;
    bool stopped_ = false;
    std::optional<SortWithin> sorted_;
    struct Sorted {
        std::string order;     // the sort text
        fs::Position pos;
        bool blank;            // read from the blank-key records
        int copy = -1;         // its record in copies_, or -1: read again
    };
    static constexpr size_t kCopyBudget = size_t(64) << 20;  // bytes of record copies a run keeps
    std::vector<Sorted> run_;
    std::vector<abc::RecordCopy> copies_;  // kept from run to run, the first copies_used_ in use
    size_t copies_used_ = 0;
    size_t at_ = 0;
    bool pending_ = false;     // the first row of the next run has been read: its position
    fs::Position pending_pos_ = 0;
    bool pending_blank_ = false;
    int end_code_ = 0;         // the read that ended the last run (33 at the end)
};

}  // namespace

std::string filter_text(const Listing& l, const std::string& query) {
    const std::string q = rt::trim(query), c = rt::trim(l.clause_of ? l.clause_of() : l.clause);
    switch (l.filter) {
    case FilterKind::None: return {};
    case FilterKind::Fixed:
    case FilterKind::Tagged: return c;
    case FilterKind::Query: return q.empty() ? c : q;
    case FilterKind::QueryAnd:
        if (q.empty()) return c;
        if (c.empty()) return q;
        // Bracketed whole: an "or" in the query never reaches past it.
        return "(" + q + ") and (" + c + ")";
    }
    return {};
}

namespace {

ReportSpec spec_of(const Listing& l) {
    ReportSpec s;
    s.procedure = l.procedure;
    s.user_text = l.progress;
    s.file_word = l.file_word;
    // The declared files, the primary first, then the files read per row.
    s.files = l.files;
    auto add = [&s](const std::string& file, bool first) {
        if (file.empty() || std::any_of(s.files.begin(), s.files.end(), [&](auto& f) { return rt::UPPER(f) == rt::UPPER(file); }))
            return;
        s.files.insert(first ? s.files.begin() : s.files.end(), file);
    };
    add(l.primary, true);
    for (const auto& k : l.lookups) add(k.file, false);
    for (const auto& c : l.children) add(c.file, false);
    s.device = l.device == Listing::Device::Label ? ReportSpec::Device::Label
               : l.device == Listing::Device::Receipt ? ReportSpec::Device::Receipt : ReportSpec::Device::Paper;
    s.empty_page = l.empty_page;
    s.cancel_prints_made = l.cancel_prints_made;
    s.tick_budget_ms = l.tick_budget_ms;
    s.progress_shown = !l.progress_shown || l.progress_shown();
    s.documents = std::any_of(l.groups.begin(), l.groups.end(), [](const Group& g) { return g.document; });
    return s;
}

class ListingFrame : public ReportFrame {
public:
    ListingFrame(const Listing& l, data::RecordQuery& filter) : ReportFrame(spec_of(l)), l_(l), filter_(filter) {}
    ~ListingFrame() override {
        if (tags_held_) RELATE_TAGFILEPOS_->Close();
    }

protected:
    void Layout(pr::Report& r) override;
    std::unique_ptr<RowSource> Rows() override;
    void OpenReport() override;
    void Row() override;
    void AfterWalk() override;
    void AfterClose(const Outcome&) override;
    bool EmailRun() override {
        pdf_ = l_.pdf_path ? l_.pdf_path() : std::string();
        return !pdf_.empty();
    }
    std::string PdfPath() override { return pdf_; }
    void Complete(const Outcome& o) override {
        if (quick_scan_) fs::SEND(*quick_scan_, "QUICKSCAN=off");
        // Marked only when the pages really went out.
        if (l_.on_printed && (o.printed || o.pdf_written)) l_.on_printed();
    }

private:
    Compute value_of(const Cell& c) {
        if (c.value) return c.value;
        if (c.field.empty()) return {};
        data::FieldRef f = must_find(c.field);
        // The layout and the walk run on one thread: its record buffer is found once.
        return [f, record = static_cast<const void*>(f.file->record())] { return field_value(f, record); };
    }
    static std::string control_name(const Cell& c, const std::string& suffix) {
        if (!c.name.empty()) return c.name + suffix;
        return "?" + rt::UPPER(c.field.empty() ? "VALUE" : c.field) + suffix;
    }
    bool column_shown(const Column& c) const;
    // The width the shown columns take, side by side.
    int shown_width() const {
        int w = 0;
        for (const Column& c : l_.columns)
            if (column_shown(c)) w += c.width;
        return w;
    }
    static bool values_shown(const Column& c) { return !c.values_shown || c.values_shown(); }
    // One cell's controls at (x, y) in a band; returns the value control.
    pr::Control* add_cell(pr::Band& b, const Cell& c, int x, int y, int w, bool right, const std::string& suffix);
    int columns_band(pr::Band& b, const std::vector<Column>& cols, int x0, const std::string& suffix);
    void header_band(pr::Report& r, int w);
    // Lines of cells from y down, each across the width in equal parts; returns the y under them.
    int block_lines(pr::Band& b, const std::vector<std::vector<Cell>>& lines, int y, int w, const std::string& name);
    // Returns the height of its sums' lines (one, or two with sums_two_rows).
    int sums_band(pr::Band& b, const std::string& label, const Look Column::*look, const std::string& reset, int w,
                  bool last_values = true, bool rule = true, int y = 80);
    // A group's lines under its sums, from y; returns the y under them.
    int footer_lines(pr::Band& b, const Group& g, const std::string& name, int y, int w);
    // The sum grid's figures in a footer or the closing band from y; returns the height taken.
    int sum_grid_band(pr::Band& b, const std::string& reset, int y);
    void print_children();
    // A label's values, each in its box.
    void label_fields(pr::Band& d);
    // The values of a child key's ranged components in the child's record buffer, as one text.
    std::string child_key_text(size_t i) const;
    void read_child_keys(size_t i);
    void read_lookups();
    // The rows of the walk in file order, sorted by the key; `fields` those read (none: all).
    std::unique_ptr<RowSource> sorted_rows(const data::FileEntry& file, const fs::Key& key,
                                           const std::vector<std::string>& fields, std::function<int()> keep);
    // A band by its name, found once (the names are the layout's own).
    void print(pr::Band*& band, const std::string& name) {
        if (!band) band = report().band(name);
        if (band) report().PRINT(*band);
        else report().PRINT(name);
    }

    // What a row's lookups and children read, found in the dictionary once for the run.
    struct Lookedup {
        const data::FileEntry* file = nullptr;
        std::optional<fs::Key> key;
        std::vector<const fs::FieldDecl*> fields;  // the key's components
    };
    std::vector<Lookedup> lookups_;
    struct Child {
        const data::FileEntry* file = nullptr;
        std::optional<fs::Key> key;
        std::vector<const fs::FieldDecl*> ranged;  // the key's components the range holds equal
        pr::Band* band = nullptr;
    };
    std::vector<Child> children_;
    pr::Band *detail_ = nullptr, *feed_ = nullptr, *blank_ = nullptr, *totals_ = nullptr;
    std::vector<pr::Band*> extra_;

    const Listing& l_;
    data::RecordQuery& filter_;
    std::vector<std::pair<pr::Control*, std::string>> pictures_;  // set when the layout opens
    // Sums' pictures, made wide enough for the totals a year of documents reaches.
    std::vector<std::pair<pr::Control*, std::string>> sum_pictures_;
    std::vector<std::pair<pr::Control*, Test>> shown_when_;       // shown or hidden per row
    std::vector<std::pair<pr::Control*, const Column*>> caption_of_;
    std::vector<std::pair<pr::Control*, std::function<std::string()>>> texts_of_;  // set when the layout opens
    std::unique_ptr<fs::View> view_, blanks_;
    std::vector<std::unique_ptr<fs::View>> child_views_;
    std::vector<KeyHashes> child_keys_;  // sparse children: the rows that have some
    std::vector<std::string> lookup_keys_;
    pr::Control* image_ = nullptr;
    Compute tag_value_;
    bool blanks_done_ = false;
    std::string pdf_;  // this run's PDF, when it makes one
    int64_t rows_seen_ = 0;
    fs::File* quick_scan_ = nullptr;
    bool tags_held_ = false;  // the tag file stays open for the walk: a test per row opens nothing
    Compute document_key_;    // the key whose runs are documents of their own
    std::string document_;
    std::string last_tag_;    // the last row's tag value and whether it is tagged
    bool last_tagged_ = false, tag_known_ = false;
};

bool ListingFrame::column_shown(const Column& c) const {
    if (c.shown && !c.shown()) return false;
    if (!c.tax_systems.empty()) {
        const data::TaxSystem t = data::tax_system(SET.DISPLAYTAXTYPE);
        if (std::find(c.tax_systems.begin(), c.tax_systems.end(), t) == c.tax_systems.end()) return false;
    }
    return true;
}

pr::Control* ListingFrame::add_cell(pr::Band& b, const Cell& c, int x, int y, int w, bool right, const std::string& suffix) {
    int vx = x, vw = w;
    if (!c.label.empty()) {
        const int lw = c.label_width ? c.label_width : w * 45 / 100;
        auto& label = b.add_string(control_name(c, suffix) + ":LABEL", x, y, lw, kLine, c.label).font(kText);
        if (c.when) shown_when_.push_back({&label, c.when});
        vx += lw, vw -= lw;
    }
    const std::string name = control_name(c, suffix);
    const int h = cell_height(c);
    pr::Control& ctl = c.wrap ? b.add_text(name, vx, y, vw, h) : b.add_string(name, vx, y, vw, h);
    // A label keeps its pitch: its text box wraps inside the label and never grows it.
    if (c.wrap && l_.labels) ctl.grow(false);
    ctl.font(c.font ? *c.font : kText);
    if (Compute v = value_of(c)) ctl.use(std::move(v));
    if (c.when) shown_when_.push_back({&ctl, c.when});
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
        const int w = c.width - 50;
        if (!values_shown(c)) {
            height = std::max(height, kLine);
            x += c.width;
            continue;
        }
        add_cell(b, c.cell, x, 0, w, c.right, suffix);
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

void ListingFrame::header_band(pr::Report& r, int w) {
    int y = 0;
    std::vector<std::pair<std::string, std::string>> lines;
    auto& h = r.header(500, 400, w, 0);
    const auto [logo_w, logo_h] = l_.logo_size ? l_.logo_size() : std::pair<int, int>{700, 700};
    const std::string logo = l_.logo ? pr::value_text(l_.logo()) : std::string();
    if (l_.logo) h.add_image("?LOGO", l_.logo_right ? w - logo_w : 0, 0, logo_w, logo_h).image(logo);
    // A logo of a size of its own takes room only when there is one.
    const bool logo_room = l_.logo && (!l_.logo_size || !logo.empty());
    if (!l_.title_under_head) {
        h.add_string("?TITLE", 0, y, w, 300, l_.title).font(kTitle).center();
        y += 350;
    }
    if ((!l_.legend.empty() || l_.legend_of) && !l_.legend_in_footer) {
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
        y += 3 * kLine + 50;
    }
    if (logo_room) y = std::max(y, logo_h + 50);  // under the logo
    h.add_string("?RUNDATE:LABEL", 0, y, 800, kLine, "Run Date:").font(kText);
    auto& run_date = h.add_string("?REPORTRUNDATE", 800, y, 1400, kLine).use([] { return Value(int64_t(rt::TODAY())); }).font(kText);
    pictures_.push_back({&run_date, kDate});
    if (l_.range_in_header) {
        h.add_string("?STARTDATE:LABEL", 2500, y, 900, kLine, "Start Date:").font(kText);
        h.add_string("?GLO:STARTDATE", 3400, y, 1200, kLine).use([] { return Value(int64_t(period().start)); }).picture("@d2").font(kText);
        h.add_string("?ENDDATE:LABEL", 4800, y, 900, kLine, "End Date:").font(kText);
        h.add_string("?GLO:ENDDATE", 5700, y, 1200, kLine).use([] { return Value(int64_t(period().end)); }).picture("@d2").font(kText);
    }
    y += kLine + 100;
    if (l_.title_under_head) {
        h.add_string("?TITLE", 0, y, 2000, kLine + 20, l_.title).font(pr::Font{"Arial", 10, pr::FONT::bold, pr::COLOR_BLACK});
        if (!l_.captions_in_header || l_.columns.empty()) y += kLine + 20;
    }
    if (l_.captions_in_header && !l_.columns.empty()) {
        int x = 0, lines = 1;
        for (const Column& c : l_.columns) {
            if (!column_shown(c)) continue;
            const bool right = c.right || c.cell.picture == kMoney || numeric_picture(c.cell.picture);
            auto& cap = h.add_string("?CAPTION:" + std::to_string(&c - l_.columns.data()), x, y, c.width - 50, kLine, c.caption).font(kText);
            if (right) cap.right();
            else if (c.caption_centered) cap.center();
            if (c.caption_of) caption_of_.push_back({&cap, &c});
            if (!c.caption2.empty()) {
                auto& cap2 = h.add_string("?CAPTION2:" + std::to_string(&c - l_.columns.data()), x, y + kLine, c.width - 50, kLine, c.caption2).font(kText);
                if (right) cap2.right();
                lines = 2;
            }
            x += c.width;
        }
        if (l_.image && !l_.image_caption.empty())
            h.add_string("?CAPTION:IMAGE", x + l_.image_gap, y, l_.image_width, kLine, l_.image_caption).font(kText).center();
        y += lines * kLine;
    }
    h.add_line("?HEADERRULE", 0, y + 30, w, 0).pen(pr::COLOR_BLACK, 15);
    h.at(500, 400, w, y + 60);
}

int ListingFrame::block_lines(pr::Band& b, const std::vector<std::vector<Cell>>& lines, int y, int w, const std::string& name) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const int n = std::max<int>(1, int(lines[i].size()));
        int h = kLine;
        for (int c = 0; c < n && c < int(lines[i].size()); ++c) {
            Cell cell = lines[i][c];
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
    int x = 0, label_x = 0, previous_width = 0, sums = 0;
    bool labelled = label.empty();
    for (const Column& c : l_.columns) {
        if (!column_shown(c)) continue;
        const Look& lk = c.*look;
        const bool shows_sum = c.sum != Sum::None && (c.sum != Sum::Last || last_values) && lk.shown &&
                               (!lk.when || lk.when()) && values_shown(c);
        if (shows_sum) {
            const std::string pic = lk.picture.empty() ? c.cell.picture : lk.picture;
            // On two lines a sum takes its left neighbour's room too: that one stands on the other line.
            const bool second = l_.sums_two_rows && sums++ % 2 == 1;
            const int sx = l_.sums_two_rows && sums > 1 ? x - previous_width : x;
            auto& ctl = b.add_string(control_name(c.cell, ":" + b.name()), sx, second ? y + kLine : y, x + c.width - 50 - sx,
                                     kLine)
                            .font(kText)
                            .right();
            ctl.use(lk.value ? lk.value : value_of(c.cell));
            if (!pic.empty()) (c.sum == Sum::Last ? pictures_ : sum_pictures_).push_back({&ctl, pic});
            if (c.sum != Sum::Last) {
                // Last: a footer shows the value its group's last row had.
                ctl.total(c.sum == Sum::Count ? pr::Total::Count : pr::Total::Sum, reset).tally("DETAIL");
                if (reset.empty()) ctl.tally("FEED");
                ctl.sum_as_shown(c.sum == Sum::Shown);
                if (Test t = l_.sum_when) ctl.sum_when(t);
            }
            label_x = x + c.width;
        } else if (!labelled) {
            // The label takes the room from the last sum before it through this column.
            b.add_string(b.name() + ":LABEL", label_x, y, x + c.width - 50 - label_x, kLine, label).font(kText);
            labelled = true;
        }
        previous_width = c.width;
        x += c.width;
    }
    if (!labelled) b.add_string(b.name() + ":LABEL", 0, y, 2000, kLine, label).font(kText);
    return sums > 1 && l_.sums_two_rows ? 2 * kLine : kLine;
}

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
        if (c.column < 0 || c.column >= int(at.size()) || (c.shown && !c.shown())) continue;
        const auto [x, w] = at[size_t(c.column)];
        const int cw = g.caption_width ? g.caption_width : w * 45 / 100, cy = y + c.row * kLine;
        const std::string name = b.name() + ":GRID:" + std::to_string(i);
        rows = std::max(rows, c.row + 1);
        if (!c.value) {
            // A note in the block: its text alone, as far as it reaches.
            b.add_string(name + ":CAPTION", x, cy, 4000, kLine, c.caption).font(kText);
            continue;
        }
        auto& cap = b.add_string(name + ":CAPTION", x, cy, cw, kLine, c.caption).font(kText);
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

void ListingFrame::Layout(pr::Report& r) {
    // Laid out for the member's own paper, else for letter (A4 is close to it).
    const pr::PaperSize paper = pr::paper_size(l_.paper > 0 ? l_.paper : 1);
    const int page_w = l_.landscape ? paper.height : paper.width, page_h = l_.landscape ? paper.width : paper.height;
    const int w = page_w - 1000;
    r.set_orientation(l_.landscape ? rt::print::Landscape : 0);
    const bool sheet = l_.labels && l_.labels->sheet_width > 0;
    if (sheet) {
        r.set_body(l_.labels->left, l_.labels->top, l_.labels->sheet_width, l_.labels->sheet_height);
    } else {
        header_band(r, w);
        const int body_top = 400 + r.band("HEADER")->height() + 100;
        if (l_.page_frame) r.form(250, 250, page_w - 500, page_h - 500).add_box("?FRAME", 0, 0, page_w - 500, page_h - 500);
        // Running sums of the whole run so far stand on a line of their own over the page numbers.
        const bool page_sums = !l_.page_sums.empty();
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
        r.set_body(500, body_top, w, page_h - 700 - body_top - 100);
    }

    // Break groups, outermost first; the detail belongs to the innermost.
    pr::Break* inner = nullptr;
    for (size_t i = 0; i < l_.groups.size(); ++i) {
        const Group& g = l_.groups[i];
        Compute key = g.key ? g.key : value_of(Cell{g.field});
        if (g.document && !document_key_) document_key_ = key;
        const std::string name = "GROUP" + std::to_string(i + 1);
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
        hb.add_string(name + ":HEADER:END", 0, hy, 0, 0);
        const bool grid = g.sums && l_.sum_grid;
        const bool has_sums = g.sums && (grid || std::any_of(l_.columns.begin(), l_.columns.end(), [](auto& c) { return c.sum != Sum::None; }));
        if (!g.footer.empty() || has_sums || !g.lines.empty() || g.footer_label) {
            auto& fb = br.footer(0);
            const int sy = g.plain ? 0 : 80;
            const int sums_h = sums_band(fb, g.footer, &Column::in_groups, has_sums || !g.lines.empty() ? name : std::string(), w,
                                         g.last_values, g.sums_rule && !g.plain, sy);
            if (grid || g.footer_label) {
                // A block of figures under the footer's label.
                int fh = kLine;
                if (g.footer_label) fb.add_string(name + ":FOOTER:LABEL", 0, 80, 3000, kLine).use(g.footer_label).font(kText);
                if (grid) fh = (g.footer_label || !g.footer.empty() ? kLine : 0) + sum_grid_band(fb, name, g.footer_label || !g.footer.empty() ? 80 + kLine : 80);
                if (g.rule) fb.add_line(name + ":FOOTER:RULE", 0, 80 + fh + 30, w, 0);
                fb.add_string(name + ":FOOTER:END", 0, 80 + fh + 60, 0, 0);
            } else {
                int y = footer_lines(fb, g, name, sy + sums_h + 30, w);
                y = block_lines(fb, g.footer_block, y, w, name + ":FOOTER:BLOCK");
                if (g.rule) fb.add_line(name + ":FOOTER:RULE", 0, y, w, 0);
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
                v.use([&g, row, col] { return g.value(int(row), col); });
                if (!g.picture.empty()) pictures_.push_back({&v, g.picture});
                x += c.width, ++col;
            }
        }
        h = std::max(h, int(g.rows.size()) * kLine);
    } else if (l_.labels && !l_.labels->fields.empty()) {
        label_fields(d);
    } else {
        h = std::max(h, columns_band(d, l_.columns, x0, {}));
    }
    for (const Cell& t : l_.trailer) {
        add_cell(d, t, 0, h, w, false, ":TRAILER");
        h += kLine;
    }
    if (l_.rule_per_row) {
        d.add_line("?ROWRULE", 0, h + 40, w, 0);
        h += 80;
    }
    if (!l_.detail_printed)
        for (auto& c : d.controls()) c.hide();
    d.at(0, 0, l_.labels ? l_.labels->width : 0, l_.detail_printed ? (l_.labels ? l_.labels->height : h + 50) : 0);
    if (l_.labels) r.detail("BLANK", l_.labels->height, l_.labels->width);
    r.detail("FEED", 0);  // rows counted in the totals but not printed

    for (const ExtraBand& e : l_.bands) {
        auto& b = inner ? inner->detail(e.name, 0) : r.detail(e.name, 0);
        const int n = std::max<int>(1, int(e.cells.size()));
        for (size_t i = 0; i < e.cells.size(); ++i) add_cell(b, e.cells[i], int(i) * w / n, 0, w / n - 50, false, ":" + e.name);
        b.at(0, 0, 0, kLine + 50);
    }
    for (size_t i = 0; i < l_.children.size(); ++i) {
        const Children& c = l_.children[i];
        auto& b = inner ? inner->detail("CHILD" + std::to_string(i + 1), 0) : r.detail("CHILD" + std::to_string(i + 1), 0);
        b.at(0, 0, 0, columns_band(b, c.columns, c.indent, ":CHILD" + std::to_string(i + 1)) + 20);
    }

    if (l_.totals) {
        auto& t = r.detail("TOTALS", 0);
        const int sums_h = sums_band(t, l_.totals_label, &Column::in_totals, {}, w);
        const int th = l_.sum_grid ? kLine + sum_grid_band(t, {}, 80 + kLine) : sums_h;
        t.add_string("TOTALS:END", 0, 80 + th + 60, 0, 0);
    }
}

// Rows a declaration computes: no file, no filter.
class ComputedRows : public RowSource {
public:
    ComputedRows(std::function<bool(int64_t)> make, int64_t count, Test stopped)
        : make_(std::move(make)), count_(count), stopped_(std::move(stopped)) {}
    void set() override { next_ = 0; }
    void next() override {
        if (make_(next_)) {
            ++next_;
            rt::CLEARERROR();
        } else {
            rt::SETERROR(33);
        }
    }
    int64_t records() override { return count_; }
    bool stopped() const override { return stopped_ && stopped_(); }

private:
    std::function<bool(int64_t)> make_;
    int64_t count_, next_ = 0;
    Test stopped_;
};

std::unique_ptr<RowSource> ListingFrame::Rows() {
    lookup_keys_.assign(l_.lookups.size(), "\x01");
    lookups_.clear();
    for (const Lookup& k : l_.lookups) {
        Lookedup& u = lookups_.emplace_back();
        u.file = data::find_file(k.file);
        u.key = data::find_key(k.key);
        if (u.file && u.key)
            for (const auto& comp : u.key->decl().components) u.fields.push_back(data::find_field(*u.file->decl, comp.field));
    }
    if (l_.compute_rows)
        return std::make_unique<ComputedRows>(l_.compute_rows, l_.computed_count ? l_.computed_count() : l_.computed_rows,
                                              l_.computed_stopped);
    if (l_.rows_of) return l_.rows_of();
    const data::FileEntry* file = data::find_file(l_.primary);
    if (!file) return nullptr;
    view_ = std::make_unique<fs::View>(file->file());
    // A listing walks the file and writes nothing to it: quick-scan reading for the run.
    quick_scan_ = &file->file();
    fs::SEND(*quick_scan_, "QUICKSCAN=on");
    if (l_.filter == FilterKind::Tagged && !tags_held_) {
        RELATE_TAGFILEPOS_->Open();
        tags_held_ = true;
    }
    std::optional<fs::Key> key;
    if (!l_.key.empty()) key = data::find_key(l_.key);
    // Sorted after a walk in file order, or walked in the key's order.
    const bool scan = key && l_.scan_and_sort && !l_.blank_keys_first && !l_.sort_within &&
                      sortable_key(*file->decl, key->decl());
    if (key && !scan) view_->order(*key);
    const fs::Key* order = key ? &*key : nullptr;
    std::vector<std::string> read_fields;  // the fields the walk reads (none: every field)
    const std::string prefix = rt::UPPER(file->decl->prefix);

    // The fields the walk reads: the declaration's and the filter's. Code of the declaration
    // (hooks, computed values, lookups) may read any field: then all, unless it names them in
    // `uses`.
    auto computed = [](const Cell& c) { return bool(c.value) || bool(c.when); };
    auto computed_column = [&](const Column& c) { return computed(c.cell) || std::any_of(c.below.begin(), c.below.end(), computed); };
    const bool hooks = l_.keep || l_.row || l_.print_when || l_.sum_when || l_.image || l_.grid || !l_.lookups.empty() ||
                       !l_.children.empty() || std::any_of(l_.columns.begin(), l_.columns.end(), computed_column) ||
                       std::any_of(l_.trailer.begin(), l_.trailer.end(), computed) ||
                       std::any_of(l_.groups.begin(), l_.groups.end(), [](auto& g) { return g.key || g.label; }) ||
                       std::any_of(l_.bands.begin(), l_.bands.end(), [&](auto& b) {
                           return b.when || std::any_of(b.cells.begin(), b.cells.end(), computed);
                       });
    if (!hooks || !l_.uses.empty()) {
        std::vector<std::string> names = l_.uses;
        auto add = [&](const std::string& f) {
            if (!f.empty() && prefix_of(f) == prefix) names.push_back(f.substr(f.find(':') + 1));
        };
        for (const Column& c : l_.columns) {
            add(c.cell.field);
            for (const Cell& b : c.below) add(b.field);
        }
        for (const Cell& t : l_.trailer) add(t.field);
        for (const Group& g : l_.groups) add(g.field);
        add(l_.date_field);
        add(l_.tag_position);
        for (const ExtraBand& e : l_.bands)
            for (const Cell& c : e.cells) add(c.field);
        for (auto& f : filter_.fields_of(prefix)) names.push_back(f);
        // The key's own fields come with a walk in its order; a walk to sort reads them too.
        if (scan && !names.empty())
            for (const auto& comp : order->decl().components) names.push_back(comp.field);
        if (!names.empty()) view_->fields(names);
        read_fields = names;
        if (!names.empty() && order && l_.blank_keys_first && order->decl().opt) {
            blanks_ = std::make_unique<fs::View>(file->file());
            for (const auto& comp : order->decl().components) names.push_back(comp.field);
            blanks_->fields(names);
        }
    } else if (order && l_.blank_keys_first && order->decl().opt) {
        blanks_ = std::make_unique<fs::View>(file->file());
    }
    std::function<bool()> blank;
    if (blanks_) {
        // Every component blank or zero: the record the key's order leaves out.
        blank = [file, comps = order->decl().components] {
            for (const auto& comp : comps)
                if (const fs::FieldDecl* fd = data::find_field(*file->decl, comp.field)) {
                    const auto v = abc::get_field(*fd, file->record());
                    if (!rt::CLIP(v.str).empty() || v.number != 0) return false;
                }
            return true;
        };
    }

    std::function<Value()> date;
    if (!l_.date_field.empty()) date = value_of(Cell{l_.date_field});
    if (!l_.tag_position.empty()) tag_value_ = value_of(Cell{l_.tag_position});
    auto keep = [this, date]() -> int {
        if (l_.keep && !l_.keep()) return 0;
        if (date) {
            const Value v = date();
            const double day = std::holds_alternative<int64_t>(v) ? double(std::get<int64_t>(v)) : std::holds_alternative<double>(v) ? std::get<double>(v) : 0;
            if (day < period().start || (l_.prompt == Prompt::DateRange && day > period().end)) return 0;
        }
        if (l_.filter == FilterKind::Tagged && tag_value_) {
            // Rows in the order of their tag value test it once per run of equal values.
            std::string tag = pr::value_text(tag_value_());
            if (tag != last_tag_ || !tag_known_) {
                last_tag_ = std::move(tag);
                last_tagged_ = GETTAGPOS_(l_.tag_list, last_tag_) != 0;
                tag_known_ = true;
            }
            if (!last_tagged_) return 0;
        }
        if (!filter_.active()) return 1;
        std::string why;
        const int t = filter_.test(why);
        if (t < 0)
            rt::MESSAGE("The query " + filter_.text() + " cannot be evaluated (" + why + "). The report stops.",
                        l_.procedure, rt::Icon::Exclamation);
        return t;
    };
    children_.assign(l_.children.size(), {});
    for (size_t i = 0; i < l_.children.size(); ++i) {
        const data::FileEntry* cf = data::find_file(l_.children[i].file);
        Child& ch = children_[i];
        ch.file = cf;
        child_views_.push_back(cf ? std::make_unique<fs::View>(cf->file()) : nullptr);
        if (cf)
            if ((ch.key = data::find_key(l_.children[i].key))) {
                child_views_.back()->order(*ch.key);
                if (l_.children[i].range > 0) child_views_.back()->range(l_.children[i].range);
                const auto& comps = ch.key->decl().components;
                for (size_t c = 0; c < comps.size() && int(c) < l_.children[i].range; ++c)
                    ch.ranged.push_back(data::find_field(*cf->decl, comps[c].field));
            }
        child_keys_.emplace_back();
        if (cf && l_.children[i].sparse) read_child_keys(i);
    }
    lookup_keys_.assign(l_.lookups.size(), "\x01");
    if (scan) return sorted_rows(*file, *order, read_fields, keep);
    return std::make_unique<ListingRows>(*view_, file->file(), keep, blanks_.get(), blank, l_.sort_within);
}

void ListingFrame::OpenReport() {
    pr::Report& r = report();
    if (l_.paper > 0) {
        rt::print::PRINTER().paper = l_.paper;
        r.set_paper(l_.paper);
    }
    for (auto& [ctl, pic] : pictures_) ctl->set_picture(resolve_picture(pic));
    for (auto& [ctl, pic] : sum_pictures_) ctl->set_picture(domain::amount_picture(resolve_picture(pic), domain::Reach::Year));
    for (auto& [ctl, col] : caption_of_) ctl->set_text(col->caption_of());
    for (auto& [ctl, text] : texts_of_) ctl->set_text(text());
    if (l_.totals_label_of)
        if (pr::Control* c = r.control("TOTALS:LABEL")) c->set_text(l_.totals_label_of());
    if (l_.title_of) r["?TITLE"].set_text(l_.title_of());
    if (l_.legend_of) r["?LEGEND"].set_text(l_.legend_of());
    // The previewer's caption and the print job's name: the page title a clerk reads.
    const std::string page_title = l_.title_of ? l_.title_of() : l_.title;
    r.title = rt::trim(page_title).empty() ? clerk_title(l_.progress, l_.procedure) : rt::trim(page_title);
    if (l_.on_open) l_.on_open();
}

std::unique_ptr<RowSource> ListingFrame::sorted_rows(const data::FileEntry& file, const fs::Key& key,
                                                     const std::vector<std::string>& fields, std::function<int()> keep) {
    SortedWalkSetup s;
    s.view = view_.get();
    s.primary = &file.file();
    s.key = &key.decl();
    s.keep = std::move(keep);
    s.procedure = l_.procedure;
    for (const fs::FieldDecl& f : *file.decl->fields)
        if (fields.empty() || std::any_of(fields.begin(), fields.end(), [&](const std::string& n) { return rt::UPPER(n) == rt::UPPER(f.name); }))
            s.carried.push_back(&f);
    // A row that does not print does nothing else here: it need not be sorted.
    const bool only_prints = l_.lookups.empty() && !l_.row && !l_.sum_when && l_.bands.empty() && !l_.labels &&
                             !document_key_;
    if (only_prints) s.prints = l_.print_when;
    return sorted_walk(std::move(s));
}

void ListingFrame::read_lookups() {
    for (size_t i = 0; i < l_.lookups.size(); ++i) {
        const Lookup& k = l_.lookups[i];
        const Lookedup& u = lookups_[i];
        if (!u.file || !u.key) continue;
        k.prime();
        // The key's value as text: the same key as the last row's reads nothing again.
        std::string text;
        for (const fs::FieldDecl* fd : u.fields)
            if (fd) {
                const abc::FieldValue v = abc::get_field(*fd, u.file->record());
                text += v.str + "\x1f" + std::to_string(v.number) + "\x1e";
            }
        if (text == lookup_keys_[i]) continue;
        fs::GET(u.file->file(), *u.key);
        if (rt::ERRORCODE() && u.file->decl->clear_record) u.file->decl->clear_record(u.file->record());
        lookup_keys_[i] = std::move(text);
    }
}

std::string ListingFrame::child_key_text(size_t i) const {
    std::string text;
    const Child& ch = children_[i];
    for (const fs::FieldDecl* fd : ch.ranged)
        if (fd) {
            const abc::FieldValue v = abc::get_field(*fd, ch.file->record());
            text += (v.text ? rt::UPPER(rt::CLIP(v.str)) : std::to_string(v.number)) + "\x1f";
        }
    return text;
}

// One walk over the child file before the rows: a row whose key has no child is then not searched.
void ListingFrame::read_child_keys(size_t i) {
    const Child& ch = children_[i];
    if (!ch.file || !ch.key) return;
    fs::View all(ch.file->file());
    all.order(*ch.key);
    std::vector<std::string> names;
    for (const auto& c : ch.key->decl().components) names.push_back(c.field);
    all.fields(names);
    fs::SET(all);
    for (fs::NEXT(all); !rt::ERRORCODE(); fs::NEXT(all)) child_keys_[i].insert(child_key_text(i));
}

void ListingFrame::label_fields(pr::Band& d) {
    // The room a box keeps from the label's right edge.
    constexpr int kEdge = 40;
    for (size_t i = 0; i < l_.labels->fields.size(); ++i) {
        const LabelField& f = l_.labels->fields[i];
        const int w = std::min(f.w, l_.labels->width - f.x - kEdge);
        if (f.rule) {
            auto& line = d.add_line("?LINE" + std::to_string(i + 1), f.x, f.y, w, 0);
            if (f.cell.when) shown_when_.push_back({&line, f.cell.when});
            continue;
        }
        Cell c = f.cell;
        if (c.name.empty()) c.name = "?FIELD" + std::to_string(i + 1);
        if (f.h > 0) c.height = f.h;
        pr::Control* ctl = add_cell(d, c, f.x, f.y, w, false, {});
        if (!c.wrap) ctl->clip();
    }
}

void ListingFrame::print_children() {
    for (size_t i = 0; i < l_.children.size(); ++i) {
        if (!child_views_[i] || (l_.children[i].for_row && !l_.children[i].for_row())) continue;
        l_.children[i].prime();
        if (l_.children[i].sparse && children_[i].file && !child_keys_[i].contains(child_key_text(i))) continue;
        fs::SET(*child_views_[i]);
        for (;;) {
            fs::NEXT(*child_views_[i]);
            if (rt::ERRORCODE()) break;
            if (l_.children[i].when && !l_.children[i].when()) continue;
            pr::Band*& b = children_[i].band;
            if (!b) b = report().band("CHILD" + std::to_string(i + 1));
            if (b) report().PRINT(*b);
        }
    }
}

void ListingFrame::Row() {
    ++rows_seen_;
    read_lookups();
    if (l_.row) l_.row();
    if (document_key_) {
        // A new document: the last one's groups close and its pages are numbered by themselves.
        std::string key = pr::value_text(document_key_());
        if (rows_seen_ > 1 && key != document_) end_document();
        document_ = std::move(key);
    }
    if (l_.detail_printed)
        for (auto& [ctl, when] : shown_when_) when() ? ctl->unhide() : ctl->hide();
    if (l_.labels && !blanks_done_) {
        blanks_done_ = true;
        const int blanks = l_.labels->blank ? l_.labels->blank() : 0;
        for (int i = 0; i < blanks; ++i) print(blank_, "BLANK");
    }
    extra_.resize(l_.bands.size());
    for (size_t i = 0; i < l_.bands.size(); ++i)
        if (l_.bands[i].before && (!l_.bands[i].when || l_.bands[i].when())) print(extra_[i], l_.bands[i].name);
    const bool prints = !l_.print_when || l_.print_when();
    if (prints) {
        if (image_) image_->image(l_.image ? pr::value_text(l_.image()) : std::string());
        const int copies = l_.labels && l_.labels->copies ? std::max(0, l_.labels->copies()) : 1;
        for (int i = 0; i < copies; ++i) print(detail_, "DETAIL");
        print_children();
    } else if (l_.sum_when && l_.sum_when()) {
        print(feed_, "FEED");
    }
    for (size_t i = 0; i < l_.bands.size(); ++i)
        if (!l_.bands[i].before && (!l_.bands[i].when || l_.bands[i].when())) print(extra_[i], l_.bands[i].name);
}

void ListingFrame::AfterWalk() {
    // A run without rows prints the empty page alone, without the closing band.
    if (!l_.totals || rows_seen_ == 0) return;
    if (!outcome().completed && !l_.totals_after_cancel) return;
    report().close_groups();
    print(totals_, "TOTALS");
}

void ListingFrame::AfterClose(const Outcome&) {
    if (l_.clears_tags && l_.tag_list) NEWTAGPOS_(l_.tag_list, 1);
    if (l_.on_close) l_.on_close();
}

}  // namespace

Period period() {
    if (running_period) return *running_period;
    return handed_period ? *handed_period : Period{GLO.STARTDATE, GLO.ENDDATE};
}
bool query_given() { return running_query; }

HandedPeriod::HandedPeriod(Period p) : period_(p), outer_(std::exchange(handed_period, &period_)) {}
HandedPeriod::~HandedPeriod() { handed_period = outer_; }

int run(const Listing& l) {
    // The query as the run found it; a run that accepts one clears it on every path.
    const std::string query = is_query_kind(l.filter) ? handed_query() : std::string();
    auto close_query = [&] {
        if (is_query_kind(l.filter) && l.clears_query) GLO.QBEFILTER.clear();
    };
    const bool prompted =
        l.prompt != Prompt::None && !(l.prompt_unless_query && !query.empty()) && (!l.prompt_when || l.prompt_when());
    if (prompted) {
        const std::string saved = GLO.SELECTSTRING.str();
        GLO.SELECTSTRING = l.prompt == Prompt::OneDate ? "MonthandYear" : "";
        WIN_ASKFORDAY();
        GLO.SELECTSTRING = saved;  // the prompt's mode put back
        if (GLOBALRESPONSE == 2) {
            close_query();
            return 2;
        }
    }
    // The period for the whole run, taken once the prompt has set it.
    const Period run_period = prompted || !handed_period ? Period{GLO.STARTDATE, GLO.ENDDATE} : *handed_period;
    struct PeriodScope {
        const Period* outer;
        bool outer_query;
        PeriodScope(const Period& p, bool query)
            : outer(std::exchange(running_period, &p)), outer_query(std::exchange(running_query, query)) {}
        ~PeriodScope() { running_period = outer, running_query = outer_query; }
    } period_scope(run_period, !query.empty());
    if (l.on_start) l.on_start();
    if (l.clause_of) {
        // The clause follows the setup (the tax system): read it before the text is compiled.
        reports::FileUse setup;
        setup.open({"SETUP"});
        SET = {};
        SET.RECORDNO = 1;
        rt::file::GET(SETUP, SET_RecordNo_Key);
        if (rt::ERRORCODE()) SET = {}, SET.RECORDNO = 1;
    }
    data::RecordQuery filter;
    std::string why;
    std::vector<std::string> readable = l.files;
    readable.push_back(l.primary);
    for (const auto& k : l.lookups) readable.push_back(k.file);
    if (!filter.compile(filter_text(l, query), why, run_global, l.compute_rows ? std::vector<std::string>{} : readable)) {
        // Never an unfiltered listing: the run stops before it prints.
        rt::MESSAGE("The query " + filter.text() + " cannot be used (" + why + "). The report is not printed.",
                    l.procedure, rt::Icon::Exclamation);
        close_query();
        GLOBALRESPONSE = 2;
        return 2;
    }
    ListingFrame frame(l, filter);
    const int response = frame.Run();
    close_query();
    return response;
}

}  // namespace reports::listing
