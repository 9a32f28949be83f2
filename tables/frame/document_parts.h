#pragma once
// What the forms of every document kind (document_form.h) and their line forms
// (document_line_form.h) do alike outside the window: a line's place in its document, and the
// party's name, currency and ship-to address copied into a document. The fields have the same names
// on every document record, so one template serves the invoice, the credit memo and the purchase
// order (and the invoice an order makes).
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/window.h"
#include "postings/posting.h"
#include "tables/frame/form_layout.h"

namespace tables {

// Set by a document's form while its line form is open: run once the line form stored a line, so
// the document's list and totals follow each save, not only the line form's closing. `pending` is
// the record the line form holds for its next line (0 none): not a line yet.
inline thread_local std::function<void(int32_t pending)> t_line_stored;
// Set by a document's form while its line form is open: the document as that form holds it, for
// the line postings to judge (another station may have taken it away since).
inline thread_local std::optional<postings::HeldDocument> t_held_document;

// Where a document's highlighted line moves.
enum class LineMove { Up = 1, Down = 2, Top = 3, Bottom = 4 };

// The control named after a field of a file ("?INV:" + "TAX").
inline std::string control_of(data::FileId file, const std::string& field) {
    return "?" + rt::UPPER(data::file_decl(file).prefix) + ":" + rt::UPPER(field);
}

// Parts of a declaration, one after the other.
template <class... Parts>
std::vector<form::Item> joined(Parts&&... parts) {
    std::vector<form::Item> out;
    (out.insert(out.end(), std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end())), ...);
    return out;
}

// Sets the controls named on or off together.
inline void set_disabled(rt::ui::Window& w, std::initializer_list<const char*> names, bool disabled) {
    for (const char* c : names) w.set_disabled(w.feq(c), disabled);
}

// The customer's number and names (of a customer, or of the document it came from).
template <class Document, class From>
void copy_customer_name(Document& to, const From& from) {
    to.CustomerNo = rt::CLIP(from.CustomerNo);
    to.LName = rt::CLIP(from.LName);
    to.FName = rt::CLIP(from.FName);
    to.Customer = rt::CLIP(from.Customer);
    to.Company = rt::CLIP(from.Company);
}

// The currency a party is billed in, with its rate.
template <class Document, class Party>
void copy_currency(Document& to, const Party& from) {
    to.CURRENCYSYMBOL = from.CurrencySymbol;
    to.DISPLAYCURRENCYTYPE = from.DisplayCurrencyType;
    to.CURRENCYRATE = from.CurrencyRate;
    to.CURRENCYLOCATION = from.CurrencyLocation;
}

// The customer's ship-to address (with its phone unless `phone` is false).
template <class Document>
void ship_to_customer(Document& to, const CustomerRecord& c, bool phone = true) {
    to.SName = rt::CLIP(c.SName);
    to.SCompany = rt::CLIP(c.SCompany);
    to.SADDRESS = rt::CLIP(c.SADDRESS);
    to.SADDRESS2 = rt::CLIP(c.SADDRESS2);
    to.SADDRESS3 = rt::CLIP(c.SAddress3);
    to.SCity = rt::CLIP(c.SCity);
    to.SCounty = rt::CLIP(c.SCounty);
    to.SState = rt::CLIP(c.SState);
    to.SCountry = rt::CLIP(c.SCountry);
    to.SZipCode = rt::CLIP(c.SZipCode);
    to.SUPSCSVALUE = rt::CLIP(c.SUPSCSVALUE);
    to.SATTN = rt::CLIP(c.SATTN);
    if (phone) to.SPHONENO = rt::CLIP(c.SPHONENO);
}

// The ship-to address of one document into another.
template <class Document, class From>
void copy_ship_to(Document& to, const From& from) {
    to.SName = rt::CLIP(from.SName);
    to.SCompany = rt::CLIP(from.SCompany);
    to.SADDRESS = rt::CLIP(from.SADDRESS);
    to.SADDRESS2 = rt::CLIP(from.SADDRESS2);
    to.SADDRESS3 = rt::CLIP(from.SADDRESS3);
    to.SCity = rt::CLIP(from.SCity);
    to.SCounty = rt::CLIP(from.SCounty);
    to.SState = rt::CLIP(from.SState);
    to.SCountry = rt::CLIP(from.SCountry);
    to.SZipCode = rt::CLIP(from.SZipCode);
    to.SUPSCSVALUE = rt::CLIP(from.SUPSCSVALUE);
    to.SATTN = rt::CLIP(from.SATTN);
    to.SPHONENO = rt::CLIP(from.SPHONENO);
}

}  // namespace tables
