// A report's controls, bands and breaks: what a layout declares and what a control totals.
// The walk that lays them out on pages is report.cpp.
#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/rt/picture.h"
#include "platform/rt/print/barcode.h"
#include "platform/rt/print/report.h"
#include "platform/rt/print/report_generation.h"

namespace rt::print {
namespace {

// Empty values and other types that are not numbers count as 0. Strings go through atof, which
// reads a leading number and gives 0 when there is none: "12 pcs" is 12, "n/a" is 0.
double as_number(const Value& v) {
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto i = std::get_if<int64_t>(&v)) return double(*i);
    if (auto s = std::get_if<std::string>(&v)) return std::atof(s->c_str());
    return 0;
}

}  // namespace

// ---- Control ----

Control& Control::at(int x, int y, int w, int h) {
    x_ = x, y_ = y, w_ = w, h_ = h;
    return *this;
}
Control& Control::text(std::string t) {
    // A snapshot not yet turned into text is still worked out from the control's current settings,
    // so it has to be fixed before one of them changes. The same holds in use(), picture(),
    // pageno() and the total setters.
    pin_snapshot();
    text_ = std::move(t);
    return *this;
}
Control& Control::use(std::function<Value()> source) {
    pin_snapshot();
    use_ = std::move(source);
    return *this;
}
Control& Control::picture(std::string p) {
    pin_snapshot();
    picture_ = std::move(p);
    // Both caches come from the old picture: parsed_picture() parses only when its pointer is
    // empty, and text_of() would repeat its remembered text for an unchanged number.
    parsed_picture_.reset();
    memo_set_ = false;
    return *this;
}
const rt::Picture& Control::parsed_picture() const {
    if (!parsed_picture_) parsed_picture_ = std::make_shared<const rt::Picture>(rt::parse_picture(picture_));
    return *parsed_picture_;
}
Control& Control::left(int offset) {
    just_ = Just::Left, offset_ = offset;
    return *this;
}
Control& Control::center(int offset) {
    just_ = Just::Center, offset_ = offset;
    return *this;
}
Control& Control::right(int offset) {
    just_ = Just::Right, offset_ = offset;
    return *this;
}
Control& Control::decimal(int offset) {
    just_ = Just::Decimal, offset_ = offset;
    return *this;
}
Control& Control::font(const Font& f) {
    font_ = f;
    // Drops what was worked out for the previous font. barcode() looks the face up again when it
    // finds face_kind_ negative.
    face_kind_ = -1, line_h_ = -1, page_font_ = -1, page_serial_ = 0;
    return *this;
}
Control& Control::font(const std::string& face, double size, int style, uint32_t color) {
    return font(Font{face, size, style, color});
}
// Takes the colour before the style, the reverse of font(), so the two change places in the call.
void Control::set_font(const std::string& face, double size, uint32_t color, int style) {
    font(face, size, style, color);
}
Control& Control::hide() {
    hidden_ = true;
    return *this;
}
Control& Control::unhide() {
    hidden_ = false;
    return *this;
}
Control& Control::pageno() {
    pin_snapshot();
    pageno_ = true;
    // The same counter moves in total(), total_per_page(), tally() and Band::add(), the calls that
    // change which controls exist or how they total.
    ++detail::g_totals_generation;
    return *this;
}
Control& Control::total(Total kind, std::string reset_break) {
    pin_snapshot();
    // A total restarts either at a named break or at a page, so this setter and total_per_page()
    // each undo the other's choice.
    total_ = kind, reset_break_ = std::move(reset_break), reset_page_ = false;
    ++detail::g_totals_generation;
    return *this;
}
Control& Control::total_per_page(Total kind) {
    pin_snapshot();
    total_ = kind, reset_break_.clear(), reset_page_ = true;
    ++detail::g_totals_generation;
    return *this;
}
Control& Control::tally(std::string band) {
    // Calls add up: a control may be tallied by several bands, and a name given twice is kept
    // twice.
    tally_.push_back(std::move(band));
    ++detail::g_totals_generation;
    return *this;
}
Control& Control::pen(uint32_t color, int width) {
    pen_ = color, pen_width_ = width;
    return *this;
}
Control& Control::fill(uint32_t color) {
    fill_ = color;
    return *this;
}
Control& Control::image(std::string file) {
    image_ = std::move(file);
    return *this;
}
Control& Control::clip(bool on) {
    clip_ = on;
    return *this;
}

Control& Control::grow(bool on) {
    grow_ = on;
    return *this;
}

bool Control::barcode() const {
    if (face_kind_ < 0) face_kind_ = int8_t(barcode_face(font_.face));
    return BarcodeFace(face_kind_) != BarcodeFace::None;
}

Control& Control::sum_as_shown(bool on) {
    sum_as_shown_ = on;
    return *this;
}
Control& Control::sum_when(std::function<bool()> when) {
    sum_when_ = std::move(when);
    return *this;
}

namespace {
// Sums are kept as whole millionths in 128-bit integers, so that adding 0.1 ten times gives
// exactly 1, which doubles do not.
constexpr int kSumPlaces = 6;
constexpr int64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// The decimals a numeric picture shows; -1 for other pictures.
int picture_places(const rt::Picture& p) {
    if (p.kind != rt::PictureKind::Number) return -1;
    return std::clamp(p.places, 0, kSumPlaces);
}

// Rounds millionths to `places` decimals, half away from zero; stays in millionths.
__int128 round_fixed(__int128 v, int places) {
    // -1 comes from picture_places() for a picture that is not numeric; with six places there is
    // nothing left to round.
    if (places < 0 || places >= kSumPlaces) return v;
    // For 2 places q is 10000: 1.235 is held as 1235000, adding 5000 and dividing gives 124, and
    // multiplying back gives 1240000, or 1.24. Negative values subtract the half instead, so
    // -1.235 becomes -1.24.
    const int64_t q = kPow10[kSumPlaces - places];
    // Amounts of a row fit 64 bits, where dividing is far cheaper.
    if (v > -(__int128(1) << 62) && v < (__int128(1) << 62)) {
        const int64_t w = int64_t(v);
        return __int128((w < 0 ? w - q / 2 : w + q / 2) / q) * q;
    }
    __int128 n = (v < 0 ? v - q / 2 : v + q / 2) / q;
    return n * q;
}

// Every control of every row is tallied: rounded here, half away from zero as llround does,
// without its call. Below 2^53 the fraction s - trunc(s) is exact; above, s is whole.
__int128 to_fixed(double v) {
    // Infinity and NaN have no integer form, so they add nothing to the sum.
    if (!std::isfinite(v)) return 0;
    const double s = v * double(kPow10[kSumPlaces]);
    if (!(std::fabs(s) < 9.0e18)) return static_cast<__int128>(std::llround(s));
    // The cast cuts toward zero, so f has the sign of s: 2.5 gives i = 2 and f = 0.5, which
    // becomes 3, and -2.5 becomes -3.
    int64_t i = static_cast<int64_t>(s);
    const double f = s - static_cast<double>(i);
    if (f >= 0.5) ++i;
    else if (f <= -0.5) --i;
    return i;
}

double from_fixed(__int128 v) {
    // Whole and fractional parts apart, so the double is the nearest to the decimal value.
    const __int128 whole = v / kPow10[kSumPlaces], frac = v % kPow10[kSumPlaces];
    // Division and remainder both take the sign of v, so -1500000 is -1 plus -0.5, not -1 plus
    // 0.5.
    return double(whole) + double(frac) / double(kPow10[kSumPlaces]);
}
}  // namespace

void Control::tally_value() {
    // Asked first, so a row that is turned down changes neither the count nor the sum, minimum or
    // maximum.
    if (sum_when_ && !sum_when_()) return;
    // Counting needs no value, so the source is not called for it.
    double v = (total_ == Total::Count || !use_) ? 0 : as_number(use_());
    // The first value sets both ends. Otherwise the zeros left by reset_total() would take part,
    // and 5 and 8 would have a minimum of 0.
    if (count_ == 0) min_ = max_ = v;
    min_ = std::min(min_, v), max_ = std::max(max_, v);
    __int128 f = to_fixed(v);
    // Rounding each row makes the total agree with the printed column: with two decimals, 1.004
    // twice adds up to 2.00, where the exact sum 2.008 would print as 2.01. Minimum and maximum
    // keep the unrounded value.
    if (sum_as_shown_ && !picture_.empty()) f = round_fixed(f, picture_places(parsed_picture()));
    sum_ += f;
    ++count_;
}

// Clears only the running figures; the kind of total, its reset point and its condition stay for
// the next group.
void Control::reset_total() { sum_ = 0, min_ = max_ = 0, count_ = 0; }

Value Control::total_value() const {
    switch (total_) {
    case Total::Count: return count_;
    // The sum is rounded to the picture's decimals even when its rows were added unrounded.
    case Total::Sum: return from_fixed(picture_.empty() ? sum_ : round_fixed(sum_, picture_places(parsed_picture())));
    // Integer division cuts the average at the sixth decimal: 10 over 3 rows gives 3.333333. With
    // no rows the result is 0 instead of a division by zero.
    case Total::Average: return count_ ? from_fixed(sum_ / count_) : 0.0;
    case Total::Min: return min_;
    case Total::Max: return max_;
    default: return {};
    }
}

// The order of the tests sets the precedence: a total wins over the page number, that over the
// source, and the fixed text comes last.
std::string Control::display_text(int page_no) const {
    if (total_ != Total::None) return format_value(total_value(), picture_);
    if (pageno_) return picture_.empty() ? std::to_string(page_no) : format_value(int64_t(page_no), picture_);
    if (use_) return text_of(use_());
    return picture_.empty() ? text_ : format_value(text_, parsed_picture());
}

std::string Control::text_of(Value v) const {
    if (!picture_.empty()) {
        const double* d = std::get_if<double>(&v);
        const int64_t* i = std::get_if<int64_t>(&v);
        if (!d && !i) return format_value(v, parsed_picture());
        // A whole number is formatted as the double it becomes; the same bits, the same text.
        const double number = d ? *d : double(*i);
        // Comparing bits rather than values keeps 0.0 and -0.0 apart and lets a NaN match itself.
        // memo_set_ guards the first call, when memo_number_ holds nothing useful yet.
        if (!memo_set_ || std::bit_cast<uint64_t>(number) != std::bit_cast<uint64_t>(memo_number_))
            memo_text_ = format_value(number, parsed_picture()), memo_number_ = number, memo_set_ = true;
        return memo_text_;
    }
    // v is this function's own copy, so its string can be moved out.
    if (auto s = std::get_if<std::string>(&v)) return std::move(*s);
    return value_text(v);
}

// Only a text snapshot is final. A kept value is formatted with the picture in force now, and a
// live one is worked out afresh for page_no.
std::string Control::snapshot_text(int page_no) const {
    switch (snap_kind_) {
    case Snap::Value: return text_of(snap_value_);
    case Snap::Live: return display_text(page_no);
    default: return snapshot_;
    }
}

void Control::pin_snapshot() {
    if (!has_snapshot_ || snap_kind_ == Snap::Text) return;
    // Must run before snap_kind_ changes, because snapshot_text() chooses its source by that
    // field.
    snapshot_ = snapshot_text(0);
    snap_kind_ = Snap::Text;
    snap_value_ = {};
}

// ---- Band ----

Control& Band::add(Kind k, std::string name, int x, int y, int w, int h) {
    controls_.emplace_back(k, std::move(name));
    ++detail::g_totals_generation;
    return controls_.back().at(x, y, w, h);
}
Control& Band::add_string(std::string name, int x, int y, int w, int h, std::string text) {
    return add(Kind::String, std::move(name), x, y, w, h).text(std::move(text));
}
Control& Band::add_text(std::string name, int x, int y, int w, int h, std::string text) {
    return add(Kind::Text, std::move(name), x, y, w, h).text(std::move(text));
}
Control& Band::add_box(std::string name, int x, int y, int w, int h) { return add(Kind::Box, std::move(name), x, y, w, h); }
Control& Band::add_line(std::string name, int x, int y, int w, int h) {
    return add(Kind::Line, std::move(name), x, y, w, h);
}
Control& Band::add_ellipse(std::string name, int x, int y, int w, int h) {
    return add(Kind::Ellipse, std::move(name), x, y, w, h);
}
Control& Band::add_image(std::string name, int x, int y, int w, int h, std::string file) {
    return add(Kind::Image, std::move(name), x, y, w, h).image(std::move(file));
}
Band& Band::at(int x, int y, int w, int h) {
    x_ = x, y_ = y, w_ = w, h_ = h;
    return *this;
}
Band& Band::at_page(int x, int y) {
    x_ = x, y_ = y, absolute_ = true;
    return *this;
}
Band& Band::page_before(bool on) {
    page_before_ = on;
    return *this;
}
Band& Band::page_after(bool on) {
    page_after_ = on;
    return *this;
}
// Returns the first control of that name, or null; later duplicates are not reached.
Control* Band::find(const std::string& name) {
    for (auto& c : controls_)
        if (c.name() == name) return &c;
    return nullptr;
}

// ---- Break ----

Band& Break::header(int h) {
    // The band is made on the first call. Later calls return the same band and only change its
    // height, as footer() does too.
    if (!header_) header_ = &report_->make_band(BandKind::GroupHeader, name_ + ":HEADER");
    header_->h_ = h;
    return *header_;
}
Band& Break::footer(int h) {
    if (!footer_) footer_ = &report_->make_band(BandKind::GroupFooter, name_ + ":FOOTER");
    footer_->h_ = h;
    return *footer_;
}
Band& Break::detail(std::string name, int h, int w) {
    Band& b = report_->detail(std::move(name), h, w);
    // The report makes the band like its other detail bands; this link ties it to the break.
    b.group_ = this;
    return b;
}
Break& Break::add_break(std::string name, std::function<Value()> key) {
    // The report owns the new break, and this one is passed along as its last argument. Each break
    // has its own heap object, so the returned reference outlives growth of the list.
    report_->breaks_.push_back(std::make_unique<Break>(report_, std::move(name), std::move(key), this));
    return *report_->breaks_.back();
}

}  // namespace rt::print
