// The label reports: customers (address, shipping, postal bar code), stock (text, Code 39),
// the company's own address and vendors, each a member of the one label run.
#include <algorithm>
#include <array>
#include <memory>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/routines/win_routine.h"
#include "data/tags/tag_files.h"
#include "data/tax/tax_system.h"
#include "platform/rt/numbers.h"
#include "platform/rt/print/fonts.h"
#include "platform/rt/print/text_fit.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "reports/labels/label_run.h"

namespace reports::labels {

namespace {

using listing::Cell;
using listing::LabelField;
using routines::AddressBlock;
using rt::CLIP;
namespace pr = rt::print;

const pr::Font kArial9{"Arial", 9, pr::FONT::bold};
const pr::Font kArial11{"Arial", 11, pr::FONT::bold};
const pr::Font kArial11Regular{"Arial", 11, pr::FONT::regular};
const pr::Font kArial12{"Arial", 12, pr::FONT::bold};
const pr::Font kArial10Italic{"Arial", 10, pr::FONT::bold | pr::FONT::italic};
const pr::Font kArial11Italic{"Arial", 11, pr::FONT::bold | pr::FONT::italic};

// The values of one label, kept by the run rather than in process-wide variables.
struct Values {
    // The row function refills these blocks for each record. The field lambdas keep the shared
    // pointer and read them when a label is drawn, so the layout need not be made again per row.
    AddressBlock to, ship, from;
    std::string bars;
};
using Shared = std::shared_ptr<Values>;

// Lines of a block, one under the other at x, each `w` wide.
void block_lines(std::vector<LabelField>& out, const Shared& v, AddressBlock Values::*block,
                 std::initializer_list<std::string AddressBlock::*> parts, const pr::Font& font, int x,
                 std::initializer_list<int> ys, int w, int h = 177) {
    // The positions are stepped through without a check, so ys must hold at least as many entries
    // as parts.
    auto y = ys.begin();
    for (auto part : parts) out.push_back(field([v, block, part] { return (*v).*block.*part; }, font, x, *y++, w, h));
}

// The company's telephone line: caption, number and fax; empty without a number.
std::string company_phone(const std::string& caption) {
    // Without a telephone number the fax number is dropped as well. With the caption "Ph:",
    // numbers 111 and 222 give "Ph: 111 / Fax: 222".
    if (CLIP(SET.PHONENO).empty()) return {};
    std::string line = caption + " " + CLIP(SET.PHONENO);
    if (!CLIP(SET.FAXNO).empty()) line += " / Fax: " + CLIP(SET.FAXNO);
    return line;
}

// The company's return address on a shipping label, by the tax system and the address lines set.
AddressBlock return_address() {
    AddressBlock b;
    b.company = rt::SUB(CLIP(SET.COMPANYNAME), 1, 40);
    b.address = CLIP(SET.ADDRESS);
    const std::string phone = SER.NOCOMPANYPHONENO ? std::string() : company_phone(CLIP(SER.PHONESTRING));
    if (data::tax_system(SET.DISPLAYTAXTYPE) == data::TaxSystem::European) {
        // The country once, on a line of its own under the city.
        b.address2 = CLIP(CLIP(SET.CITY) + " " + CLIP(SET.COUNTY) + " " + CLIP(SET.ZIPCODE) + " " + CLIP(SET.STATE));
        b.address3 = CLIP(SET.COUNTRY);
        b.city = phone;
        return b;
    }
    // The state keeps its three places.
    std::string state = CLIP(SET.STATE);
    // A two-letter state is padded to three places, so three blanks stand between it and the
    // postal code. Taking the larger of the two sizes keeps resize from cutting a longer state
    // name.
    state.resize(std::max<size_t>(state.size(), 3), ' ');
    const std::string city = CLIP(CLIP(SET.CITY) + ", " + state + "  " + CLIP(SET.ZIPCODE) + " " + CLIP(SET.COUNTRY));
    // With a second address line the city takes the last of the slots and the telephone is left
    // off. Without one the city moves up to address2, address3 stays empty and the telephone goes
    // into the city slot.
    if (!CLIP(SET.ADDRESS2).empty()) {
        b.address2 = CLIP(SET.ADDRESS2);
        b.address3 = CLIP(SET.ADDRESS3);
        b.city = city;
    } else {
        b.address2 = city;
        b.city = phone;
    }
    return b;
}

// The start mode is process-wide. run_labels calls this through on_close after a cancelled prompt
// as well as after a run, so the next label report does not start in this one's mode.
void reset_modes() { GLO.STARTUP = 0; }

// The customer's address (or ship-to address) on the four address sizes.
std::vector<LabelField> customer_address(const Shared& v, int size, bool with_barcode) {
    using A = AddressBlock;
    std::vector<LabelField> f;
    const pr::Font& font = size == 0 ? kArial9 : kArial11;
    if (with_barcode) {
        struct Band {
            int bx, by, bw, bh, w, ys[5];
        };
        // One row per address size, indexed by size_number(): the bar code box first, then the
        // width of the text and the tops of its five lines. Index 3 is the highest that can
        // arrive, because run_labels turns down shipping sizes for a run that is not a shipping
        // one.
        static const Band bands[] = {{208, 52, 2281, 250, 2365, {292, 417, 552, 688, 823}},
                                     {177, 21, 2531, 260, 2469, {240, 385, 531, 677, 823}},
                                     {208, 21, 3760, 260, 3521, {240, 385, 531, 677, 823}},
                                     {188, 229, 3521, 260, 3521, {458, 615, 771, 927, 1083}}};
        const Band& b = bands[size];
        f.push_back(field([v] { return v->bars; }, pr::Font{"USPSTTF", 16, pr::FONT::regular}, b.bx, b.by, b.bw, b.bh));
        // The layout with a bar code has five lines and leaves the name out; the plain layouts
        // below have a sixth line for it.
        block_lines(f, v, &Values::to, {&A::company, &A::address, &A::address2, &A::address3, &A::city}, font, 198,
                    {b.ys[0], b.ys[1], b.ys[2], b.ys[3], b.ys[4]}, b.w);
        return f;
    }
    switch (size) {
    case 0:
        block_lines(f, v, &Values::to, {&A::company, &A::address, &A::address2, &A::address3, &A::city, &A::name}, font,
                    198, {83, 208, 344, 479, 615, 740}, 2365);
        break;
    case 1:
        block_lines(f, v, &Values::to, {&A::company, &A::address, &A::address2, &A::address3, &A::city, &A::name}, font,
                    198, {52, 198, 344, 490, 635, 781}, 2365);
        break;
    case 2:
        block_lines(f, v, &Values::to, {&A::name, &A::company, &A::address, &A::address2, &A::address3, &A::city}, font,
                    198, {31, 188, 333, 479, 625, 771}, 3521);
        break;
    // Only size 3 can come here. It reads Values::ship where the other sizes read Values::to, and
    // the telephone at 1094 keeps the 146 step below the last line at 948.
    default:
        // The J8163 size carries the ship-to address and its telephone.
        block_lines(f, v, &Values::ship, {&A::company, &A::address, &A::address2, &A::address3, &A::city, &A::name},
                    font, 500, {219, 365, 510, 656, 802, 948}, 0, 0);
        f.push_back(field([v] { return v->ship.phone; }, font, 500, 1094, 2917, 229));
        break;
    }
    return f;
}

// A shipping label: the company's return address ("FROM:") over the ship-to address ("TO:").
std::vector<LabelField> customer_shipping(const Shared& v, int size) {
    using A = AddressBlock;
    std::vector<LabelField> f;
    // The return address and its captions and rule only while the setup prints it.
    auto shown = [] { return !SER.NOCOMPANYADDRESS; };
    // The text is chosen when the label is drawn, so a hidden caption is an empty string in a
    // field that stays in the layout. "TO:" is made here too and disappears together with "FROM:".
    auto caption = [shown](const char* text, const pr::Font& font, int x, int y) {
        LabelField c = field([shown, text] { return shown() ? std::string(text) : std::string(); }, font, x, y);
        return c;
    };
    // A rule has no text to empty, so it is hidden by the cell's when condition instead.
    auto rule = [shown](int x, int y, int w) { return LabelField{.cell = Cell{.when = shown}, .x = x, .y = y, .w = w, .rule = true}; };
    // The company name is placed on its own because its font and position differ by size; the four
    // lines under it share x 677. On the 8164 size the name starts at 302, left of its address.
    auto from = [&](const pr::Font& company, int cx, int cy, int cw, std::initializer_list<int> ys) {
        f.push_back(field([v] { return v->from.company; }, company, cx, cy, cw, 229));
        block_lines(f, v, &Values::from, {&A::address, &A::address2, &A::address3, &A::city}, kArial9, 677, ys, 3229);
    };
    // Sizes 4, 5 and 6 are the only shipping sizes, and run_labels lets no other size through for
    // a shipping run, so the default is the J8165.
    switch (size) {
    case 4:  // 8163
        f.push_back(caption("FROM:", kArial9, 198, 63));
        from(kArial10Italic, 677, 63, 3229, {240, 365, 490, 615});
        f.push_back(rule(281, 792, 3615));
        f.push_back(caption("TO:", kArial12, 281, 813));
        block_lines(f, v, &Values::ship, {&A::company, &A::address, &A::address2, &A::address3, &A::city, &A::name},
                    kArial11, 677, {833, 979, 1125, 1271, 1417, 1563}, 3229);
        f.push_back(field([v] { return v->ship.phone; }, kArial11, 677, 1708, 3229, 229));
        break;
    case 5:  // 8164: no "FROM:"
        from(kArial11Italic, 302, 1333, 3604, {1531, 1667, 1802, 1938});
        f.push_back(rule(260, 2125, 3625));
        f.push_back(caption("TO:", kArial12, 302, 2167));
        block_lines(f, v, &Values::ship, {&A::company, &A::address, &A::address2, &A::address3, &A::city, &A::name},
                    kArial11, 677, {2188, 2333, 2479, 2625, 2771, 2917}, 3229);
        f.push_back(field([v] { return v->ship.phone; }, kArial11, 677, 3063, 3229, 229));
        break;
    default:  // J8165: the name first; the values start clear of the captions, as on the 8163
        f.push_back(caption("FROM:", kArial9, 198, 292));
        from(kArial10Italic, 677, 271, 0, {458, 594, 729, 865});
        f.push_back(caption("TO:", kArial12, 292, 1385));
        block_lines(f, v, &Values::ship, {&A::name, &A::address, &A::address2, &A::address3, &A::city, &A::company},
                    kArial11, 677, {1385, 1542, 1688, 1833, 1979, 2125}, 0, 0);
        f.push_back(field([v] { return v->ship.phone; }, kArial11, 677, 2271, 2917, 229));
        break;
    }
    return f;
}

// Prints address or shipping labels for the tagged customers. GLO.STARTUP is read once at the
// start and kept in the two flags, and the layout with a bar code is never a shipping one,
// whatever the mode says.
int customer_labels(bool with_barcode) {
    auto v = std::make_shared<Values>();
    const bool shipping = !with_barcode && GLO.STARTUP == data::Startup::CustomerShippingLabels;
    const bool address = GLO.STARTUP == data::Startup::CustomerAddressLabels;
    LabelMember m;
    m.procedure = with_barcode ? "Prn:CustomerLabelwithBarCode" : "Prn:CustomerLabel";
    m.progress = "Printing Customers Address Labels";
    m.kind = data::LabelKind::Customer;
    m.primary = "CUSTOMER";
    m.key = "CUS:CustomerNo_Key";
    m.tag_list = tags::TagPosCustomers;
    m.tag_position = "CUS:CustomerNo";
    m.shipping = shipping;
    m.row = [v, shipping] {
        v->to = routines::customer_block(CUS, SET, SER);
        v->ship = routines::shipping_block(CUS, SET, SER);
        v->bars = CLIP(CUS.SUPSCSVALUE);
        // Assigned for each row, with an empty block when no return address is wanted, so the
        // fields can read it without a check of their own.
        v->from = shipping && !SER.NOCOMPANYADDRESS ? return_address() : AddressBlock{};
    };
    // The shipping flag set on the member decides which size setting run_labels reads, and the
    // same flag picks the layout here. The two must agree, since each layout knows only the sizes
    // of its class.
    m.fields = [v, shipping, with_barcode](const LabelSize& size) {
        return shipping ? customer_shipping(v, size_number(size)) : customer_address(v, size_number(size), with_barcode);
    };
    m.on_close = reset_modes;
    // Any other mode walks the tags and prints nothing.
    if (!address && !shipping) {
        m.row = {};
        // run_labels calls fields without testing it once a size is found, so an empty layout is
        // supplied where an empty function would throw. The tag list is still set, so the tags are
        // cleared as in a normal run.
        m.fields = [](const LabelSize&) { return std::vector<LabelField>{}; };
    }
    return run_labels(m);
}

// A money amount of a label: the money picture of the globals, without its leading blanks.
std::string label_money(double amount) {
    // A blank picture falls back to two decimals with a place for the sign, so 12.5 prints as
    // "12.50".
    const std::string picture = CLIP(GLO.CURRENCYNAME.str());
    return rt::LEFT(rt::FORMAT(amount, picture.empty() ? "@n-14.2" : picture));
}

// The stock labels: text, or the stock number as a Code 39 bar code.
int stock_labels(bool with_barcode) {
    struct Lines {
        std::string category, stock_no, part_no, description, bars;
        // The description's box on the label size of the run (set as its layout is made).
        const pr::Font* font = nullptr;
        // run_labels makes the layout before it starts the rows, so the font and the box are known
        // when the first description is fitted. They stay unset if no label size was found, which
        // the row function tests for.
        int width = 0, height = 0;
    };
    auto v = std::make_shared<Lines>();
    LabelMember m;
    m.procedure = with_barcode ? "Prn:InventoryLabelBarCode" : "Prn:InventoryLabel";
    m.progress = "Printing Inventory Labels";
    m.kind = data::LabelKind::Stock;
    m.primary = "STOCK";
    m.key = "STO:Catagory_Key";
    // Category, then stock number: the key puts the sub-category between them.
    m.sort_within = listing::SortWithin{.run = [] { return listing::Value(CLIP(STO.Catagory)); },
                                        .order = [] { return listing::Value(CLIP(STO.StockNo)); }};
    m.tag_list = tags::TagPosStock;
    m.tag_position = "STO:StockNo";
    m.top = 500;
    // Copies 0: as many as the item has on hand.
    m.copies_when_zero = [] { return int(std::max(0.0, double(STO.AmountInStock))); };
    m.row = [v, with_barcode] {
        auto cut = [](const std::string& s) { return rt::SUB(s, 1, 30); };
        const std::string price = label_money(STO.LabelPrice);
        if (with_barcode) {
            // There is room for two text lines above the bars, so the price takes the place of the
            // category and the short description that of the part number. A blank short
            // description falls back to the part number.
            v->category = cut(SER.ADDPRICETOINVENTORYLABELS ? "Price: " + price : "Category: " + CLIP(STO.Catagory));
            const std::string short_description = CLIP(STO.ShortDescription);
            v->part_no = cut(SER.ADDSHORTDESCRIPTIONTOSTOCKNO && !short_description.empty() ? short_description
                                                                                            : "Part #: " + CLIP(STO.PartNo));
            // Code 39 starts and stops with an asterisk, so both are part of the text. The 30
            // characters hold them and a stock number of up to 28.
            v->bars = cut("*" + CLIP(STO.StockNo) + "*");
            return;
        }
        v->category = cut("Category: " + CLIP(STO.Catagory));
        v->stock_no = cut("Stock #: " + CLIP(STO.StockNo));
        v->part_no = cut("Part #: " + CLIP(STO.PartNo));
        std::string description = CLIP(SET.USESHORTDESCRIPTION ? STO.ShortDescription : STO.Description);
        if (SER.ADDPRICETOINVENTORYLABELS) {
            // The price stays in view: a description too long for the box gives up its end.
            const std::string tail = " - Price: " + price;
            // Room for the price is kept within the 200 characters: with a price of "12.50" the
            // tail " - Price: 12.50" has 15, which leaves the description 185. The final cut to
            // 200 then does not reach the tail.
            description = rt::SUB(description, 1, std::max(0, 200 - int(tail.size())));
            if (v->font && v->width > 0) {
                // The number of whole lines that fit in the box, but at least one, so that a font
                // taller than the box still gives the fitting below a line to work with.
                const size_t lines = size_t(std::max(1, v->height / pr::line_height(v->font->face, v->font->style, v->font->size)));
                // The tail is measured together with the description, because wrapping depends on
                // the whole text and the price may itself start a new line.
                auto fits = [&](const std::string& d) { return pr::wrap(d + tail, *v->font, v->width).size() <= lines; };
                if (!fits(description)) {
                    std::string cut = description;
                    // Each pass tries the shortened text with its dots and the price. The loop
                    // also ends when nothing is left, so a price that alone is too long for the
                    // box cannot keep it running.
                    while (!cut.empty() && !fits(cut + "...")) {
                        // One character off the end (its UTF-8 continuation bytes first).
                        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();
                        if (!cut.empty()) cut.pop_back();
                    }
                    // Blanks at the new end are dropped so that the dots follow the last word
                    // directly.
                    description = CLIP(cut) + "...";
                }
            }
            description += tail;
        }
        v->description = rt::SUB(description, 1, 200);
    };
    m.fields = [v, with_barcode](const LabelSize& size) {
        const int n = size_number(size);
        std::vector<LabelField> f;
        if (with_barcode) {
            struct Band {
                int x, cy, py, by, bw, bh, points, sx, sy;
            };
            // One row per address size: the left edge, the tops of the category and part number
            // lines, the bar code box, its point size and the place of the plain stock number.
            static const Band bands[] = {{146, 104, 240, 354, 2250, 385, 24, 146, 740},
                                         {146, 83, 229, 375, 2490, 417, 28, 146, 760},
                                         {771, 83, 240, 375, 2573, 427, 28, 781, 781},
                                         {677, 240, 396, 500, 2573, 698, 48, 677, 1167}};
            const Band& b = bands[n];
            const pr::Font& font = n == 0 ? kArial9 : kArial11Regular;
            f.push_back(field([v] { return v->category; }, font, b.x, b.cy));
            f.push_back(field([v] { return v->part_no; }, font, b.x, b.py));
            // The bars fill their box, where the layout's font left room above and below them:
            // they start under the part number's line and end over the plain stock number.
            const int top = std::max(b.by, b.py + pr::line_height(font.face, font.style, font.size));
            // The box ends at its own bottom or at the plain text, whichever comes first. On size
            // 1 the box would end at 375 + 417 = 792, so the text at 760 sets the limit; on size 0
            // the box's 739 lies above the text at 740.
            const int bottom = std::min(b.by + b.bh, b.sy);
            f.push_back(field([v] { return v->bars; }, pr::Font{"Free 3 of 9", double(b.points), pr::FONT::regular}, b.x,
                              top, b.bw, bottom - top));
            f.push_back(field([v] { return v->bars; }, font, b.sx, b.sy));
            return f;
        }
        struct Band {
            int y[4], w;
        };
        static const Band bands[] = {{{21, 167, 323, 521}, 2198},
                                     {{31, 177, 323, 500}, 2479},
                                     {{21, 167, 313, 500}, 3646},
                                     {{490, 635, 781, 958}, 3646}};
        const Band& b = bands[n];
        const pr::Font& font = n == 0 ? kArial9 : kArial11;
        f.push_back(field([v] { return v->category; }, font, 167, b.y[0]));
        f.push_back(field([v] { return v->stock_no; }, font, 167, b.y[1]));
        f.push_back(field([v] { return v->part_no; }, font, 167, b.y[2]));
        // Hands the box to the row function, which shortens the description to fit it. The width
        // and height must match those of the description field below, or the text would be fitted
        // to a different box. The font is one of the constants at the top, so the pointer stays
        // valid through the run.
        v->font = &font;
        v->width = b.w;
        v->height = 427;
        LabelField description = field([v] { return v->description; }, font, 167, b.y[3], b.w, 427);
        description.cell.wrap = true;
        f.push_back(description);
        return f;
    };
    return run_labels(m);
}

// The vendor counterpart of the customer address labels: the row function fills the block and the
// bar code text, and the layout reads them. Here the name is the first line in both layouts, and
// the company part is not printed.
int vendor_labels(bool with_barcode) {
    using A = AddressBlock;
    auto v = std::make_shared<Values>();
    LabelMember m;
    m.procedure = with_barcode ? "Prn:VendorLabelwithBarCode" : "Prn:VendorLabel";
    m.progress = "Printing Vendor Labels";
    m.kind = data::LabelKind::Vendor;
    m.primary = "VENDOR";
    m.key = "VEN:Vendor_Key";
    m.tag_list = tags::TagPosVendors;
    m.tag_position = "VEN:Vendor";
    m.row = [v] {
        v->to = routines::vendor_block(VEN, SET);
        v->bars = CLIP(VEN.VUpscsValue);
    };
    m.fields = [v, with_barcode](const LabelSize& size) {
        struct Band {
            int w, ys[5];
            int bx, by, bw, bh;  // the bar code
        };
        // The zeros stand in for the bar code box, which the plain layout never reads because its
        // field is added only with a bar code.
        static const Band plain[] = {{2365, {115, 250, 396, 542, 688}, 0, 0, 0, 0},
                                     {2365, {104, 250, 396, 542, 688}, 0, 0, 0, 0},
                                     {3448, {104, 250, 396, 542, 688}, 0, 0, 0, 0},
                                     {3448, {344, 490, 635, 781, 927}, 0, 0, 0, 0}};
        static const Band bars[] = {{2365, {292, 417, 552, 688, 823}, 229, 73, 2260, 250},
                                    {2438, {240, 385, 531, 677, 823}, 219, 21, 2521, 260},
                                    {3396, {240, 385, 531, 677, 823}, 219, 31, 3396, 260},
                                    {3396, {500, 656, 813, 969, 1125}, 219, 260, 3396, 260}};
        const int n = size_number(size);
        const Band& b = (with_barcode ? bars : plain)[n];
        std::vector<LabelField> f;
        if (with_barcode)
            f.push_back(field([v] { return v->bars; }, pr::Font{"USPSTTF", 16, pr::FONT::regular}, b.bx, b.by, b.bw, b.bh));
        block_lines(f, v, &Values::to, {&A::name, &A::address, &A::address2, &A::address3, &A::city},
                    n == 0 ? kArial9 : kArial11, 219, {b.ys[0], b.ys[1], b.ys[2], b.ys[3], b.ys[4]}, b.w);
        return f;
    };
    m.on_close = reset_modes;
    return run_labels(m);
}

// A label per line of the tagged invoices: the line's stock number behind its caption, its
// description (with the unit price when the setup asks) and the quantity below.
int invoice_line_labels() {
    struct Line {
        std::string stock_no, text;
    };
    auto v = std::make_shared<Line>();
    LabelMember m;
    m.procedure = "Prn:InvoiceLabel";
    m.progress = "Printing Invoice Labels";
    m.kind = data::LabelKind::Stock;
    m.tag_list = tags::TagInvoices;
    m.top = 500;
    // INVOICE is opened beside the two files run_labels puts in front, the tag file and
    // DESCRIPTION. The primary file and key stay empty because the rows come from tagged_lines.
    m.files = {"INVOICE"};
    // Called for each tagged invoice. Clearing DEC before setting the number leaves only the
    // invoice number to position the line key.
    m.tagged_lines = LabelMember::TaggedLines{"DESCRIPTION", "DEC:InvoiceNo_Key", [](int32_t invoice) {
                                                  DEC = {};
                                                  DEC.InvoiceNo = invoice;
                                              }};
    m.row = [v] {
        v->stock_no = rt::SUB(CLIP(SER.STOCKNOSTRING) + " " + CLIP(DEC.StockNo), 1, 30);
        std::string text = CLIP(DEC.DESCRIPTION);
        if (SER.ADDPRICETOINVENTORYLABELS) text += " - " + CLIP(SER.PRICESTRING) + " " + label_money(DEC.PRICE);
        text = CLIP(rt::SUB(text, 1, 500));
        // The line break starts the quantity on a line of its own in the wrapped box, however long
        // the description above it is wrapped.
        v->text = rt::SUB(text + "\r\n" + CLIP(SER.QUANTITYSTRING) + " " + rt::number_text(DEC.QUANTITY), 1, 500);
    };
    m.fields = [v](const LabelSize& size) {
        // Where the lines sit on each size: the stock number, the text box and its size.
        struct Band {
            int sx, sy, ty, tw, th;
        };
        // One row per address size; a stock run is not a shipping one, so sizes 0 to 3 are the
        // only ones that arrive.
        static const Band bands[] = {{146, 104, 281, 2198, 635}, {135, 83, 281, 2479, 615}, {146, 63, 271, 3646, 625},
                                     {146, 365, 583, 3646, 802}};
        const int n = size_number(size);
        const Band& b = bands[n];
        const pr::Font& font = n == 0 ? kArial9 : kArial11;  // the dot-matrix size in the smaller face
        std::vector<LabelField> f;
        f.push_back(field([v] { return v->stock_no; }, font, b.sx, b.sy));
        LabelField box = field([v] { return v->text; }, font, 146, b.ty, b.tw, b.th);
        box.cell.wrap = true;
        f.push_back(box);
        return f;
    };
    return run_labels(m);
}

// The company's own address from the setup: no tag list.
int company_labels() {
    auto lines = std::make_shared<std::array<std::string, 5>>();
    LabelMember m;
    m.procedure = "Prn:UserLabel";
    m.progress = "Printing Company Labels";
    m.kind = data::LabelKind::Company;
    // With no tag list and no key, the records of SETUP themselves are the rows, and the copies
    // asked for at the prompt apply to each.
    m.primary = "SETUP";
    m.row = [lines] {
        auto& l = *lines;
        const data::TaxSystem tax = data::tax_system(SET.DISPLAYTAXTYPE);
        const std::string city = tax == data::TaxSystem::European
                                     ? CLIP(SET.ZIPCODE) + " " + CLIP(SET.CITY) + " " + CLIP(SET.STATE) + "  " + CLIP(SET.COUNTRY)
                                     : CLIP(SET.CITY) + " " + CLIP(SET.STATE) + " " + CLIP(SET.ZIPCODE) + "  " + CLIP(SET.COUNTRY);
        const std::string phone = SER.NOCOMPANYPHONENO ? std::string() : company_phone("Ph:");
        // Assigning two values also empties the other three lines, so nothing is left from an
        // earlier row when a case below fills fewer than five.
        l = {CLIP(SET.COMPANYNAME), CLIP(SET.ADDRESS)};
        // The telephone goes on the line after the city. When ADDRESS2 and ADDRESS3 are both
        // filled the city takes the fifth line and the telephone is left off; the Canadian layouts
        // skip both address lines and so have room for it.
        if (tax == data::TaxSystem::CanadianGstPst || tax == data::TaxSystem::CanadianHst)
            l[2] = CLIP(SET.CITY) + " " + CLIP(SET.STATE), l[3] = CLIP(SET.ZIPCODE) + "  " + CLIP(SET.COUNTRY), l[4] = phone;
        else if (CLIP(SET.ADDRESS2).empty())
            l[2] = city, l[3] = phone;
        else if (CLIP(SET.ADDRESS3).empty())
            l[2] = CLIP(SET.ADDRESS2), l[3] = city, l[4] = phone;
        else
            l[2] = CLIP(SET.ADDRESS2), l[3] = CLIP(SET.ADDRESS3), l[4] = city;
        // Every line is cut to 40 characters except the last, which may have 53, whichever of city
        // and telephone it holds.
        for (size_t i = 0; i < l.size(); ++i) l[i] = CLIP(rt::SUB(l[i], 1, i == 4 ? 53 : 40));
    };
    m.fields = [lines](const LabelSize& size) {
        const int n = size_number(size);
        const int first = n == 3 ? 344 : 125;
        // The second row is for size 3 alone and is picked by using the comparison n == 3 as an
        // index. The last line then sits at 344 + 583 = 927 there and at 125 + 542 = 667 on the
        // other sizes.
        static const int steps[2][5] = {{0, 135, 271, 406, 542}, {0, 146, 291, 437, 583}};
        std::vector<LabelField> f;
        for (size_t i = 0; i < 5; ++i) {
            const int x = n == 0 && i == 1 ? 146 : 156;
            // Read as a chain: sizes 0 and 1 get 2365; size 2 gets 3521 for its first four lines;
            // the fifth line of size 2 and all lines of size 3 get 3646.
            const int w = n < 2 ? 2365 : n == 2 && i < 4 ? 3521 : 3646;
            f.push_back(field([lines, i] { return (*lines)[i]; }, kArial9, x, first + steps[n == 3][i], w, 156));
        }
        return f;
    };
    return run_labels(m);
}

const bool registered = [] {
    // The lambdas capture nothing, so they convert to plain function pointers. The registered
    // closure copies that pointer, which lets this table be a local one.
    const std::pair<const char*, int (*)()> members[] = {
        {"PRN:CUSTOMERLABEL", [] { return customer_labels(false); }},
        {"PRN:CUSTOMERLABELWITHBARCODE", [] { return customer_labels(true); }},
        {"PRN:INVENTORYLABEL", [] { return stock_labels(false); }},
        {"PRN:INVENTORYLABELBARCODE", [] { return stock_labels(true); }},
        {"PRN:VENDORLABEL", [] { return vendor_labels(false); }},
        {"PRN:VENDORLABELWITHBARCODE", [] { return vendor_labels(true); }},
        {"PRN:USERLABEL", [] { return company_labels(); }},
        {"PRN:INVOICELABEL", [] { return invoice_line_labels(); }},
    };
    for (const auto& [name, fn] : members) {
        // The company's labels need no selection: the menu starts them itself.
        const bool company = std::string(name) == "PRN:USERLABEL";
        rt::register_procedure({name, company ? "Reports|Labels" : "", company ? "Company Address Labels..." : "",
                                [fn] { fn(); }});
    }
    return true;
}();

}  // namespace
}  // namespace reports::labels
