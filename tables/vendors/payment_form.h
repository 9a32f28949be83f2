#pragma once
// What the two payment forms of the vendors' ledger share (the vendor's ledger and a purchase
// order's payments): the payment's controls and which number field a method shows. The row in
// VEF is the form's record.
#include <functional>
#include <vector>

#include "platform/rt/ui/window.h"
#include "tables/frame/form_layout.h"

namespace tables::vendors {

// The order number, the date, the box that keeps the payment out of the business expenses
// (worded `no_expense_text`), the payment methods (with "On Account" for the vendor's own ledger)
// and the card number, hidden until a method shows it.
std::vector<form::Item> payment_items(const char* no_expense_text, bool on_account);
// The money order and check numbers, hidden until a method shows them.
form::Item money_order_item();
form::Item check_item();
// The expense category, from the business-expense categories; one typed that is not among them
// is offered to the category form first.
form::Item category_item();

// The number field the method in VEF shows (check, money order or wire transfer, card), its
// prompt worded by method; a method not in the list leaves the fields as they are.
void payment_method_fields(rt::ui::Window& w, const std::function<void(const char*, bool)>& show);

}  // namespace tables::vendors
