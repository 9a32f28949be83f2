// The purchase order form: a new order's number reserved at once, the vendor (and, where the
// report setup asks, the customer) picked and copied, the lines added, changed, deleted and
// ordered through the line form, the totals kept current after every event, and the save
// posted through the purchasing postings as the difference from what is stored. Cancelling a
// new order takes back everything its lines and payments did, in one transaction.
#include <optional>
#include <set>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "data/tax/tax_system.h"
#include "domain/amounts.h"
#include "domain/pictures.h"
#include "platform/access/access.h"
#include "platform/rt/date.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/calls.h"
#include "tables/frame/document_form.h"
#include "tables/frame/sales_rep.h"
#include "tables/purchasing/order_lines.h"
#include "postings/purchasing.h"
#include "tables/purchasing/order_invoice.h"
#include "tables/purchasing/windows.h"

namespace tables::purchasing {

using namespace postings::purchasing;

using abc::Level;
using rt::blank;
using sales::LineMove;

namespace {

// A setting that is empty or only spaces counts as not set, so the caller's fallback picture is
// used.
std::string picture_or(const std::string& glo, const char* fallback) {
    std::string p = rt::CLIP(glo);
    return p.empty() ? fallback : p;
}

using OrderDecl = DocumentFormDecl<PurOrderRecord, PurDescriptionRecord>;

// Gives the shared document form its access to the order through member pointers and functions, so
// the common numbering, voiding and line moving need not know the record type. Built once and
// shared.
const OrderDecl& order_declaration() {
    static const OrderDecl d = [] {
        FormSpec f;
        f.procedure = "Upd:PurchaseOrder";
        f.caption = "Update the PurOrder File...";
        f.caption_insert = "Add a Purchase Order...";
        f.caption_change = "Change a Purchase Order...";
        f.file = data::FileId::PURORDER;
        f.related = {data::FileId::CUSTOMER, data::FileId::SETREP, data::FileId::SETUP, data::FileId::TOTALINV,
                     data::FileId::PURDESCRIPTION};
        f.lookups = {data::FileId::VENFIN,      data::FileId::VENDOR, data::FileId::INVOICE,
                     data::FileId::DESCRIPTION, data::FileId::STOCK,  data::FileId::SALESMAN};
        f.tab_topics = {"idh_updpurchaseorder.htm"};
        f.first_field = "?PUR:DATE";
        f.buttons.ok_text = "Save and Print";
        f.buttons.ok_tip = "Save and Print Purchase Order...";
        // Designated initializers must follow the order in which the struct declares its members;
        // an entry moved out of that order does not compile.
        return OrderDecl{.kind = data::kPurchaseOrderKind,
                         .layout = f,
                         .select_as = "PurchaseOrder",
                         .number = &PurOrderRecord::POrderNo,
                         .date = &PurOrderRecord::Date,
                         .voided = &PurOrderRecord::VoidPurchaseOrder,
                         .void_date = &PurOrderRecord::VOIDDATE,
                         .void_by = &PurOrderRecord::VOIDSALESMAN,
                         .memos = &PurOrderRecord::Memos,
                         .rep_no = &PurOrderRecord::SalesmanNo,
                         .rep_name = &PurOrderRecord::SALESMAN,
                         .by_number = PUR_POrderNo_Key,
                         .lines = order_lines,
                         .line_document = &PurDescriptionRecord::PurOrderNo,
                         .move_line = move_order_line,
                         .close_gap = close_order_gap,
                         .before_list = {{"?MOVEUP", "Up", "Move Highlighted Record up one line..."},
                                         {"?MOVEBEGIN", "Top", "Move Highlighted Record to the top..."},
                                         {"?MOVEDOWN", "Down", "Move Highlighted Record down one line..."},
                                         {"?MOVEEND", "Bottom", "Move Highlighted Record to the bottom..."}},
                         .after_list = {{"?INSERT", "&Add", "Add Item to Purchase Order..."},
                                        {"?CHANGE", "&Change", "Change Highlighted Item..."},
                                        {"?DELETE", "&Delete", "Delete Highlighted Item..."},
                                        {"?SHIPPINGBUTTON", "Shi&pping", "Apply Shipping to Purchase Order..."},
                                        {"?PAYMENTBUTTON", "Pa&yment", "Apply Payment to Purchase Order..."},
                                        {"?MEMOBUTTON", "&Memo", "Add Memo Information..."}},
                         .moves = {"?MOVEUP", "?MOVEDOWN", "?MOVEBEGIN", "?MOVEEND"},
                         .rep_button = "?SALESMANBUTTON",
                         .rep_field = "?PUR:SALESMANNO",
                         .memo_label = "?PURCHASEORDERMEMOSTRING",
                         .no_date = {"You must enter a date for the Purchase Order!", "Whoops..."},
                         .rep_cancel_clears = true};
    }();
    return d;
}

// Kept per thread rather than per form, so it outlasts the form object that is handed its address.
thread_local PurOrderRecord order_history;

// Edits the global PUR, with PUD as its line buffer. LinesRead gathers the sums, Rules turns them
// into totals and button states, and save posts the result. reserved_record_ and as_read_ decide
// which kind of save or undo applies.
class OrderForm : public DocumentForm<PurOrderRecord, PurDescriptionRecord> {
public:
    OrderForm() : DocumentForm(order_declaration(), &order_history, PUR, PUD) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        // The customer controls sit in one group so that ShowDocument can hide them with a single
        // call when the report setup does not ask for a customer.
        return joined(
            date_and_number("@n08b"),
            std::vector<Item>{Field{"Job Order #:", "?PUR:JOBORDERNO", PUR.JobOrderNo, "@s20"}}, sales_rep_items(),
            std::vector<Item>{
                Button{"?VENDORBUTTON", "&Vendor", "Select Vendor from Vendor List..."},
                Field{"Acct #:", "?PUR:ACCOUNTNO", PUR.AccountNo, "@s20"},
                Field{"Vendor:", "?PUR:VENDOR", PUR.Vendor, "@s40"},
                Display{"Vendor POC:", "?VENDORFULLNAME", vendor_name_, "@s40"},
                Field{"Discount:", "?PUR:VENDORDISCOUNT", PUR.VENDORDISCOUNT, "@n6.2"}.within(0, 100), Label{"?PERCENTSIGN", "%"},
                Field{"Currency Rate:", "?PUR:CURRENCYRATE", PUR.CURRENCYRATE, "@n12.6"},
                Label{"?PURCHASEORDERMEMOSTRING", "MEMO"},
                Group{"?CUSTOMERGROUP",
                      "Customer",
                      {
                          Button{"?CUSTOMERBUTTON", "Cust&omer", "Select Customer from List..."},
                          Field{"", "?PUR:CUSTOMERNO", PUR.CustomerNo, "@s10"},
                          Display{"Name:", "?FULLNAME", customer_name_, "@s40"},
                          Button{"?ADDRESSBUTTON", "Shipping Add&ress", "View/Change Customer Shipping Address..."},
                      }}});
    }

    std::vector<form::Item> BelowList() override {
        using namespace form;
        // Display fields only: the user does not type here, and Rules refreshes the figures
        // through order_totals. The four tax rows stay hidden until tax_controls shows them.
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

    // Takes the values left in globals by whoever opened the form into members, before other
    // windows opened from here can change them.
    void TakeHandOff() override {
        if (GLO.NEWPURCHASEORDER == 1) GLOBALREQUEST = abc::Request::Insert;
        // Zero in copy_from_ means this is not a copy. The flag is cleared at once, so the next
        // order opened does not start as a copy too.
        copy_from_ = GLO.COPYFLAG ? GLO.PURCHASEORDERNO : 0;
        GLO.COPYFLAG = 0;
        // The header as it stood on entry; by the time PrimeDocument runs, PUR holds the newly
        // reserved record instead.
        copied_ = PUR;
        preset_vendor_ = rt::CLIP(GLO.VENDORACCOUNTNO.str());
        preset_customer_ = rt::CLIP(GLO.CUSTOMERNO.str());
        GLO.TESTDATA = 0;
    }

    void PrimeDocument() override {
        // Must come first: the copy below replaces the whole of PUR, and the save and the give-up
        // both need the record that holds the new number.
        reserved_record_ = PUR.RECORDNO;
        if (copy_from_) {
            // The copy keeps the highlighted order's header; what belongs to that order alone goes.
            PUR = copied_order(copied_, PUR);
        } else {
            const SalesRep rep = login_sales_rep();
            PUR.SalesmanNo = rep.no;
            PUR.SALESMAN = rep.name;
        }
        // Set after both branches, so a copy is dated today and not with the date of the order it
        // came from.
        PUR.Date = rt::TODAY();
        PUR.MONTH = rt::MONTH(PUR.Date);
        // A fresh order starts at rate 1, which leaves amounts unconverted; a copy keeps the rate
        // it came with.
        if (!copy_from_) PUR.CURRENCYRATE = 1;
        PUR.SHIPPINGDATE = PUR.Date;
        // The lines come last because they are copied against the finished header. A failure is
        // reported, and the form stays open with the new header.
        if (copy_from_)
            if (auto f = copy_order_lines(copy_from_, PUR)) f->report();
    }

    void ShowDocument() override {
        auto& w = win();
        // Taxes are whole cents, read as money.
        const std::string money = domain::amount_picture(picture_or(GLO.CURRENCYNAME, "@n-15.2"));
        for (const char* c :
             {"?PUR:COST", "?PUR:DISCOUNTAMOUNT", "?PUR:TOTALDISCOUNT", "?PUR:SHIPPING", "?PUR:TOTALDUE",
              "?PUR:AMOUNTPAID", "?PUR:AMOUNTOWED", "?PUR:TAX", "?PUR:GST", "?PUR:CITYTAX", "?PUR:COUNTYTAX"})
            w.set_picture(c, money);
        w.set_picture("?PUR:DATE", date_picture());
        tax_controls();
        // Must be settled before PresetParty, which ignores a preset customer while this is false.
        // TakeCompleted also uses it to decide whether a customer is required.
        customer_group_ = SER.PRINTCUSTOMERSHIPPINGADDRESS != 0;
        if (!customer_group_) w.hide("?CUSTOMERGROUP");
        // Stays empty for a new order until its payments have stored it. An empty value is what
        // tells save, GiveUp and KeepLines that nothing was posted yet.
        if (Request == abc::Request::Change) as_read_ = PUR;  // what a save is judged against
        if (Request == abc::Request::Change || Request == abc::Request::View) {
            if (PUR.AmountPaid > 0) GLO.TESTDATA = 1;
            // The totals take VEN as an input, and the buffer may still hold some other vendor.
            fetch_vendor_by_name();
        }
    }

    void PresetParty() override {
        if (customer_group_ && !preset_customer_.empty()) {
            // The buffer is emptied before the key is set, so fields of the customer read earlier
            // cannot remain. The lookup's outcome is kept for picked_party.
            CUS = CustomerRecord{};
            CUS.CustomerNo = preset_customer_;
            customer_known_ = data::access(data::FileId::CUSTOMER)->TryFetch(CUS_CustomerNo_Key) == Level::Benign;
            pick_customer();
        }
        if (!preset_vendor_.empty()) {
            VEN = VendorRecord{};
            VEN.AccountNo = preset_vendor_;
            vendor_known_ = data::access(data::FileId::VENDOR)->TryFetch(VEN_VendorNo_Key) == Level::Benign;
            // With the vendor decided by the caller, its controls are closed. Rules never enables
            // these four again, so they stay closed for the life of the form.
            for (const char* c : {"?VENDORBUTTON", "?PUR:ACCOUNTNO", "?PUR:VENDOR", "?VENDORFULLNAME"})
                win().disable(c);
            pick_vendor();
        }
    }

    // Seven columns, in the same order as the cells Row returns; a column added, removed or moved
    // here needs the same change there.
    std::string ListFormat() override {
        const std::string money = picture_or(GLO.CURRENCYNAME, "@n-12.2"),
                          qty = picture_or(GLO.CURRENCYNAME2, "@n-12.2");
        // M makes a column resizable, and the underscore underlines its cells for the spreadsheet
        // look. The last column has neither M nor a border, so its underscore is added separately
        // below.
        const char* m = SET.SPREADSHEETSTYLE ? "M_" : "M";
        return std::string("13R(1)|") + m + "~#~C(0)@n3@10C|" + m + "~D~@s1@63L(1)|" + m + "~Part #~C(0)@s15@180L(1)|" +
               m + "~Description~C(0)@s60@38R(1)|" + m + "~Quantity~C(0)" + qty + "@40R(1)|" + m + "~Cost~C(0)" +
               money + "@40R(1)" + (SET.SPREADSHEETSTYLE ? "_" : "") + "~Extended~C(0)" + money + "@";
    }

    void LinesRead() override {
        // Start from zero each time: the list is read again after changes, and two lines of 10.00
        // read twice must still sum to 20.00.
        sums_ = domain::LineSums{};
        for (const auto& l : lines()) domain::add_line(sums_, l);
    }

    rt::ui::QueueRow Row(const PurDescriptionRecord& l) override {
        const std::string money = picture_or(GLO.CURRENCYNAME, "@n-12.2"),
                          qty = picture_or(GLO.CURRENCYNAME2, "@n-12.2");
        // The second cell is a fixed blank that fills the D column; without it, each later value
        // would move one column to the left.
        return {std::to_string(l.ItemNo),    " ",
                rt::CLIP(l.PARTNO),          rt::CLIP(l.DESCRIPTION),
                rt::FORMAT(l.QUANTITY, qty), rt::FORMAT(l.COST, money),
                rt::FORMAT(l.AMOUNT, money)};
    }

    // Runs after every event, so it must give the same result when repeated: names and totals are
    // derived afresh, and then each control's state is set from the record.
    void Rules() override {
        auto& w = win();
        customer_name_ = rt::CLIP(PUR.CustomerFName) + " " + rt::CLIP(PUR.CustomerLName);
        vendor_name_ = rt::CLIP(PUR.FNAME) + " " + rt::CLIP(PUR.LNAME);
        domain::order_totals(PUR, sums_, VEN, SET);
        show_memo_mark();
        // A voided or viewed order is locked and none of the rules below apply. OK comes back only
        // for viewing an order that is not voided, where TakeCompleted closes without saving.
        if (PUR.VoidPurchaseOrder || Request == abc::Request::View) {
            lock_from(1);
            if (Request == abc::Request::View && !PUR.VoidPurchaseOrder) w.enable("?OK");
            return;
        }
        const bool vendor = !blank(PUR.Vendor);
        // Before any payment, nearly all depends on a vendor being chosen. Change and Delete also
        // need a line to act on.
        if (PUR.AmountPaid == 0) {
            enable({"?ADDRESSBUTTON"}, customer_group_ && !blank(PUR.CustomerNo));
            enable({"?PUR:CURRENCYRATE", "?MEMOBUTTON", "?INSERT", "?SHIPPINGBUTTON", "?PAYMENTBUTTON", "?OK"}, vendor);
            // The counterpart of the line form's rule: the order's discount is open only on a new
            // order, and only while PUR.LINEITEMDISCOUNT is zero.
            enable({"?PUR:VENDORDISCOUNT"}, !PUR.LINEITEMDISCOUNT && Request == abc::Request::Insert);
            enable({"?CHANGE", "?DELETE"}, vendor && has_lines());
        } else {
            // A payment fixes the parties, the discount and the lines; shipping can still change
            // and the order can still be saved.
            enable({"?INSERT", "?CHANGE", "?DELETE", "?VENDORBUTTON", "?FULLNAME", "?VENDORFULLNAME", "?PUR:VENDOR",
                    "?PUR:ACCOUNTNO", "?PUR:VENDORDISCOUNT", "?CUSTOMERBUTTON", "?PUR:CUSTOMERNO"},
                   false);
            enable({"?SHIPPINGBUTTON", "?OK"}, true);
        }
        // Moving needs at least two lines, and it renumbers them, so it is closed by a payment
        // like the other line buttons.
        enable({"?MOVEUP", "?MOVEBEGIN", "?MOVEDOWN", "?MOVEEND"}, lines().size() > 1 && PUR.AmountPaid == 0);
    }

    void KindAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?PUR:DATE")) {
            PUR.MONTH = rt::MONTH(PUR.Date);
        } else if (f == w.feq("?VENDORBUTTON")) {
            // Forgetting the earlier lookup makes the button offer a choice even when a vendor was
            // already found by number or name.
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
        } else if (f == w.feq("?CUSTOMERBUTTON")) {
            customer_known_ = false;
            pick_customer();
        } else if (f == w.feq("?PUR:CUSTOMERNO") && !blank(PUR.CustomerNo)) {
            CUS = CustomerRecord{};
            CUS.CustomerNo = rt::CLIP(PUR.CustomerNo);
            customer_known_ = data::access(data::FileId::CUSTOMER)->TryFetch(CUS_CustomerNo_Key) == Level::Benign;
            pick_customer();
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

    // Once a payment is made the lines stay as they are.
    bool LinesOpen() override {
        if (PUR.AmountPaid == 0) return true;
        rt::MESSAGE(
            "You cannot Add, Change, or Delete an item once a payment has "
            "been made.",
            "Whoops...");
        return false;
    }

    Level TakeEvent() override {
        auto& w = win();
        // Once a payment is made the lines stay as they are.
        if (PUR.AmountPaid != 0 && w.field() == list() &&
            (w.event() == rt::Event::AlertKey || w.event() == rt::Event::Accepted) &&
            (w.keycode() == rt::Key::Enter || w.keycode() == rt::Key::MouseLeft2)) {
            rt::MESSAGE(
                "You cannot Add, Change, or Delete an item once a payment "
                "has been made.",
                "Whoops...");
            // Enter and a double click on the list reach a line without going through the disabled
            // buttons; returning here keeps the event from the frame.
            return Level::Notify;
        }
        return FormFrame::TakeEvent();
    }

    // Saving posts the order as the difference from what is stored, all in one transaction.
    Level TakeCompleted() override {
        // OK while viewing only closes the window: the response is Cancelled, and nothing is
        // checked or written.
        if (Request == abc::Request::View) {
            Response = abc::Response::Cancelled;
            return Level::Fatal;
        }
        auto& w = win();
        Update();
        if (!dated()) return Level::Notify;
        if (blank(PUR.CustomerNo) && customer_group_) {
            rt::MESSAGE("You must enter a Customer for the Purchase Order!", "Whoops!...");
            w.select(w.feq("?PUR:CUSTOMERNO"));
            return Level::Notify;
        }
        // PrimeDocument gave the order a shipping date in advance; it is dropped again if shipping
        // is not to be added.
        if (PUR.ADDSHIPPING == 0) PUR.SHIPPINGDATE = 0;
        // The totals must be current before prepare_invoice and save read them.
        recount();
        // Stays empty unless a new order has a customer, has no invoice number yet and the user
        // answers Yes. If the customer is not found, the order is saved without an invoice.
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
                    rt::MESSAGE("Warning, Customer has exceeded their Credit Limit!|Do "
                                "you wish to cancel the Invoice!",
                                "Hey!...", rt::Icon::Exclamation, rt::Button::Yes | rt::Button::No,
                                rt::Button::No) == rt::Button::Yes)
                    invoice.reset();
            }
        }
        // The invoice goes in with the order, so both are posted by the same save. On failure the
        // form stays open with what was entered.
        if (auto f = save(invoice ? &*invoice : nullptr)) {
            f->report();
            return Level::Notify;
        }
        invoice_made_ = invoice.has_value();
        // Read only after a successful save: the number was zero when the invoice was offered, so
        // it is the save that fills it in.
        if (invoice_made_) GLO.INVOICENO = PUR.InvoiceNo;
        return completed();
    }

    // After a save: the printout or e-mail the report setup asks for, and the mail of the invoice
    // the order made.
    void AfterSave() override {
        // The value 3 marks an order that made an invoice. HandBack leaves it standing, while it
        // resets other values to zero.
        if (invoice_made_) {
            SETTAGPOS_(tags::TagPosCustomers, rt::CLIP(PUR.CustomerNo));
            GLO.TESTDATA = 3;
        }
        print_or_mail(!invoice_made_);
        // The invoice is mailed only in save mode 2. A missing address brings a message and no
        // mail, but the order and its invoice are already stored by then.
        if (save_mode() != 2 || !invoice_made_) return;
        if (blank(GLO.CUSTOMEREMAILADDRESS.str()))
            rt::MESSAGE(
                "This Invoice cannot be emailed without a Customer Email "
                "Address.  Please add one "
                "to the Customers Record.",
                "Excuse me...");
        else
            start_by_name("WIN:EMAILINVOICE");
    }

    // A new document's lines go only to its own reservation (judged by the line postings).
    postings::HeldDocument Held() const override {
        // The reserved record is 0 for an existing order, which has no reservation. The last value
        // is true once a stored version is known, which for a new order happens after its
        // payments.
        return {PUR.POrderNo, Request == abc::Request::Insert ? reserved_record_ : 0, as_read_.has_value()};
    }

    // A new order given up: its lines' stock, its payments and everything it posted come
    // back, and the reserved number goes.
    bool GiveUp(int32_t no) override {
        // The new stock items to remove are settled before the undo starts, as they are one of its
        // arguments. Any failure makes this return false.
        return !failed(give_up_order(no, reserved_record_, as_read_.has_value(), new_items_to_drop(no)));
    }

    // A saved document given up after its lines changed: its header as read when the form opened,
    // totalled from the lines as they now stand, posted again (refused as a save is when another
    // station changed it since).
    void KeepLines() override {
        // Without a stored version there is nothing to restore. Otherwise header edits are
        // discarded first and the totals taken after: if the stored order had lines of 300.00 and
        // one of 100.00 was deleted, the old header is posted with a subtotal of 200.00.
        if (!as_read_) return;
        PUR = *as_read_;
        recount();
        if (auto f = save_order(PUR, nullptr, &*as_read_)) f->report();
    }

    void HandBack() override {
        // Clears what TakeHandOff reads, or the next order opened would start as a new one with
        // this order's vendor and customer.
        GLO.NEWPURCHASEORDER = 0;
        GLO.VENDORACCOUNTNO = std::string{};
        GLO.VENDORNAME = std::string{};
        GLO.CUSTOMERNO = std::string{};
        GLO.CUSTOMERNAME = std::string{};
        GLO.STARTDATE = 0;
        // Only the document that prints the invoice after the order reads a hand-off value.
        if (GLO.TESTDATA != 3) GLO.TESTDATA = 0;
    }

private:
    // Three outcomes: no tax rows when purchase orders are not taxed, the single tax row for
    // system Other, and otherwise the rows and captions the tax system names.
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
        // The tax system also supplies the word for shipping, and the label, button and tip must
        // all use the same one.
        const std::string word(tax.shipping);
        w.set_text("?INV:SHIPPING:PROMPT", word);
        w.set_text("?SHIPPINGBUTTON", word);
        w.set_tip("?SHIPPINGBUTTON", "Apply " + word + " to Purchase Order...");
        if (tax.system == data::TaxSystem::European) w.set_text("?ADDRESSBUTTON", word + " Address");
    }

    void fetch_vendor_by_name() {
        VEN = VendorRecord{};
        VEN.Vendor = rt::CLIP(PUR.Vendor);
        // A miss empties the buffer again, so the totals are not worked out with details left over
        // from a failed lookup.
        if (data::access(data::FileId::VENDOR)->TryFetch(VEN_Vendor_Key) != Level::Benign) VEN = VendorRecord{};
    }

    void pick_vendor() {
        auto& w = win();
        // Clears the vendor buffer and the order's account number together, so the number cannot
        // outlive the vendor it belonged to. It is handed to picked_party, which decides when it
        // runs.
        auto dropped = [] {
            VEN = VendorRecord{};
            PUR.AccountNo.clear();
        };
        // Everything below copies from VEN, so it must not run unless a vendor was really picked.
        if (!picked_party(vendor_known_, "BRW:GETVENDOR", dropped, "?PUR:ACCOUNTNO")) return;
        PUR.Vendor = rt::CLIP(VEN.Vendor);
        PUR.AccountNo = rt::CLIP(VEN.AccountNo);
        PUR.LNAME = rt::CLIP(VEN.LName);
        PUR.FNAME = rt::CLIP(VEN.FName);
        // The vendor's method comes first, then the setup's; if both are blank, the order keeps
        // the one it has.
        if (!blank(VEN.ShippingMethod))
            PUR.SHIPPINGMETHOD = rt::CLIP(VEN.ShippingMethod);
        else if (!blank(SET.ShippingMethod))
            PUR.SHIPPINGMETHOD = rt::CLIP(SET.ShippingMethod);
        // A zero amount on the vendor leaves the order's shipping alone, whereas the zone is
        // replaced whatever its value.
        if (VEN.ShippingAmount != 0) PUR.SHIPPING = VEN.ShippingAmount;
        PUR.SHIPPINGZONE = VEN.ShippingZone;
        const double rate = PUR.CURRENCYRATE;  // a vendor without a rate keeps the order's
        copy_currency(PUR, VEN);
        // With 1.25 on the order and 0 on the vendor, 1.25 is put back; a vendor rate of 1.40
        // stays.
        if (VEN.CurrencyRate == 0) PUR.CURRENCYRATE = rate;
        GLO.VENDORNAME = rt::CLIP(VEN.Vendor);
        GLO.VENDOREMAILADDRESS = rt::CLIP(VEN.EmailAddress);
        offer_print(!blank(VEN.EmailAddress), rt::Button::Yes, "Customer");
        // A rep already on the order, such as the one from the login, is not replaced by the
        // vendor's.
        if (blank(PUR.SalesmanNo)) {
            PUR.SalesmanNo = rt::CLIP(VEN.SalesNo);
            PUR.SALESMAN = rt::CLIP(VEN.Salesman);
        }
        // An order discount of 5 stays 5 even if the vendor has 10; only a zero is filled in.
        if (PUR.VENDORDISCOUNT == 0) PUR.VENDORDISCOUNT = VEN.VendorDiscount;
        const data::TaxSystem tax = data::tax_system(SET.DISPLAYTAXTYPE);
        if (tax == data::TaxSystem::CanadianGstPst) {
            // The vendor's own rate wins over the setup's, and an exempt vendor gets 0 even with a
            // rate of 7 on record. If neither has a rate and there is no exemption, the order's
            // rate is left as it was. GST is judged separately by its own flag.
            if (VEN.TaxAmount != 0 && !VEN.NoPSTTax)
                PUR.TAXRATE = VEN.TaxAmount;
            else if (SET.CUSTOMERTAXRATE != 0 && !VEN.NoPSTTax)
                PUR.TAXRATE = SET.CUSTOMERTAXRATE;
            else if (VEN.NoPSTTax)
                PUR.TAXRATE = 0;
            PUR.GSTTAXRATE = VEN.NoGSTTax ? 0 : SET.GST;
        } else if (tax == data::TaxSystem::UnitedStates) {
            // One exemption flag covers state, county and city tax. Otherwise each rate is chosen
            // on its own: a vendor with county 1.5 and city 0 gets 1.5 and the setup's city rate.
            // A zero on the vendor therefore means not set, not exempt.
            if (VEN.NoPSTTax) {
                PUR.TAXRATE = PUR.COUNTYTAXRATE = PUR.CITYTAXRATE = 0;
            } else {
                if (VEN.TaxAmount != 0)
                    PUR.TAXRATE = VEN.TaxAmount;
                else if (SET.CUSTOMERTAXRATE != 0)
                    PUR.TAXRATE = SET.CUSTOMERTAXRATE;
                if (VEN.CountyTax != 0)
                    PUR.COUNTYTAXRATE = VEN.CountyTax;
                else if (SET.CUSTOMERCOUNTYTAXRATE != 0)
                    PUR.COUNTYTAXRATE = SET.CUSTOMERCOUNTYTAXRATE;
                if (VEN.CityTax != 0)
                    PUR.CITYTAXRATE = VEN.CityTax;
                else if (SET.CUSTOMERCITYTAXRATE != 0)
                    PUR.CITYTAXRATE = SET.CUSTOMERCITYTAXRATE;
            }
        } else {
            // The remaining systems use a single rate, so county and city are cleared of anything
            // an earlier vendor left. Here it is NoGSTTax that exempts the vendor.
            PUR.COUNTYTAXRATE = PUR.CITYTAXRATE = 0;
            if (VEN.NoGSTTax)
                PUR.TAXRATE = 0;
            else if (VEN.TaxAmount != 0)
                PUR.TAXRATE = VEN.TaxAmount;
            else if (SET.CUSTOMERTAXRATE != 0)
                PUR.TAXRATE = SET.CUSTOMERTAXRATE;
        }
        // Comes after all the rates and the discount are in place, as the amounts depend on them.
        reload();
        w.display();
    }

    void pick_customer() {
        if (!picked_party(
                customer_known_, "BRW:GETCUSTOMER", [] { CUS = CustomerRecord{}; }, "?PUR:CUSTOMERNO"))
            return;
        PUR.CustomerNo = rt::CLIP(CUS.CustomerNo);
        // A customer with a last name is taken as a person; without one, the company name stands
        // as the order's customer.
        if (!blank(CUS.LName)) {
            PUR.CustomerLName = rt::CLIP(CUS.LName);
            PUR.CustomerFName = rt::CLIP(CUS.FName);
            PUR.Customer = rt::CLIP(CUS.Customer);
        } else {
            PUR.Customer = rt::CLIP(CUS.Company);
        }
        GLO.CUSTOMERNAME = rt::CLIP(PUR.Customer);
        GLO.CUSTOMEREMAILADDRESS = rt::CLIP(CUS.EmailAddress);
        ship_to_customer(PUR, CUS);
        win().display();
    }

    // A new order lands only on its own reservation: another station may have deleted the number
    // and given it again.
    postings::Failure save(InvoiceFromOrder* invoice) {
        // Null says no stored version is known. Otherwise it points into as_read_, which must not
        // be reset while the posting runs.
        const PurOrderRecord* read = as_read_ ? &*as_read_ : nullptr;
        if (Request == abc::Request::Insert) return save_reserved_order(PUR, reserved_record_, invoice, read);
        return save_order(PUR, invoice, read);
    }

    // Payments belong to a stored order, so the order is saved first by the callback, without an
    // invoice. If that save fails, the callback returns false to the shared payment code.
    void payments() {
        Update();
        if (!dated()) return;
        auto post = [this] {
            if (auto f = save(nullptr)) {
                f->report();
                return false;
            }
            GLO.TESTDATA = Request == abc::Request::Insert ? 1 : 2;
            // The vendor is read again because the buffer is shared, and the totals need this
            // order's vendor after other code has run.
            fetch_vendor_by_name();
            return true;
        };
        DocumentForm::payments("BRW:PURCHASEORDERFINANCEHISTORY", post, [this] {
            // The order as read again after its payments is what a later save is judged against.
            if (PUR.Date != 0) as_read_ = PUR;
            fetch_vendor_by_name();
        });
    }

    // Filled by LinesRead and read by Rules, so the totals are only as current as the last reading
    // of the lines.
    domain::LineSums sums_;
    PurOrderRecord copied_{};
    std::string vendor_name_, customer_name_, preset_vendor_, preset_customer_;
    // The number of the order whose lines are copied into the new one, or 0 when there is none.
    int32_t copy_from_ = 0;
    int32_t reserved_record_ = 0;             // the record PrimeAutoInc added for a new order's number
    std::optional<PurOrderRecord> as_read_;  // the stored order as this form last read it (none: new)
    // The first two say whether VEN or CUS was found by the latest key lookup; the buttons set
    // them back to false.
    bool vendor_known_ = false, customer_known_ = false, customer_group_ = false;
    bool invoice_made_ = false;
};

const bool registered = rt::register_procedure({"UPD:PURCHASEORDER", "", "", UPD_PURCHASEORDER});

}  // namespace

}  // namespace tables::purchasing

// The form lives on the stack for one run, so its members start fresh each time; what must outlast
// it is in the globals and in order_history.
void UPD_PURCHASEORDER() {
    tables::purchasing::OrderForm f;
    f.Execute();
}
