#pragma once
// What the two payment forms of the customers' ledger share (the customer's ledger and an
// invoice's payments): the payment method's controls, which of them a method shows, and the
// stored cards a new payment offers. The row in FIN is the form's record.
#include <functional>
#include <string>
#include <vector>

#include "platform/rt/ui/window.h"
#include "tables/frame/form_layout.h"

namespace tables::customers {

// The drop-down of payment methods (with "On Account" for the customer's own ledger) and the
// detail fields after it: bank, card number, expiry, authorization, order ID, money order and
// check number.
std::vector<form::Item> payment_method_items(bool on_account);
// The card details, kept out of a form's history.
const std::vector<std::string>& card_controls();
// Hides every detail field (an initial balance shows none).
void hide_method_details(const std::function<void(const char*, bool)>& show);

// The detail fields of the payment method in FIN on a payment form: `show` hides or shows a
// control with its prompt, the prompts of `w` are worded by method, and a method that carries no
// card clears the buffer's card fields. `plain` is the method besides Cash and PayPal that shows
// no detail at all.
void payment_method_fields(rt::ui::Window& w, const std::function<void(const char*, bool)>& show,
                           const std::string& plain);

// A new payment takes the customer's stored method (CUS): with two stored cards the person is
// asked which ("Please select a Credit Card to use.", or `when_kinds_differ` when the two
// methods differ; `default_button` of the card, card, &None buttons), with one card that one,
// else the stored method or "Cash".
struct StoredCardsQuestion {
    const char* when_kinds_differ;
    int default_button;
};
void offer_stored_methods(const StoredCardsQuestion& question);

}  // namespace tables::customers
