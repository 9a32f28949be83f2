#pragma once
// The listing engine's own parts, shared by its files (declarations use listing.h): the frame
// that lays a listing out (layout.cpp), walks its rows (walk.cpp) and runs it (listing.cpp).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/managers/managers.h"
#include "data/managers/record_query.h"
#include "data/tags/tag_files.h"
#include "platform/abc/data/record.h"
#include "platform/rt/strings.h"
#include "platform/rt/file/view.h"
#include "platform/rt/print/report.h"
#include "reports/frame/report_frame.h"
#include "reports/listing/listing.h"

namespace reports::listing::engine {

namespace fs = rt::file;
namespace pr = rt::print;

constexpr int kLine = 200;  // one text line of Arial 9
inline const pr::Font kText{"Arial", 9, pr::FONT::bold, pr::COLOR_BLACK};
inline const pr::Font kTitle{"Arial", 14, pr::FONT::bold, pr::COLOR_BLACK};

// The height a cell's line takes: a line of Arial 9, or more for a larger font.
int cell_height(const Cell& c);
// "CUS" of "CUS:PhoneNo"; "" without a prefix.
std::string prefix_of(const std::string& field);
// `record` is the file's record buffer of the thread that runs the listing.
Value field_value(const data::FieldRef& f, const void* record);
// A field named in a declaration; a name the dictionary does not know is a fault of the
// declaration, caught by its tests.
data::FieldRef must_find(const std::string& name);
// kMoney, kDate and the numbered pictures as the globals give them; others as they are.
std::string resolve_picture(const std::string& p);
bool numeric_picture(const std::string& p);
// The frame's settings from the declaration.
ReportSpec spec_of(const Listing& l);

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
    // Returns the height of its line of sums.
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
    int64_t rows_listed_ = 0;  // rows that printed or fed the sums
    fs::File* quick_scan_ = nullptr;
    bool tags_held_ = false;  // the tag file stays open for the walk: a test per row opens nothing
    Compute document_key_;    // the key whose runs are documents of their own
    std::string document_;
    std::string last_tag_;    // the last row's tag value and whether it is tagged
    bool last_tagged_ = false, tag_known_ = false;
    // A walk in file order meets the tag values in any order: each value's answer kept.
    std::unordered_map<std::string, bool> tags_seen_;
};

}  // namespace reports::listing::engine
