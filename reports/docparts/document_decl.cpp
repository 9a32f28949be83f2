/*
 * Builds the controls of a printed document as plain values. A factory such as string_at gives an
 * Item its kind, name and place; each chained method copies that Item, changes a few fields and
 * returns the copy, so a declaration reads as one expression and a shared base is not altered. The
 * helpers at the end assemble ready-made groups from the same calls. Text pointers are stored, not
 * copied, so they must outlive the Items.
 */
#include "reports/docparts/document_decl.h"

#include "data/dictionary/dictionary.h"
#include "platform/rt/strings.h"

namespace reports::docparts {

using rt::CLIP;

// Reads SER at the moment of the call through the chosen member pointer, which must be set: a
// default-built Caption holds null for both.
std::string Caption::text(bool alternate_language) const {
    return CLIP(SER.*(alternate_language ? alternate : main));
}

// ---------------- declaring controls ----------------

namespace {
Item make(pr::Kind kind, const char* name, int x, int y, int w, int h) {
    Item i;
    i.kind = kind, i.name = name, i.x = x, i.y = y, i.w = w, i.h = h;
    return i;
}
}  // namespace

Item string_at(const char* name, int x, int y, int w, int h) { return make(pr::Kind::String, name, x, y, w, h); }
Item text_at(const char* name, int x, int y, int w, int h) { return make(pr::Kind::Text, name, x, y, w, h); }
Item box_at(const char* name, int x, int y, int w, int h) { return make(pr::Kind::Box, name, x, y, w, h); }
Item line_at(const char* name, int x, int y, int w, int h) { return make(pr::Kind::Line, name, x, y, w, h); }
Item image_at(const char* name, int x, int y, int w, int h) { return make(pr::Kind::Image, name, x, y, w, h); }

Item Item::says(const char* fixed) const {
    Item i = *this;
    i.what = Shows::Fixed, i.text = fixed;
    return i;
}
// The suffix goes into the same field that says, shows_text and shows_amount use, so the last of
// these calls in a chain decides.
Item Item::captioned(docparts::Caption c, const char* suffix) const {
    Item i = *this;
    i.what = Shows::Caption, i.caption = c, i.text = suffix;
    return i;
}
Item Item::shows_text(const char* slot) const {
    Item i = *this;
    i.what = Shows::Text, i.text = slot;
    return i;
}
Item Item::shows_amount(const char* slot) const {
    Item i = *this;
    i.what = Shows::Amount, i.text = slot;
    return i;
}
Item Item::shows(pr::Value (*field)()) const {
    Item i = *this;
    i.what = Shows::Field, i.source = field;
    return i;
}
Item Item::shows_page() const {
    Item i = *this;
    i.what = Shows::Page;
    return i;
}
// Keeps the points set so far. Order matters: size(12).bold() gives 12 point bold, but
// bold().size(12) falls back to the default regular style.
Item Item::bold() const { return size(points, pr::FONT::bold); }
Item Item::size(double pt, int font_style) const {
    Item i = *this;
    i.points = pt, i.style = font_style;
    return i;
}
Item Item::in(const char* font_face, double pt) const {
    Item i = *this;
    i.face = font_face, i.points = pt;
    return i;
}
Item Item::right() const {
    Item i = *this;
    i.just = pr::Just::Right;
    return i;
}
Item Item::center() const {
    Item i = *this;
    i.just = pr::Just::Center;
    return i;
}
Item Item::hide() const {
    Item i = *this;
    i.hidden = true;
    return i;
}
Item Item::fixed_height() const {
    Item i = *this;
    i.grows = false;
    return i;
}
Item Item::pic(const char* p) const {
    Item i = *this;
    i.picture = p;
    return i;
}

// Takes the left list by value, so joining leaves the caller's list as it was.
Items operator+(Items a, const Items& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each array is x, y, width, height. All four controls start hidden, and bold reaches the captions
// alone.
Items tax_number_items(const int taxno[4], const int gst[4], const int abn[4], const int abnumber[4], bool bold) {
    auto at = [](const char* name, const int* p) { return string_at(name, p[0], p[1], p[2], p[3]).hide(); };
    const int style = bold ? pr::FONT::bold : pr::FONT::regular;
    return {at("?TAXNOSTRING", taxno).captioned(DOC_CAPTION(TAXNOSTRING)).size(9, style),
            at("?SET:GSTNUMBER", gst).shows([]() -> pr::Value { return std::string(SET.GSTNUMBER); }),
            at("?ABNSTRING", abn).captioned(DOC_CAPTION(ABNSTRING)).size(9, style),
            at("?SET:ABNUMBER", abnumber).shows([]() -> pr::Value { return std::string(SET.ABNUMBER); })};
}

Items tax_numbers_in_two_rows() {
    const int taxno[4] = {3844, 1250, 500, 150}, gst[4] = {4365, 1250, 1500, 150}, abn[4] = {3844, 1396, 500, 150},
              abnumber[4] = {4365, 1396, 1500, 150};
    return tax_number_items(taxno, gst, abn, abnumber, true);
}

Items page_count_items(int y, const int x[4], const int w[4], bool count_centered) {
    // The count keeps "?PP?" as literal text here.
    Item count = string_at("?CPCSPGOFPGSTR", x[3], y, w[3], 170).says("?PP?");
    return {string_at("?PAGESTRING", x[0], y, w[0], 170).says("Page"),
            string_at("?REPORTPAGENO", x[1], y, w[1], 170).shows_page().center(),
            string_at("?OFSTRING", x[2], y, w[2], 170).says("of"), count_centered ? count.center() : count};
}

// "Net 30" with 5 items gives "Net 30", a line break, "Total Items: 5"; an empty memo gets no
// leading break.
std::string memo_with_items(const std::string& memo, int32_t items) {
    std::string m = CLIP(memo);
    if (SER.PRINTTOTALITEMS) m += (m.empty() ? "" : "\r\n") + std::string("Total Items: ") + std::to_string(items);
    return m;
}

}  // namespace reports::docparts
