// The credit memo form: a new memo's number reserved at once, the customer taken or the memo
// filled from an invoice (header only, or header and lines with their goods returned), the
// lines added, changed, deleted and ordered through the line form, the totals kept current after
// every event, and the save posted as the difference from what is stored. Abandoning a new memo
// takes back everything its lines did, in one transaction.
#include <atomic>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tax/tax_system.h"
#include "platform/access/access.h"
#include "platform/rt/date.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "domain/amounts.h"
#include "domain/fields.h"
#include "domain/pictures.h"
#include "tables/credits/credit_posting.h"
#include "tables/credits/credit_windows.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"
#include "tables/frame/form_frame.h"
#include "tables/frame/sales_rep.h"
#include "tables/sales/line_order.h"

namespace tables::credits {

using data::TaxSystem;
using namespace domain;

using abc::Level;

namespace {

const FormSpec& memo_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:CreditMemo";
        f.caption = "Update the Credit Memo File...";
        f.caption_insert = "Add a Credit Memo...";
        f.caption_change = "Change a Credit Memo...";
        f.file = data::FileId::CREDIT;
        f.related = {data::FileId::SETREP, data::FileId::SETUP, data::FileId::TOTALINV, data::FileId::CRSCRIPTION};
        f.lookups = {data::FileId::INVOICE, data::FileId::DESCRIPTION, data::FileId::SPECIAL, data::FileId::SALESMAN,
                     data::FileId::FINANCE, data::FileId::CUSTOMER, data::FileId::STOCK};
        f.tab_topics = {"idh_updcreditmemo.htm"};
        f.first_field = "?CRE:DATE";
        f.buttons.ok_text = "Save";
        f.buttons.ok_tip = "Save this Credit Memo...";
        f.buttons.help_tip = "Display Help Window...";
        return f;
    }();
    return s;
}

thread_local CreditRecord memo_history;

// The thread on which the credit memo form is open (0: none); one form per process.
std::atomic<int> memo_form_thread{0};

using rt::blank;

std::string glo_picture(const std::string& p, const char* fallback) {
    std::string c = rt::CLIP(p);
    return c.empty() ? fallback : c;
}

class CreditMemoForm : public FormFrame {
public:
    CreditMemoForm() : FormFrame(memo_spec(), &memo_history) {}

    void run() {
        auto& w = win();
        w.set_caption(decl().caption);
        std::vector<form::LookupControl> none;
        form::build(w, Declare(), none);
        list_ = w.add(rt::ui::ControlKind::List, "?LIST");
        w.from(list_, &rows_);
        for (auto [name, text, tip] : kButtons) w.set_tip(w.add(rt::ui::ControlKind::Button, name, text), tip);
        form::build_buttons(w, decl().buttons);
        SetWindow(w);
        GLOBALRESPONSE = uint8_t(WindowManager::Run());
    }

protected:
    static constexpr std::tuple<const char*, const char*, const char*> kButtons[] = {
        {"?MOVEUP", "Up", "Move Highlighted Record up one line..."},
        {"?MOVETOP", "Top", "Move Highlighted Record to the top..."},
        {"?MOVEDOWN", "Down", "Move Highlighted Record down one line..."},
        {"?MOVEBOTTOM", "Bottom", "Move Highlighted Record to the bottom..."},
        {"?INSERT", "&Add", "Add item to Credit Memo..."},
        {"?CHANGE", "&Change", "Change highlighted item on Credit Memo..."},
        {"?DELETE", "&Delete", "Delete Highlighted item from Credit Memo..."},
        {"?MEMOBUTTON", "&Memo", "Add Memo to Credit Memo..."},
    };

    std::vector<form::Item> Declare() override {
        using namespace form;
        return {
            Field{"Date:", "?CRE:DATE", CRE.Date, "@d02b"},
            Display{"Credit Memo #:", "?CRE:CREDITMEMONO", CRE.CreditMemoNo, "@n08b"},
            Field{"Invoice #:", "?CRE:INVOICENO", CRE.INVOICENO, "@n08b"},
            Field{"Order #:", "?CRE:PONUMBER", CRE.PONUMBER, "@s20"},
            Button{"?SALESREPBUTTON", "&Sales Rep", "Select Sales Representative from list..."},
            Field{"", "?CRE:SALESMANNO", CRE.SalesmanNo, "@s10"},
            Button{"?CUSTOMERBUTTON", "Cust&omer", "Select Customer from list..."},
            Field{"Acct #:", "?CRE:CUSTOMERNO", CRE.CustomerNo, "@s10"},
            Field{"Name:", "?CRE:CUSTOMER", CRE.Customer, "@s40"},
            Button{"?SHIPPINGADDRESSBUTTON", "Shipping Add&ress", "View/Change Customer Shipping Address..."},
            Field{"Company:", "?CRE:COMPANY", CRE.Company, "@s40"},
            Field{"Currency Rate:", "?CRE:CURRENCYRATE", CRE.CURRENCYRATE, "@n9.4"},
            Label{"?MEMOSTRING", "MEMO"},
            Drop{"Type of Credit:", "?CRE:DISPLAYPAYMENTTERMS", CRE.DISPLAYPAYMENTTERMS, "Cash|Credit to Account"},
            Display{"SubTotal", "?CRE:RETAIL", CRE.RETAIL, "@n-15.2"},
            Display{"Discount", "?CUSTOMERDISCOUNT", shown_discount_, "@n-15.2"},
            Display{"Total", "?CRE:TOTALDISCOUNT", CRE.TOTALDISCOUNT, "@n-15.2"},
            Display{"State Tax", "?CRE:TAX", CRE.TAX, "@n-17.5"},
            Display{"County Tax", "?CRE:COUNTYTAX", CRE.COUNTYTAX, "@n-17.5"},
            Display{"City Tax", "?CRE:CITYTAX", CRE.CITYTAX, "@n-17.5"},
            Display{"GST", "?CRE:GST", CRE.GST, "@n-17.5"},
            Field{"Shipping", "?CRE:SHIPPING", CRE.SHIPPING, "@n-15.2"},
            Field{"Labor", "?CRE:LABOR", CRE.LABOR, "@n-15.2"},
            Display{"Restock", "?CRE:RESTOCKINGAMOUNT", CRE.RESTOCKINGAMOUNT, "@n-15.2"},
            Display{"Total Credit", "?CRE:TOTALDUE", CRE.TotalDue, "@n-15.2"},
            Display{"Payment", "?AMOUNTDUE", amount_due_, "@n-15.2"},
        };
    }

    Level Init() override {
        if (GLOBALREQUEST != abc::Request::Select) {
            int none = 0;
            if (!memo_form_thread.compare_exchange_strong(none, rt::THREAD())) {
                rt::POST(rt::Event::GainFocus, 0, none);
                GLOBALRESPONSE = abc::Response::Cancelled;
                return Level::Fatal;
            }
            holds_instance_ = true;
        }
        if (GLO.NEWCREDITMEMO == 1) GLOBALREQUEST = abc::Request::Insert;
        copy_from_ = GLO.COPYFLAG ? GLO.CREDITMEMONO : 0;
        GLO.COPYFLAG = 0;
        preset_customer_ = rt::CLIP(GLO.CUSTOMERNO.str());
        return FormFrame::Init();
    }

    // A new memo: its number is reserved at once (stored with date 0, posting nothing).
    void PrimeFields() override {
        CreditRecord source{};
        bool copying = false;
        if (copy_from_) {
            CRE = CreditRecord{};
            CRE.CreditMemoNo = copy_from_;
            copying = ACCESS_CREDIT->TryFetch(CRE_CreditMemoNo_Key) == Level::Benign;
            source = CRE;
        }
        CRE = CreditRecord{};
        if (Primary->Me->PrimeAutoInc() != Level::Benign) {
            Response = abc::Response::Cancelled;
            return;
        }
        reserved_no_ = CRE.CreditMemoNo;
        if (copying) {
            const CreditRecord fresh = CRE;
            CRE = source;
            CRE.RECORDNO = fresh.RECORDNO;
            CRE.CreditMemoNo = fresh.CreditMemoNo;
            CRE.PRINTED.clear();
            CRE.VoidCreditMemo = 0;
            CRE.VOIDDATE = 0;
            CRE.VOIDSALESMAN.clear();
        }
        CRE.Date = rt::TODAY();
        CRE.MONTH = rt::MONTH(CRE.Date);
        CRE.CURRENCYRATE = 1;
        CRE.DISPLAYPAYMENTTERMS = kCreditToAccount;
        if (!copying) CRE.USEDISCOUNTPERCENT = 1;
        CRE.TAXSHIPPING = SET.TAXSHIPPING != 0;
        const SalesRep rep = login_sales_rep();
        CRE.SalesmanNo = rep.no;
        CRE.Salesman = rep.name;
        if (copying)
            if (auto f = copy_memo_lines(copy_from_, CRE.CreditMemoNo, CRE.Date)) f->report();
    }

    void OnShow() override {
        auto& w = win();
        SER = SetRepRecord{};
        SER.RECORDNO = 1;
        ACCESS_SETREP->TryFetch(SER_RecordNo_Key);
        if (SET.COLOR != 0) w.set_background(0, int32_t(SET.COLOR));
        if (SER.PRINTINVOICE) {
            save_mode_ = 1;
            w.set_text("?OK", "Save and Print");
            w.set_tip("?OK", "Saves Credit Memo and then Prints...");
        } else if (SER.EMAILINVOICE) {
            save_mode_ = 2;
            w.set_text("?OK", "Save and Email");
            w.set_tip("?OK", "Saves Credit Memo and then Emails...");
        }
        list_format();
        const std::string date = glo_picture(GLO.DATENAME.str(), "@d02b");
        const std::string money = domain::amount_picture(glo_picture(GLO.CURRENCYNAME.str(), "@n-15.2"));
        const std::string tax = money;  // taxes are whole cents, read as money
        w.set_picture("?CRE:DATE", date);
        for (const char* c : {"?CRE:TAX", "?CRE:COUNTYTAX", "?CRE:CITYTAX", "?CRE:GST"}) w.set_picture(c, tax);
        for (const char* c : {"?CRE:RETAIL", "?CUSTOMERDISCOUNT", "?CRE:TOTALDISCOUNT", "?CRE:SHIPPING", "?CRE:LABOR",
                              "?CRE:RESTOCKINGAMOUNT", "?CRE:TOTALDUE", "?AMOUNTDUE"})
            w.set_picture(c, money);
        w.set_picture("?CRE:CURRENCYRATE", glo_picture(GLO.CURRENCYNAME10.str(), "@n9.4"));
        tax_labels();
        if (CRE.VoidCreditMemo) {
            std::string text = "This Credit Memo was Voided on " + rt::trim(rt::FORMAT(double(CRE.VOIDDATE), date));
            if (!blank(CRE.VOIDSALESMAN)) text += " by Sales Id#: " + rt::CLIP(CRE.VOIDSALESMAN);
            rt::MESSAGE(text, "Excuse me...");
        }
        if (Request != abc::Request::Insert) {
            CUS = CustomerRecord{};
            CUS.CustomerNo = rt::CLIP(CRE.CustomerNo);
            // "Save and Email" of a memo opened from elsewhere than the browse needs the address too.
            if (ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) == Level::Benign)
                GLO.CUSTOMEREMAILADDRESS = rt::CLIP(CUS.EmailAddress);
        }
        if (Request == abc::Request::Insert && !preset_customer_.empty()) {
            CUS = CustomerRecord{};
            CUS.CustomerNo = preset_customer_;
            customer_found_ = ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) == Level::Benign;
            for (const char* c : {"?CUSTOMERBUTTON", "?CRE:CUSTOMERNO", "?CRE:CUSTOMER", "?CRE:COMPANY"}) w.disable(c);
            take_customer();
        }
        reload();
    }

    void Rules() override {
        auto& w = win();
        shown_discount_ = compute_credit_totals(CRE, sums_, credit_rules());
        show_row("?CUSTOMERDISCOUNT", CRE.CUSTOMERDISCOUNT != 0);
        amount_due_ = CRE.TotalDue;
        w.set_disabled(w.feq("?MEMOSTRING"), blank(CRE.Memos) || CRE.VoidCreditMemo);
        auto set = [&](std::initializer_list<const char*> names, bool on) {
            for (const char* c : names) w.set_disabled(w.feq(c), !on);
        };
        if (CRE.VoidCreditMemo) {
            for (int f = w.feq("?CRE:DATE"); f <= w.count(); ++f)
                if (f != w.feq("?CANCEL")) w.set_disabled(f, true);
            return;
        }
        const bool customer = !blank(CRE.CustomerNo);
        if (Request == abc::Request::Insert) {
            set({"?INSERT", "?MEMOBUTTON", "?OK", "?SHIPPINGADDRESSBUTTON"}, customer);
            set({"?CRE:DISPLAYPAYMENTTERMS"}, customer && !invoice_owed_);
            set({"?CRE:CURRENCYRATE"},
                customer && rt::CLIP(CRE.DISPLAYCURRENCYTYPE) != rt::CLIP(SET.DISPLAYCURRENCYTYPE) && !copied_);
            set({"?CHANGE", "?DELETE", "?MOVEUP", "?MOVETOP", "?MOVEDOWN", "?MOVEBOTTOM"}, customer && !rows_.empty());
        } else if (Request == abc::Request::Change) {
            set({"?INSERT", "?CHANGE", "?DELETE", "?CUSTOMERBUTTON", "?CRE:CUSTOMERNO", "?SHIPPINGADDRESSBUTTON",
                 "?CRE:CUSTOMER", "?CRE:COMPANY", "?CRE:CURRENCYRATE", "?CRE:DISPLAYPAYMENTTERMS", "?MOVEUP", "?MOVETOP",
                 "?MOVEDOWN", "?MOVEBOTTOM"},
                false);
        }
    }

    Level TakeSelected() override {
        // The date field passes the focus on once a customer has been taken.
        if (win().field() == win().feq("?CRE:DATE") && !blank(GLO.CUSTOMERNO.str()) && Request == abc::Request::Insert)
            win().select(win().feq("?CRE:PONUMBER"));
        return FormFrame::TakeSelected();
    }

    void AfterAccepted(int f) override {
        auto& w = win();
        if (accept_all_) return;
        if (f == w.feq("?CRE:DATE")) {
            CRE.MONTH = rt::MONTH(CRE.Date);
        } else if (f == w.feq("?CUSTOMERBUTTON")) {
            customer_found_ = false;
            take_customer();
        } else if (f == w.feq("?CRE:CUSTOMERNO") && !blank(CRE.CustomerNo) && blank(CRE.Customer)) {
            CUS = CustomerRecord{};
            CUS.CustomerNo = rt::CLIP(CRE.CustomerNo);
            customer_found_ = ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) == Level::Benign;
            take_customer();
        } else if (f == w.feq("?CRE:CUSTOMER") && !blank(CRE.Customer) && blank(CRE.CustomerNo)) {
            CUS = CustomerRecord{};
            CUS.Customer = rt::CLIP(CRE.Customer);
            customer_found_ = ACCESS_CUSTOMER->TryFetch(CUS_Customer_Key) == Level::Benign;
            take_customer();
        } else if (f == w.feq("?SALESREPBUTTON")) {
            pick_salesman(true);
        } else if (f == w.feq("?CRE:SALESMANNO") && !blank(CRE.SalesmanNo)) {
            SAL = SalesmanRecord{};
            SAL.SalesNo = rt::CLIP(CRE.SalesmanNo);
            if (ACCESS_SALESMAN->TryFetch(SAL_SalesmanNo_Key) == Level::Benign) CRE.Salesman = rt::CLIP(SAL.Salesman);
            else pick_salesman(false);
        } else if (f == w.feq("?CRE:INVOICENO")) {
            fill_from_invoice();
        } else if (f == w.feq("?INSERT")) {
            line(abc::Request::Insert);
        } else if (f == w.feq("?CHANGE")) {
            line(abc::Request::Change);
        } else if (f == w.feq("?DELETE")) {
            line(abc::Request::Delete);
        } else if (f == w.feq("?MOVEUP")) {
            move(sales::LineMove::Up);
        } else if (f == w.feq("?MOVETOP")) {
            move(sales::LineMove::Top);
        } else if (f == w.feq("?MOVEDOWN")) {
            move(sales::LineMove::Down);
        } else if (f == w.feq("?MOVEBOTTOM")) {
            move(sales::LineMove::Bottom);
        } else if (f == w.feq("?SHIPPINGADDRESSBUTTON")) {
            Update();
            call_by_name("WIN:CHANGESHIPPINGADDRESSCREDITMEMO");
            w.display();
        } else if (f == w.feq("?MEMOBUTTON")) {
            GLO.THREADNO = 0;
            Update();
            call_by_name("WIN:CREDITMEMO");
            w.display();
        }
    }

    // A delete takes back everything the memo posted (its goods when the person says so), in
    // the same transaction as the memo and its lines go.
    Level PrimeUpdate() override {
        if (Request != abc::Request::Delete) return FormFrame::PrimeUpdate();
        Response = abc::Response::Cancelled;
        if (Primary->Me->Throw(abc::Msg::ConfirmDelete) != Level::Benign) return Level::Notify;
        bool take_out = false;
        if (!CRE.VoidCreditMemo)
            take_out = rt::MESSAGE("Do you wish to remove the Credit Items From Inventory?", "Excuse me...",
                                   rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                                   rt::Button::No) == rt::Button::Yes;
        if (auto f = delete_credit_memo(CRE.CreditMemoNo, take_out)) {
            f->report();
            return Level::Notify;
        }
        Response = abc::Response::Completed;
        return Level::Notify;
    }

    // Saving posts the memo as the difference from what is stored, in one transaction.
    Level TakeCompleted() override {
        if (Request == abc::Request::View) return FormFrame::TakeCompleted();
        Update();
        posted_ = true;
        if (CRE.Date == 0) {
            rt::MESSAGE("You must enter a date for the Credit Memo.", "Whoops...");
            win().select(win().feq("?CRE:DATE"));
            return Level::Notify;
        }
        CRE.MONTH = rt::MONTH(CRE.Date);
        reload();
        Rules();
        if (!credit_total_allowed(CRE)) {
            rt::MESSAGE("A Credit Memo cannot credit less than nothing: its total is below zero.|Take off the "
                        "discount or the restocking fee that exceeds what is credited.",
                        "Whoops...");
            return Level::Notify;
        }
        if (auto f = save_credit_memo(CRE, operator_name())) {
            f->report();
            return Level::Notify;
        }
        Response = abc::Response::Completed;
        return Level::Fatal;
    }

    Level Kill() override {
        if (Response == abc::Response::Completed &&
            (Request == abc::Request::Insert || Request == abc::Request::Change))
            after_save();
        // A new memo given up: its returned goods leave stock again, its lines and number go.
        if (Request == abc::Request::Insert && Response != abc::Response::Completed && reserved_no_ &&
            CRE.CreditMemoNo == reserved_no_) {
            if (auto f = delete_credit_memo(reserved_no_, true)) f->report();
        }
        Level l = FormFrame::Kill();
        if (!holds_instance_) return l;
        memo_form_thread.store(0);
        holds_instance_ = false;
        GLO.NEWCREDITMEMO = 0;
        GLO.CUSTOMERNO = std::string{};
        return l;
    }

private:
    static std::string operator_name() {
        if (security::ds_CurrentOperatorNumber(0) == 0) return {};
        SAL = SalesmanRecord{};
        SAL.SalesNo = rt::CLIP(security::ds_CurrentLogin(0)).substr(0, 10);
        if (ACCESS_SALESMAN->TryFetch(SAL_SalesmanNo_Key) != Level::Benign) return {};
        return rt::CLIP(SAL.Salesman).substr(0, 15);
    }

    void list_format() {
        std::string pic = glo_picture(GLO.CURRENCYNAME2.str(), "@n-12.2");
        std::string f = "13R(1)|M~#~C(0)@n3@#1#10C|M~D~@s1@#2#60L(1)|M~Stock #~C(0)@s15@#3#175L(1)|M~Description~C(0)"
                        "@s60@#4#38R(1)|M~Quantity~C(0)" +
                        pic + "@#5#" + "40R(1)|M~Price~C(0)" + pic + "@#6#" + "40R(1)~Extended~C(0)" + pic + "@#7#";
        win().set_format(list_, SET.SPREADSHEETSTYLE ? grid_lines(f, "40R(1)") : f);
    }

    void tax_labels() {
        auto& w = win();
        const data::TaxSystemInfo& tax = data::tax_info(SET.DISPLAYTAXTYPE);
        show_row("?CRE:COUNTYTAX", tax.county_city);
        show_row("?CRE:CITYTAX", tax.county_city);
        // "Canadian (HST)" keeps the GST line as designed; the one-tax systems otherwise have none.
        if (!tax.gst && tax.system != TaxSystem::CanadianHst && tax.system != TaxSystem::UnitedStates)
            show_row("?CRE:GST", false);
        if (tax.system == TaxSystem::Other) return;
        if (!tax.county_city) w.set_text("?CRE:TAX:PROMPT", std::string(tax.tax_caption));
        const std::string word(tax.shipping);
        w.set_text("?CRE:SHIPPING:PROMPT", word);
        w.set_text("?SHIPPINGADDRESSBUTTON", word + " Address");
        w.set_tip("?SHIPPINGADDRESSBUTTON", "View/Change Customer " + word + " Address...");
    }

    // After a save: the receipt, or the printout or e-mail the report setup asks for; each
    // started procedure is handed the credit memo's number.
    void after_save() {
        GLO.CREDITMEMONO = CRE.CreditMemoNo;
        const char* document = SER.REVERSELOGO ? "PRN:CREDITMEMOREVERSE" : "PRN:CREDITMEMO";
        if (!blank(SER.RECEIPTPRINTER)) {
            start_for_document("PRN:CREDITMEMORECEIPT", CRE.CreditMemoNo);
        } else if (save_mode_ == 1) {
            start_document(document, false, CRE.CreditMemoNo);
        } else if (save_mode_ == 2) {
            if (blank(GLO.CUSTOMEREMAILADDRESS.str())) {
                rt::MESSAGE("This Credit Memo cannot be emailed without a Customer Email Address.  Please add one to "
                            "the Customers Record.",
                            "Excuse me...");
            } else if (SET.MAKEPDF) {
                // A single document mails itself only outside a batch run.
                GLO.THREADNO = 0;
                start_document(document, true, CRE.CreditMemoNo);
            } else {
                start_for_document("WIN:EMAILCREDITMEMO", CRE.CreditMemoNo);
            }
        }
    }

    void take_customer() {
        auto& w = win();
        Update();
        if (!customer_found_) {
            GLO.SELECTSTRING = "CreditMemo";
            GLOBALREQUEST = abc::Request::Select;
            call_by_name("BRW:GETCUSTOMER");
            if (GLOBALRESPONSE != abc::Response::Completed) {
                if (Request == abc::Request::Insert) {
                    CUS = CustomerRecord{};
                    CRE.Customer.clear();
                }
                w.select(w.feq("?CRE:CUSTOMER"));
                w.display();
                return;
            }
        }
        CRE.CustomerNo = rt::CLIP(CUS.CustomerNo);
        GLO.CUSTOMERNO = rt::CLIP(CUS.CustomerNo);
        CRE.LName = rt::CLIP(CUS.LName);
        CRE.FName = rt::CLIP(CUS.FName);
        CRE.Customer = rt::CLIP(CUS.Customer);
        CRE.Company = rt::CLIP(CUS.Company);
        CRE.SHIPPINGZONE = rt::CLIP(CUS.ShippingZone);
        CRE.CURRENCYSYMBOL = CUS.CurrencySymbol;
        CRE.DISPLAYCURRENCYTYPE = CUS.DisplayCurrencyType;
        CRE.CURRENCYRATE = CUS.CurrencyRate;
        CRE.CURRENCYLOCATION = CUS.CurrencyLocation;
        GLO.CUSTOMERNAME = rt::CLIP(CUS.FName) + " " + rt::CLIP(CUS.LName);
        GLO.CUSTOMEREMAILADDRESS = rt::CLIP(CUS.EmailAddress);
        if (blank(CUS.EmailAddress) && save_mode_ == 2) {
            if (rt::MESSAGE("This Customer does not have an Email Address; do you wish to Print the Credit Memo?",
                            "Excuse Me!...", rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                            rt::Button::No) == rt::Button::Yes) {
                save_mode_ = 1;
                w.set_text("?OK", "Save and Print");
                w.set_tip("?OK", "Saves Credit Memo and then Prints...");
            } else {
                save_mode_ = 0;
                w.set_text("?OK", "Save");
                w.set_tip("?OK", "Save this Credit Memo...");
            }
        }
        ship_to_from_customer(true);
        if (CRE.CUSTOMERDISCOUNT == 0 && !posted_) CRE.CUSTOMERDISCOUNT = CUS.CustomerDiscount;
        if (blank(CRE.SalesmanNo)) {
            CRE.SalesmanNo = rt::CLIP(CUS.SalesNo);
            CRE.Salesman = rt::CLIP(CUS.Salesman);
        }
        credit_rates_from_customer(CRE, CUS, SET, GLO.GSTNUMBER.str());
        w.display();
    }

    void ship_to_from_customer(bool phone) {
        CRE.SName = rt::CLIP(CUS.SName);
        CRE.SCompany = rt::CLIP(CUS.SCompany);
        CRE.SADDRESS = rt::CLIP(CUS.SADDRESS);
        CRE.SADDRESS2 = rt::CLIP(CUS.SADDRESS2);
        CRE.SADDRESS3 = rt::CLIP(CUS.SAddress3);
        CRE.SCity = rt::CLIP(CUS.SCity);
        CRE.SState = rt::CLIP(CUS.SState);
        CRE.SCounty = rt::CLIP(CUS.SCounty);
        CRE.SCountry = rt::CLIP(CUS.SCountry);
        CRE.SZipCode = rt::CLIP(CUS.SZipCode);
        CRE.SUPSCSVALUE = rt::CLIP(CUS.SUPSCSVALUE);
        CRE.SATTN = rt::CLIP(CUS.SATTN);
        if (phone) CRE.SPHONENO = rt::CLIP(CUS.SPHONENO);
    }

    void pick_salesman(bool button) {
        auto& w = win();
        Update();
        GLO.SELECTSTRING = "CreditMemo";
        GLOBALREQUEST = abc::Request::Select;
        call_by_name("BRW:GETSALESPERSON");
        if (GLOBALRESPONSE != abc::Response::Completed) {
            if (Request == abc::Request::Insert) {
                SAL = SalesmanRecord{};
                if (!button) {
                    CRE.SalesmanNo.clear();
                    w.select(w.feq("?CRE:SALESMANNO"));
                }
            }
        } else if (!blank(SAL.SalesNo)) {
            CRE.SalesmanNo = rt::CLIP(SAL.SalesNo);
            CRE.Salesman = rt::CLIP(SAL.Salesman);
        }
        w.display();
    }

    // An invoice number accepted on a new memo fills its header, and on request its lines with
    // their goods returned. Only a stored invoice that is neither a quote nor void is credited.
    void fill_from_invoice() {
        auto& w = win();
        if (Request != abc::Request::Insert || CRE.INVOICENO == 0 || posted_) return;
        INV = InvoiceRecord{};
        INV.InvoiceNo = CRE.INVOICENO;
        if (ACCESS_INVOICE->TryFetch(INV_InvoiceNo_Key) != Level::Benign) return;
        if (!creditable_invoice(CRE.INVOICENO)) {
            rt::MESSAGE("Only an Invoice can be credited: this is a Quote or a Void Invoice.", "Whoops...");
            CRE.INVOICENO = 0;
            w.select(w.feq("?CRE:INVOICENO"));
            w.display();
            return;
        }
        if (!blank(CRE.CustomerNo) && rt::CLIP(CRE.CustomerNo) != rt::CLIP(INV.CustomerNo) &&
            rt::MESSAGE("The Invoice Customer and Credit Customer do not match.  Do you wish to use the Invoice Customer?",
                        "Whoops...", rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                        rt::Button::No) != rt::Button::Yes) {
            INV = InvoiceRecord{};
            CRE.INVOICENO = 0;
            w.select(w.feq("?CRE:INVOICENO"));
            w.display();
            return;
        }
        const bool whole = rt::MESSAGE("Do you wish to use entire PO/Invoice Data?", "Pardon me...", rt::Icon::Question,
                                       rt::Button::Yes | rt::Button::No, rt::Button::No) == rt::Button::Yes;
        CUS = CustomerRecord{};
        CUS.CustomerNo = rt::CLIP(INV.CustomerNo);
        ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key);
        GLO.CUSTOMERNO = rt::CLIP(INV.CustomerNo);
        GLO.CUSTOMERNAME = rt::CLIP(CUS.FName) + " " + rt::CLIP(CUS.LName);
        GLO.CUSTOMEREMAILADDRESS = rt::CLIP(CUS.EmailAddress);
        if (INV.AmountOwed != 0) invoice_owed_ = true;
        for (const char* c : {"?CUSTOMERBUTTON", "?CRE:CUSTOMERNO", "?CRE:CUSTOMER", "?CRE:COMPANY"}) w.disable(c);
        CRE.CustomerNo = rt::CLIP(INV.CustomerNo);
        CRE.LName = rt::CLIP(INV.LName);
        CRE.FName = rt::CLIP(INV.FName);
        CRE.Customer = rt::CLIP(INV.Customer);
        CRE.Company = rt::CLIP(INV.Company);
        CRE.SalesmanNo = rt::CLIP(INV.SalesmanNo);
        CRE.PONUMBER = rt::CLIP(INV.POnumber);
        CRE.CUSTOMERDISCOUNT = INV.CUSTOMERDISCOUNT;
        CRE.TOTALDISCOUNT = INV.TOTALDISCOUNT;
        CRE.LINEITEMDISCOUNT = INV.LINEITEMDISCOUNT;
        CRE.TAXRATE = INV.TAXRATE;
        CRE.GSTTAXRATE = INV.GSTTAXRATE;
        CRE.COUNTYTAXRATE = INV.COUNTYTAXRATE;
        CRE.CITYTAXRATE = INV.CITYTAXRATE;
        // The discount keeps its kind: an amount typed on the invoice is not a percentage here.
        CRE.USEDISCOUNTPERCENT = INV.USEPERCENTDISCOUNT;
        if (SER.PRINTSHIPPING) ship_to_from_customer(false);
        if (!whole) return w.display();
        copied_ = true;
        // The whole invoice credited gives back the tax its shipping carried.
        CRE.TAXSHIPPING = INV.TAXSHIPPING;
        w.disable("?CRE:CURRENCYRATE");
        CRE.SHIPPING = INV.SHIPPING;
        CRE.LABOR = INV.LABOR;
        CRE.COD = INV.COD;
        CRE.LABORRATE = INV.LABORRATE;
        CRE.COST = INV.COST;
        CRE.DISPLAYCURRENCYTYPE = INV.DISPLAYCURRENCYTYPE;
        CRE.CURRENCYRATE = INV.CURRENCYRATE;
        CRE.CURRENCYLOCATION = INV.CURRENCYLOCATION;
        CRE.TAX = INV.TAX;
        CRE.GST = INV.GST;
        CRE.COUNTYTAX = INV.COUNTYTAX;
        CRE.CITYTAX = INV.CITYTAX;
        show_row("?CRE:CURRENCYRATE", rt::CLIP(INV.DISPLAYCURRENCYTYPE) != rt::CLIP(SET.DISPLAYCURRENCYTYPE));
        if (auto f = return_invoice_lines(CRE.CreditMemoNo, CRE.INVOICENO, CRE.Date)) f->report();
        reload();
        w.select(w.feq("?CRE:SHIPPING"));
        w.display();
    }

    // The list's rows and the line sums, from the stored lines.
    void reload() {
        lines_ = memo_lines(CRE.CreditMemoNo);
        sums_ = sum_credit_lines(lines_);
        rows_.clear();
        const std::string pic = glo_picture(GLO.CURRENCYNAME2.str(), "@n-12.2");
        const TaxSystem sys = data::tax_system(SET.DISPLAYTAXTYPE);
        for (const auto& l : lines_) {
            const bool d = l.LINEITEMDISCOUNT != 0;
            const double price = d ? l.PRICE * (1 - l.LINEITEMDISCOUNT / 100) : l.PRICE;
            // Where prices include the tax a line shows with it.
            const double taxes = taxes_in_total({l.TAX, l.GST, l.COUNTYTAX, l.CITYTAX}, sys);
            const double extended = printed_line(l.AMOUNT, l.DISCOUNTAMOUNT, taxes, d, sys, 1);
            rows_.push_back({std::to_string(l.ItemNo), d ? "D" : "", rt::CLIP(l.STOCKNO), rt::CLIP(l.DESCRIPTION),
                             rt::FORMAT(l.QUANTITY, pic), rt::FORMAT(price, pic), rt::FORMAT(extended, pic)});
        }
        auto& w = win();
        w.refresh_list(list_);
        if (!rows_.empty() && (w.selected(list_) < 1 || w.selected(list_) > int(rows_.size())))
            w.set_selected(list_, 1);
    }

    const CrscriptionRecord* highlighted() {
        int row = win().selected(list_);
        return row >= 1 && row <= int(lines_.size()) ? &lines_[size_t(row - 1)] : nullptr;
    }

    void line(int request) {
        auto& w = win();
        Update();
        if (Request == abc::Request::View) return;
        if (Request == abc::Request::Change) {
            rt::MESSAGE("You cannot Add, Change, or Delete an item once a Credit Memo has been saved.", "Whoops...");
            return;
        }
        int32_t item = 0;
        if (request == abc::Request::Insert) {
            CRS = CrscriptionRecord{};
            CRS.CreditMemoNo = CRE.CreditMemoNo;
        } else {
            const CrscriptionRecord* l = highlighted();
            if (!l) return;
            CRS = *l;
            item = l->ItemNo;
        }
        if (request == abc::Request::Delete) {
            bool take_out = false;
            if (CRS.ADDITEMTOSTOCK && !SET.DONOTTRACKSTOCK && !item_untracked(CRS.STOCKNO)) {
                const char* q = CRS.AUCTIONITEM ? "This is an Auction Item. Do you wish to remove it from Inventory?"
                                                : "Do you wish to remove Item from Inventory?";
                take_out = rt::MESSAGE(q, "Excuse Me...", rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                                       rt::Button::No) == rt::Button::Yes;
            }
            set_delete_takes_goods_out(take_out);
        }
        GLOBALREQUEST = request;
        call_by_name("UPD:CREDITMEMODESCRIPTION");
        set_delete_takes_goods_out(false);
        if (request == abc::Request::Delete && GLOBALRESPONSE == abc::Response::Completed) {
            // The invoice's COD charge comes back only with the whole invoice.
            CRE.COD = 0;
            sales::close_credit_line_gap(CRE.CreditMemoNo, item);
            reload();
            w.set_selected(list_, std::max(1, item - 1));
            w.select(list_);
        } else {
            reload();
            w.select(w.feq("?CRE:SHIPPING"));
        }
        w.display();
    }

    static bool item_untracked(const std::string& stock_no) {
        STO = StockRecord{};
        STO.StockNo = rt::CLIP(stock_no);
        return ACCESS_STOCK->TryFetch(STO_StockNo_Key) == Level::Benign && STO.DoNotTrackStock;
    }

    void move(sales::LineMove m) {
        const CrscriptionRecord* l = highlighted();
        if (!l) return;
        Update();
        int32_t to = sales::move_credit_memo_line(CRE.CreditMemoNo, l->ItemNo, m);
        reload();
        if (to) win().set_selected(list_, int(to));
        win().select(list_);
    }

    CreditRules credit_rules() const {
        return {data::tax_system(SET.DISPLAYTAXTYPE), CUS.LongDistance != 0, CRE.TAXSHIPPING != 0};
    }

    int list_ = 0;
    rt::ui::Queue rows_;
    std::vector<CrscriptionRecord> lines_;
    LineSums sums_;
    // Whether the shipping credited carries its tax: as the company taxes shipping on a new memo,
    // as the invoice did on a memo of a whole invoice, as stored on a memo opened again.
    double shown_discount_ = 0, amount_due_ = 0;
    int32_t reserved_no_ = 0, copy_from_ = 0;
    bool holds_instance_ = false, customer_found_ = false, posted_ = false, copied_ = false, invoice_owed_ = false;
    std::string preset_customer_;
    int save_mode_ = 0;  // 0 save only, 1 and print, 2 and e-mail
};

const bool registered = rt::register_procedure({"UPD:CREDITMEMO", "", "", UPD_CREDITMEMO});

}  // namespace

}  // namespace tables::credits

void UPD_CREDITMEMO() {
    tables::credits::CreditMemoForm f;
    f.run();
}
