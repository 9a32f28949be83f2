#pragma once
// What a packing list prints that does not depend on the print run: the ship-to block of the
// invoice, the captions in the customer's language, the tax-number lines, and the texts added
// to a line's description, its back-order note and the memo. All of it works on values handed
// in, so that two lists printing at once never share a half-filled block.
#include <cstdint>
#include <string>
#include <string_view>

#include "data/dictionary/records.h"

namespace reports::packing {

// Seven lines, top to bottom as the layout shows them.
struct AddressLines {
    std::string company, address, address2, address3, city, name, phone;
};

// The ship-to block of an invoice: empty without a delivery street or when the report setup
// does not print shipping; otherwise the delivery address with its town line laid out by the
// company's tax system, and the gaps closed upwards.
AddressLines invoice_ship_to(const InvoiceRecord& inv, const SetUpRecord& set, const SetRepRecord& ser);

// The sold-to block of the invoice's customer (as the address routine lays it out).
AddressLines customer_sold_to(const CustomerRecord& cus, const SetUpRecord& set, const SetRepRecord& ser);

// Captions that follow the customer's language (the "1" twins of the report setup).
struct Captions {
    std::string title, sold_to, ship_to, item_no, stock_no, quantity, unit, location, description;
    std::string sales_id, order_no, tax_no, abn;
};
Captions captions(const SetRepRecord& ser, bool alternate_language);

// The number caption and the bottom caption: always the main-language packing-list caption.
std::string number_caption(const SetRepRecord& ser);
std::string bottom_caption(const SetRepRecord& ser);

// Tax numbers of the header, decided per invoice.
struct TaxNumbers {
    bool company = false;   // ?TAXNOSTRING and ?SET:GSTNUMBER
    bool second = false;    // ?ABNSTRING and ?SET:ABNUMBER
    std::string tax_caption;
    std::string second_caption;
    std::string customer;   // the customer's tax-number line; "" hides it
};
TaxNumbers tax_numbers(const SetRepRecord& ser, const SetUpRecord& set, const Captions& c,
                       std::string_view customer_tax_no);

// The description with the line's single serial number on a line of its own.
std::string description_with_serial(std::string_view description, std::string_view serial_no);

// "Ordered: " and the back-ordered quantity, or "" when there is none or it is not shown.
std::string backorder_note(double amount_backordered, bool display);

// The memo with the invoice's item count appended directly, cut at 1000 characters.
std::string memo_with_total_items(std::string_view memo, int32_t total_items);

}  // namespace reports::packing

namespace reports::packing {

// The company's name and its seven letterhead lines, top to bottom.
struct Letterhead {
    std::string company;
    std::string lines[7];
};
// Built from the company setup as the documents print it: street lines, the town part by tax
// system, the phone line, e-mail and web address, stacked without gaps (but with a fax and no
// phone, e-mail and web keep the two bottom lines).
Letterhead letterhead(const SetUpRecord& set, const SetRepRecord& ser);

}  // namespace reports::packing
