#include "platform/rt/print/report.h"

#include <algorithm>
#include <bit>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "platform/rt/picture.h"
#include "platform/rt/print/barcode.h"
#include "platform/rt/print/fonts.h"
#include "platform/rt/print/page.h"
#include "platform/rt/print/page_writer.h"
#include "platform/rt/print/paper.h"
#include "platform/rt/print/report_generation.h"
#include "platform/rt/print/text_fit.h"

namespace rt::print {

namespace detail {
std::atomic<uint64_t> g_totals_generation{1};
}  // namespace detail

namespace {

// Pages of every report in the process are told apart by this, for the controls' font caches.
std::atomic<uint64_t> g_page_serial{0};
const std::string kArial = "Arial";

uint32_t to_rgb(uint32_t colorref) {
    if (colorref == COLOR_NONE) return PageOp::kNone;
    return ((colorref & 0xff) << 16) | (colorref & 0xff00) | ((colorref >> 16) & 0xff);
}

}  // namespace

// ---- Report ----

struct Report::PageState {
    Page page;
    uint64_t serial = ++g_page_serial;
    int cursor_x = 0, cursor_y = 0, row_h = 0;
    bool has_body = false;
};

Report::Report(std::string t) : title(std::move(t)) {}

Report::~Report() {
    wait_for_pages();
    remove_kept_pages(kept_);
    remove_pages(files_);
}

void Report::set_preview(PageList* list) {
    wait_for_pages();
    preview_ = list;
}

void Report::keep_stored(StoredPage&& s) {
    if (s.name.empty()) {
        if (!s.error.empty()) last_error_ = std::move(s.error);
        return;
    }
    if (const long key = kept_page_key(s.name)) kept_.push_back(key);
    else files_.push_back(s.name);
    (preview_ ? *preview_ : own_pages_).push_back(std::move(s.name));
}

void Report::wait_for_pages() {
    pages_in_row_ = 0, writing_ = false;
    if (!writer_) return;
    std::vector<StoredPage> stored;
    writer_->collect(stored, true);
    for (auto& s : stored) keep_stored(std::move(s));
}

int Report::mil_of(int v) const { return int(std::lround(v * 1000.0 / 25.4)); }

void Report::set_paper(int code) {
    paper_ = code;
    PaperSize p = paper_size(code);
    page_w_ = p.width, page_h_ = p.height, explicit_size_ = false;
}
void Report::set_page_size(int w, int h) { page_w_ = mil(w), page_h_ = mil(h), explicit_size_ = true; }
void Report::set_body(int x, int y, int w, int h) {
    body_x_ = mil(x), body_y_ = mil(y), body_w_ = mil(w), body_h_ = mil(h), body_set_ = true;
}

Band& Report::make_band(BandKind k, std::string name) {
    bands_.push_back(std::make_unique<Band>(k, std::move(name)));
    return *bands_.back();
}
Band& Report::form(int x, int y, int w, int h) {
    if (!form_) form_ = &make_band(BandKind::Form, "FORM");
    return form_->at(x, y, w, h);
}
Band& Report::header(int x, int y, int w, int h) {
    if (!header_) header_ = &make_band(BandKind::Header, "HEADER");
    return header_->at(x, y, w, h);
}
Band& Report::footer(int x, int y, int w, int h) {
    if (!footer_) footer_ = &make_band(BandKind::Footer, "FOOTER");
    return footer_->at(x, y, w, h);
}
Band& Report::detail(std::string name, int h, int w) { return make_band(BandKind::Detail, std::move(name)).at(0, 0, w, h); }
Break& Report::add_break(std::string name, std::function<Value()> key) {
    breaks_.push_back(std::make_unique<Break>(this, std::move(name), std::move(key), nullptr));
    return *breaks_.back();
}

Band* Report::band(const std::string& name) {
    for (auto& b : bands_)
        if (b->name() == name) return b.get();
    return nullptr;
}
Control* Report::control(const std::string& name) {
    for (auto& b : bands_)
        if (Control* c = b->find(name)) return c;
    return nullptr;
}
Control& Report::operator[](const std::string& name) {
    if (Control* c = control(name)) return *c;
    throw std::out_of_range("report has no control " + name);
}
std::vector<Control*> Report::all_controls() {
    std::vector<Control*> v;
    for (auto& b : bands_)
        for (auto& c : b->controls()) v.push_back(&c);
    return v;
}

void Report::OPEN() {
    wait_for_pages();
    opened_ = true;
    // Opening a report sets the printer's paper; the run may change it for its pages after.
    PRINTER().paper = paper_;
    page_.reset();
    page_no_ = 1, pages_done_ = 0, pending_new_page_ = false;
    last_error_.clear();
    for (auto& br : breaks_) br->open_ = false, br->last_key_.clear();
    for (Control* c : all_controls()) {
        c->reset_total(), c->has_snapshot_ = false, c->snap_kind_ = Control::Snap::Text;
        c->snapshot_.clear(), c->snap_value_ = {};
    }
}

void Report::start_page() {
    page_ = std::make_unique<PageState>();
    // A page back from the writer keeps its room; its texts are freed here, where they were made.
    if (writer_ && writer_->take_spare(page_->page)) page_->page.ops.clear(), page_->page.fonts.clear();
    page_->page.ops.reserve(ops_per_page_);
    int w = page_w_, h = page_h_;
    if (!explicit_size_) {
        PaperSize p = paper_size(PRINTER().paper);
        w = p.width, h = p.height;
    }
    if (orientation_ == Landscape) std::swap(w, h);
    page_->page.width = w, page_->page.height = h;
    if (!body_set_) body_x_ = 500, body_y_ = 500, body_w_ = w - 1000, body_h_ = h - 1000;
    if (form_) emit_band(*form_, mil(form_->x()), mil(form_->y()));
    if (header_) emit_band(*header_, mil(header_->x()), mil(header_->y()));
}

void Report::finish_page() {
    if (!page_) return;
    if (footer_) emit_band(*footer_, mil(footer_->x()), mil(footer_->y()));
    ops_per_page_ = page_->page.ops.size();
    std::string name = namer_ ? namer_(page_no_) : std::string();
    if (!namer_ || !name.empty()) {
        // A run of pages (a listing, not a document of a page or two) is stored meanwhile once
        // its pages go to files: pages kept in memory are made here, so that their memory is
        // the report thread's to use again.
        if (!writing_ && ++pages_in_row_ > 4 && (namer_ || page_memory_full())) writing_ = true;
        if (writing_) {
            if (!writer_) writer_ = std::make_unique<PageWriter>();
            writer_->submit(std::move(page_->page), page_no_, std::move(name));
            std::vector<StoredPage> stored;
            writer_->collect(stored, false);
            for (auto& st : stored) keep_stored(std::move(st));
        } else {
            keep_stored(store_page(page_->page, page_no_, name));
        }
    }
    page_.reset();
    ++pages_done_;
    ++page_no_;
    reset_totals({}, true);
}

// The text a control prints: its value, or for a break footer the value it had at the last
// detail of its group. Blanks that pictures pad on the right would push aligned text aside.
std::string Report::shown_text(const Control& c, bool use_snapshot) const {
    std::string s = (use_snapshot && c.has_snapshot_) ? c.snapshot_text(page_no_) : c.display_text(page_no_);
    trim_shown(s, c.just() == Just::Center);
    return s;
}

int Report::band_height(Band& b, bool use_snapshot) {
    int h = mil(b.height());
    // A band declared without a height is as high as its lowest visible control.
    if (h == 0)
        for (auto& c : b.controls())
            if (!c.hidden()) h = std::max(h, mil(c.y() + c.height()));
    for (auto& c : b.controls()) {
        if (c.hidden() || c.kind() != Kind::Text || !c.grow_ || c.font().size <= 0) continue;
        auto lines = wrap(shown_text(c, use_snapshot), c.font(), mil(c.width()));
        int need = mil(c.y()) + int(lines.size()) * line_height(c.font().face, c.font().style, c.font().size);
        h = std::max(h, need);
    }
    return h;
}

void Report::emit_band(Band& b, int ox, int oy, bool use_snapshot) {
    Page& pg = page_->page;
    for (auto& c : b.controls()) {
        if (c.hidden()) continue;
        int x = ox + mil(c.x()), y = oy + mil(c.y()), w = mil(c.width()), h = mil(c.height());
        switch (c.kind()) {
        case Kind::String:
        case Kind::Text: {
            const Font& f = c.font();
            // A zero-sized control (the empty report's filler) or font shows nothing.
            if (f.size <= 0 || (c.width() == 0 && c.height() == 0)) break;
            const bool bar = c.barcode();
            char align = c.just() == Just::Left ? 'L' : c.just() == Just::Center ? 'C' : 'R';
            int bx = x, bw = w;
            if (align == 'L') bx += mil(c.offset_);
            else if (align == 'R') bw -= mil(c.offset_);
            // In a run whose pages go to the writer, a number through a number picture whose
            // place does not hang on its text is made text there, as its page is stored; whether
            // it prints blank is known now. (Elsewhere the control's last text serves a number
            // that repeats.)
            std::string s;
            double number = 0;
            const rt::Picture* later = nullptr;
            if (writing_ && c.kind() == Kind::String && !bar && !(c.clip_ && bw > 0) && (bw > 0 || align == 'L') &&
                !(use_snapshot && c.has_snapshot_) && c.total_ == Total::None && !c.pageno_ && c.use_ &&
                !c.picture_.empty() && c.parsed_picture().kind == rt::PictureKind::Number) {
                Value v = c.use_();
                if (const double* d = std::get_if<double>(&v)) number = *d, later = &c.parsed_picture();
                else if (const int64_t* i = std::get_if<int64_t>(&v)) number = double(*i), later = &c.parsed_picture();
                if (later && rt::formats_blank(number, *later)) break;
                if (!later) s = c.text_of(std::move(v)), trim_shown(s, align == 'C');
            } else {
                s = shown_text(c, use_snapshot);
            }
            if (!later && s.empty()) break;
            uint32_t rgb = to_rgb(f.color) & 0xffffff;
            if (bar && barcode_ops(pg, BarcodeFace(c.face_kind_), s, x, y, w, h, f.size, rgb)) break;
            // A bar code that cannot be drawn prints as Arial text.
            const std::string& face = bar ? kArial : f.face;
            if (c.page_serial_ != page_->serial) {
                c.page_font_ = pg.font_index(PageFont{face, f.size, f.style, rgb});
                c.page_serial_ = page_->serial;
            }
            const int fi = c.page_font_;
            if (c.line_h_ < 0) c.line_h_ = line_height(face, f.style, f.size);
            const int lh = c.line_h_;
            if (bw <= 0 && align != 'L') bw = int(text_width(face, f.style, f.size, s) + 0.5);
            auto text_op = [&](int line, std::string text) {
                PageOp& op = pg.ops.emplace_back();
                op.type = PageOp::Text;
                op.x = bx, op.y = y + line * lh, op.w = std::max(bw, 0), op.h = c.kind() == Kind::Text ? lh : std::max(h, lh);
                op.align = align;
                op.font = fi;
                op.text = std::move(text);
            };
            if (later) {
                text_op(0, {});
                auto& keep = pg.pictures;
                if (std::find(keep.begin(), keep.end(), c.parsed_picture_) == keep.end()) keep.push_back(c.parsed_picture_);
                pg.later.push_back({pg.ops.size() - 1, number, later, align == 'C'});
                break;
            }
            if (c.kind() == Kind::String) {
                if (c.clip_ && bw > 0) s = fit(s, face, f.style, f.size, bw);
                if (!s.empty()) text_op(0, std::move(s));
                break;
            }
            std::vector<std::string> lines = wrap(s, Font{face, f.size, f.style, 0}, w);
            size_t max_lines = (!c.grow_ && h > 0) ? size_t(std::max(1, h / lh)) : lines.size();
            for (size_t i = 0; i < lines.size() && i < max_lines; ++i)
                if (!lines[i].empty()) text_op(int(i), std::move(lines[i]));
            break;
        }
        case Kind::Box:
        case Kind::Ellipse:
        case Kind::Line: {
            PageOp op;
            op.type = c.kind() == Kind::Box ? PageOp::Rect : c.kind() == Kind::Line ? PageOp::Line : PageOp::Ellipse;
            op.x = x, op.y = y, op.w = w, op.h = h;
            op.pen = to_rgb(c.pen_);
            op.pen_width = mil(c.pen_width_);
            op.fill = c.kind() == Kind::Line ? PageOp::kNone : to_rgb(c.fill_);
            pg.ops.push_back(op);
            break;
        }
        case Kind::Image: {
            std::string file = c.image_file();
            while (!file.empty() && file.back() == ' ') file.pop_back();
            if (file.empty()) break;
            std::error_code ec;
            auto p = std::filesystem::absolute(file, ec);
            if (ec || !std::filesystem::is_regular_file(p, ec)) break;
            PageOp op;
            op.type = PageOp::Image;
            op.x = x, op.y = y, op.w = w, op.h = h;
            op.text = p.string();
            pg.ops.push_back(op);
            break;
        }
        }
    }
}

void Report::place_in_flow(Band& b, bool use_snapshot) {
    if (b.absolute()) {
        if (!page_) start_page();
        tally(b);
        emit_band(b, mil(b.x()), mil(b.y()), use_snapshot);
        return;
    }
    if (page_ && page_->has_body && (pending_new_page_ || b.page_before_)) finish_page();
    pending_new_page_ = false;
    if (!page_) start_page();
    // A band with nothing visible (rows only counted in the totals) costs only its tallies.
    const bool shows = std::any_of(b.controls().begin(), b.controls().end(), [](const Control& c) { return !c.hidden(); });
    int h = shows ? band_height(b, use_snapshot) : mil(b.height());
    int w = b.width() ? mil(b.width()) : body_w_;
    PageState* s = page_.get();
    if (s->cursor_x > 0 && s->cursor_x + w > body_w_) {
        s->cursor_y += s->row_h;
        s->cursor_x = 0, s->row_h = 0;
    }
    // A band that does not fit starts a new page; on an empty page it prints anyway.
    if (s->has_body && s->cursor_y + h > body_h_) {
        finish_page();
        start_page();
        s = page_.get();
    }
    // Tallied once the page it lands on is known, so page totals count it on that page.
    tally(b);
    if (shows) emit_band(b, body_x_ + s->cursor_x + mil(b.x()), body_y_ + s->cursor_y + mil(b.y()), use_snapshot);
    s->has_body = true;
    s->cursor_x += w;
    s->row_h = std::max(s->row_h, h);
    if (s->cursor_x >= body_w_) {
        s->cursor_y += s->row_h;
        s->cursor_x = 0, s->row_h = 0;
    }
    if (b.page_after_) pending_new_page_ = true;
}

const std::vector<Control*>& Report::total_controls() {
    const uint64_t generation = detail::g_totals_generation.load(std::memory_order_relaxed);
    if (totals_generation_ != generation) {
        totals_.clear();
        for (auto& band : bands_)
            for (auto& c : band->controls())
                if (c.total_ != Total::None) totals_.push_back(&c);
        totals_generation_ = generation;
    }
    return totals_;
}

void Report::tally(Band& b) {
    const uint64_t generation = detail::g_totals_generation.load(std::memory_order_relaxed);
    if (b.tallied_generation_ != generation) {
        b.tallied_by_.clear();
        for (Control* c : total_controls()) {
            bool counts = c->tally_.empty() ? b.kind() == BandKind::Detail
                                            : std::find(c->tally_.begin(), c->tally_.end(), b.name()) != c->tally_.end();
            if (counts) b.tallied_by_.push_back(c);
        }
        b.tallied_generation_ = generation;
    }
    for (Control* c : b.tallied_by_) c->tally_value();
}

void Report::reset_totals(const std::string& break_name, bool page) {
    for (Control* c : total_controls())
        if (page ? c->reset_page_ : (!break_name.empty() && c->reset_break_ == break_name)) c->reset_total();
}

void Report::close_groups_from(Break* outer) {
    // Innermost first: breaks are created parents before children, so walk backwards.
    for (auto it = breaks_.rbegin(); it != breaks_.rend(); ++it) {
        Break& br = **it;
        if (!br.open_) continue;
        if (outer) {
            bool inside = false;
            for (Break* p = &br; p; p = p->parent_)
                if (p == outer) inside = true;
            if (!inside) continue;
        }
        br.open_ = false;
        if (br.footer_) place_in_flow(*br.footer_, true);
        reset_totals(br.name_, false);
    }
}

void Report::open_groups_for(Band& detail) {
    if (!detail.group_) return;
    // Kept between rows, so a row allocates nothing here.
    std::vector<Break*>& chain = chain_buf_;
    std::vector<std::string>& keys = keys_buf_;
    chain.clear();
    for (Break* b = detail.group_; b; b = b->parent_) chain.push_back(b);
    std::reverse(chain.begin(), chain.end());
    keys.resize(chain.size());
    size_t first = chain.size();
    for (size_t i = 0; i < chain.size(); ++i) {
        if (chain[i]->key_) keys[i] = value_text(chain[i]->key_());
        else keys[i].clear();
        if (first == chain.size() && (!chain[i]->open_ || chain[i]->last_key_ != keys[i])) first = i;
    }
    if (first == chain.size()) return;
    // A changed key closes its group and every group inside it, and also any group open
    // outside this detail's chain at that level.
    close_groups_from(chain[first]);
    for (auto& br : breaks_)
        if (br->open_ && br->parent_ == chain[first]->parent_ && br.get() != chain[first])
            close_groups_from(br.get());
    keep_with_next(chain, first, detail);
    for (size_t i = first; i < chain.size(); ++i) {
        chain[i]->open_ = true;
        chain[i]->last_key_ = keys[i];
        if (chain[i]->header_) place_in_flow(*chain[i]->header_);
    }
}

void Report::keep_with_next(const std::vector<Break*>& chain, size_t first, Band& detail) {
    // A group header never stands alone at the foot of a page: when the new groups' headers and
    // their first row do not fit in what is left of the page, they start the next one together
    // (unless together they would not fit on an empty page either).
    PageState* s = page_.get();
    if (!s || !s->has_body || pending_new_page_ || s->cursor_x > 0 || detail.absolute()) return;
    auto height = [this](Band& b) {
        const bool shows = std::any_of(b.controls().begin(), b.controls().end(), [](const Control& c) { return !c.hidden(); });
        return shows ? band_height(b, false) : mil(b.height());
    };
    int need = 0;
    bool headers = false;
    for (size_t i = first; i < chain.size(); ++i)
        if (Band* h = chain[i]->header_; h && !h->absolute() && !h->page_before_) {
            need += height(*h);
            headers = true;
        }
    if (!headers) return;
    need += height(detail);
    if (s->cursor_y + need > body_h_ && need <= body_h_) finish_page();
}

void Report::after_detail(Band& detail) {
    for (Break* b = detail.group_; b; b = b->parent_) {
        if (!b->footer_) continue;
        const uint64_t generation = detail::g_totals_generation.load(std::memory_order_relaxed);
        if (b->snapshots_generation_ != generation) {
            b->snapshots_.clear();
            for (auto& c : b->footer_->controls())
                if (c.total_ == Total::None && !c.pageno_ && (c.kind() == Kind::String || c.kind() == Kind::Text))
                    b->snapshots_.push_back(&c);
            b->snapshots_generation_ = generation;
        }
        // Only the value is kept per row; it is formatted when the footer prints. Constant text
        // stays where it is until something would change it (pin_snapshot).
        for (Control* c : b->snapshots_) {
            if (c->use_) {
                c->snap_value_ = c->use_();
                c->snap_kind_ = Control::Snap::Value;
            } else {
                c->snap_kind_ = Control::Snap::Live;
            }
            c->has_snapshot_ = true;
        }
    }
}

void Report::PRINT(const std::string& band_name) {
    if (Band* b = band(band_name)) PRINT(*b);
    else last_error_ = "The report has no band " + band_name + ".";
}

void Report::PRINT(Band& b) {
    if (!opened_) OPEN();
    if (b.kind() == BandKind::Detail) open_groups_for(b);
    place_in_flow(b);
    if (b.kind() == BandKind::Detail) after_detail(b);
}

void Report::ENDPAGE() {
    close_groups_from(nullptr);
    finish_page();
    wait_for_pages();
    pending_new_page_ = false;
}

bool Report::flush(std::string* error) {
    wait_for_pages();
    PrintResult r = print_pages(preview_ ? *preview_ : own_pages_, title);
    if (!r.ok) last_error_ = r.error;
    if (error) *error = r.error;
    return r.ok;
}

void Report::CLOSE() {
    if (!opened_) return;
    if (page_) ENDPAGE();
    wait_for_pages();
    if (!preview_ && !own_pages_.empty()) {
        flush();
        own_pages_.clear();
    }
    opened_ = false;
}

void Report::discard() {
    wait_for_pages();
    page_.reset();
    (preview_ ? *preview_ : own_pages_).clear();
}

}  // namespace rt::print
