// The envelopes: one page per tagged customer, the page the envelope's own size. Seven sizes,
// each upright and landscape ("reverse"), are one table; the members differ only in their row.
#include "reports/labels/envelopes.h"

#include <memory>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/routines/win_routine.h"
#include "data/tags/tag_files.h"
#include "data/tax/tax_system.h"
#include "platform/rt/print/paper.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "reports/labels/label_run.h"

namespace reports::labels {

using namespace listing;

namespace {

// Millimetres to thousandths of an inch. Adding 0.5 before the cut to int rounds to the nearest,
// which holds for the non-negative values used here: 64 mm is 2519.69 and becomes 2520.
constexpr int mm(double v) { return int(v * 1000.0 / 25.4 + 0.5); }

// A place on the envelope in thousandths of an inch, from the envelope's own units.
struct Place {
    int delivery_x, barcode_y, name_y;
};

}  // namespace

// Built on the first call and kept for the life of the program. The registration below keeps
// references to its elements, so the vector must not grow or be rebuilt afterwards.
const std::vector<Envelope>& envelopes() {
    static const std::vector<Envelope> table = [] {
        struct Size {
            const char* suffix;
            int paper;
            bool metric;
            Place upright, reverse;
        };
        const Size sizes[] = {
            {"10", 20, false, {3500, 1906, 3594}, {2979, 1823, 3594}},
            {"09", 19, false, {2979, 1698, 3365}, {2979, 1698, 3365}},
            {"11", 21, false, {3417, 1990, 4094}, {3417, 1990, 4094}},
            {"14", 23, false, {3979, 2438, 4563}, {3979, 2438, 4563}},
            {"DL", 27, true, {64, 41, 95}, {64, 41, 95}},
            {"C5", 28, true, {67, 79, 144}, {67, 79, 144}},
            {"C6", 31, true, {36, 43, 99}, {36, 44, 99}},
        };
        std::vector<Envelope> t;
        for (const Size& s : sizes)
            for (bool reverse : {false, true}) {
                Place p = reverse ? s.reverse : s.upright;
                // Only the metric rows are converted, the others are in thousandths already. C5
                // upright, {67, 79, 144}, becomes {2638, 3110, 5669}.
                if (s.metric) p = {mm(p.delivery_x), mm(p.barcode_y), mm(p.name_y)};
                const std::string name = std::string(reverse ? "PRN:ENVELOPEREVERSENO" : "PRN:ENVELOPENO") + s.suffix;
                t.push_back({name, s.paper, reverse, p.delivery_x, p.barcode_y, p.name_y});
            }
        return t;
    }();
    return table;
}

namespace {

// The company's return address, once per run: five lines by the tax system.
std::vector<std::string> return_lines() {
    using rt::CLIP;
    const data::TaxSystem tax = data::tax_system(SET.DISPLAYTAXTYPE);
    const bool european = tax == data::TaxSystem::European;
    const std::string city = european ? CLIP(SET.CITY) + " " + CLIP(SET.COUNTY) + " " + CLIP(SET.ZIPCODE) + " " +
                                            CLIP(SET.STATE) + "  " + CLIP(SET.COUNTRY)
                                      : CLIP(SET.CITY) + " " + CLIP(SET.STATE) + " " + CLIP(SET.ZIPCODE) + "  " +
                                            CLIP(SET.COUNTRY);
    std::vector<std::string> l(5);
    l[0] = CLIP(SET.COMPANYNAME).substr(0, 40);
    l[1] = CLIP(SET.ADDRESS);
    // The Canadian layouts give the postal code and country a line of their own and leave ADDRESS2
    // and ADDRESS3 out. Otherwise the city line follows the last address line in use, and ADDRESS3
    // is looked at only when ADDRESS2 is filled.
    if (tax == data::TaxSystem::CanadianGstPst || tax == data::TaxSystem::CanadianHst) {
        l[2] = CLIP(SET.CITY) + " " + CLIP(SET.STATE);
        l[3] = CLIP(SET.ZIPCODE) + "  " + CLIP(SET.COUNTRY);
    } else if (!CLIP(SET.ADDRESS2).empty()) {
        l[2] = CLIP(SET.ADDRESS2);
        if (!CLIP(SET.ADDRESS3).empty()) l[3] = CLIP(SET.ADDRESS3), l[4] = city;
        else l[3] = city;
    } else {
        l[2] = city;
    }
    // The company name was cut to 40 above, so the loop starts at 1. The last line may run to 53
    // characters, the others to 40.
    for (size_t i = 1; i < l.size(); ++i) l[i] = l[i].substr(0, i == 4 ? 53 : 40);
    return l;
}

Cell gap(int height) {
    return Cell{.value = [] { return Value(std::string()); }, .height = height};
}

}  // namespace

// Lays the envelope out as a listing of two columns of stacked cells: the return address and the
// name line on the left, the bar code over the delivery address from delivery_x on. The row
// function fills Values for each customer and the cells' lambdas read them from the same shared
// pointer.
int print_envelopes(const Envelope& e) {
    struct Values {
        std::vector<std::string> from = std::vector<std::string>(5);
        routines::AddressBlock to;
        std::string bars;
        bool from_done = false;
    };
    auto v = std::make_shared<Values>();
    const rt::print::PaperSize paper = rt::print::paper_size(e.paper);
    const int across = std::max(paper.width, paper.height), down = std::min(paper.width, paper.height);
    const int inset = 521;

    Listing l;
    l.procedure = e.procedure;
    l.progress = "Printing Envelopes";
    l.primary = "CUSTOMER";
    l.key = "CUS:CustomerNo_Key";
    l.filter = FilterKind::Tagged;
    l.tag_list = tags::TagPosCustomers;
    l.tag_position = "CUS:CustomerNo";
    l.clears_tags = true;
    l.paper = e.paper;
    l.landscape = true;  // the envelope long side across, as it is addressed
    l.captions_in_header = false;
    l.empty_page = false;
    l.labels = Labels{.across = 1, .width = across, .height = down, .left = 0, .top = 0,
                      .sheet_width = across, .sheet_height = down, .inset = inset};
    l.row = [v] {
        // Built at the first row and then reused. The five strings stay empty unless
        // SER.REMOVERETURNADDRESS is nonzero.
        if (!v->from_done) {
            v->from_done = true;
            if (SER.REMOVERETURNADDRESS) v->from = return_lines();
        }
        v->to = routines::customer_block(CUS, SET, SER);
        v->bars = rt::CLIP(CUS.SUPSCSVALUE);
    };
    auto from = [v](size_t i) { return text([v, i] { return v->from[i]; }, 11, 160, false); };
    // This column starts at the inset, so its width is what remains up to delivery_x: 3500 - 521 =
    // 2979 for the upright "10" row, and the front column then begins at 3500.
    Column back{.width = e.delivery_x - inset};
    back.cell = gap(250);
    Cell company = text([v] { return v->from[0]; }, 14, 198);
    company.font->style = rt::print::FONT::bold | rt::print::FONT::italic;
    // The last gap brings the name line down to name_y by taking off the heights above it: 250 +
    // 198 + 4 * 160 = 1088, so a name_y of 3594 leaves 2506. A height changed above must change in
    // this sum too.
    back.below = {company, from(1), from(2), from(3), from(4), gap(e.name_y - 250 - 198 - 4 * 160),
                  text([v] { return v->to.name; }, 11, 190, false)};
    Column front{.width = across - e.delivery_x};
    front.cell = gap(e.barcode_y);
    Cell bars = barcode([v] { return v->bars; }, "USPSTTF", 16);
    bars.height = 240;
    bars.when = [] { return SER.UPSCSVALUE != 0; };
    front.below = {bars};
    for (auto part : {&routines::AddressBlock::company, &routines::AddressBlock::address,
                      &routines::AddressBlock::address2, &routines::AddressBlock::address3, &routines::AddressBlock::city})
        front.below.push_back(text([v, part] { return (v->to).*part; }, 11, 167, false));
    // Without a company the name moves up into the company line (the block says so).
    l.columns = {back, front};
    return run(l);
}

namespace {

// Each lambda holds a reference into the static table, not to a copy of the row, so one registered
// procedure stays tied to one table element.
const bool registered = [] {
    for (const Envelope& e : envelopes()) rt::register_procedure({e.procedure, "", "", [&e] { print_envelopes(e); }});
    return true;
}();

}  // namespace
}  // namespace reports::labels
