// The customer form.
#include <cstdio>

#include "data/routines/new_records.h"
#include "data/dictionary/dictionary.h"
#include "data/tax/tax_system.h"
#include "data/globals/globals.h"
#include "platform/access/access.h"
#include "platform/rt/date.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "tables/customers/customers.h"
#include "tables/frame/calls.h"
#include "tables/frame/form_frame.h"
#include "tables/frame/sales_rep.h"

namespace tables::customers {

using abc::Level;

namespace {

const char* kPaymentKinds = "American Express|Cash|Cheque|Credit Card|COD|Debit|Diners|Discover|MasterCard|"
                            "Money Order|On Account|PayPal|Visa|Wire Transfer";

const FormSpec& form_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:Customer";
        f.caption = "Update the Customer File";
        f.caption_insert = "Add a New Customer...";
        f.caption_change = "Change Customers Information...";
        f.file = data::FileId::CUSTOMER;
        f.related = {data::FileId::SETUP, data::FileId::SHIPPING, data::FileId::TOTALINV};
        f.lookups = {data::FileId::SALESMAN, data::FileId::REFERER};
        f.batch = true;
        f.cancel_asks = false;
        f.tab_topics = {"idh_updcustomerinfo.htm", "idh_updcustomerbilling.htm", "idh_updcustomercomments.htm"};
        f.first_field = "?CUS:DATE:PROMPT";
        // Payment credentials are never carried from one customer to another.
        f.no_history = {"?CUS:BANK",           "?CUS:BANKACCOUNTNO",   "?CUS:CREDITCARDNO", "?CUS:CREDITCARDDATE",
                        "?CUS:BANK1",          "?CUS:BANKACCOUNTNO1",  "?CUS:CREDITCARDNO1", "?CUS:CREDITCARDDATE1"};
        f.buttons.ok_text = "Ok";
        f.buttons.ok_tip = "Save Customer Information and Return...";
        f.buttons.help_tip = "Help...";
        f.buttons.help_before_cancel = true;
        return f;
    }();
    return s;
}

thread_local CustomerRecord history;

std::string clip(const std::string& s) { return rt::CLIP(s); }

std::string picture_or(const std::string& picture, const char* fallback) {
    std::string p = rt::CLIP(picture);
    return p.empty() ? fallback : p;
}

class CustomerForm : public FormFrame {
public:
    CustomerForm() : FormFrame(form_spec(), &history) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        LookupList referers{.file = data::FileId::REFERER,
                            .format = "25L(2)|M~Name~C(0)@s5@120L(2)~Full Name~C(0)@s30@",
                            .columns = {rt::ui::bind(REF.SHORTNAME), rt::ui::bind(REF.FULLNAME)}};
        LookupList shipping{.file = data::FileId::SHIPPING,
                            .order = &SHI_ShippingMethod_Key,
                            .format = "80L(2)@s20@",
                            .columns = {rt::ui::bind(SHI.SHIPPINGMETHOD)},
                            .update = [] { call_by_name("UPD:SHIPPINGMETHOD"); }};
        auto payment = [](const std::string& n, std::string& kind, std::string& bank, std::string& account,
                          std::string& card, std::string& expires) -> Item {
            return Group{"?PAYMENTGROUP" + n, "Payment Type", {
                Drop{"Payment:", "?CUS:DISPLAYPAYMENTTERMS" + n, kind, kPaymentKinds},
                Field{"Bank Name:", "?CUS:BANK" + n, bank, "@s40"},
                Field{"Account #:", "?CUS:BANKACCOUNTNO" + n, account, "@s20"},
                Field{"CC #:", "?CUS:CREDITCARDNO" + n, card, "@s25"},
                Field{"Date Expires:", "?CUS:CREDITCARDDATE" + n, expires, "@p##/##pb"},
            }};
        };
        // clang-format off
        return {Sheet{"?CURRENTTAB", {
            Tab{"?TAB1", "Customer &Information", "Enter Customer Information...", {
                Field{"Date:", "?CUS:DATE", CUS.Date, "@d02"},
                Lookup{"Referer:", "?CUS:SHORTNAME", CUS.ShortName, referers},
                Button{"?SALESREPBUTTON", "&Sales Rep", "Select Sales Representative from list..."},
                Field{"", "?CUS:SALESNO", CUS.SalesNo, "@s10"},
                Field{"Last Name:", "?CUS:LNAME", CUS.LName, "@s25"},
                Field{"First:", "?CUS:FNAME", CUS.FName, "@s15"},
                Field{"Customer #:", "?CUS:CUSTOMERNO", CUS.CustomerNo, "@s10"},
                Field{"Company:", "?CUS:COMPANY", CUS.Company, "@s40"},
                Field{"ATTN:", "?CUS:ATTN", CUS.ATTN, "@s40"},
                Field{"Phone #:", "?CUS:PHONENO", CUS.PhoneNo, "@s30"},
                Field{"Fax #:", "?CUS:FAXNO", CUS.FAXNO, "@s30"},
                Field{"Email:", "?CUS:EMAILADDRESS", CUS.EmailAddress, "@s40"},
                Field{"Web Site:", "?CUS:WEBSITEADDRESS", CUS.WEBSITEADDRESS, "@s40"},
                Group{"?BILLINGGROUP", "Billing Address", {
                    Field{"Address 1:", "?CUS:ADDRESS", CUS.Address, "@s40"},
                    Field{"Address 2:", "?CUS:ADDRESS2", CUS.Address2, "@s40"},
                    Field{"Address 3:", "?CUS:ADDRESS3", CUS.ADDRESS3, "@s40"},
                    Field{"City:", "?CUS:CITY", CUS.City, "@s25"},
                    Field{"ST:", "?CUS:STATE", CUS.State, "@s3"},
                    Field{"Postal Code:", "?CUS:ZIPCODE", CUS.ZipCode, "@s10"},
                    Field{"County:", "?CUS:COUNTY", CUS.County, "@s20"}.hidden(),
                    Field{"Country:", "?CUS:COUNTRY", CUS.Country, "@s25"},
                }},
                Memo{"Comments", "?CUS:COMMENTLIST", CUS.COMMENTLIST},
            }},
            Tab{"?TAB2", "Customer &Billing", "Enter Billing Information for Customer...", {
                Group{"?CURRENCYGROUP", "Currency/Rate", {
                    Drop{"Select Currency Format:", "?CUS:DISPLAYCURRENCYTYPE", CUS.DisplayCurrencyType,
                         "x,xxx.xx|x.xxx,xx|xxx.xxx|xxxxxx"},
                    Drop{"Select Currency Symbol:", "?CUS:DISPLAYCURRENCYSYMBOLOTHER", CUS.DisplayCurrencySymbolOther,
                         "$ - Dollar|\xE2\x82\xAC - Euro|\xC2\xA3 - Pound|O - Other"},
                    Field{"Enter Currency Symbol:", "?CUS:CURRENCYSYMBOL", CUS.CurrencySymbol, "@s3"},
                    Check{"?CUS:CURRENCYLOCATION", " Locate Symbol on Right Side of Currency?", CUS.CurrencyLocation},
                    Field{"Customers Exchange Rate:", "?CUS:CURRENCYRATE", CUS.CurrencyRate, "@n10.4"}.hidden(),
                    Drop{"Select Default Price Level:", "?CUS:DEFAULTPRICELABEL", CUS.DefaultPriceLabel},
                    Check{"?CUS:USEALTERNATELANGUAGE", " Use Alternate Language for Report Headers.",
                          CUS.UseAlternateLanguage},
                }},
                Group{"?TAXGROUP", "Tax/Terms", {
                    Field{"Tax  #:", "?CUS:TAXNUMBER", CUS.TaxNumber, "@s20"},
                    Field{"Discount:", "?CUS:CUSTOMERDISCOUNT", CUS.CustomerDiscount, "@n7.2"},
                    Label{"?DISCOUNTPERCENT", "%"},
                    Field{"State Tax Rate:", "?CUS:TAXAMOUNT", CUS.TaxAmount, "@n7.3"},
                    Check{"?CUS:LONGDISTANCE", " Figure PST on GST.", CUS.LongDistance},
                    Field{"County Tax Rate:", "?CUS:COUNTYTAX", CUS.CountyTax, "@n7.3"}.hidden(),
                    Field{"City Tax Rate:", "?CUS:CITYTAX", CUS.CityTax, "@n7.3"}.hidden(),
                    Check{"?CUS:NOPSTTAX", " Do not charge PST.", CUS.NoPSTTax},
                    Check{"?CUS:NOGSTTAX", " Do not Charge GST.", CUS.NoGSTTax},
                    Field{"Credit Limit:", "?CUS:CREDITLIMIT", CUS.CreditLimit, "@n-15.2"},
                    Field{"Available Credit:", "?CUS:CREDITLEFT", CUS.CreditLeft, "@n-15.2"},
                    Label{"?TERMS", "Terms:"},
                    Field{"30 Days:", "?CUS:TERMS30DAYS", CUS.Terms30Days, "@n6.2"},
                    Field{"60 Days:", "?CUS:TERMS60DAYS", CUS.Terms60Days, "@n6.2"},
                    Field{"90 Days:", "?CUS:TERMS90DAYS", CUS.Terms90Days, "@n6.2"},
                }},
                payment("", CUS.DisplayPaymentTerms, CUS.Bank, CUS.BankAccountNo, CUS.CreditCardNo, CUS.CreditCardDate),
                payment("1", CUS.DisplayPaymentTerms1, CUS.BANK1, CUS.BankAccountNo1, CUS.CREDITCARDNO1,
                        CUS.CreditCardDate1),
            }},
            Tab{"?TAB3", "Cust&omer Shipping", "Enter Customer Shipping & Comments...", {
                Group{"?SHIPPINGGROUP", "Shipping", {
                    Lookup{"Select Shipping:", "?CUS:SHIPPINGMETHOD", CUS.SHIPPINGMETHOD, shipping},
                    Check{"?CUS:USESHIPPINGPERCENT", " Use PerCent for Shipping Charge.", CUS.UseShippingPerCent},
                    Field{"Customer Shipping Charge:", "?CUS:SHIPPINGAMOUNT", CUS.ShippingAmount, "@n-10.2"},
                    Label{"?SHIPPINGPERCENT", "%"}.hidden(),
                    Field{"Ship Zone:", "?CUS:SHIPPINGZONE", CUS.ShippingZone, "@s10"},
                }},
                Group{"?SHIPADDRESSGROUP", "Shipping Address:", {
                    Field{"Name:", "?CUS:SNAME", CUS.SName, "@s35"},
                    Field{"Company:", "?CUS:SCOMPANY", CUS.SCompany, "@s40"},
                    Field{"Address 1:", "?CUS:SADDRESS", CUS.SADDRESS, "@s40"},
                    Field{"Address 2:", "?CUS:SADDRESS2", CUS.SADDRESS2, "@s40"},
                    Field{"Address 3:", "?CUS:SADDRESS3", CUS.SAddress3, "@s40"},
                    Field{"City:", "?CUS:SCITY", CUS.SCity, "@s25"},
                    Field{"ST:", "?CUS:SSTATE", CUS.SState, "@s3"},
                    Field{"Postal Code:", "?CUS:SZIPCODE", CUS.SZipCode, "@s10"},
                    Field{"County:", "?CUS:SCOUNTY", CUS.SCounty, "@s20"}.hidden(),
                    Field{"Country:", "?CUS:SCOUNTRY", CUS.SCountry, "@s25"},
                    Field{"Phone #:", "?CUS:SPHONENO", CUS.SPHONENO, "@s30"},
                }},
                Button{"?COPYADDRESSBUTTON", "Copy B&illing Address", "Copies Billing Address to Shipping Address..."},
            }},
        }}};
        // clang-format on
    }

    abc::Level Init() override {
        Level l = FormFrame::Init();
        if (l != Level::Benign) return l;
        fill_price_levels();
        return l;
    }

    void PrimeFields() override {
        data::prime_new_record(data::FileId::CUSTOMER);
        const SalesRep rep = login_sales_rep();
        CUS.SalesNo = rep.no;
        CUS.Salesman = rep.name;
        other_symbol_ = true;
    }

    void OnShow() override {
        auto& w = win();
        tax_wording();
        if (Request == abc::Request::Change) other_symbol_ = true;
        for (const char* c : {"?CUS:TAXAMOUNT", "?CUS:COUNTYTAX", "?CUS:CITYTAX"})
            w.set_picture(c, picture_or(GLO.CURRENCYNAME7, "@n7.3"));
        w.set_picture("?CUS:CUSTOMERDISCOUNT", picture_or(GLO.CURRENCYNAME6, "@n7.2"));
        w.set_picture("?CUS:CREDITLIMIT", picture_or(GLO.CURRENCYNAME, "@n-15.2"));
        w.set_picture("?CUS:CREDITLEFT", picture_or(GLO.CURRENCYNAME, "@n-15.2"));
        w.set_picture("?CUS:CURRENCYRATE", picture_or(GLO.CURRENCYNAME10, "@n10.4"));
        w.set_picture("?CUS:DATE", picture_or(GLO.DATENAME, "@d02"));
        bool shipping = !clip(CUS.SName).empty() || !clip(CUS.SADDRESS).empty();
        w.set_text("?COPYADDRESSBUTTON", shipping ? "Clear &Shipping" : "Copy B&illing Address");
        w.set_tip("?COPYADDRESSBUTTON",
                  shipping ? "Clear Shipping Address Fields..." : "Copies Billing Address to Shipping Address...");
    }

    void Rules() override {
        auto& w = win();
        // Currency symbol by the chosen kind.
        std::string kind = clip(CUS.DisplayCurrencySymbolOther);
        const char* symbol = kind == "$ - Dollar" ? "$"
                             : kind == "\xE2\x82\xAC - Euro" ? "\xE2\x82\xAC"
                             : kind == "\xC2\xA3 - Pound" ? "\xC2\xA3"
                                                          : nullptr;
        if (symbol) {
            CUS.CurrencySymbol = symbol;
            other_symbol_ = false;
            w.disable("?CUS:CURRENCYSYMBOL:PROMPT");
            w.disable("?CUS:CURRENCYSYMBOL");
        } else if (kind == "O - Other" && !other_symbol_) {
            other_symbol_ = true;
            CUS.CurrencySymbol.clear();
            w.enable("?CUS:CURRENCYSYMBOL:PROMPT");
            w.enable("?CUS:CURRENCYSYMBOL");
        }
        // Shipping charge as an amount or a per cent.
        w.set_text("?CUS:SHIPPINGAMOUNT:PROMPT",
                   CUS.UseShippingPerCent ? "Customer Per Cent Rate:" : "Customer Shipping Charge:");
        w.set_hidden(w.feq("?SHIPPINGPERCENT"), !CUS.UseShippingPerCent);
        // The exchange rate only for a foreign symbol.
        bool foreign = clip(CUS.CurrencySymbol) != clip(SET.CURRENCYSYMBOL);
        show_row("?CUS:CURRENCYRATE", foreign);
        if (!foreign) CUS.CurrencyRate = 1.0;
        if (clip(CUS.CustomerNo).empty())
            CUS.CustomerNo = derived_customer_no(CUS.LName, CUS.Company, CUS.RECORDNO);
        if (std::string name = printed_name(CUS.LName, CUS.FName); !name.empty()) CUS.Customer = name;
        payment_rules("");
        payment_rules("1");
        // Available credit: what the limit leaves after the balance.
        CUS.CreditLeft = CUS.CreditLimit - CUS.Balance;
        if (OriginalRequest == abc::Request::Insert && !pst_marked_ && !clip(CUS.TaxNumber).empty()) {
            pst_marked_ = true;
            CUS.NoPSTTax = 1;
        }
    }

    void AfterAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?SALESREPBUTTON")) {
            Update();
            pick_sales_rep(false);
        } else if (f == w.feq("?CUS:SALESNO")) {
            if (clip(CUS.SalesNo).empty()) return;
            SAL.SalesNo = clip(CUS.SalesNo);
            if (data::access(data::FileId::SALESMAN)->TryFetch(SAL_SalesmanNo_Key) == Level::Benign &&
                !clip(SAL.SalesNo).empty()) {
                CUS.SalesNo = clip(SAL.SalesNo);
                CUS.Salesman = clip(SAL.Salesman);
            } else {
                pick_sales_rep(true);
            }
        } else if (f == w.feq("?COPYADDRESSBUTTON")) {
            Update();
            copy_address();
        } else if (f == w.feq("?OK")) {
            Update();
            if (clip(CUS.CustomerNo).empty()) {
                rt::MESSAGE("Please enter a Customer before trying to save!", "Pardon me...", rt::Icon::Exclamation);
                w.select(w.feq("?CUS:CUSTOMERNO"));
                return;
            }
            CUS.SUPSCSVALUE = postal_barcode_value(CUS.ZipCode);
            // Verification numbers of cards are not kept.
            CUS.VINNO = 0;
            CUS.VinNo1 = 0;
            if (Request != abc::Request::View) {
                w.set_text("?CANCEL", "Close");
                w.set_tip("?CANCEL", "Close and Return...");
            }
            if (w.control(w.feq("?COPYADDRESSBUTTON"))->text == "Clear &Shipping Address")
                w.set_text("?COPYADDRESSBUTTON", "Copy B&illing Address");
        }
    }

    void OnClosing() override {
        // The customer count, once customers were really stored (an unused reservation is
        // already given back).
        if (OriginalRequest != abc::Request::Insert || Response != abc::Response::Completed) return;
        auto* totals = data::access(data::FileId::TOTALINV);
        TOT.RECORDNO = 19;
        if (totals->TryFetch(TOT_RecordNo_Key) == Level::Benign) {
            TOT.TOTALITEMS = int32_t(rt::file::RECORDS(data::access(data::FileId::CUSTOMER)->file()));
            totals->Update();
        }
    }

private:
    void payment_rules(const std::string& n) {
        auto& w = win();
        bool second = !n.empty();
        std::string kind = clip(second ? CUS.DisplayPaymentTerms1 : CUS.DisplayPaymentTerms);
        bool plain = kind == "Cash" || kind == "COD" || kind == "Money Order";
        if (plain) {
            (second ? CUS.BANK1 : CUS.Bank).clear();
            (second ? CUS.BankAccountNo1 : CUS.BankAccountNo).clear();
            (second ? CUS.CREDITCARDNO1 : CUS.CreditCardNo).clear();
            (second ? CUS.CreditCardDate1 : CUS.CreditCardDate).clear();
            (second ? CUS.VinNo1 : CUS.VINNO) = 0;
        }
        for (const char* c : {"?CUS:BANK", "?CUS:BANKACCOUNTNO", "?CUS:CREDITCARDNO", "?CUS:CREDITCARDDATE"})
            show_row(c + n, !plain);
        bool dc = kind == "DC";
        w.set_text("?CUS:CREDITCARDNO" + n + ":PROMPT", dc ? "DC #:" : "CC #:");
        w.set_text("?CUS:CREDITCARDDATE" + n + ":PROMPT", dc ? "Valid From:" : "Date Expires:");
    }

    void tax_wording() {
        auto& w = win();
        const data::TaxSystem tax = data::tax_system(SET.DISPLAYTAXTYPE);
        auto wording = [&](const char* rate, const char* number, bool county_city, bool figure, const char* no_pst,
                           bool no_gst, const char* state, bool county) {
            w.set_text("?CUS:TAXAMOUNT:PROMPT", rate);
            w.set_text("?CUS:TAXNUMBER:PROMPT", number);
            for (const char* c : {"?CUS:COUNTYTAX", "?CUS:CITYTAX"}) show_row(c, county_city);
            w.set_hidden(w.feq("?CUS:LONGDISTANCE"), !figure);
            w.unhide("?CUS:NOPSTTAX");
            w.set_text("?CUS:NOPSTTAX", no_pst);
            w.set_hidden(w.feq("?CUS:NOGSTTAX"), !no_gst);
            w.set_text("?CUS:STATE:PROMPT", state);
            w.set_text("?CUS:SSTATE:PROMPT", state);
            for (const char* c : {"?CUS:COUNTY", "?CUS:SCOUNTY"}) show_row(c, county);
        };
        if (tax == data::TaxSystem::CanadianGstPst)
            wording("PST Tax Rate:", "PST #:", false, true, " Do not charge PST.", true, "PROV:", false);
        else if (tax == data::TaxSystem::European)
            wording("VAT Tax Rate:", "VAT #:", false, false, "Do Not Charge VAT", false, "PROV:", true);
        else if (tax == data::TaxSystem::International || tax == data::TaxSystem::Australia)
            wording("GST Tax Rate:", "GST #:", false, false, "Do Not Charge GST", false, "PROV:", true);
        else if (tax == data::TaxSystem::CanadianHst)
            wording("HST Tax Rate:", "HST #:", false, false, "Do Not Charge HST", false, "PROV:", true);
        else if (tax == data::TaxSystem::UnitedStates)
            wording("State Tax Rate:", "Tax #:", true, false, "Do Not Charge Tax", false, "ST:", true);
    }

    void fill_price_levels() {
        std::string prices = "NONE";
        for (const std::string* p : {&SET.PRICE1, &SET.PRICE2, &SET.PRICE3, &SET.PRICE4, &SET.PRICE5, &SET.PRICE6})
            if (!clip(*p).empty()) prices += "|" + clip(*p);
        win().from("?CUS:DEFAULTPRICELABEL", prices);
        win().display();
    }

    void pick_sales_rep(bool from_entry) {
        GLOBALREQUEST = abc::Request::Select;
        GLO.SELECTSTRING = "Customer";
        call_by_name("BRW:GETSALESPERSON");
        if (GLOBALRESPONSE == abc::Response::Completed && !clip(SAL.SalesNo).empty()) {
            CUS.SalesNo = clip(SAL.SalesNo);
            CUS.Salesman = clip(SAL.Salesman);
        } else if (Request == abc::Request::Insert) {
            SAL = {};
            if (from_entry) {
                CUS.SalesNo.clear();
                win().select(win().feq("?CUS:SALESNO"));
            }
        }
        win().display();
    }

    void copy_address() {
        auto& w = win();
        if (!clip(CUS.SName).empty()) {
            for (std::string* f : {&CUS.SName, &CUS.SCompany, &CUS.SADDRESS, &CUS.SADDRESS2, &CUS.SAddress3, &CUS.SCity,
                                   &CUS.SState, &CUS.SCounty, &CUS.SCountry, &CUS.SZipCode, &CUS.SPHONENO, &CUS.SATTN})
                f->clear();
            w.set_text("?COPYADDRESSBUTTON", "Copy B&illing Address");
            w.set_tip("?COPYADDRESSBUTTON", "Copies Billing Address to Shipping Address...");
        } else {
            CUS.SName = rt::CLIP(clip(CUS.FName) + " " + clip(CUS.LName));
            CUS.SCompany = CUS.Company;
            CUS.SADDRESS = CUS.Address;
            CUS.SADDRESS2 = CUS.Address2;
            CUS.SAddress3 = CUS.ADDRESS3;
            CUS.SCity = CUS.City;
            CUS.SState = CUS.State;
            CUS.SCounty = CUS.County;
            CUS.SCountry = CUS.Country;
            CUS.SZipCode = CUS.ZipCode;
            CUS.SPHONENO = CUS.PhoneNo;
            CUS.SATTN = CUS.ATTN;
            w.set_text("?COPYADDRESSBUTTON", "Clear &Shipping Address");
            w.set_tip("?COPYADDRESSBUTTON", "Clear Shipping Address Fields...");
        }
        w.display();
    }

    bool other_symbol_ = false;
    bool pst_marked_ = false;
};

const bool registered = rt::register_procedure({"UPD:CUSTOMER", "", "", UPD_CUSTOMER});

}  // namespace

std::string derived_customer_no(const std::string& last_name, const std::string& company, int32_t record_no) {
    std::string last = rt::CLIP(last_name), comp = rt::CLIP(company);
    char digits[16];
    if (!last.empty() && last.front() != ' ') {
        std::snprintf(digits, sizeof digits, "%09d", int(record_no % 1000000000));
        return rt::UPPER(last.substr(0, 1)) + digits;
    }
    if (!comp.empty() && comp.front() != ' ') {
        std::snprintf(digits, sizeof digits, "%08d", int(record_no % 100000000));
        return rt::UPPER(comp.substr(0, std::min<size_t>(2, comp.size()))) + digits;
    }
    return {};
}

std::string printed_name(const std::string& last_name, const std::string& first_name) {
    std::string last = rt::CLIP(last_name), first = rt::CLIP(first_name);
    if (!last.empty() && !first.empty()) return last + ", " + first;
    return !last.empty() ? last : first;
}

std::string postal_barcode_value(const std::string& zip) {
    // The number's digits only (formatting characters removed), at most 10.
    std::string digits;
    for (char c : rt::CLIP(zip))
        if (c >= '0' && c <= '9' && digits.size() < 10) digits += c;
    int sum = 0;
    for (size_t i = 0; i < 9 && i < digits.size(); ++i) sum += digits[i] - '0';
    std::string out = digits + char('0' + (10 - sum % 10) % 10);
    return out.substr(0, 10);
}

}  // namespace tables::customers

void UPD_CUSTOMER() {
    tables::customers::CustomerForm f;
    f.Execute();
}
