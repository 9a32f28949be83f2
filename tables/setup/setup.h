#pragma once
// The setup windows: the company and report setup forms, the lookup tables (categories,
// shipping methods, referers) and the sales representatives. Other folders reach them by their
// registered names ("UPD:SETUP", "BRW:GETSALESPERSON", ...), never through this header.
//
// UPD_SETUP, UPD_SETREP: record 1 of SETUP / SETREP, whatever the request (one at a time).
// BRW_CATEGORY with UPD_CATEGORY and UPD_SUBCATEGORY; UPD_SMLCATEGORY adds a category to the
// group named in GLO.CATEGORY.
// BRW_SALESPERSON, UPD_SALESMAN; BRW_GETSALESPERSON, the picker (GLOBALREQUEST 4, the caller's
// word in GLO.SELECTSTRING; answers 1 with the representative in the thread's SAL buffer);
// BRW_GETSALESPERSONPRINTSALE, the tagged selection for the report GLO.STARTUP names.
// BRW_SHIPPINGMETHOD, UPD_SHIPPINGMETHOD, BRW_REFERER, UPD_REFERER.
#include <cstdint>
#include <string>

void UPD_SETUP();
void UPD_SETREP();
// WIN_MAILSETTINGS: where mail goes and the mail account's password (stored sealed).
void WIN_MAILSETTINGS();
void BRW_CATEGORY();
void UPD_CATEGORY();
void UPD_SUBCATEGORY();
void UPD_SMLCATEGORY();
void BRW_SALESPERSON();
void UPD_SALESMAN();
void BRW_GETSALESPERSON();
void BRW_GETSALESPERSONPRINTSALE();
void BRW_SHIPPINGMETHOD();
void UPD_SHIPPINGMETHOD();
void BRW_REFERER();
void UPD_REFERER();

namespace tables::setup {

// The id a new representative gets from the last name and the record number: the initial in
// upper case and the number in at least four digits ("S0012", "S12345"); "" without a last name.
std::string derived_sales_id(const std::string& last_name, int32_t record_no);

// The report the sales-representative selection starts for a GLO.STARTUP code ("" none).
std::string sales_report_for(int code);

}  // namespace tables::setup
