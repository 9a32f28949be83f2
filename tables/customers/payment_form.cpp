/*
 * Builds the payment method part of a payment form and keeps it in step with the method chosen in
 * FIN. The items bind their controls to FIN's fields, and the control names must match those in
 * kDetails, through which the details are hidden and shown. A new payment can first be filled from
 * the customer in CUS, which therefore has to be loaded beforehand. As that changes the method in
 * FIN, the fields have to be arranged after it.
 */
#include "tables/customers/payment_form.h"

#include <iterator>

#include "data/dictionary/dictionary.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/payment_windows.h"

namespace tables::customers {

// The items refer to the global FIN buffer, so what is typed lands in the row itself. The order
// here is the order of kDetails.
std::vector<form::Item> payment_method_items(bool on_account) {
    using namespace form;
    return {
        Drop{"Select Customer Payment Method:", "?FIN:DISPLAYPAYMENTTERMS", FIN.DisplayPaymentTerms,
             payment_methods(on_account)},
        Field{"Bank Name:", "?FIN:BANK", FIN.Bank, "@s40"},
        Field{"CC #:", "?FIN:CREDITCARDNO", FIN.CREDITCARDNO, "@s25"},
        Field{"Date Expires:", "?FIN:CREDITCARDDATE", FIN.CREDITCARDDATE, "@p##/##pb"},
        Field{"Authorization #:", "?FIN:CREDITCARDAUTHORIZENO", FIN.CreditCardAuthorizeNo, "@s8"},
        Field{"Order ID:", "?FIN:CREDITCARDORDERID", FIN.CreditCardOrderID, "@s20"},
        Field{"Money Order #:", "?FIN:MONEYORDERNO", FIN.MoneyOrderNo, "@s20"},
        Field{"Check #:", "?FIN:CHECKNO", FIN.CHECKNO, "@n_10b"},
    };
}

namespace {
// The detail fields in the order the form shows them; the first five are the card's.
const char* const kDetails[] = {"?FIN:BANK",        "?FIN:CREDITCARDNO", "?FIN:CREDITCARDDATE", "?FIN:CREDITCARDAUTHORIZENO",
                                "?FIN:CREDITCARDORDERID", "?FIN:MONEYORDERNO", "?FIN:CHECKNO"};
}  // namespace

const std::vector<std::string>& card_controls() {
    // Takes the first five of kDetails, bank to order ID, so moving an entry in that array changes
    // what counts as a card detail.
    static const std::vector<std::string> c(std::begin(kDetails), std::begin(kDetails) + 5);
    return c;
}

void hide_method_details(const std::function<void(const char*, bool)>& show) {
    for (const char* c : kDetails) show(c, false);
}

void payment_method_fields(rt::ui::Window& w, const std::function<void(const char*, bool)>& show,
                           const std::string& plain) {
    // Starting with everything hidden means each branch names only what it shows, nothing stays
    // over from the previous method, and an unknown method shows no details.
    hide_method_details(show);
    std::string kind = rt::CLIP(FIN.DisplayPaymentTerms);
    auto no_card = [] {
        FIN.CREDITCARDNO.clear();
        FIN.CREDITCARDDATE = "0";
    };
    bool card = kind == "Visa" || kind == "MasterCard" || kind == "Discover" || kind == "American Express" ||
                kind == "Diners" || kind == "Credit Card" || kind == "Debit";
    if (kind == "Cash" || kind == plain || kind == "PayPal") {
        no_card();
    } else if (kind == "Check" || kind == "Cheque") {
        show("?FIN:BANK", true);
        show("?FIN:CHECKNO", true);
        // The prompt follows the spelling in use: "Check #:" or "Cheque #:".
        w.set_text("?FIN:CHECKNO:PROMPT", kind + " #:");
        no_card();
    } else if (kind == "Wire Transfer") {
        for (const char* c : {"?FIN:BANK", "?FIN:CREDITCARDAUTHORIZENO", "?FIN:CREDITCARDORDERID"}) show(c, true);
        no_card();
    } else if (kind == "Money Order") {
        show("?FIN:MONEYORDERNO", true);
    } else if (card) {
        for (const std::string& c : card_controls()) show(c.c_str(), true);
        // Debit cards use the same two fields under other prompts, so both prompts are set each
        // time; otherwise the wording of an earlier choice would stay.
        bool debit = kind == "Debit";
        w.set_text("?FIN:CREDITCARDNO:PROMPT", debit ? "Debit Card #:" : "CC #:");
        w.set_text("?FIN:CREDITCARDDATE:PROMPT", debit ? "Valid From:" : "Date Expires:");
    }
}

void offer_stored_methods(const StoredCardsQuestion& question) {
    std::string kind1 = rt::CLIP(CUS.DisplayPaymentTerms), kind2 = rt::CLIP(CUS.DisplayPaymentTerms1);
    std::string card1 = rt::CLIP(CUS.CreditCardNo), card2 = rt::CLIP(CUS.CREDITCARDNO1);
    // Copies one stored method into FIN as a whole, so that bank, number and date belong to the
    // same card.
    auto take = [&](bool second) {
        FIN.DisplayPaymentTerms = second ? kind2 : kind1;
        FIN.Bank = second ? CUS.BANK1 : CUS.Bank;
        FIN.CREDITCARDNO = second ? CUS.CREDITCARDNO1 : CUS.CreditCardNo;
        FIN.CREDITCARDDATE = second ? CUS.CreditCardDate1 : CUS.CreditCardDate;
        FIN.CreditCardVinNo = 0;  // verification numbers are not kept
    };
    if (!card1.empty() && !card2.empty()) {
        auto last4 = [](const std::string& c) { return c.size() > 4 ? c.substr(c.size() - 4) : c; };
        // Two cards of one kind would give two equal buttons, so the last four digits tell them
        // apart: a Visa ending in 1111 reads "Visa-1111". A number of four characters or fewer is
        // shown whole. Cards of different kinds need only the kind.
        const bool same = kind1 == kind2;
        std::string b1 = same ? kind1 + "-" + last4(card1) : kind1, b2 = same ? kind2 + "-" + last4(card2) : kind2;
        // The answer is the button's position: 1 the first card, 2 the second. Anything else, such
        // as None, pays by cash and leaves the card fields as they were.
        int a = rt::MESSAGE(same ? "Please select a Credit Card to use." : question.when_kinds_differ, "Excuse me...",
                            rt::Icon::Question, b1 + "|" + b2 + "|&None", question.default_button);
        if (a == 1) take(false);
        else if (a == 2) take(true);
        else FIN.DisplayPaymentTerms = "Cash";
    } else if (!card1.empty()) {
        take(false);
    } else {
        // With no method stored the drop-down would be blank, so cash stands in.
        FIN.DisplayPaymentTerms = kind1.empty() ? "Cash" : kind1;
    }
}

}  // namespace tables::customers
