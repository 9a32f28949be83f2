/*
 * Works out the texts, fonts and paths that printed documents share, and marks stored documents
 * once they have gone out. The text helpers clip dictionary fields and leave out blank ones, and
 * the tax system decides how the town line is put together. Marking goes through a MarkedFile: the
 * public functions open its manager, mark_open reads, sets and updates one record, then the
 * manager is closed again.
 */
#include "reports/docparts/document_parts.h"

#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/managers/managers.h"
#include "data/tags/tag_files.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/numbers.h"
#include "platform/rt/print/fonts.h"
#include "platform/rt/print/report.h"
#include "platform/rt/strings.h"

namespace reports::docparts {

using rt::CLIP;

// Measures the trimmed text in the control's own face and style. Text still too wide at 6 points
// keeps 6, and a starting size of 6 or less is used as given.
void fit_font(rt::print::Control& c, const std::string& text, double size) {
    const rt::print::Font f = c.font();
    const std::string shown = rt::trim(text);
    const double room = c.width() - 10;  // a hair of white on either side
    while (size > 6 && rt::print::text_width(f.face, f.style, size, shown) > room) size -= 0.5;
    c.set_font(f.face, size, f.color, f.style);
}

std::string join_words(std::initializer_list<std::string> parts, const char* sep) {
    std::string out;
    for (const auto& p : parts) {
        std::string c = CLIP(p);
        if (c.empty()) continue;
        if (!out.empty()) out += sep;
        out += c;
    }
    return out;
}

std::string trimmed(const std::string& s) {
    auto b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

Letterhead letterhead(const SetUpRecord& set, const SetRepRecord& ser) {
    Letterhead h;
    const Tax sys = tax_system(set.DISPLAYTAXTYPE);
    h.company = CLIP(set.COMPANYNAME);
    std::vector<std::string> lines;
    lines.push_back(CLIP(set.ADDRESS));
    if (canadian(sys)) {
        lines.push_back(join_words({set.CITY, set.STATE}));
        lines.push_back(join_words({set.ZIPCODE, set.COUNTRY}));
    } else {
        // Address 3 counts only beneath an address 2. The fullest block is three address lines,
        // town, phone, e-mail and web, which exactly fills the seven slots.
        if (!CLIP(set.ADDRESS2).empty()) {
            lines.push_back(CLIP(set.ADDRESS2));
            if (!CLIP(set.ADDRESS3).empty()) lines.push_back(CLIP(set.ADDRESS3));
        }
        std::string town = sys == Tax::European ? join_words({set.CITY, set.COUNTY, set.ZIPCODE, set.STATE})
                                                : join_words({set.CITY, set.STATE, set.ZIPCODE});
        if (!CLIP(set.COUNTRY).empty()) town += (town.empty() ? "" : "  ") + CLIP(set.COUNTRY);
        lines.push_back(town);
    }
    const bool phone = !CLIP(set.PHONENO).empty(), fax = !CLIP(set.FAXNO).empty();
    if (phone) lines.push_back(CLIP(ser.PHONESTRING) + " " + CLIP(set.PHONENO) + (fax ? " / Fax: " + CLIP(set.FAXNO) : ""));
    if (fax && !phone) {
        // No phone line: the e-mail and web lines keep their places at the foot of the block.
        for (size_t i = 0; i < lines.size() && i < 5; ++i) h.lines[i] = lines[i];
        // At most four lines have been pushed by now, so slots 5 and 6 are free and the slots
        // between stay blank.
        h.lines[5] = CLIP(set.EMAILADDRESS);
        h.lines[6] = CLIP(set.WEBSITEADDRESS);
        return h;
    }
    lines.push_back(CLIP(set.EMAILADDRESS));
    lines.push_back(CLIP(set.WEBSITEADDRESS));
    for (size_t i = 0; i < lines.size() && i < 7; ++i) h.lines[i] = lines[i];
    return h;
}

void ship_to_lines(const ShipTo& s, Tax sys, std::string out[7]) {
    std::string name = CLIP(s.name), company = CLIP(s.company), a1 = CLIP(s.address), a2 = CLIP(s.address2),
                a3 = CLIP(s.address3), town;
    switch (sys) {
    case Tax::CanadianGstPst:
    case Tax::CanadianHst:
        a2 = join_words({s.city, s.state});
        a3 = join_words({s.zip, s.country});
        break;
    case Tax::UnitedStates:
    case Tax::Australia: {
        // The state is cut or padded to three characters, so "TX" leaves two spaces before the
        // zip; the outer CLIP drops what blank fields leave at the end.
        std::string state = s.state;
        state.resize(3, ' ');
        town = CLIP(CLIP(s.city) + " " + state + " " + CLIP(s.zip) + " " + CLIP(s.country));
        break;
    }
    case Tax::European: town = join_words({s.city, s.county, s.zip, s.country}); break;
    case Tax::International: town = join_words({s.zip, s.city, s.country}); break;
    default: break;
    }
    if (company.empty()) company = name, name.clear();
    // The town closes up under the address: with address 2 blank it takes that slot, with only
    // address 3 blank it takes that one, and with both filled it keeps its own. Canadian addresses
    // arrive here with no town, their city and zip lines being in the two slots already.
    if (a2.empty()) a2 = town, a3.clear(), town.clear();
    else if (a3.empty()) a3 = town, town.clear();
    out[0] = company, out[1] = a1, out[2] = a2, out[3] = a3, out[4] = town, out[5] = name;
    out[6] = CLIP(s.phone);
}

// Rounding to four decimals removes binary noise from the multiplication: 0.07 * 100 is
// 7.000000000000001 in a double and becomes 7.
std::string rate_caption(const std::string& caption, double fraction) {
    return CLIP(caption) + " " + rt::number_text(rt::ROUND(fraction * 100, 0.0001)) + "%";
}

std::string pdf_path(const data::DocumentKind& kind, int32_t number) {
    return (std::filesystem::current_path() / "Pdf" / data::pdf_file_name(kind, number)).string();
}

std::string procedure_name(const char* prefix, const data::DocumentKind& kind, const char* suffix) {
    std::string name = prefix;
    for (const char* c = kind.name; *c; ++c)
        if (*c != ' ') name += *c;
    return name + suffix;
}

rt::file::File& thread_file(data::FileId id) { return data::find_file(data::file_decl(id).label)->file(); }

namespace {

// The record is read on the file's manager, which the caller opened.
bool mark_open(const MarkedFile& f, int32_t no, const char* status) {
    if (!f.fetch(f.manager, no)) return false;
    f.set(status);
    f.manager->Update();
    return true;
}

}  // namespace

void mark_document(const MarkedFile& f, int32_t no, const char* status) {
    if (f.manager->Open() != abc::Level::Benign) return;
    mark_open(f, no, status);
    f.manager->Close();
}

void mark_printed(const MarkedFile& f, int32_t list, const std::set<int32_t>& printed) {
    std::vector<int32_t> tags;
    for (int32_t t = FSTTAG_(list); t != 0; t = NXTTAG_(list)) tags.push_back(t);
    if (f.manager->Open() != abc::Level::Benign) return;
    std::vector<int32_t> gone;
    {
        // The inner block ends the transaction before the manager closes the file.
        abc::Transaction tx(nullptr, {f.file});
        int n = 0;
        for (int32_t t : tags) {
            if (++n % 10 == 0) std::this_thread::yield();
            // With tags 3, 5 and 9, pages made for 3 and 9, and document 9 gone, 3 is marked, 5 is
            // left alone and 9 is noted for removal.
            if (printed.count(t) && !mark_open(f, t, "P")) gone.push_back(t);
        }
        if (tx) tx.commit();
    }
    f.manager->Close();
    for (int32_t t : gone) CLRTAG_(list, t);
}

}  // namespace reports::docparts
