#include "reports/pricesheets/price_sheets.h"

#include <array>
#include <filesystem>
#include <memory>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "data/tax/tax_system.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"

namespace reports::pricesheets {

using namespace listing;

const std::vector<PriceSheet>& price_sheets() {
    using By = PriceSheet::By;
    static const std::vector<PriceSheet> table = [] {
        struct Base {
            const char* name;
            const char* title;
            const char* progress;
            const char* key;
            By by;
        };
        const Base bases[] = {
            {"STOCKNO", "Price Listing - Stock #", "Printing Inventory Price Sheet by Stock #", "STO:StockNo_Key", By::StockNo},
            {"MANUFACTURER", "Price Listing - Manufacturer", "Printing Inventory Price Sheet by Manufacturer",
             "STO:Manufactur_Key", By::Manufacturer},
            {"DESCRIPTION", "Price Listing - Description", "Printing Inventory Price Sheet by Description",
             "STO:Description_Key", By::Description},
            {"CATEGORY", "Price Listing - Category", "Printing Inventory Price Sheet by Category", "STO:Catagory_Key",
             By::Category},
        };
        std::vector<PriceSheet> t;
        for (bool landscape : {true, false})
            for (const Base& b : bases)
                t.push_back({std::string("PRN:INVENTORYPRICESHEET") + b.name + (landscape ? "" : "PORTRAIT"), b.title,
                             b.progress, b.key, b.by, landscape});
        return t;
    }();
    return table;
}

std::string catalog_path() { return (std::filesystem::current_path() / "Pdf" / "Catalog.pdf").string(); }

namespace {

// The letterhead: company, street, the address by the tax system, phone, e-mail and web.
std::vector<std::string> letterhead() {
    using rt::CLIP;
    const data::TaxSystem tax = data::tax_system(SET.DISPLAYTAXTYPE);
    std::vector<std::string> l = {CLIP(SET.COMPANYNAME), CLIP(SET.ADDRESS)};
    if (tax == data::TaxSystem::CanadianGstPst || tax == data::TaxSystem::CanadianHst) {
        l.push_back(CLIP(SET.CITY) + " " + CLIP(SET.STATE));
        l.push_back(CLIP(SET.ZIPCODE) + " " + CLIP(SET.COUNTRY));
    } else {
        if (!CLIP(SET.ADDRESS2).empty()) {
            l.push_back(CLIP(SET.ADDRESS2));
            if (!CLIP(SET.ADDRESS3).empty()) l.push_back(CLIP(SET.ADDRESS3));
        }
        l.push_back(tax == data::TaxSystem::European ? CLIP(SET.CITY) + " " + CLIP(SET.COUNTY) + " " + CLIP(SET.ZIPCODE) +
                                                           " " + CLIP(SET.STATE) + "  " + CLIP(SET.COUNTRY)
                                                     : CLIP(SET.CITY) + " " + CLIP(SET.STATE) + " " + CLIP(SET.ZIPCODE) +
                                                           "  " + CLIP(SET.COUNTRY));
    }
    if (!CLIP(SET.PHONENO).empty())
        l.push_back(CLIP(SER.PHONESTRING) + " " + CLIP(SET.PHONENO) +
                    (CLIP(SET.FAXNO).empty() ? std::string() : " / Fax: " + CLIP(SET.FAXNO)));
    else if (!CLIP(SET.FAXNO).empty())
        while (l.size() < 6) l.push_back({});  // e-mail and web keep the last two lines
    l.push_back(CLIP(SET.EMAILADDRESS));
    l.push_back(CLIP(SET.WEBSITEADDRESS));
    l.resize(8);
    for (size_t i = 0; i < l.size(); ++i) l[i] = l[i].substr(0, i == 0 ? 50 : 65);
    return l;
}

struct RunState {
    std::vector<std::string> head = std::vector<std::string>(8);
    std::vector<int> levels;  // the price levels chosen, in the order A to F
    bool australia = false;
    bool pdf = false;
    bool mailed = false;
    double rate = 0;
    std::array<double, 6> price{};
    std::array<std::string, 6> name{};
};

}  // namespace

Listing price_sheet(const PriceSheet& s) {
    auto st = std::make_shared<RunState>();
    Listing l;
    l.procedure = s.procedure;
    l.title = s.title;
    l.progress = s.progress;
    l.file_word = "TagFilePos_";
    l.primary = "STOCK";
    l.key = s.key;
    l.filter = FilterKind::Tagged;
    l.tag_list = tags::TagPosStock;
    l.tag_position = "STO:StockNo";
    l.clears_tags = true;
    l.landscape = s.landscape;
    l.rule_per_row = true;  // under each item (by stock number or description)
    for (int i = 0; i < 8; ++i) {
        Cell c{.value = [st, i] { return Value(st->head[i]); }};
        if (i == 0) c.font = rt::print::Font{"Arial", 12, rt::print::FONT::bold | rt::print::FONT::italic};
        l.head_lines.push_back(c);
    }
    l.legend_in_footer = true;
    l.legend_of = [] {
        const bool australia = data::tax_system(SET.DISPLAYTAXTYPE) == data::TaxSystem::Australia;
        return australia ? std::string("Prices Include Local Tax.") : std::string();
    };
    l.on_open = [st] {
        st->head = letterhead();
        st->australia = data::tax_system(SET.DISPLAYTAXTYPE) == data::TaxSystem::Australia;
        st->rate = SET.CUSTOMERTAXRATE;
        const uint8_t flags[] = {SER.PRINTPRICEA, SER.PRINTPRICEB, SER.PRINTPRICEC,
                                 SER.PRINTPRICED, SER.PRINTPRICEE, SER.PRINTPRICEF};
        st->levels.clear();
        for (int i = 0; i < 6; ++i)
            if (flags[i]) st->levels.push_back(i);
    };
    l.row = [st] {
        const double retail[] = {STO.Retail, STO.Retail2, STO.Retail3, STO.Retail4, STO.Retail5, STO.Retail6};
        const std::string* names[] = {&STO.Price1, &STO.Price2, &STO.Price3, &STO.Price4, &STO.Price5, &STO.Price6};
        for (size_t row = 0; row < 6; ++row) {
            if (row >= st->levels.size()) {
                st->price[row] = 0, st->name[row].clear();
                continue;
            }
            const int level = st->levels[row];
            st->price[row] = st->australia ? data::tax_inclusive(retail[level], st->rate) : retail[level];
            st->name[row] = (rt::CLIP(*names[level]) + ":").substr(0, 10);
        }
    };
    if (s.landscape) {
        l.image = [] { return Value(rt::CLIP(STO.ItemPicture)); };
        l.image_width = l.image_height = 1258;
        l.image_caption = "Picture";
        l.image_gap = 300;  // the prices stand clear of the picture
    }
    // The title stands under the letterhead, at the left of the headings: the first column has none.
    l.title_under_head = true;
    const bool wide = s.landscape;
    const bool by_description = s.by == PriceSheet::By::Description;
    // The headings stand over the middle of their columns, clear of the title at the left.
    Column stock{.caption = by_description ? "Stock #" : "", .width = 1600, .cell = {.field = "STO:StockNo", .picture = "@s20"},
                 .caption_centered = true};
    Column description{.caption = by_description ? "" : "Description", .width = wide ? 4200 : 3500,
                       .cell = {.field = "STO:Description", .wrap = true}, .caption_centered = true};
    // A price row shows when its own price is not zero.
    Column names{.caption = "Price(s)", .width = 900};
    Column prices{.width = 1100};
    for (int row = 0; row < 6; ++row) {
        auto shown = [st, row] { return st->price[row] != 0; };
        Cell name{.value = [st, row] { return Value(st->name[row]); }, .name = "?RETAILLABEL" + std::to_string(row + 1),
                  .when = shown};
        Cell price{.value = [st, row] { return Value(st->price[row]); }, .picture = kMoney,
                   .name = "?RETAIL" + std::to_string(row + 1), .when = shown};
        if (row == 0) names.cell = name, prices.cell = price;
        else names.below.push_back(name), prices.below.push_back(price);
    }
    if (by_description) l.columns = {description, stock, names, prices};
    else l.columns = {stock, description, names, prices};
    // Every tagged item is listed: those the order's key leaves out (a blank description or
    // manufacturer) come first, as a blank sorts.
    l.blank_keys_first = true;
    auto sub_category = [] { return rt::CLIP(STO.SubCatagory).empty() ? std::string("NONE") : rt::CLIP(STO.SubCatagory); };
    switch (s.by) {
    case PriceSheet::By::Manufacturer:
        // A rule under each maker's items, which come in stock number order.
        l.rule_per_row = false;
        l.groups = {{.field = "STO:Manufactur", .sums = false, .rule = true}};
        l.sort_within = SortWithin{.run = [] { return Value(rt::CLIP(STO.Manufactur)); },
                                   .order = [] { return Value(rt::CLIP(STO.StockNo)); }};
        break;
    case PriceSheet::By::Category:
        // An empty sub-category is listed as "NONE", with the items of that name beside it.
        l.rule_per_row = false;
        l.groups = {{.field = "STO:Catagory", .header = "Category:", .sums = false, .rule = true},
                    {.key = [sub_category] { return Value(rt::CLIP(STO.Catagory) + "\x1f" + sub_category()); },
                     .header = "Sub Category:",
                     .label = [sub_category] { return Value(sub_category()); },
                     .sums = false}};
        break;
    default: break;
    }
    // The catalog: the setup's "print only PDF" is read once the run has read the setup. It is
    // mailed only when the company setup sends catalogs as attachments; otherwise it is only written.
    l.pdf_path = [st] {
        if (SER.PRINTONLYPDF) GLO.SENDEMAIL = 1;
        st->pdf = GLO.SENDEMAIL != 0;
        return st->pdf ? catalog_path() : std::string();
    };
    // The mail goes only with a catalog this run wrote.
    l.on_printed = [st] {
        if (!st->pdf || !SET.MAKEPDF) return;
        st->mailed = true;
        rt::start_procedure("WIN:EMAILCUSTOMERCATALOGTAGGED");
    };
    l.on_close = [st] {
        // The switch is this run's: a later price sheet prints again.
        GLO.SENDEMAIL = 0;
        if (st->pdf && SET.MAKEPDF && !st->mailed)
            rt::MESSAGE("The catalog was not written, so it is not e-mailed.", "Catalog", rt::Icon::Exclamation);
    };
    return l;
}

namespace {

const bool registered = [] {
    for (const PriceSheet& s : price_sheets())
        rt::register_procedure({s.procedure, "", "", [&s] { run(price_sheet(s)); }});
    return true;
}();

}  // namespace
}  // namespace reports::pricesheets
