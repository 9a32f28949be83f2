// The windows' words of each tax system.
#include <array>
#include <utility>

#include "data/tax/tax_system.h"

namespace data {
namespace {

using enum TaxSystem;

// Checks and states, as the windows' layouts say them.
constexpr WindowWords kUnitedStates{
    .check = "Check",
    .check_column = "Check #",
    .state_column = "ST",
    .chosen_state_column = "ST",
    .rep_state_column = "State",
    .counties = true,
};
// Cheques and provinces.
constexpr WindowWords kElsewhere{
    .check = "Cheque",
    .check_column = "Cheque #",
    .check_tab = "&Cheque #",
    .check_tab_reverse = "&Cheque # \xC2\xAB",
    .check_tab_tip = "Sort Cheques by Cheque #...",
    .checks_total = "Cheques",
    .checks_count = "# of Cheques",
    .check_search = "Search by Cheque #:",
    .check_book_button = "Che&que Book",
    .check_book_tip = "Start Cheque Book...",
    .expense_check_prompt = "Che&que #",
    .state_column = "PROV",
    .chosen_state_column = "ST",
    .rep_state_column = "PROV",
    .city_tab = "&City and Prov",
    .region = "Province",
    .rep_state_prompt = "Prov:",
    .counties = false,
};

// The base arrives by value, so each call fills the four form texts on its own copy and the two
// shared constants stay as they are. A system that skips this call keeps those texts empty, which
// tells the forms to keep their layout.
constexpr WindowWords with_form(WindowWords w, std::string_view rate, std::string_view number, std::string_view no_tax,
                                std::string_view state) {
    w.rate_prompt = rate;
    w.number_prompt = number;
    w.no_tax_box = no_tax;
    w.state_prompt = state;
    return w;
}

// Other has to stay the last row, because row() falls back to the last entry. It takes the cheque
// and province words without form texts.
constexpr std::array<std::pair<TaxSystem, WindowWords>, 7> kWindowWords{{
    {CanadianGstPst, [] {
         // with_form() sets only the form texts, so the "ST" that kElsewhere holds for the
         // picker's column is replaced separately.
         WindowWords w = with_form(kElsewhere, "PST Tax Rate:", "PST #:", " Do not charge PST.", "PROV:");
         w.chosen_state_column = "PROV";
         return w;
     }()},
    {CanadianHst, with_form(kElsewhere, "HST Tax Rate:", "HST #:", "Do Not Charge HST", "PROV:")},
    {UnitedStates, with_form(kUnitedStates, "State Tax Rate:", "Tax #:", "Do Not Charge Tax", "ST:")},
    {European, with_form(kElsewhere, "VAT Tax Rate:", "VAT #:", "Do Not Charge VAT", "PROV:")},
    {International, with_form(kElsewhere, "GST Tax Rate:", "GST #:", "Do Not Charge GST", "PROV:")},
    {Australia, with_form(kElsewhere, "GST Tax Rate:", "GST #:", "Do Not Charge GST", "PROV:")},
    {Other, kElsewhere},
}};

// The report setup's two tabs of headers. The alternate tab differs where it asks for other
// numbers than the main one.
constexpr ReportTaxPrompts kGstPst{"PST:", true, false, "", "GST #:", "PST #:", true, "PST:", ""};
constexpr ReportTaxPrompts kHst{"HST:", false, false, "", "HST #:", "", false, "", ""};
constexpr ReportTaxPrompts kVat{"VAT:", false, false, "", "VAT #:", "", false, "", ""};
// The second row is switched on here for the county tax, not GST, so it needs its own caption; the
// empty first and number prompts keep the layout's.
constexpr ReportTaxPrompts kStates{"", true, true, "County Tax:", "", "", true, "", ""};
constexpr ReportTaxPrompts kGst{"GST:", false, false, "", "", "", false, "", ""};
constexpr ReportTaxPrompts kAustralia{"GST:", false, false, "", "ACN #:", "ABN #:", false, "ABN:", ""};

// Derives the alternate tab from the main one. An empty number or abn_prompt means "as on the main
// tab", so this function cannot blank either. For CanadianGstPst the number prompt stays "GST #:"
// while "PST #:" becomes "PST:".
constexpr ReportTaxPrompts alternate(ReportTaxPrompts p, std::string_view number, std::string_view abn_prompt,
                                     std::string_view abn_always) {
    if (!number.empty()) p.number_prompt = number;
    if (!abn_prompt.empty()) p.abn_prompt = abn_prompt;
    p.abn_always = abn_always;
    // The main tab's replacement word, such as "ABN:", is dropped; on this tab only abn_always can
    // set that caption.
    p.abn_word = "";
    return p;
}

// Other comes last here too, and its false flag marks the empty prompts as not to be used.
constexpr std::array<std::pair<TaxSystem, ReportSetupWords>, 7> kReportSetupWords{{
    {CanadianGstPst, {true, kGstPst, alternate(kGstPst, "", "PST:", "PST:")}},
    {CanadianHst, {true, kHst, kHst}},
    {UnitedStates, {true, kStates, kStates}},
    {European, {true, kVat, kVat}},
    {International, {true, kGst, alternate(kGst, "GST #:", "", "")}},
    {Australia, {true, kAustralia, alternate(kAustralia, "", "", "ABN:")}},
    {Other, {false, {}, {}}},
}};

// Returns a reference into the table, not a copy, so the table must outlive the caller's use; both
// tables here have static storage.
template <class T, size_t N>
const T& row(const std::array<std::pair<TaxSystem, T>, N>& table, TaxSystem system) {
    for (const auto& [s, words] : table)
        if (s == system) return words;
    // Reached only by a value that has no row; the table must not be empty.
    return table.back().second;
}

}  // namespace

const WindowWords& window_words(TaxSystem system) { return row(kWindowWords, system); }
const ReportSetupWords& report_setup_words(TaxSystem system) { return row(kReportSetupWords, system); }

}  // namespace data
