// The customer form.
#include <cstdio>
#include <string>
#include <vector>

#include "data/routines/new_records.h"
#include "data/dictionary/dictionary.h"
#include "data/tax/tax_system.h"
#include "data/dictionary/totals.h"
#include "data/globals/globals.h"
#include "domain/ledger.h"
#include "postings/customers.h"
#include "postings/posting.h"
#include "platform/access/access.h"
#include "platform/rt/date.h"
#include "platform/rt/file/file.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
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

// Choices are separated by bars. payment_rules compares the stored text with "Cash", "COD" and
// "Money Order", so a respelled choice here must be respelled there too.
const char* kPaymentKinds = "American Express|Cash|Cheque|Credit Card|COD|Debit|Diners|Discover|MasterCard|"
                            "Money Order|On Account|PayPal|Visa|Wire Transfer";

// The spec is built once, on the first call, and shared by every CustomerForm after that. It is
// const, so state that belongs to one opening of the form goes into the form's own members.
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

// The form is a local of UPD_CUSTOMER and ends with each call, so the record whose address goes to
// FormFrame has to live outside it. Each thread has its own copy.
thread_local CustomerRecord history;

std::string clip(const std::string& s) { return rt::CLIP(s); }

// Gives the picture from the setup, or the fallback when the setting is blank or only spaces. A
// blank tax rate picture thus becomes "@n7.3".
std::string picture_or(const std::string& picture, const char* fallback) {
    std::string p = rt::CLIP(picture);
    return p.empty() ? fallback : p;
}

// What still points at a customer about to be deleted, read from the files. The documents,
// credit memos and ledger rows stay when the customer goes (no delete reaches them).
struct Dependents {
    // The counts fall into two groups: open invoices, quotes, recurring invoices and a balance
    // forbid the delete, while closed invoices, credit memos and ledger rows are only mentioned in
    // the question.
    double balance = 0;        // what the customer owes (below 0: what they are owed)
    std::vector<int32_t> open; // invoices with an amount owed
    double owed = 0;           // the amount owed on them
    int quotes = 0, recurring = 0, closed = 0, credit_memos = 0, ledger_rows = 0;
    // The balance is rounded to cents first, so a leftover such as 0.004 does not block. Either
    // sign does: a customer who is owed money cannot go any more than one who owes it.
    bool blocks() const { return !open.empty() || quotes || recurring || rt::round_cents(balance) != 0; }
};

// Finds the customer's balance and then walks invoices, credit memos and ledger rows by their
// customer keys. The reads go through the global record buffers, CUS among them, which at this
// moment holds the customer on the form. All four buffers are therefore saved first and put back
// before returning; a new return in between would leave the form with the wrong record.
Dependents dependents_of(const std::string& customer_no) {
    namespace fs = rt::file;
    const CustomerRecord keep_cus = CUS;
    const InvoiceRecord keep_inv = INV;
    const CreditRecord keep_cre = CRE;
    const FinanceRecord keep_fin = FIN;
    Dependents d;
    CUS = CustomerRecord{};
    CUS.CustomerNo = customer_no;
    // A customer that cannot be fetched leaves the balance at 0, and the result then rests on the
    // documents alone.
    if (data::access(data::FileId::CUSTOMER)->TryFetch(CUS_CustomerNo_Key) == Level::Benign) d.balance = CUS.Balance;
    // The walk ends at the first row of another customer. Trailing blanks and letter case are
    // ignored, so "s000000042" and "S000000042" count as the same number.
    auto same = [&](const std::string& no) { return rt::equal_nocase(rt::CLIP(no), customer_no); };
    INV = InvoiceRecord{};
    INV.CustomerNo = customer_no;
    // SET only positions the file at the customer's first place in the key; TryNext does the
    // reading. The customer number must be in the buffer before it, and the other fields are blank
    // so that no row of the customer is passed over.
    fs::SET(INV_Customer_Key, INV_Customer_Key);
    while (data::access(data::FileId::INVOICE)->TryNext() == Level::Benign && same(INV.CustomerNo)) {
        // The order of the tests decides the group. A quote counts as a quote even when it is void
        // or shows an amount owed. A recurring invoice that is not void counts as recurring
        // whatever it owes. Only then does the amount matter: 25.00 owed makes it open, while
        // 0.004 rounds to 0.00 and makes it closed. Void invoices that are not quotes end up
        // closed.
        if (INV.Quotes) ++d.quotes;
        else if (INV.REBILL >= 1 && !INV.VoidInvoice) ++d.recurring;
        else if (!INV.VoidInvoice && rt::round_cents(INV.AmountOwed) > 0) {
            d.open.push_back(INV.InvoiceNo);
            // Each amount is rounded before it is added, so the total agrees with the sum of the
            // amounts as they print.
            d.owed += rt::round_cents(INV.AmountOwed);
        } else {
            ++d.closed;
        }
    }
    // The same walk as for the invoices, with nothing to sort: every credit memo of the customer
    // is counted.
    CRE = CreditRecord{};
    CRE.CustomerNo = customer_no;
    fs::SET(CRE_Customer_Key, CRE_Customer_Key);
    while (data::access(data::FileId::CREDIT)->TryNext() == Level::Benign && same(CRE.CustomerNo)) ++d.credit_memos;
    FIN = FinanceRecord{};
    FIN.CustomerNo = customer_no;
    fs::SET(FIN_CustomerNo_Key, FIN_CustomerNo_Key);
    while (data::access(data::FileId::FINANCE)->TryNext() == Level::Benign && same(FIN.CustomerNo)) ++d.ledger_rows;
    // Puts back what the form was working on. The delete and the messages that follow rely on CUS
    // being the customer again.
    CUS = keep_cus, INV = keep_inv, CRE = keep_cre, FIN = keep_fin;
    return d;
}

// Picks the wording by number: 1 gives "1 credit memo", 3 gives "3 credit memos". The verb can be
// part of the wording, as in "1 quote is" and "2 quotes are".
std::string counted(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The picture pads the number to a fixed width; the trim removes that padding so the amount can
// stand inside a sentence.
std::string money_text(double amount) { return rt::trim(rt::FORMAT(amount, picture_or(GLO.CURRENCYNAME, "@n-15.2"))); }

// Why the customer cannot go, one line per reason.
std::string refusal(const std::string& name, const Dependents& d) {
    // Each reason starts with a bar, which the message box shows as a line break. The reasons
    // mirror the conditions of blocks(), so a new condition there needs a line here, or the clerk
    // is refused without being told why.
    std::string why = "The Customer " + name + " cannot be deleted:";
    // The words carry the sign, so the amount is printed positive: a balance of -12.50 reads "is
    // owed 12.50".
    if (rt::round_cents(d.balance) > 0) why += "|- owes " + money_text(d.balance) + ";";
    else if (rt::round_cents(d.balance) < 0) why += "|- is owed " + money_text(-d.balance) + ";";
    if (!d.open.empty()) {
        std::string numbers;
        // Names at most five invoices to keep the message short. With seven open invoices the
        // clerk sees the first five in key order followed by ", ...", while the count and the
        // total still cover all seven.
        for (size_t i = 0; i < d.open.size() && i < 5; ++i) numbers += (i ? ", " : "") + std::to_string(d.open[i]);
        if (d.open.size() > 5) numbers += ", ...";
        why += "|- " + money_text(d.owed) + " is owed on " + counted(int(d.open.size()), "open invoice", "open invoices") +
               " (" + numbers + ");";
    }
    if (d.quotes) why += "|- " + counted(d.quotes, "quote is", "quotes are") + " made out to them;";
    if (d.recurring) why += "|- " + counted(d.recurring, "recurring invoice bills", "recurring invoices bill") + " them;";
    return why + "|Settle, void or delete these first.";
}

// The question before the delete: what stays on file without its customer.
std::string question(const std::string& name, const Dependents& d) {
    // Only groups with something in them are named, which leaves one to three parts for the list
    // below, or none and the plain question.
    std::vector<std::string> stays;
    if (d.closed) stays.push_back(counted(d.closed, "paid or void invoice", "paid or void invoices"));
    if (d.credit_memos) stays.push_back(counted(d.credit_memos, "credit memo", "credit memos"));
    if (d.ledger_rows) stays.push_back(counted(d.ledger_rows, "ledger row", "ledger rows"));
    std::string q = "Are you sure you want to delete the Customer " + name + "?";
    if (stays.empty()) return q;
    std::string list;
    // Joins the parts as a sentence: two become "A and B", three become "A, B and C". The last
    // part is tested by i + 1 == size, after the first part has been ruled out.
    for (size_t i = 0; i < stays.size(); ++i) list += (i == 0 ? "" : i + 1 == stays.size() ? " and " : ", ") + stays[i];
    // "Nothing is owed" holds because PrimeUpdate asks this question only after blocks() has
    // returned false.
    return q + "|Nothing is owed. Their " + list + " stay on file without a customer record.";
}

class CustomerForm : public FormFrame {
public:
    CustomerForm() : FormFrame(form_spec(), &history) {}

protected:
    // A customer is deleted only when nothing is owed either way and no open invoice, quote or
    // recurring invoice names them; the question says what stays on file.
    Level PrimeUpdate() override {
        // Only a delete is handled here; adding and changing go to the frame. Every path of the
        // delete returns Notify, and Response alone tells the caller whether the customer is gone,
        // so it starts as Cancelled and changes at one place only.
        if (Request != abc::Request::Delete) return FormFrame::PrimeUpdate();
        Response = abc::Response::Cancelled;
        const std::string no = clip(CUS.CustomerNo);
        // Reads "Smith, John (S000000042)", or just the number when the customer has no printed
        // name.
        const std::string name = clip(CUS.Customer).empty() ? no : clip(CUS.Customer) + " (" + no + ")";
        // Taken before any question is put, since the answer decides between a refusal, which
        // offers no choice, and a confirmation.
        const Dependents d = dependents_of(no);
        if (d.blocks()) {
            rt::MESSAGE(refusal(name, d), "Excuse me...", rt::Icon::Exclamation);
            return Level::Notify;
        }
        if (rt::MESSAGE(question(name, d), "Confirm Delete", rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                        rt::Button::No) != rt::Button::Yes)
            return Level::Notify;
        // A delete that fails leaves Response at Cancelled, so it looks to the caller like an
        // answer of No.
        if (Primary->Delete(false) == Level::Benign) Response = abc::Response::Completed;
        return Level::Notify;
    }

    // The items are bound to the fields of the global CUS record, so what is typed ends up there
    // and no separate copying is needed. The names beginning with "?" are the handles by which
    // OnShow, Rules, AfterAccepted and tax_wording find the controls; rename one and its uses must
    // follow. Items marked hidden start that way, and some are shown later according to the
    // currency, the shipping choice or the tax system.
    std::vector<form::Item> Declare() override {
        using namespace form;
        LookupList referers{.file = data::FileId::REFERER,
                            .format = "25L(2)|M~Name~C(0)@s5@120L(2)~Full Name~C(0)@s30@",
                            .columns = {rt::ui::bind(REF.SHORTNAME), rt::ui::bind(REF.FULLNAME)}};
        // Unlike the referer list, this one names an update procedure, so shipping methods can be
        // maintained from within the lookup.
        LookupList shipping{.file = data::FileId::SHIPPING,
                            .order = &SHI_ShippingMethod_Key,
                            .format = "80L(2)@s20@",
                            .columns = {rt::ui::bind(SHI.SHIPPINGMETHOD)},
                            .update = [] { call_by_name("UPD:SHIPPINGMETHOD"); }};
        // Builds one of the two payment groups, which differ only in the suffix of their names: ""
        // gives "?CUS:BANK" and "1" gives "?CUS:BANK1". payment_rules puts names together with the
        // same suffix. The strings come in by reference because the items stay bound to them after
        // this call; the callers pass fields of CUS, which outlive the form.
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
                    Field{"Discount:", "?CUS:CUSTOMERDISCOUNT", CUS.CustomerDiscount, "@n7.2"}.within(0, 100),
                    Label{"?DISCOUNTPERCENT", "%"},
                    Rate{"State Tax Rate:", "?CUS:TAXAMOUNT", CUS.TaxAmount, "@n7.3"},
                    Check{"?CUS:LONGDISTANCE", " Figure PST on GST.", CUS.LongDistance},
                    Rate{"County Tax Rate:", "?CUS:COUNTYTAX", CUS.CountyTax, "@n7.3"}.hidden(),
                    Rate{"City Tax Rate:", "?CUS:CITYTAX", CUS.CityTax, "@n7.3"}.hidden(),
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
        // The price level drop is declared without choices and gets them here. This has to wait
        // until the frame's Init has succeeded, because the window and its controls are needed.
        fill_price_levels();
        return l;
    }

    void PrimeFields() override {
        // The general defaults come first, and the logged-in sales rep is set after them so that
        // the defaults cannot overwrite the rep.
        data::prime_new_record(data::FileId::CUSTOMER);
        const SalesRep rep = login_sales_rep();
        CUS.SalesNo = rep.no;
        CUS.Salesman = rep.name;
        // Tells Rules that the symbol field is already open for free text. Were it false, a new
        // record starting with "O - Other" would have its default symbol cleared on the first
        // pass.
        other_symbol_ = true;
    }

    void OnShow() override {
        auto& w = win();
        // Words the tax prompts before Rules comes into play; nothing in Rules touches them, so
        // doing it once per showing is enough.
        tax_wording();
        // A stored customer with "O - Other" has a symbol of their own. With the flag set, Rules
        // leaves that symbol alone instead of clearing it as it does when the clerk switches to
        // Other.
        if (Request == abc::Request::Change) other_symbol_ = true;
        // The pictures given in Declare are only fallbacks. The setup's own formats replace them
        // here, once the controls exist.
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

    // Brings fields and controls into line with what the record holds now. It is written to be run
    // again and again: a second pass over an unchanged record alters nothing, and any rule added
    // here should keep to that.
    void Rules() override {
        auto& w = win();
        // Currency symbol by the chosen kind.
        std::string kind = clip(CUS.DisplayCurrencySymbolOther);
        // The comparison is with the exact text of the drop's choices, including the bytes of the
        // euro and pound signs. A text that matches none gives a null pointer and leaves the
        // symbol as it is.
        const char* symbol = kind == "$ - Dollar" ? "$"
                             : kind == "\xE2\x82\xAC - Euro" ? "\xE2\x82\xAC"
                             : kind == "\xC2\xA3 - Pound" ? "\xC2\xA3"
                                                          : nullptr;
        // A fixed kind dictates the symbol and locks its field. Clearing the flag remembers this:
        // on a later switch from Dollar to Other the "$" is wiped and the field unlocked once,
        // after which the flag is true and the symbol the clerk types survives the following
        // passes.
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
        // The per cent sign beside the field and the prompt before it go by the same checkbox, so
        // the same number is never labelled both ways.
        w.set_hidden(w.feq("?SHIPPINGPERCENT"), !CUS.UseShippingPerCent);
        // The exchange rate only for a foreign symbol.
        bool foreign = clip(CUS.CurrencySymbol) != clip(SET.CURRENCYSYMBOL);
        // With the home currency the rate is hidden and forced to 1.0, so a rate entered earlier
        // for a foreign symbol cannot linger unseen.
        show_row("?CUS:CURRENCYRATE", foreign);
        if (!foreign) CUS.CurrencyRate = 1.0;
        // The number is suggested from the name until the clerk types one: entering the field
        // selects a suggestion, so that a typed number replaces it rather than mixing with it.
        if (clip(CUS.CustomerNo).empty()) {
            // Runs only while the number is blank. A suggestion already made does not follow later
            // changes of the name; emptying the field brings a fresh one. With neither a name nor
            // a company the result is empty and the field stays blank.
            CUS.CustomerNo = derived_customer_no(CUS.LName, CUS.Company, CUS.RECORDNO);
            suggested_no_ = clip(CUS.CustomerNo);
        }
        // The number counts as a suggestion only while it equals the one remembered. The test for
        // an empty suggestion keeps a blank number from passing as one.
        const bool suggested = !suggested_no_.empty() && clip(CUS.CustomerNo) == suggested_no_;
        // The control is read first and opened for editing only when the setting really differs,
        // so a repeated pass leaves it untouched.
        if (w.control(w.feq("?CUS:CUSTOMERNO"))->select_on_entry != suggested)
            w.edit(w.feq("?CUS:CUSTOMERNO"))->select_on_entry = suggested;
        // Without a first or last name the printed name is empty, and CUS.Customer keeps what it
        // had.
        if (std::string name = printed_name(CUS.LName, CUS.FName); !name.empty()) CUS.Customer = name;
        payment_rules("");
        payment_rules("1");
        // Available credit: what the limit leaves after the balance; without a limit there is none
        // to show (the postings keep it only while a limit is set).
        postings::customers::follow_credit_limit(CUS);
        // A new customer who is given a tax number gets the PST box ticked once. The flag makes it
        // a suggestion: the clerk can untick the box and the next pass will not tick it again.
        if (OriginalRequest == abc::Request::Insert && !pst_marked_ && !clip(CUS.TaxNumber).empty()) {
            pst_marked_ = true;
            CUS.NoPSTTax = 1;
        }
    }

    // Handles the controls that need more than Rules: the sales rep button and code, the address
    // button and OK. Update() runs before the button actions so that they work on what is on the
    // screen.
    void AfterAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?SALESREPBUTTON")) {
            Update();
            pick_sales_rep(false);
        } else if (f == w.feq("?CUS:SALESNO")) {
            // A blank code is accepted as it is, without a lookup or a list.
            if (clip(CUS.SalesNo).empty()) return;
            SAL.SalesNo = clip(CUS.SalesNo);
            // A known code is replaced by the spelling in the sales rep file, and the name is
            // taken along, so CUS.SalesNo and CUS.Salesman stay a pair. An unknown code opens the
            // list instead.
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
            // Rules suggests a number as soon as there is a name or a company, so this is met
            // mainly when both are missing. The cursor goes to the number and the steps below are
            // skipped.
            if (clip(CUS.CustomerNo).empty()) {
                rt::MESSAGE("Please enter a Customer before trying to save!", "Pardon me...", rt::Icon::Exclamation);
                w.select(w.feq("?CUS:CUSTOMERNO"));
                return;
            }
            // Worked out at OK rather than while typing, so that it belongs to the postal code
            // finally entered.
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
        // The count is brought up to date after the customer has been stored. A failure is
        // therefore only reported; nothing here takes the customer back.
        if (auto f = postings::store_count(totals::CustomerCount, data::FileId::CUSTOMER)) f->report();
    }

private:
    // Applies the chosen kind to one payment group: "" for the first, "1" for the second. The
    // suffix selects both the record fields and the control names, so the two must be kept in
    // step.
    void payment_rules(const std::string& n) {
        auto& w = win();
        bool second = !n.empty();
        std::string kind = clip(second ? CUS.DisplayPaymentTerms1 : CUS.DisplayPaymentTerms);
        // These kinds involve neither a bank nor a card. A blank kind is not among them, so its
        // detail rows stay visible.
        bool plain = kind == "Cash" || kind == "COD" || kind == "Money Order";
        // The details are erased as well as hidden, so no account or card number is stored out of
        // sight. Going from Visa to Cash and back therefore shows empty fields.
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
        // The suffix belongs before ":PROMPT", as in "?CUS:CREDITCARDNO1:PROMPT".
        w.set_text("?CUS:CREDITCARDNO" + n + ":PROMPT", dc ? "DC #:" : "CC #:");
        w.set_text("?CUS:CREDITCARDDATE" + n + ":PROMPT", dc ? "Valid From:" : "Date Expires:");
    }

    // The tax prompts by the company's tax system; one the setup does not name keeps the layout.
    void tax_wording() {
        auto& w = win();
        const data::TaxSystemInfo& tax = data::tax_info(SET.DISPLAYTAXTYPE);
        const data::WindowWords& words = data::window_words(tax.system);
        // An empty rate prompt marks a tax system without wording of its own. Leaving here keeps
        // every text and every hidden field as Declare set it.
        if (words.rate_prompt.empty()) return;
        w.set_text("?CUS:TAXAMOUNT:PROMPT", std::string(words.rate_prompt));
        w.set_text("?CUS:TAXNUMBER:PROMPT", std::string(words.number_prompt));
        // The county and city rates start hidden and appear only for a tax system that uses them.
        for (const char* c : {"?CUS:COUNTYTAX", "?CUS:CITYTAX"}) show_row(c, tax.county_city);
        // GST beside the first tax: PST may be figured on it, and either may be waived.
        w.set_hidden(w.feq("?CUS:LONGDISTANCE"), !tax.gst);
        w.unhide("?CUS:NOPSTTAX");
        w.set_text("?CUS:NOPSTTAX", std::string(words.no_tax_box));
        w.set_hidden(w.feq("?CUS:NOGSTTAX"), !tax.gst);
        w.set_text("?CUS:STATE:PROMPT", std::string(words.state_prompt));
        w.set_text("?CUS:SSTATE:PROMPT", std::string(words.state_prompt));
        // The county lines of both addresses go the other way: they are shown only where there is
        // no GST.
        for (const char* c : {"?CUS:COUNTY", "?CUS:SCOUNTY"}) show_row(c, !tax.gst);
    }

    void fill_price_levels() {
        // Builds the choices from the setup, for example "NONE|Retail|Dealer" when PRICE1 is
        // "Retail", PRICE2 is blank and PRICE3 is "Dealer". Blank names are skipped, so a choice's
        // position in the list does not tell its price number; the label does.
        std::string prices = "NONE";
        for (const std::string* p : {&SET.PRICE1, &SET.PRICE2, &SET.PRICE3, &SET.PRICE4, &SET.PRICE5, &SET.PRICE6})
            if (!clip(*p).empty()) prices += "|" + clip(*p);
        win().from("?CUS:DEFAULTPRICELABEL", prices);
        win().display();
    }

    // Lets the clerk choose from the sales rep list. Request and purpose go in through globals,
    // and the choice comes back in the SAL record with GLOBALRESPONSE, so the globals must be set
    // before the call and read right after it. from_entry is true when a typed code was not found.
    void pick_sales_rep(bool from_entry) {
        GLOBALREQUEST = abc::Request::Select;
        GLO.SELECTSTRING = "Customer";
        call_by_name("BRW:GETSALESPERSON");
        // Both tests are needed: the list must have ended with a choice, and SAL must hold a real
        // code. Code and name are then copied together.
        if (GLOBALRESPONSE == abc::Response::Completed && !clip(SAL.SalesNo).empty()) {
            CUS.SalesNo = clip(SAL.SalesNo);
            CUS.Salesman = clip(SAL.Salesman);
        } else if (Request == abc::Request::Insert) {
            SAL = {};
            if (from_entry) {
                // The code that was not found is removed from the new customer and the cursor goes
                // back to the field for another try.
                CUS.SalesNo.clear();
                win().select(win().feq("?CUS:SALESNO"));
            }
        }
        win().display();
    }

    // One button works both ways, with the shipping name as the switch: filled means clear, blank
    // means copy. SATTN has no field on the form but is cleared and copied with the rest, so it
    // cannot be left over from another address.
    void copy_address() {
        auto& w = win();
        if (!clip(CUS.SName).empty()) {
            for (std::string* f : {&CUS.SName, &CUS.SCompany, &CUS.SADDRESS, &CUS.SADDRESS2, &CUS.SAddress3, &CUS.SCity,
                                   &CUS.SState, &CUS.SCounty, &CUS.SCountry, &CUS.SZipCode, &CUS.SPHONENO, &CUS.SATTN})
                f->clear();
            w.set_text("?COPYADDRESSBUTTON", "Copy B&illing Address");
            w.set_tip("?COPYADDRESSBUTTON", "Copies Billing Address to Shipping Address...");
        } else {
            // Here the name is put in mailing order, "John Smith", unlike the "Smith, John" of
            // printed_name. The outer clip drops the space that remains when there is no last
            // name.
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

    // True while the symbol is free text; false once a fixed kind has set it. Rules uses the
    // change from false to true to clear the old symbol once.
    bool other_symbol_ = false;
    // Set when the PST box has been ticked for a tax number, so that this happens once per form.
    bool pst_marked_ = false;
    std::string suggested_no_;  // the number derived from the name, until the clerk types another
};

// Initializing this constant registers the form at program start under the name that call_by_name
// uses; the value itself does not matter.
const bool registered = rt::register_procedure({"UPD:CUSTOMER", "", "", UPD_CUSTOMER});

}  // namespace

// Makes a number from the record number and one letter of the last name, or two of the company.
// Record 42 gives "S000000042" for Smith and "AC00000042" for Acme, both ten characters, which is
// what the field holds. A last name that is blank or starts with a space is passed over for the
// company; if that fails too, the result is empty and nothing is suggested.
std::string derived_customer_no(const std::string& last_name, const std::string& company, int32_t record_no) {
    std::string last = rt::CLIP(last_name), comp = rt::CLIP(company);
    char digits[16];
    if (!last.empty() && last.front() != ' ') {
        // The remainder keeps the number within its nine digits: record 1000000042 also prints as
        // 000000042. The company form does the same with eight.
        std::snprintf(digits, sizeof digits, "%09d", int(record_no % 1000000000));
        return rt::UPPER(last.substr(0, 1)) + digits;
    }
    if (!comp.empty() && comp.front() != ' ') {
        std::snprintf(digits, sizeof digits, "%08d", int(record_no % 100000000));
        // A company name of one letter gives just that letter, so the number is then nine
        // characters long.
        return rt::UPPER(comp.substr(0, std::min<size_t>(2, comp.size()))) + digits;
    }
    return {};
}

// Gives "Smith, John", or whichever part is filled without a comma. Both blank give an empty
// string, which Rules takes as a sign to keep the present name.
std::string printed_name(const std::string& last_name, const std::string& first_name) {
    std::string last = rt::CLIP(last_name), first = rt::CLIP(first_name);
    if (!last.empty() && !first.empty()) return last + ", " + first;
    return !last.empty() ? last : first;
}

// Adds a check digit that brings the digit sum to a multiple of ten. For "12345" the sum is 15, so
// 5 is added and the result is "123455"; "12345-6789" sums to 45 and gives "1234567895". A code
// without digits gives "0".
std::string postal_barcode_value(const std::string& zip) {
    // The number's digits only (formatting characters removed), at most 10.
    std::string digits;
    for (char c : rt::CLIP(zip))
        if (c >= '0' && c <= '9' && digits.size() < 10) digits += c;
    int sum = 0;
    for (size_t i = 0; i < 9 && i < digits.size(); ++i) sum += digits[i] - '0';
    // The outer remainder covers a sum that is already a multiple of ten: 10 - 0 would be 10,
    // which is no single digit, and becomes 0.
    std::string out = digits + char('0' + (10 - sum % 10) % 10);
    return out.substr(0, 10);
}

}  // namespace tables::customers

// The form lasts for one call and works on the global CUS record, so for a change or a delete the
// caller must have the customer there beforehand.
void UPD_CUSTOMER() {
    tables::customers::CustomerForm f;
    f.Execute();
}
