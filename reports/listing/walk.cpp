#include "reports/listing/frame.h"

#include <algorithm>

#include "data/globals/globals.h"
#include "platform/rt/error.h"
#include "platform/rt/file/view.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "reports/listing/scan_readers.h"
#include "reports/listing/sorted_walk.h"

// The listing's rows: the view in the key's order (or sorted after a walk in file order), the
// filter, the lookups and the children of each row.
namespace reports::listing::engine {

namespace {

// The rows the listing prints: the view, then the date range, the tag test and the filter.
// With `blanks`, the records an optional key leaves out (all its components blank) come first,
// in record order, then the view's rows in key order.
// A row's place within its run, compared as text: the same whichever way the rows are sorted.
std::string order_text(const SortWithin& w) { return rt::UPPER(pr::value_text(w.order())); }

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
                run_.push_back({order_text(*sorted_), fs::POSITION(source(in_blanks_)), in_blanks_});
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

// The key's walk on a thread of its own, its rows handed over in chunks in the key's order:
// this thread lays out the rows read while the next are read (ScanReaders' ordered reader).
// The buffer holds the carried fields of each row; the others stay blank.
class AheadRows : public RowSource {
public:
    AheadRows(fs::File& primary, const fs::Key& key, std::vector<const fs::FieldDecl*> carried, std::function<int()> keep)
        : primary_(primary), key_(key), bytes_(std::move(carried)), keep_(std::move(keep)) {}
    void set() override {
        readers_.reset();
        stopped_ = false;
        readers_ = std::make_unique<ScanReaders>(primary_, bytes_, key_);
        if (primary_.decl().clear_record) primary_.decl().clear_record(primary_.record());
    }
    void next() override {
        for (;;) {
            fs::Position pos = 0;
            std::string_view row;
            if (!readers_ || !readers_->next(pos, row)) {
                if (readers_ && readers_->error()) return rt::SETERROR(readers_->error(), readers_->error_file());
                return rt::SETERROR(33);
            }
            bytes_.restore(row, primary_.record());
            rt::CLEARERROR();
            const int k = keep_();
            if (k == 1) return;
            if (k < 0) {
                stopped_ = true;
                return rt::SETERROR(33);
            }
        }
    }
    int64_t records() override { return fs::RECORDS(primary_); }
    bool stopped() const override { return stopped_; }

private:
    fs::File& primary_;
    fs::Key key_;
    RecordBytes bytes_;
    std::function<int()> keep_;
    std::unique_ptr<ScanReaders> readers_;
    bool stopped_ = false;
};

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

}  // namespace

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
    const bool scan = key && l_.scan_and_sort && !l_.blank_keys_first &&
                      (!l_.sort_within || l_.sort_within->key_parts > 0) && sortable_key(*file->decl, key->decl());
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
    tags_seen_.clear();
    constexpr size_t kTagsSeen = 1 << 16;
    auto keep = [this, date, scan]() -> int {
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
                if (!scan) {
                    last_tagged_ = GETTAGPOS_(l_.tag_list, last_tag_) != 0;
                } else if (auto seen = tags_seen_.find(last_tag_); seen != tags_seen_.end()) {
                    last_tagged_ = seen->second;
                } else {
                    if (tags_seen_.size() >= kTagsSeen) tags_seen_.clear();
                    last_tagged_ = GETTAGPOS_(l_.tag_list, last_tag_) != 0;
                    tags_seen_.emplace(last_tag_, last_tagged_);
                }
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
    if (key && l_.read_ahead && !l_.blank_keys_first && !l_.sort_within && ScanThreads::threads() > 1 &&
        sortable_key(*file->decl, key->decl())) {
        std::vector<const fs::FieldDecl*> carried;
        for (const fs::FieldDecl& f : *file->decl->fields)
            if (read_fields.empty() ||
                std::any_of(read_fields.begin(), read_fields.end(), [&](const std::string& n) { return rt::UPPER(n) == rt::UPPER(f.name); }))
                carried.push_back(&f);
        // The key's own fields come with the walk: the rows carry them too.
        for (const auto& comp : key->decl().components)
            if (const fs::FieldDecl* fd = data::find_field(*file->decl, comp.field))
                if (std::find(carried.begin(), carried.end(), fd) == carried.end()) carried.push_back(fd);
        return std::make_unique<AheadRows>(file->file(), *key, std::move(carried), keep);
    }
    return std::make_unique<ListingRows>(*view_, file->file(), keep, blanks_.get(), blank, l_.sort_within);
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
    // A listing of most of its file: its readers sort every row, the filter asked as they go out.
    s.keeps_most = l_.read_ahead;
    if (l_.sort_within) {
        s.within = [within = *l_.sort_within] { return order_text(within); };
        s.within_after = size_t(l_.sort_within->key_parts);
    }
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
        // A key not on file leaves the buffer blank for each row that names it, not only the first:
        // the priming wrote the key into it again.
        const std::string missed = text + "\x1d";
        if (text == lookup_keys_[i]) continue;
        if (missed == lookup_keys_[i]) {
            if (u.file->decl->clear_record) u.file->decl->clear_record(u.file->record());
            continue;
        }
        fs::GET(u.file->file(), *u.key);
        const bool miss = rt::ERRORCODE() != 0;
        if (miss && u.file->decl->clear_record) u.file->decl->clear_record(u.file->record());
        lookup_keys_[i] = miss ? missed : std::move(text);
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

}  // namespace reports::listing::engine
