// The purchase order form: a new order's number reserved at once, the vendor (and, where the
// report setup asks, the customer) picked and copied, the lines added, changed, deleted and
// ordered through the line form, the totals kept current after every event, and the save
// posted through the purchasing postings as the difference from what is stored. Cancelling a
// new order takes back everything its lines and payments did, in one transaction.
#include <atomic>
#include <set>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tax/tax_system.h"
#include "data/tags/tag_files.h"
#include "platform/access/access.h"
#include "platform/rt/date.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/calls.h"
#include "tables/frame/form_frame.h"
#include "tables/frame/sales_rep.h"
#include "domain/amounts.h"
#include "domain/pictures.h"
#include "tables/purchasing/order_lines.h"
#include "tables/purchasing/posting.h"
#include "tables/purchasing/windows.h"

namespace tables::purchasing {

using abc::Level;
using sales::LineMove;

namespace {

const FormSpec& order_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:PurchaseOrder";
        f.caption = "Update the PurOrder File...";
        f.caption_insert = "Add a Purchase Order...";
        f.caption_change = "Change a Purchase Order...";
        f.file = data::FileId::PURORDER;
        f.related = {data::FileId::CUSTOMER, data::FileId::SETREP, data::FileId::SETUP, data::FileId::TOTALINV,
                     data::FileId::PURDESCRIPTION};
        f.lookups = {data::FileId::VENFIN, data::FileId::VENDOR, data::FileId::INVOICE, data::FileId::DESCRIPTION,
                     data::FileId::STOCK, data::FileId::SALESMAN};
        f.tab_topics = {"idh_updpurchaseorder.htm"};
        f.first_field = "?PUR:DATE";
        f.buttons.ok_text = "Save and Print";
        f.buttons.ok_tip = "Save and Print Purchase Order...";
        return f;
    }();
    return s;
}

thread_local PurOrderRecord order_history;

// The thread on which the order form is open (0: none); one form per process.
std::atomic<int> order_form_thread{0};

using rt::blank;

std::string picture_or(const std::string& glo, const char* fallback) {
    std::string p = rt::CLIP(glo);
    return p.empty() ? fallback : p;
}

class OrderForm : public FormFrame {
public:
    OrderForm() : FormFrame(order_spec(), &order_history) {}

    // The frame's run, with the line list between the declared controls and the button bar.
    void run() {
        auto& w = win();
        w.set_caption(decl().caption);
        std::vector<form::LookupControl> none;
        form::build(w, Declare(), none);
        for (auto [name, text, tip] : kMoveButtons) w.set_tip(w.add(rt::ui::ControlKind::Button, name, text), tip);
        list_ = w.add(rt::ui::ControlKind::List, "?LIST");
        w.from(list_, &rows_);
        form::build(w, Totals(), none);
        for (auto [name, text, tip] : kButtons) w.set_tip(w.add(rt::ui::ControlKind::Button, name, text), tip);
        form::build_buttons(w, decl().buttons);
        SetWindow(w);
        GLOBALRESPONSE = uint8_t(WindowManager::Run());
    }

protected:
    static constexpr std::tuple<const char*, const char*, const char*> kMoveButtons[] = {
        {"?MOVEUP", "Up", "Move Highlighted Record up one line..."},
        {"?MOVEBEGIN", "Top", "Move Highlighted Record to the top..."},
        {"?MOVEDOWN", "Down", "Move Highlighted Record down one line..."},
        {"?MOVEEND", "Bottom", "Move Highlighted Record to the bottom..."},
    };
    static constexpr std::tuple<const char*, const char*, const char*> kButtons[] = {
        {"?INSERT", "&Add", "Add Item to Purchase Order..."},
        {"?CHANGE", "&Change", "Change Highlighted Item..."},
        {"?DELETE", "&Delete", "Delete Highlighted Item..."},
        {"?SHIPPINGBUTTON", "Shi&pping", "Apply Shipping to Purchase Order..."},
        {"?PAYMENTBUTTON", "Pa&yment", "Apply Payment to Purchase Order..."},
        {"?MEMOBUTTON", "&Memo", "Add Memo Information..."},
    };

    std::vector<form::Item> Declare() override {
        using namespace form;
        return {
            Field{"Date:", "?PUR:DATE", PUR.Date, "@d02b"},
            Display{"Purchase Order #:", "?PUR:PORDERNO", PUR.POrderNo, "@n08b"},
            Field{"Job Order #:", "?PUR:JOBORDERNO", PUR.JobOrderNo, "@s20"},
            Button{"?SALESMANBUTTON", "&Sales Rep", "Select Sales Representative from list..."},
            Field{"", "?PUR:SALESMANNO", PUR.SalesmanNo, "@s10"},
            Button{"?VENDORBUTTON", "&Vendor", "Select Vendor from Vendor List..."},
            Field{"Acct #:", "?PUR:ACCOUNTNO", PUR.AccountNo, "@s20"},
            Field{"Vendor:", "?PUR:VENDOR", PUR.Vendor, "@s40"},
            Display{"Vendor POC:", "?VENDORFULLNAME", vendor_name_, "@s40"},
            Field{"Discount:", "?PUR:VENDORDISCOUNT", PUR.VENDORDISCOUNT, "@n6.2"},
            Label{"?PERCENTSIGN", "%"},
            Field{"Currency Rate:", "?PUR:CURRENCYRATE", PUR.CURRENCYRATE, "@n12.6"},
            Label{"?PURCHASEORDERMEMOSTRING", "MEMO"},
            Group{"?CUSTOMERGROUP", "Customer",
                  {
                      Button{"?CUSTOMERBUTTON", "Cust&omer", "Select Customer from List..."},
                      Field{"", "?PUR:CUSTOMERNO", PUR.CustomerNo, "@s10"},
                      Display{"Name:", "?FULLNAME", customer_name_, "@s40"},
                      Button{"?ADDRESSBUTTON", "Shipping Add&ress", "View/Change Customer Shipping Address..."},
                  }},
        };
    }

    std::vector<form::Item> Totals() {
        using namespace form;
        return {
            Display{"Subtotal", "?PUR:COST", PUR.COST, "@n-15.2"},
            Display{"Discount", "?PUR:DISCOUNTAMOUNT", PUR.DISCOUNTAMOUNT, "@n-15.2"},
            Display{"Total", "?PUR:TOTALDISCOUNT", PUR.TOTALDISCOUNT, "@n-15.2"},
            Label{"?INV:SHIPPING:PROMPT", "Shipping"},
            Display{"", "?PUR:SHIPPING", PUR.SHIPPING, "@n-15.2"},
            Display{"State Tax", "?PUR:TAX", PUR.TAX, "@n-12.4"}.hidden(),
            Display{"GST", "?PUR:GST", PUR.GST, "@n-12.4"}.hidden(),
            Display{"City Tax", "?PUR:CITYTAX", PUR.CITYTAX, "@n-12.4"}.hidden(),
            Display{"County Tax", "?PUR:COUNTYTAX", PUR.COUNTYTAX, "@n-12.4"}.hidden(),
            Display{"Total Due", "?PUR:TOTALDUE", PUR.TOTALDUE, "@n-15.2"},
            Display{"Paid", "?PUR:AMOUNTPAID", PUR.AmountPaid, "@n-15.2"},
            Display{"Balance", "?PUR:AMOUNTOWED", PUR.AmountOwed, "@n-15.2"},
        };
    }

    Level Init() override {
        if (GLOBALREQUEST != abc::Request::Select) {
            int none = 0;
            if (!order_form_thread.compare_exchange_strong(none, rt::THREAD())) {
                rt::POST(rt::Event::GainFocus, 0, none);
                GLOBALRESPONSE = abc::Response::Cancelled;
                return Level::Fatal;
            }
            holds_instance_ = true;
        }
        if (GLO.NEWPURCHASEORDER == 1) GLOBALREQUEST = abc::Request::Insert;
        // What the caller hands over is taken now: other windows may change it while this is open.
        copy_from_ = GLO.COPYFLAG ? GLO.PURCHASEORDERNO : 0;
        GLO.COPYFLAG = 0;
        copied_ = PUR;
        preset_vendor_ = rt::CLIP(GLO.VENDORACCOUNTNO.str());
        preset_customer_ = rt::CLIP(GLO.CUSTOMERNO.str());
        GLO.TESTDATA = 0;
        return FormFrame::Init();
    }

    // A new order: its number reserved at once (stored with date 0, posting nothing).
    void PrimeFields() override {
        PUR = PurOrderRecord{};
        if (Primary->Me->PrimeAutoInc() != Level::Benign) {
            Response = abc::Response::Cancelled;
            return;
        }
        reserved_no_ = PUR.POrderNo;
        const int32_t rec = PUR.RECORDNO;
        if (copy_from_) {
            // The copy keeps the highlighted order's header; what belongs to that order alone goes.
            PUR = copied_;
            PUR.RECORDNO = rec;
            PUR.POrderNo = reserved_no_;
            PUR.AmountPaid = 0;
            PUR.DATEPAID = 0;
            PUR.PRINTED.clear();
            PUR.InvoiceNo = 0;
            PUR.SHIPPINGTRACKINGNO.clear();
            PUR.DateRecveived = 0;
            PUR.VoidPurchaseOrder = 0;
            PUR.VOIDDATE = 0;
            PUR.VOIDSALESMAN.clear();
        } else {
            const SalesRep rep = login_sales_rep();
            PUR.SalesmanNo = rep.no;
            PUR.SALESMAN = rep.name;
        }
        PUR.Date = rt::TODAY();
        PUR.MONTH = rt::MONTH(PUR.Date);
        if (!copy_from_) PUR.CURRENCYRATE = 1;
        PUR.SHIPPINGDATE = PUR.Date;
        if (copy_from_)
            if (auto f = copy_order_lines(copy_from_, PUR)) f->report();
    }

    void OnShow() override {
        auto& w = win();
        SER = SetRepRecord{};
        SER.RECORDNO = 1;
        data::access(data::FileId::SETREP)->TryFetch(SER_RecordNo_Key);
        if (Request == abc::Request::View) w.set_caption("View Record");
        if (SER.PRINTINVOICE) save_mode(1, "Save and Print", "Saves Purchase Order and then Prints...");
        else if (SER.EMAILINVOICE) save_mode(2, "Save and Email", "Saves Purchase Order and then Emails...");
        else save_mode(0, "Save", "Save this Purchase Order...");
        // Taxes are whole cents, read as money.
        const std::string money = domain::amount_picture(picture_or(GLO.CURRENCYNAME, "@n-15.2")), tax = money;
        for (const char* c : {"?PUR:COST", "?PUR:DISCOUNTAMOUNT", "?PUR:TOTALDISCOUNT", "?PUR:SHIPPING",
                              "?PUR:TOTALDUE", "?PUR:AMOUNTPAID", "?PUR:AMOUNTOWED"})
            w.set_picture(c, money);
        for (const char* c : {"?PUR:TAX", "?PUR:GST", "?PUR:CITYTAX", "?PUR:COUNTYTAX"}) w.set_picture(c, tax);
        w.set_picture("?PUR:DATE", picture_or(GLO.DATENAME, "@d02b"));
        tax_controls();
        customer_group_ = SER.PRINTCUSTOMERSHIPPINGADDRESS != 0;
        if (!customer_group_) w.hide("?CUSTOMERGROUP");
        if (Request == abc::Request::Change || Request == abc::Request::View) {
            if (PUR.AmountPaid > 0) GLO.TESTDATA = 1;
            fetch_vendor_by_name();
        }
        if (PUR.VoidPurchaseOrder) {
            std::string text = "This Purchase Order was Voided on " +
                               rt::trim(rt::FORMAT(double(PUR.VOIDDATE), picture_or(GLO.DATENAME, "@d02b")));
            if (!blank(PUR.VOIDSALESMAN)) text += " by Sales Id#: " + rt::CLIP(PUR.VOIDSALESMAN);
            rt::MESSAGE(text, "Excuse me...");
        }
        if (Request == abc::Request::Insert && customer_group_ && !preset_customer_.empty()) {
            CUS = CustomerRecord{};
            CUS.CustomerNo = preset_customer_;
            customer_known_ = data::access(data::FileId::CUSTOMER)->TryFetch(CUS_CustomerNo_Key) == Level::Benign;
            pick_customer();
        }
        if (Request == abc::Request::Insert && !preset_vendor_.empty()) {
            VEN = VendorRecord{};
            VEN.AccountNo = preset_vendor_;
            vendor_known_ = data::access(data::FileId::VENDOR)->TryFetch(VEN_VendorNo_Key) == Level::Benign;
            for (const char* c : {"?VENDORBUTTON", "?PUR:ACCOUNTNO", "?PUR:VENDOR", "?VENDORFULLNAME"}) w.disable(c);
            pick_vendor();
        }
        reload();
    }

    void Rules() override {
        auto& w = win();
        customer_name_ = rt::CLIP(PUR.CustomerFName) + " " + rt::CLIP(PUR.CustomerLName);
        vendor_name_ = rt::CLIP(PUR.FNAME) + " " + rt::CLIP(PUR.LNAME);
        domain::order_totals(PUR, sums_, VEN, SET);
        auto set = [&](std::initializer_list<const char*> names, bool on) {
            for (const char* c : names) w.set_disabled(w.feq(c), !on);
        };
        w.set_disabled(w.feq("?PURCHASEORDERMEMOSTRING"), blank(PUR.Memos) || PUR.VoidPurchaseOrder);
        if (PUR.VoidPurchaseOrder || Request == abc::Request::View) {
            for (int f = 1; f <= w.count(); ++f)
                if (f != w.feq("?CANCEL") && f != w.feq("?HELPBUTTON")) w.set_disabled(f, true);
            if (Request == abc::Request::View && !PUR.VoidPurchaseOrder) w.enable("?OK");
            return;
        }
        const bool vendor = !blank(PUR.Vendor);
        if (PUR.AmountPaid == 0) {
            set({"?ADDRESSBUTTON"}, customer_group_ && !blank(PUR.CustomerNo));
            set({"?PUR:CURRENCYRATE", "?MEMOBUTTON", "?INSERT", "?SHIPPINGBUTTON", "?PAYMENTBUTTON", "?OK"}, vendor);
            set({"?PUR:VENDORDISCOUNT"}, !PUR.LINEITEMDISCOUNT && Request == abc::Request::Insert);
            set({"?CHANGE", "?DELETE"}, vendor && !rows_.empty());
        } else {
            set({"?INSERT", "?CHANGE", "?DELETE", "?VENDORBUTTON", "?FULLNAME", "?VENDORFULLNAME", "?PUR:VENDOR",
                 "?PUR:ACCOUNTNO", "?PUR:VENDORDISCOUNT", "?CUSTOMERBUTTON", "?PUR:CUSTOMERNO"},
                false);
            set({"?SHIPPINGBUTTON", "?OK"}, true);
        }
        set({"?MOVEUP", "?MOVEBEGIN", "?MOVEDOWN", "?MOVEEND"}, rows_.size() > 1 && PUR.AmountPaid == 0);
    }

    void AfterAccepted(int f) override {
        auto& w = win();
        if (accept_all_) return;  // the save's pass over the fields picks nothing again
        if (f == w.feq("?PUR:DATE")) {
            PUR.MONTH = rt::MONTH(PUR.Date);
        } else if (f == w.feq("?VENDORBUTTON")) {
            vendor_known_ = false;
            pick_vendor();
        } else if (f == w.feq("?PUR:ACCOUNTNO") && !blank(PUR.AccountNo) && blank(PUR.Vendor)) {
            VEN = VendorRecord{};
            VEN.AccountNo = rt::CLIP(PUR.AccountNo);
            vendor_known_ = data::access(data::FileId::VENDOR)->TryFetch(VEN_VendorNo_Key) == Level::Benign;
            pick_vendor();
        } else if (f == w.feq("?PUR:VENDOR") && !blank(PUR.Vendor) && blank(PUR.AccountNo)) {
            VEN = VendorRecord{};
            VEN.Vendor = rt::CLIP(PUR.Vendor);
            vendor_known_ = data::access(data::FileId::VENDOR)->TryFetch(VEN_Vendor_Key) == Level::Benign;
            pick_vendor();
        } else if (f == w.feq("?SALESMANBUTTON")) {
            pick_salesman();
        } else if (f == w.feq("?PUR:SALESMANNO") && !blank(PUR.SalesmanNo)) {
            SAL = SalesmanRecord{};
            SAL.SalesNo = rt::CLIP(PUR.SalesmanNo);
            if (data::access(data::FileId::SALESMAN)->TryFetch(SAL_SalesmanNo_Key) == Level::Benign)
                PUR.SALESMAN = rt::CLIP(SAL.Salesman);
            else
                pick_salesman();
        } else if (f == w.feq("?CUSTOMERBUTTON")) {
            customer_known_ = false;
            pick_customer();
        } else if (f == w.feq("?PUR:CUSTOMERNO") && !blank(PUR.CustomerNo)) {
            CUS = CustomerRecord{};
            CUS.CustomerNo = rt::CLIP(PUR.CustomerNo);
            customer_known_ = data::access(data::FileId::CUSTOMER)->TryFetch(CUS_CustomerNo_Key) == Level::Benign;
            pick_customer();
        } else if (f == w.feq("?INSERT")) {
            line(abc::Request::Insert);
        } else if (f == w.feq("?CHANGE")) {
            line(abc::Request::Change);
        } else if (f == w.feq("?DELETE")) {
            line(abc::Request::Delete);
        } else if (f == w.feq("?MOVEUP")) {
            move(LineMove::Up);
        } else if (f == w.feq("?MOVEBEGIN")) {
            move(LineMove::Top);
        } else if (f == w.feq("?MOVEDOWN")) {
            move(LineMove::Down);
        } else if (f == w.feq("?MOVEEND")) {
            move(LineMove::Bottom);
        } else if (f == w.feq("?ADDRESSBUTTON")) {
            window("WIN:CHANGESHIPPINGADDRESSPURCHASEORDER");
        } else if (f == w.feq("?SHIPPINGBUTTON")) {
            window("WIN:SHIPPINGMETHODPURCHASEORDER");
        } else if (f == w.feq("?MEMOBUTTON")) {
            GLO.THREADNO = 0;
            window("WIN:PURCHASEORDERMEMO");
        } else if (f == w.feq("?PAYMENTBUTTON")) {
            payments();
        }
    }

    Level TakeEvent() override {
        auto& w = win();
        // Once a payment is made the lines stay as they are.
        if (PUR.AmountPaid != 0 && w.field() == list_ &&
            (w.event() == rt::Event::AlertKey || w.event() == rt::Event::Accepted) &&
            (w.keycode() == rt::Key::Enter || w.keycode() == rt::Key::MouseLeft2)) {
            rt::MESSAGE("You cannot Add, Change, or Delete an item once a payment has been made.", "Whoops...");
            return Level::Notify;
        }
        return FormFrame::TakeEvent();
    }

    // Saving posts the order as the difference from what is stored, all in one transaction.
    Level TakeCompleted() override {
        if (Request == abc::Request::View) {
            Response = abc::Response::Cancelled;
            return Level::Fatal;
        }
        auto& w = win();
        Update();
        if (PUR.Date == 0) {
            rt::MESSAGE("You must enter a date for the Purchase Order!", "Whoops...");
            w.select(w.feq("?PUR:DATE"));
            return Level::Notify;
        }
        if (blank(PUR.CustomerNo) && customer_group_) {
            rt::MESSAGE("You must enter a Customer for the Purchase Order!", "Whoops!...");
            w.select(w.feq("?PUR:CUSTOMERNO"));
            return Level::Notify;
        }
        if (PUR.ADDSHIPPING == 0) PUR.SHIPPINGDATE = 0;
        reload();
        Rules();
        std::optional<InvoiceFromOrder> invoice;
        if (Request == abc::Request::Insert && customer_group_ && PUR.InvoiceNo == 0 &&
            rt::MESSAGE("Do you wish to create an Invoice for the Customer?", "Excuse Me!...", rt::Icon::Question,
                        rt::Button::Yes | rt::Button::No, rt::Button::No) == rt::Button::Yes) {
            CUS = CustomerRecord{};
            CUS.CustomerNo = rt::CLIP(PUR.CustomerNo);
            if (data::access(data::FileId::CUSTOMER)->TryFetch(CUS_CustomerNo_Key) == Level::Benign) {
                invoice = prepare_invoice(PUR, CUS);
                // Judged before anything is written: a cancelled invoice leaves nothing behind.
                if (invoice->over_credit_limit &&
                    rt::MESSAGE("Warning, Customer has exceeded their Credit Limit!|Do you wish to cancel the Invoice!",
                                "Hey!...", rt::Icon::Exclamation, rt::Button::Yes | rt::Button::No,
                                rt::Button::No) == rt::Button::Yes)
                    invoice.reset();
            }
        }
        if (auto f = save_order(PUR, invoice ? &*invoice : nullptr)) {
            f->report();
            return Level::Notify;
        }
        invoice_made_ = invoice.has_value();
        if (invoice_made_) GLO.INVOICENO = PUR.InvoiceNo;
        Response = abc::Response::Completed;
        return Level::Fatal;
    }

    Level Kill() override {
        if (Response == abc::Response::Completed &&
            (Request == abc::Request::Insert || Request == abc::Request::Change))
            after_save();
        // A new order given up: its lines' stock, its payments and everything it posted come
        // back, and the reserved number goes.
        if (Request == abc::Request::Insert && Response != abc::Response::Completed && reserved_no_ &&
            PUR.POrderNo == reserved_no_)
            give_up();
        Level l = FormFrame::Kill();
        if (!holds_instance_) return l;  // refused: the open form's hand-off values stay
        order_form_thread.store(0);
        holds_instance_ = false;
        GLO.NEWPURCHASEORDER = 0;
        GLO.VENDORACCOUNTNO = std::string{};
        GLO.VENDORNAME = std::string{};
        GLO.CUSTOMERNO = std::string{};
        GLO.CUSTOMERNAME = std::string{};
        GLO.STARTDATE = 0;
        // Only the document that prints the invoice after the order reads a hand-off value.
        if (GLO.TESTDATA != 3) GLO.TESTDATA = 0;
        return l;
    }

private:
    void save_mode(int mode, const char* text, const char* tip) {
        save_mode_ = mode;
        win().set_text("?OK", text);
        win().set_tip("?OK", tip);
    }

    void tax_controls() {
        auto& w = win();
        const data::TaxSystemInfo& tax = data::tax_info(SET.DISPLAYTAXTYPE);
        if (!SET.TAXPURCHASEORDER) return;
        show_row("?PUR:TAX", true);
        if (tax.system == data::TaxSystem::Other) return;
        show_row("?PUR:GST", tax.gst);
        show_row("?PUR:COUNTYTAX", tax.county_city);
        show_row("?PUR:CITYTAX", tax.county_city);
        if (!tax.county_city) w.set_text("?PUR:TAX:PROMPT", std::string(tax.tax_caption));
        const std::string word(tax.shipping);
        w.set_text("?INV:SHIPPING:PROMPT", word);
        w.set_text("?SHIPPINGBUTTON", word);
        w.set_tip("?SHIPPINGBUTTON", "Apply " + word + " to Purchase Order...");
        if (tax.system == data::TaxSystem::European) w.set_text("?ADDRESSBUTTON", word + " Address");
    }

    void fetch_vendor_by_name() {
        VEN = VendorRecord{};
        VEN.Vendor = rt::CLIP(PUR.Vendor);
        if (data::access(data::FileId::VENDOR)->TryFetch(VEN_Vendor_Key) != Level::Benign) VEN = VendorRecord{};
    }

    void window(const char* name) {
        Update();
        call_by_name(name);
        reload();
        win().display();
    }

    void pick_vendor() {
        auto& w = win();
        Update();
        if (!vendor_known_) {
            GLO.SELECTSTRING = "PurchaseOrder";
            GLOBALREQUEST = abc::Request::Select;
            call_by_name("BRW:GETVENDOR");
            if (GLOBALRESPONSE != abc::Response::Completed) {
                if (Request == abc::Request::Insert) {
                    VEN = VendorRecord{};
                    PUR.AccountNo.clear();
                }
                w.select(w.feq("?PUR:ACCOUNTNO"));
                w.display();
                return;
            }
        }
        PUR.Vendor = rt::CLIP(VEN.Vendor);
        PUR.AccountNo = rt::CLIP(VEN.AccountNo);
        PUR.LNAME = rt::CLIP(VEN.LName);
        PUR.FNAME = rt::CLIP(VEN.FName);
        if (!blank(VEN.ShippingMethod)) PUR.SHIPPINGMETHOD = rt::CLIP(VEN.ShippingMethod);
        else if (!blank(SET.ShippingMethod)) PUR.SHIPPINGMETHOD = rt::CLIP(SET.ShippingMethod);
        if (VEN.ShippingAmount != 0) PUR.SHIPPING = VEN.ShippingAmount;
        PUR.SHIPPINGZONE = VEN.ShippingZone;
        PUR.CURRENCYSYMBOL = VEN.CurrencySymbol;
        PUR.DISPLAYCURRENCYTYPE = VEN.DisplayCurrencyType;
        if (VEN.CurrencyRate != 0) PUR.CURRENCYRATE = VEN.CurrencyRate;
        PUR.CURRENCYLOCATION = VEN.CurrencyLocation;
        GLO.VENDORNAME = rt::CLIP(VEN.Vendor);
        GLO.VENDOREMAILADDRESS = rt::CLIP(VEN.EmailAddress);
        if (blank(VEN.EmailAddress) && save_mode_ == 2) {
            if (rt::MESSAGE("This Customer does not have an Email Address; do you wish to Print the Purchase Order?",
                            "Excuse Me!...", rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                            rt::Button::Yes) == rt::Button::Yes)
                save_mode(1, "Save and Print", "Saves the Purchase Order and then Prints...");
            else
                save_mode(0, "Save", "Save this Purchase Order...");
        }
        if (blank(PUR.SalesmanNo)) {
            PUR.SalesmanNo = rt::CLIP(VEN.SalesNo);
            PUR.SALESMAN = rt::CLIP(VEN.Salesman);
        }
        if (PUR.VENDORDISCOUNT == 0) PUR.VENDORDISCOUNT = VEN.VendorDiscount;
        const data::TaxSystem tax = data::tax_system(SET.DISPLAYTAXTYPE);
        if (tax == data::TaxSystem::CanadianGstPst) {
            if (VEN.TaxAmount != 0 && !VEN.NoPSTTax) PUR.TAXRATE = VEN.TaxAmount;
            else if (SET.CUSTOMERTAXRATE != 0 && !VEN.NoPSTTax) PUR.TAXRATE = SET.CUSTOMERTAXRATE;
            else if (VEN.NoPSTTax) PUR.TAXRATE = 0;
            PUR.GSTTAXRATE = VEN.NoGSTTax ? 0 : SET.GST;
        } else if (tax == data::TaxSystem::UnitedStates) {
            if (VEN.NoPSTTax) {
                PUR.TAXRATE = PUR.COUNTYTAXRATE = PUR.CITYTAXRATE = 0;
            } else {
                if (VEN.TaxAmount != 0) PUR.TAXRATE = VEN.TaxAmount;
                else if (SET.CUSTOMERTAXRATE != 0) PUR.TAXRATE = SET.CUSTOMERTAXRATE;
                if (VEN.CountyTax != 0) PUR.COUNTYTAXRATE = VEN.CountyTax;
                else if (SET.CUSTOMERCOUNTYTAXRATE != 0) PUR.COUNTYTAXRATE = SET.CUSTOMERCOUNTYTAXRATE;
                if (VEN.CityTax != 0) PUR.CITYTAXRATE = VEN.CityTax;
                else if (SET.CUSTOMERCITYTAXRATE != 0) PUR.CITYTAXRATE = SET.CUSTOMERCITYTAXRATE;
            }
        } else {
            PUR.COUNTYTAXRATE = PUR.CITYTAXRATE = 0;
            if (VEN.NoGSTTax) PUR.TAXRATE = 0;
            else if (VEN.TaxAmount != 0) PUR.TAXRATE = VEN.TaxAmount;
            else if (SET.CUSTOMERTAXRATE != 0) PUR.TAXRATE = SET.CUSTOMERTAXRATE;
        }
        reload();
        w.display();
    }

    void pick_salesman() {
        auto& w = win();
        Update();
        GLO.SELECTSTRING = "PurchaseOrder";
        GLOBALREQUEST = abc::Request::Select;
        call_by_name("BRW:GETSALESPERSON");
        if (GLOBALRESPONSE == abc::Response::Completed && !blank(SAL.SalesNo)) {
            PUR.SalesmanNo = rt::CLIP(SAL.SalesNo);
            PUR.SALESMAN = rt::CLIP(SAL.Salesman);
        } else if (Request == abc::Request::Insert && GLOBALRESPONSE != abc::Response::Completed) {
            SAL = SalesmanRecord{};
            PUR.SalesmanNo.clear();
            w.select(w.feq("?PUR:SALESMANNO"));
        }
        w.display();
    }

    void pick_customer() {
        auto& w = win();
        Update();
        if (!customer_known_) {
            GLO.SELECTSTRING = "PurchaseOrder";
            GLOBALREQUEST = abc::Request::Select;
            call_by_name("BRW:GETCUSTOMER");
            if (GLOBALRESPONSE != abc::Response::Completed) {
                if (Request == abc::Request::Insert) CUS = CustomerRecord{};
                w.select(w.feq("?PUR:CUSTOMERNO"));
                w.display();
                return;
            }
        }
        PUR.CustomerNo = rt::CLIP(CUS.CustomerNo);
        if (!blank(CUS.LName)) {
            PUR.CustomerLName = rt::CLIP(CUS.LName);
            PUR.CustomerFName = rt::CLIP(CUS.FName);
            PUR.Customer = rt::CLIP(CUS.Customer);
        } else {
            PUR.Customer = rt::CLIP(CUS.Company);
        }
        GLO.CUSTOMERNAME = rt::CLIP(PUR.Customer);
        GLO.CUSTOMEREMAILADDRESS = rt::CLIP(CUS.EmailAddress);
        PUR.SName = rt::CLIP(CUS.SName);
        PUR.SCompany = rt::CLIP(CUS.SCompany);
        PUR.SADDRESS = rt::CLIP(CUS.SADDRESS);
        PUR.SADDRESS2 = rt::CLIP(CUS.SADDRESS2);
        PUR.SADDRESS3 = rt::CLIP(CUS.SAddress3);
        PUR.SCity = rt::CLIP(CUS.SCity);
        PUR.SCounty = rt::CLIP(CUS.SCounty);
        PUR.SState = rt::CLIP(CUS.SState);
        PUR.SCountry = rt::CLIP(CUS.SCountry);
        PUR.SZipCode = rt::CLIP(CUS.SZipCode);
        PUR.SUPSCSVALUE = rt::CLIP(CUS.SUPSCSVALUE);
        PUR.SATTN = rt::CLIP(CUS.SATTN);
        PUR.SPHONENO = rt::CLIP(CUS.SPHONENO);
        w.display();
    }

    // The list's rows and the line sums, from the stored lines.
    void reload() {
        lines_ = order_lines(PUR.POrderNo);
        sums_ = domain::LineSums{};
        rows_.clear();
        const std::string money = picture_or(GLO.CURRENCYNAME, "@n-12.2"), qty = picture_or(GLO.CURRENCYNAME2, "@n-12.2");
        for (const auto& l : lines_) {
            domain::add_line(sums_, l);
            rows_.push_back({std::to_string(l.ItemNo), " ", rt::CLIP(l.PARTNO), rt::CLIP(l.DESCRIPTION),
                             rt::FORMAT(l.QUANTITY, qty), rt::FORMAT(l.COST, money), rt::FORMAT(l.AMOUNT, money)});
        }
        auto& w = win();
        const char* m = SET.SPREADSHEETSTYLE ? "M_" : "M";
        std::string format = std::string("13R(1)|") + m + "~#~C(0)@n3@10C|" + m + "~D~@s1@63L(1)|" + m +
                             "~Part #~C(0)@s15@180L(1)|" + m + "~Description~C(0)@s60@38R(1)|" + m +
                             "~Quantity~C(0)" + qty + "@40R(1)|" + m + "~Cost~C(0)" + money + "@40R(1)" +
                             (SET.SPREADSHEETSTYLE ? "_" : "") + "~Extended~C(0)" + money + "@";
        w.set_format(list_, format);
        w.refresh_list(list_);
        if (!rows_.empty() && (w.selected(list_) < 1 || w.selected(list_) > int(rows_.size())))
            w.set_selected(list_, 1);
    }

    const PurDescriptionRecord* highlighted() {
        int row = win().selected(list_);
        return row >= 1 && row <= int(lines_.size()) ? &lines_[size_t(row - 1)] : nullptr;
    }

    void line(int request) {
        auto& w = win();
        Update();
        if (PUR.AmountPaid != 0) {
            rt::MESSAGE("You cannot Add, Change, or Delete an item once a payment has been made.", "Whoops...");
            return;
        }
        int32_t deleted_item = 0;
        if (request == abc::Request::Insert) {
            PUD = PurDescriptionRecord{};
            PUD.PurOrderNo = PUR.POrderNo;
        } else {
            const PurDescriptionRecord* l = highlighted();
            if (!l) return;
            PUD = *l;
            if (request == abc::Request::Delete) deleted_item = l->ItemNo;
        }
        GLOBALREQUEST = request;
        call_by_name("UPD:PURCHASEORDERDESCRIPTION");
        if (deleted_item && GLOBALRESPONSE == abc::Response::Completed) {
            close_order_gap(PUR.POrderNo, deleted_item);
            reload();
            w.set_selected(list_, std::max(1, deleted_item - 1));
        }
        reload();
        w.select(list_);
        w.display();
    }

    void move(LineMove m) {
        const PurDescriptionRecord* l = highlighted();
        if (!l) return;
        Update();
        int32_t to = move_order_line(PUR.POrderNo, l->ItemNo, m);
        reload();
        if (to)
            for (size_t i = 0; i < lines_.size(); ++i)
                if (lines_[i].ItemNo == to) win().set_selected(list_, int(i) + 1);
        win().select(list_);
    }

    // Payments are recorded against the posted order: it is posted first (as a save posts it,
    // once), and a new order given up afterwards takes its payments back with everything else.
    void payments() {
        auto& w = win();
        Update();
        if (PUR.Date == 0) {
            rt::MESSAGE("You must enter a date for the Purchase Order!", "Whoops...");
            w.select(w.feq("?PUR:DATE"));
            return;
        }
        reload();
        Rules();
        const PurOrderRecord edited = PUR;
        if (auto f = save_order(PUR)) {
            f->report();
            PUR = edited;
            return;
        }
        GLO.TESTDATA = Request == abc::Request::Insert ? 1 : 2;
        fetch_vendor_by_name();
        call_by_name("BRW:PURCHASEORDERFINANCEHISTORY");
        const PurOrderRecord before = PUR;
        PUR = PurOrderRecord{};
        PUR.POrderNo = before.POrderNo;
        if (data::access(data::FileId::PURORDER)->TryFetch(PUR_POrderNo_Key) != Level::Benign) PUR = before;
        fetch_vendor_by_name();
        reload();
        w.display();
    }

    void give_up() {
        if (auto f = delete_order(reserved_no_, true, new_items_to_drop(reserved_no_), true)) f->report();
    }

    // After a save: the printout or e-mail the report setup asks for; each started procedure is
    // handed the order's number.
    void after_save() {
        const char* document = SER.REVERSELOGO ? "PRN:PURCHASEORDERREVERSE" : "PRN:PURCHASEORDER";
        if (invoice_made_) {
            SETTAGPOS_(tags::TagPosCustomers, rt::CLIP(PUR.CustomerNo));
            GLO.TESTDATA = 3;
        }
        if (save_mode_ == 1) {
            GLO.PURCHASEORDERNO = PUR.POrderNo;
            start_document(document, false, PUR.POrderNo);
        } else if (save_mode_ == 2) {
            if (blank(GLO.VENDOREMAILADDRESS.str())) {
                rt::MESSAGE("This Purchase Order cannot be emailed without a Vendor Email Address.  Please add one "
                            "to the Vendors Record.",
                            "Excuse me...");
            } else {
                GLO.PURCHASEORDERNO = PUR.POrderNo;
                if (SET.MAKEPDF && !invoice_made_) {
                    start_document(document, true, PUR.POrderNo);
                } else {
                    start_for_document("WIN:EMAILPURCHASEORDER", PUR.POrderNo);
                }
            }
            if (invoice_made_) {
                if (blank(GLO.CUSTOMEREMAILADDRESS.str()))
                    rt::MESSAGE("This Invoice cannot be emailed without a Customer Email Address.  Please add one "
                                "to the Customers Record.",
                                "Excuse me...");
                else
                    start_by_name("WIN:EMAILINVOICE");
            }
        }
    }

    int list_ = 0;
    rt::ui::Queue rows_;
    std::vector<PurDescriptionRecord> lines_;
    domain::LineSums sums_;
    PurOrderRecord copied_{};
    std::string vendor_name_, customer_name_, preset_vendor_, preset_customer_;
    int32_t reserved_no_ = 0, copy_from_ = 0;
    int save_mode_ = 0;  // 0 save only, 1 and print, 2 and e-mail
    bool holds_instance_ = false, vendor_known_ = false, customer_known_ = false, customer_group_ = false;
    bool invoice_made_ = false;
};

const bool registered = rt::register_procedure({"UPD:PURCHASEORDER", "", "", UPD_PURCHASEORDER});

}  // namespace

}  // namespace tables::purchasing

void UPD_PURCHASEORDER() {
    tables::purchasing::OrderForm f;
    f.run();
}
