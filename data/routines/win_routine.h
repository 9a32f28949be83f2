#pragma once
// The formatting routine. The caller puts a mode into GLO.WINROUTINE (data/globals/modes.h),
// loads the records the mode needs into its thread's buffers and calls WIN_ROUTINE on its own
// thread; the routine fills the display variables of that mode and sets GLO.WINROUTINE to 0:
//   0  customer address block from CUS, SET, SER (and the ship-to block when GLO.TESTDATA != 0)
//   1  the eleven number pictures GLO.CURRENCYNAME..CURRENCYNAME10 from SET
//   4  the date picture GLO.DATENAME and GLO.GSTNUMBER from SET
//   5  vendor address block from VEN, SET, SER
//   6  GLO.PAPERSIZE, GLO.PRINTPREVIEW, GLO.PRINTCHOICE from SER
// It opens no file and shows nothing.
//
// The address lines are process-wide; a procedure that lays out addresses while other threads
// may do the same can use the functions below, which work on values of its own.
#include <optional>
#include <string>
#include <string_view>

#include "data/dictionary/records.h"
#include "data/tax/tax_system.h"

void WIN_ROUTINE();

namespace routines {

// The company's tax system (SET.DISPLAYTAXTYPE) decides how the city line is laid out.
using data::TaxSystem;
using data::tax_system;

// An address block after its gaps are closed. Street line 1 never moves; street lines 2 and 3
// and the city line(s) are moved up so that no line is lost and none is left blank between
// others.
struct AddressBlock {
    std::string name, company, address, address2, address3, city, phone;
};

// previous_city: what the city line held before (a tax system not known keeps it).
AddressBlock customer_block(const CustomerRecord& cus, const SetUpRecord& set, const SetRepRecord& ser,
                            const std::string& previous_city = {});
AddressBlock shipping_block(const CustomerRecord& cus, const SetUpRecord& set, const SetRepRecord& ser,
                            const std::string& previous_city = {});
// The vendor block: name is the vendor's name, company stays blank.
AddressBlock vendor_block(const VendorRecord& ven, const SetUpRecord& set, const std::string& previous_city = {});
// "Ph#: ... /Fax#: ..." from a phone and a fax number.
std::string vendor_phone_line(std::string_view phone, std::string_view fax);
// The contact line of a vendor ("Attn: ...").
std::string vendor_contact_line(const VendorRecord& ven, const SetRepRecord& ser);

// The eleven number pictures for a currency format and symbol; nullopt for a format not known.
struct NumberPictures {
    std::string name[11];  // GLO.CURRENCYNAME, CURRENCYNAME1 .. CURRENCYNAME10
};
std::optional<NumberPictures> number_pictures(std::string_view currency_type, std::string_view symbol,
                                              bool symbol_after);
// The date picture for a date format ("mm/dd/yyyy" -> "@d02b"); nullopt for one not known.
std::optional<std::string> date_picture(std::string_view date_format);
// The paper number for a paper text; nullopt for one not known.
std::optional<int> paper_size(std::string_view paper);

}  // namespace routines
