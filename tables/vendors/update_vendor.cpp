// The vendor form.
#include "data/routines/new_records.h"
#include "data/dictionary/dictionary.h"
#include "data/tax/tax_system.h"
#include "data/globals/globals.h"
#include "data/dictionary/totals.h"
#include "platform/access/access.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "postings/posting.h"
#include "tables/customers/customers.h"
#include "tables/frame/calls.h"
#include "tables/frame/form_frame.h"
#include "tables/frame/sales_rep.h"
#include "tables/vendors/vendors.h"

namespace tables::vendors {

using abc::Level;

namespace {

const FormSpec& form_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:Vendor";
        f.caption = "Update Vendor Records...";
        f.caption_insert = "Add New Vendor...";
        f.caption_change = "Change Vendor Information...";
        f.file = data::FileId::VENDOR;
        f.related = {data::FileId::SALESMAN, data::FileId::SETUP, data::FileId::SHIPPING, data::FileId::TOTALINV};
        f.batch = true;
        f.cancel_asks = false;
        // The third tab keeps the topic in force.
        f.tab_topics = {"idh_updvendorinformation.htm", "idh_updvendorbilling.htm", ""};
        f.first_field = "?VEN:VENDOR:PROMPT";
        f.buttons.ok_tip = "Save Vendor Information and Return...";
        f.buttons.help_tip = "Display Help Window...";
        return f;
    }();
    return s;
}

// The form itself is a local of UPD_VENDOR; this record outlives it, so the frame can keep values
// from one opening to the next. Threads do not share it.
thread_local VendorRecord history;

std::string clip(const std::string& s) { return rt::CLIP(s); }

// Clips the setup's picture and falls back to the given one when only blanks are left.
std::string picture_or(const std::string& picture, const char* fallback) {
    std::string p = rt::CLIP(picture);
    return p.empty() ? fallback : p;
}

class VendorForm : public FormFrame {
public:
    VendorForm() : FormFrame(form_spec(), &history) {}

protected:
    // Describes the whole window as nested items bound to the fields of VEN, so the controls read
    // and write the record directly. The items marked hidden are not dead: tax_wording shows the
    // county, and Rules shows the exchange rate and the percent sign. The control names are used
    // as plain text in the methods below, so a renamed control must be changed there too.
    std::vector<form::Item> Declare() override {
        using namespace form;
        // The shipping methods come from their own file in key order; the update entry opens the
        // form for a shipping method by name.
        LookupList shipping{.file = data::FileId::SHIPPING,
                            .order = &SHI_ShippingMethod_Key,
                            .format = "80L(2)@s20@",
                            .columns = {rt::ui::bind(SHI.SHIPPINGMETHOD)},
                            .update = [] { call_by_name("UPD:SHIPPINGMETHOD"); }};
        // clang-format off
        return {Sheet{"?CURRENTTAB", {
            Tab{"?TAB1", "Vendor &Information", "Enter Vendor Information...", {
                Field{"Vendor:", "?VEN:VENDOR", VEN.Vendor, "@s40"},
                Field{"Acct #:", "?VEN:ACCOUNTNO", VEN.AccountNo, "@s20"},
                Group{"?POCGROUP", "POC", {
                    Field{"Last Name:", "?VEN:LNAME", VEN.LName, "@s25"},
                    Field{"First Name:", "?VEN:FNAME", VEN.FName, "@s15"},
                }},
                Field{"Phone #:", "?VEN:PHONENO", VEN.PhoneNo, "@s30"},
                Field{"Fax #:", "?VEN:PHONENO2", VEN.PhoneNo2, "@s30"},
                Field{"Address:", "?VEN:ADDRESS", VEN.Address, "@s40"},
                Field{"Address 2:", "?VEN:ADDRESS2", VEN.Address2, "@s40"},
                Field{"Address 3:", "?VEN:ADDRESS3", VEN.ADDRESS3, "@s40"},
                Field{"City:", "?VEN:CITY", VEN.City, "@s25"},
                Field{"ST:", "?VEN:STATE", VEN.State, "@s3"},
                Field{"Postal Code:", "?VEN:ZIPCODE", VEN.ZipCode, "@s10"},
                Field{"County:", "?VEN:COUNTY", VEN.County, "@s20"}.hidden(),
                Field{"Country:", "?VEN:COUNTRY", VEN.Country, "@s25"},
                Field{"ATTN:", "?VEN:ATTN", VEN.ATTN, "@s40"},
                Field{"Email:", "?VEN:EMAILADDRESS", VEN.EmailAddress, "@s35"},
                Field{"Web Site:", "?VEN:WEBSITEADDRESS", VEN.WEBSITEADDRESS, "@s35"},
                Button{"?SALESREPBUTTON", "&Sales Rep", "Select Sales Representative from list..."},
                Field{"", "?VEN:SALESNO", VEN.SalesNo, "@s10"},
            }},
            Tab{"?TAB2", "Vendor &Billing/Shipping", "Enter Billing Information for Vendor...", {
                Group{"?CURRENCYGROUP", "Currency/Rate", {
                    Drop{"Select Currency Format:", "?VEN:DISPLAYCURRENCYTYPE", VEN.DisplayCurrencyType,
                         "x,xxx.xx|x.xxx,xx|xxx.xxx|xxxxxx"},
                    Drop{"Select Currency Symbol:", "?VEN:DISPLAYCURRENCYSYMBOLOTHER", VEN.DisplayCurrencySymbolOther,
                         "$ - Dollar|\xE2\x82\xAC - Euro|\xC2\xA3 - Pound|O - Other"},
                    Field{"Enter Currency Symbol:", "?VEN:CURRENCYSYMBOL", VEN.CurrencySymbol, "@s3"},
                    Check{"?VEN:CURRENCYLOCATION", " Locate Symbol on Right Side of Currency?", VEN.CurrencyLocation},
                    Field{"Vendors Exchange Rate:", "?VEN:CURRENCYRATE", VEN.CurrencyRate, "@n12.6"}.hidden(),
                    Check{"?VEN:USEALTERNATELANGUAGEVENDOR", " Use Alternate Language for Reports Headers.",
                          VEN.UseAlternateLanguageVendor},
                }},
                Group{"?TAXGROUP", "Tax Rate", {
                    Rate{"State Tax Rate:", "?VEN:TAXAMOUNT", VEN.TaxAmount, "@n6.5"},
                    Rate{"County Tax Rate:", "?VEN:COUNTYTAX", VEN.CountyTax, "@n6.5"},
                    Rate{"City Tax Rate:", "?VEN:CITYTAX", VEN.CityTax, "@n6.5"},
                    Field{"Discount:", "?VEN:VENDORDISCOUNT", VEN.VendorDiscount, "@n6.2"}.within(0, 100),
                    Label{"?DISCOUNTPERCENT", "%"},
                    Check{"?VEN:LONGDISTANCE", " Figure PST on GST.", VEN.LongDistance},
                    Check{"?VEN:NOPSTTAX", " Do not charge PST.", VEN.NoPSTTax},
                    Check{"?VEN:NOGSTTAX", " Do not charge GST.", VEN.NoGSTTax},
                }},
                Group{"?INVENTORYGROUP", "Inventory", {
                    Button{"?VENDORINVENTORYBUTTON", "Display &Vendor Inventory", "Browse through Vendors Inventory..."},
                }},
                Group{"?SHIPPINGGROUP", "Shipping", {
                    Lookup{"Select Shipping:", "?VEN:SHIPPINGMETHOD", VEN.ShippingMethod, shipping},
                    Check{"?VEN:USESHIPPINGPERCENT", " Use PerCent for Shipping Charge.", VEN.UseShippingPerCent},
                    Field{"Vendor Shipping Charge:", "?VEN:SHIPPINGAMOUNT", VEN.ShippingAmount, "@n12.2"},
                    Label{"?SHIPPINGPERCENT", "%"}.hidden(),
                }},
            }},
            Tab{"?TAB3", "Vendor C&omments", "Enter Comments on Vendor...", {
                Memo{"Comments:", "?VEN:COMMENTLIST", VEN.CommentList},
            }},
        }}};
        // clang-format on
    }

    // The new record is filled with its defaults first, and the representative of the current
    // login is then put over them.
    void PrimeFields() override {
        data::prime_new_record(data::FileId::VENDOR);
        // Tells Rules that a symbol of the vendor's own is already in force, so a default of "O -
        // Other" does not lose the symbol that came with it.
        other_symbol_ = true;
        const SalesRep rep = login_sales_rep();
        VEN.SalesNo = rep.no;
        VEN.Salesman = rep.name;
    }

    void OnShow() override {
        auto& w = win();
        // The number already in the record counts as known, so accepting the field unchanged does
        // not look it up again or replace the stored name.
        known_salesno_ = clip(VEN.SalesNo);
        tax_wording();
        w.set_picture("?VEN:VENDORDISCOUNT", picture_or(GLO.CURRENCYNAME6, "@n6.2"));
        w.set_picture("?VEN:CURRENCYRATE", picture_or(GLO.CURRENCYNAME10, "@n12.6"));
        // A request other than Insert or Change keeps the button's wording from Declare.
        if (Request == abc::Request::Insert) {
            w.set_text("?VENDORINVENTORYBUTTON", "Add Inventory");
            w.set_tip("?VENDORINVENTORYBUTTON", "Add Inventory for Vendor...");
        } else if (Request == abc::Request::Change) {
            w.set_text("?VENDORINVENTORYBUTTON", "Browse Inventory");
            w.set_tip("?VENDORINVENTORYBUTTON", "Browse thru Vendors Inventory...");
            // The stored record may hold a symbol of its own, such as "kr" under "O - Other";
            // without this the first pass of Rules would take the choice for a new one and clear
            // it.
            other_symbol_ = true;
        }
    }

    // Brings everything that depends on other fields into line with VEN: the symbol, the shipping
    // wording, the exchange rate, the contact name and the vendor in GLO. It works from the
    // record's present values, so a second pass with nothing changed gives the same result.
    void Rules() override {
        auto& w = win();
        std::string kind = clip(VEN.DisplayCurrencySymbolOther);
        // The texts must match the choices of the drop list in Declare byte for byte, the UTF-8
        // signs included. A choice that matches none gives null and leaves the symbol alone here.
        const char* symbol = kind == "$ - Dollar"                ? "$"
                             : kind == "\xE2\x82\xAC - Euro"      ? "\xE2\x82\xAC"
                             : kind == "\xC2\xA3 - Pound"         ? "\xC2\xA3"
                                                                  : nullptr;
        if (symbol) {
            // A listed currency fixes the symbol and locks its field. Clearing the flag lets a
            // later change to "O - Other" be noticed as a change.
            VEN.CurrencySymbol = symbol;
            other_symbol_ = false;
            w.disable("?VEN:CURRENCYSYMBOL:PROMPT");
            w.disable("?VEN:CURRENCYSYMBOL");
        } else if (kind == "O - Other" && !other_symbol_) {
            // Runs once, on the change to Other. Going from "$ - Dollar" to "O - Other" clears the
            // "$" and opens the field; the flag is then true, so a typed "kr" survives the next
            // passes.
            other_symbol_ = true;
            VEN.CurrencySymbol.clear();
            w.enable("?VEN:CURRENCYSYMBOL:PROMPT");
            w.enable("?VEN:CURRENCYSYMBOL");
        }
        // The same field holds either an amount or a rate, so the prompt and the percent sign
        // follow the check box.
        w.set_text("?VEN:SHIPPINGAMOUNT:PROMPT",
                   VEN.UseShippingPerCent ? "Vendor Per Cent Rate:" : "Vendor Shipping Charge:");
        w.set_hidden(w.feq("?SHIPPINGPERCENT"), !VEN.UseShippingPerCent);
        // An exchange rate matters only when the vendor's symbol differs from the company's. With
        // "$" in the setup, a vendor in euros gets the rate row; set back to "$", the row goes and
        // the rate returns to 1.0, so no old rate stays in the record unseen.
        bool foreign = clip(VEN.CurrencySymbol) != clip(SET.CURRENCYSYMBOL);
        show_row("?VEN:CURRENCYRATE", foreign);
        if (!foreign) VEN.CurrencyRate = 1.0;
        // The contact is rebuilt from the last and first name, but only if that gives some text;
        // with both blank the stored contact is kept.
        if (std::string poc = customers::printed_name(VEN.LName, VEN.FName); !poc.empty()) VEN.VendorPOC = poc;
        // Kept current while the form is open, for procedures called by name that take the vendor
        // from GLO, such as BRW_VENDORINVENTORY.
        GLO.VENDORNAME = clip(VEN.Vendor);
        GLO.VENDORACCOUNTNO = clip(VEN.AccountNo);
    }

    // The account number is checked as OK receives the focus, not when it is pressed: the message
    // appears and the focus goes to the empty field. A record that is only viewed is exempt. The
    // frame's own handling follows in both cases.
    Level TakeSelected() override {
        auto& w = win();
        if (w.field() == w.feq("?OK") && Request != abc::Request::View && clip(VEN.AccountNo).empty()) {
            rt::MESSAGE("Please enter an Account # for the Vendor.", "Whoops...");
            w.select(w.feq("?VEN:ACCOUNTNO"));
        }
        return FormFrame::TakeSelected();
    }

    void AfterAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?SALESREPBUTTON")) {
            Update();
            pick_sales_rep(false);
            // Marks the picked number as known, so the number field does not look it up later and
            // replace the name the picker gave, which is written differently.
            known_salesno_ = clip(VEN.SalesNo);
        } else if (f == w.feq("?VEN:SALESNO")) {
            // Only a number typed anew: the save's pass over the controls keeps a picked name.
            if (clip(VEN.SalesNo).empty() || clip(VEN.SalesNo) == known_salesno_) return;
            // The number is looked up in the representatives' file through its key. A hit takes
            // number and name as stored there; a miss opens the picker, told that the number was
            // typed.
            SAL.SalesNo = clip(VEN.SalesNo);
            if (data::access(data::FileId::SALESMAN)->TryFetch(SAL_SalesmanNo_Key) == Level::Benign) {
                VEN.SalesNo = clip(SAL.SalesNo);
                VEN.Salesman = clip(SAL.Salesman);
            } else {
                pick_sales_rep(true);
            }
            // Taken after the lookup or the picker, since either may have changed the number; the
            // same value accepted again then does nothing.
            known_salesno_ = clip(VEN.SalesNo);
            w.display();
        } else if (f == w.feq("?VENDORINVENTORYBUTTON")) {
            Update();
            // Copies are taken for the new thread, which captures them by value: it runs beside
            // this form, and VEN may hold something else by then. The name and account also become
            // that thread's own list_vendor and list_account.
            std::string name = clip(VEN.Vendor), account = clip(VEN.AccountNo);
            rt::START([name, account] { vendor_inventory(name, account); }, 25000);
            Reset();
        } else if (f == w.feq("?OK")) {
            Update();
            // Worked out from the postal code at OK, so a changed code does not leave the barcode
            // value of the old one behind.
            VEN.VUpscsValue = customers::postal_barcode_value(VEN.ZipCode);
            if (Request != abc::Request::View) w.set_text("?CANCEL", "&Close");
        }
    }

    void OnClosing() override {
        // The vendor count, once vendors were really stored (an unused reservation is already
        // given back).
        if (OriginalRequest != abc::Request::Insert || Response != abc::Response::Completed) return;
        // The count is stored for the vendor file as a whole; a result that holds a fault is
        // reported, and the form goes on closing.
        if (auto f = postings::store_count(totals::VendorCount, data::FileId::VENDOR)) f->report();
    }

private:
    // The tax prompts by the company's tax system; one the setup does not name keeps the layout.
    void tax_wording() {
        auto& w = win();
        const data::TaxSystemInfo& tax = data::tax_info(SET.DISPLAYTAXTYPE);
        const data::WindowWords& words = data::window_words(tax.system);
        // An empty prompt marks a system without wording of its own. Leaving here, before the
        // first change, keeps the declared layout whole instead of half adapted.
        if (words.rate_prompt.empty()) return;
        w.set_text("?VEN:TAXAMOUNT:PROMPT", std::string(words.rate_prompt));
        // County and city rates appear only for a system that has them, prompts included.
        for (const char* c : {"?VEN:COUNTYTAX", "?VEN:CITYTAX"}) show_row(c, tax.county_city);
        // The box for PST on GST and the one that waives GST make sense only with GST, so both
        // follow the same flag.
        w.set_hidden(w.feq("?VEN:LONGDISTANCE"), !tax.gst);
        w.unhide("?VEN:NOPSTTAX");
        w.set_text("?VEN:NOPSTTAX", std::string(words.no_tax_box));
        w.set_hidden(w.feq("?VEN:NOGSTTAX"), !tax.gst);
        w.set_text("?VEN:STATE:PROMPT", std::string(words.state_prompt));
        // The county belongs to the address, not the rates, and is declared hidden: it appears
        // here for systems without GST.
        show_row("?VEN:COUNTY", !tax.gst);
    }

    // The picker's representative: from the button, its last name and first initial; from the
    // number typed, its stored name.
    void pick_sales_rep(bool from_entry) {
        // The picker reads its request and purpose from the globals, so they are set before the
        // call. from_entry tells whether a typed number or the button led here.
        GLOBALREQUEST = abc::Request::Select;
        GLO.SELECTSTRING = "Vendor";
        call_by_name("BRW:GETSALESPERSON");
        // A pick counts only if it was completed and carries a number. Completed with a blank
        // number, it matches neither branch and leaves the vendor's representative as it was.
        if (GLOBALRESPONSE == abc::Response::Completed && !clip(SAL.SalesNo).empty()) {
            VEN.SalesNo = clip(SAL.SalesNo);
            if (from_entry) {
                VEN.Salesman = clip(SAL.Salesman);
            } else {
                std::string first = clip(SAL.FName);
                // For last name "Smith" and first name "John" this gives "Smith, J".
                VEN.Salesman = clip(SAL.LName) + ", " + first.substr(0, first.empty() ? 0 : 1);
            }
        } else if (GLOBALRESPONSE != abc::Response::Completed) {
            if (Request == abc::Request::Insert) {
                SAL = {};
                if (from_entry) VEN.SalesNo.clear();
            }
            // After a typed number and a cancelled pick, the focus goes back to the number field
            // for another try.
            if (from_entry) win().select(win().feq("?VEN:SALESNO"));
        }
        win().display();
    }

    // True while the symbol is the vendor's own and not one fixed by the drop list. Rules compares
    // it with the present choice to tell a change to Other from a repeated pass.
    bool other_symbol_ = false;
    // The last sales number already settled, by loading, lookup or pick. AfterAccepted ignores the
    // field as long as it still holds this value.
    std::string known_salesno_;
};

// Makes the form reachable by the name "UPD:VENDOR" as well as by a direct call.
const bool registered = rt::register_procedure({"UPD:VENDOR", "", "", UPD_VENDOR});

}  // namespace

}  // namespace tables::vendors

// A new form object for each opening, so the symbol flag and the known sales number start fresh;
// only history carries over on the thread.
void UPD_VENDOR() {
    tables::vendors::VendorForm f;
    f.Execute();
}
