/*
 * Describes the controls of a vendor payment, bound to the fields of VEF, and switches its number
 * fields to suit the payment method. The item functions return descriptions for the calling form
 * to place; the card, money order and check fields start out hidden. payment_method_fields then
 * reads the method from VEF and shows the fitting field through the form's own callback. The two
 * sides meet only in the control names, so a control renamed in one must be renamed in the other.
 */
#include "tables/vendors/payment_form.h"

#include <string>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/strings.h"
#include "tables/frame/calls.h"
#include "tables/frame/payment_windows.h"

namespace tables::vendors {

std::vector<form::Item> payment_items(const char* no_expense_text, bool on_account) {
    using namespace form;
    return {
        Field{"Purchase Order #:", "?VEF:PORDERNO", VEF.POrderNo, "@n08b"},
        Field{"Date:", "?VEF:DATE", VEF.Date, "@d02"},
        Check{"?VEF:DONOTPOSTBUSINESSEXPENSE", no_expense_text, VEF.DoNotPostBusinessExpense},
        Drop{"Select Purchase Order Payment Method:", "?VEF:DISPLAYPAYMENTTERMS", VEF.DISPLAYPAYMENTTERMS,
             payment_methods(on_account)},
        Field{"Credit Card #:", "?VEF:CREDITCARDNO", VEF.CREDITCARDNO, "@s25"}.hidden(),
    };
}

form::Item money_order_item() {
    return form::Field{"Money Order #:", "?VEF:MONEYORDERNO", VEF.MoneyOrderNo, "@s20"}.hidden();
}

namespace {

// Both the record and GLO get the parent category before the form opens; the lookup's filter
// accepts only this exact text.
void add_category() {
    CAT.PreCategoryFull = "BUSINESS EXPENSE";
    GLO.CATEGORY = "BUSINESS EXPENSE";
    call_by_name("UPD:SMLCATEGORY");
}

}  // namespace

form::Item category_item() {
    form::LookupList categories{.file = data::FileId::CATEGORY,
                                .order = &CAT_PreCategoryFull_Key,
                                .format = "80L(2)@s20@",
                                .columns = {rt::ui::bind(CAT.CATEGORYNAME)},
                                .update = add_category,
                                .filter = [] { return rt::CLIP(CAT.PreCategoryFull) == "BUSINESS EXPENSE"; }};
    return form::Lookup{"Category:", "?VEF:CATEGORY", VEF.CATEGORY, categories};
}

form::Item check_item() { return form::Field{"Check #:", "?VEF:CHECKNO", VEF.CheckNo, "@n_10b"}.hidden(); }

void payment_method_fields(rt::ui::Window& w, const std::function<void(const char*, bool)>& show) {
    const std::string kind = rt::CLIP(VEF.DISPLAYPAYMENTTERMS);
    // Sets all three fields at once, so a change from Check to Visa also hides the check number.
    auto fields = [&](bool check, bool money_order, bool card) {
        show("?VEF:CHECKNO", check);
        show("?VEF:MONEYORDERNO", money_order);
        show("?VEF:CREDITCARDNO", card);
    };
    // The comparison is exact, case included, so the wording offered by payment_methods has to
    // agree with these names.
    if (kind == "Cash" || kind == "COD" || kind == "PayPal" || kind == "On Account") {
        fields(false, false, false);
    } else if (kind == "Check" || kind == "Cheque") {
        fields(true, false, false);
    } else if (kind == "American Express" || kind == "Diners" || kind == "Discover" || kind == "MasterCard" ||
               kind == "Visa" || kind == "Credit Card" || kind == "Debit") {
        fields(false, false, true);
        // Debit shares the card field, so the prompt is written in both cases; otherwise "Debit
        // Card #:" would remain after a change to Visa.
        w.set_text("?VEF:CREDITCARDNO:PROMPT", kind == "Debit" ? "Debit Card #:" : "Credit Card #:");
    } else if (kind == "Money Order" || kind == "Wire Transfer") {
        fields(false, true, false);
        w.set_text("?VEF:MONEYORDERNO:PROMPT", kind + " #:");
    }
}

}  // namespace tables::vendors
