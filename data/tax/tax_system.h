#pragma once
// The company's tax system, named by the setup's text (SET.DISPLAYTAXTYPE). Windows, documents
// and listings decide their tax rules, captions and columns from this one table; nothing compares
// the setup's text itself.
#include <string>
#include <string_view>

namespace data {

enum class TaxSystem { CanadianGstPst, CanadianHst, UnitedStates, European, International, Australia, Other };

// "Canadian (GST/PST)" -> CanadianGstPst ...; blanks after the text are ignored; any other text is Other.
TaxSystem tax_system(std::string_view setup_text);
// The setup's text of a tax system ("" for Other).
std::string_view tax_system_name(TaxSystem system);
// The setup's texts of the six systems in alphabetical order, between bars: the setup's choices.
std::string tax_system_choices();

// What a tax system charges and how a document shows it.
struct TaxSystemInfo {
    TaxSystem system;
    std::string_view name;         // the setup's text
    std::string_view tax_caption;  // the caption of the first tax ("PST", "HST", "State Tax", "VAT", "GST")
    bool gst;                      // a second tax, GST, beside the first
    bool county_city;              // county and city taxes beside the first
    bool tax_in_price;             // sales prices include the tax; the total adds none
    std::string_view shipping;     // "Shipping" or "Delivery"
    std::string_view ship;         // "Ship" or "Deliver" (the verb of the address captions)
    std::string_view state_word;   // the documents' caption of the first tax ("PST:", "Tax:" ...; "" for Other)
    std::string_view second_word;  // stored with it: the GST or county caption ("GST:", "County:"; "" none)
    std::string_view shipped;      // "Shipped" or "Delivered"
    std::string_view shipments;    // the total of the charges: "Shipping" or "Deliveries"
    // The company setup's prompts: the first rate, the second ("" none), the company's tax
    // number, the second number ("" none) and the state of an address ("ST:" or "PROV:").
    std::string_view rate_prompt;
    std::string_view second_rate_prompt;
    std::string_view number_prompt;
    std::string_view second_number_prompt;
    std::string_view state_prompt;
};
const TaxSystemInfo& tax_info(TaxSystem system);
inline const TaxSystemInfo& tax_info(std::string_view setup_text) { return tax_info(tax_system(setup_text)); }
// The first tax's word on forms ("PST", "HST", "Tax", "VAT", "GST"; "" for Other).
std::string tax_word(TaxSystem system);
// The word of the second tax charged beside the first ("GST" beside PST; "" where there is none):
// the caption of its list column and of its total.
std::string second_tax_word(TaxSystem system);

// Whether a documents' tax caption holds another tax system's word (which the setup replaces by
// this system's); a caption of the user's own is not one.
bool foreign_tax_word(TaxSystem system, std::string_view caption);
// Whether a caption of the shipping charge is another tax system's word with its colon
// ("Delivery:" under a system that says "Shipping"); a caption of the user's own is not one.
bool foreign_shipping_word(TaxSystem system, std::string_view caption);

// One tax kept in the first tax column (HST, VAT, GST of the international systems).
inline bool one_tax(TaxSystem s) {
    return s == TaxSystem::CanadianHst || s == TaxSystem::European || s == TaxSystem::International ||
           s == TaxSystem::Australia;
}

}  // namespace data

namespace data {

// The tax-number line of a document from the customer's tax number and the company's: "PST#: "
// and "GST#: " beside each other in "Canadian (GST/PST)", the customer's number under the other
// systems by their words, the company's "HST#: " in "Canadian (HST)"; "" when nothing applies.
std::string tax_number_line(TaxSystem system, const std::string& customer, const std::string& company);

// A price with the tax of `rate` (0.1 = 10 %) added: prices shown tax-inclusive.
double tax_inclusive(double price, double rate);

}  // namespace data

namespace data {

// The words of the windows that differ by tax system: checks are "Cheques" and a state is a
// province outside the United States. The windows are laid out with the United States' words;
// where a text here replaces a layout's, "" keeps the layout's.
struct WindowWords {
    // Checks.
    std::string_view check{};         // "Check", "Cheque": the word before a check number's "#:"
    std::string_view check_column{};  // the check book's number column: "Check #", "Cheque #"
    // Replacing the check book's layout: the number tabs and their tip, the totals and count
    // prompts, the search prompts.
    std::string_view check_tab{}, check_tab_reverse{}, check_tab_tip{};
    std::string_view checks_total{}, checks_count{}, check_search{};
    // Replacing the expenses list's layout: the check book button and its tip, the check number.
    std::string_view check_book_button{}, check_book_tip{}, expense_check_prompt{};

    // Addresses.
    std::string_view state_column{};         // the customers' and vendors' lists: "ST", "PROV"
    std::string_view chosen_state_column{};  // the customer picker and selection: "PROV" beside GST only
    std::string_view rep_state_column{};     // the representatives' list: "State", "PROV"
    // Replacing layouts: the city tabs ("&City and Prov"), the word their tips sort by
    // ("Province"), the representative form's state prompt ("Prov:").
    std::string_view city_tab{}, region{}, rep_state_prompt{};
    bool counties = false;  // addresses have a county: the customer selection sorts by it

    // The tax words of the customer and vendor forms; "" where the forms keep their layout (a
    // tax system the setup does not name).
    std::string_view rate_prompt{};    // "PST Tax Rate:", "State Tax Rate:" ...
    std::string_view number_prompt{};  // the customer's tax number: "PST #:", "Tax #:" ...
    std::string_view no_tax_box{};     // the box that exempts from the first tax
    std::string_view state_prompt{};   // the addresses' state: "PROV:", "ST:"
};
const WindowWords& window_words(TaxSystem system);

// The report setup's tax captions of one tab of document headers. Texts left "" keep the
// layout's prompt ("State Tax:", "GST:", "TAX #:").
struct ReportTaxPrompts {
    std::string_view state_prompt;
    bool gst_row, city_row;        // the second tax's and the city tax's captions are asked for
    std::string_view gst_prompt;
    std::string_view number_prompt;
    std::string_view abn_prompt;   // the business number's caption; "" hides it
    bool second_word;              // the second caption gives way with the first tax's
    std::string_view abn_word;     // ... and the business number's caption becomes this
    std::string_view abn_always;   // the business number's caption, whatever it held
};
struct ReportSetupWords {
    bool worded;  // false: the setup keeps its layout's prompts (a tax system it does not name)
    ReportTaxPrompts main, alternate;
};
const ReportSetupWords& report_setup_words(TaxSystem system);

}  // namespace data
