// The invoice and quote form: a new document's number reserved at once, the customer picked
// and copied, the lines added, changed, deleted and ordered through the line form, the totals
// kept current after every event, and the save posted through the posting module as the
// difference from what is stored (a second save posts nothing). Cancelling a new document
// takes back everything its lines and payments did, in one transaction.
#include <array>
#include <optional>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "data/tax/tax_system.h"
#include "domain/amounts.h"
#include "domain/fields.h"
#include "domain/pictures.h"
#include "platform/rt/date.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "tables/devices/devices.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"
#include "tables/frame/document_form.h"
#include "tables/sales/invoice_payments.h"
#include "tables/sales/invoice_windows.h"
#include "tables/sales/line_order.h"
#include "postings/sales.h"

namespace tables::sales {

using namespace postings::sales;

using data::tax_system;
using data::TaxSystem;
using namespace domain;

using abc::Level;

namespace {

using InvoiceDecl = DocumentFormDecl<InvoiceRecord, DescriptionRecord>;

const InvoiceDecl& invoice_declaration() {
    static const InvoiceDecl d = [] {
        FormSpec f;
        f.procedure = "Upd:Invoice";
        f.caption = "Update the Invoice File...";
        f.caption_insert = "Add an Invoice...";
        f.caption_change = "Change the Invoice...";
        f.file = data::FileId::INVOICE;
        f.related = {data::FileId::CUSTOMER, data::FileId::MEMOS,    data::FileId::SETREP,
                     data::FileId::SETUP,    data::FileId::TOTALINV, data::FileId::DESCRIPTION};
        f.lookups = {data::FileId::SALESMAN, data::FileId::SPECIAL, data::FileId::FINANCE, data::FileId::SERIALNO};
        f.tab_topics = {"idh_updinvoice.htm"};
        f.first_field = "?INV:DATE";
        f.buttons.ok_text = "Save";
        f.buttons.ok_tip = "Save this Invoice...";
        return InvoiceDecl{.kind = data::kInvoiceKind,
                           .layout = f,
                           .select_as = "Invoice",
                           .number = &InvoiceRecord::InvoiceNo,
                           .date = &InvoiceRecord::Date,
                           .voided = &InvoiceRecord::VoidInvoice,
                           .void_date = &InvoiceRecord::VOIDDATE,
                           .void_by = &InvoiceRecord::VOIDSALESMAN,
                           .memos = &InvoiceRecord::Memos,
                           .rep_no = &InvoiceRecord::SalesmanNo,
                           .rep_name = &InvoiceRecord::Salesman,
                           .by_number = INV_InvoiceNo_Key,
                           .lines = document_lines,
                           .line_document = &DescriptionRecord::InvoiceNo,
                           .move_line = move_document_line,
                           .close_gap = close_line_gap,
                           .before_list = {},
                           .after_list = {{"?INSERT", "&Add", "Add item to invoice..."},
                                          {"?CHANGE", "&Change", "Change highlighted item on invoice..."},
                                          {"?DELETE", "&Delete", "Delete Highlighted item from invoice..."},
                                          {"?MOVEUP", "Up", "Move Highlighted Record up one line..."},
                                          {"?MOVETOP", "Top", "Move Highlighted Record to the top..."},
                                          {"?MOVEDOWN", "Down", "Move Highlighted Record down one line..."},
                                          {"?MOVEBOTTOM", "Bottom", "Move Highlighted Record to the bottom..."},
                                          {"?SHIPPINGBUTTON", "Shi&pping", ""},
                                          {"?TERMSBUTTON", "&Terms", "Select Term Settings for Invoice..."},
                                          {"?PAYMENTBUTTON", "Pa&yment", "Apply Payment Information to Invoice..."},
                                          {"?MEMOBUTTON", "&Memo", "Add Memo to Invoice..."}},
                           .rep_button = "?SALESREPBUTTON",
                           .rep_field = "?INV:SALESMANNO",
                           .memo_label = "?MEMOSTRING",
                           .no_date = {"You must enter a date for this Invoice!", "Excuse me..."}};
    }();
    return d;
}

thread_local InvoiceRecord invoice_history;

const char* const kCycles = "Daily|Weekly|2 Weeks|3 Weeks|Monthly|Quarterly|Annual|Bi-Annual|Semi-Annual|None";

class InvoiceForm : public DocumentForm<InvoiceRecord, DescriptionRecord> {
public:
    InvoiceForm() : DocumentForm(invoice_declaration(), &invoice_history, INV, DEC) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        return joined(
            date_and_number("@n08"), std::vector<Item>{Field{"Order #:", "?INV:PONUMBER", INV.POnumber, "@s20"}},
            sales_rep_items(), customer_items(),
            std::vector<Item>{Field{"Currency Rate:", "?INV:CURRENCYRATE", INV.CURRENCYRATE, "@n12.6"}.hidden(),
                              Drop{"Recurring:", "?INV:DISPLAYREBILLCYCLE", INV.DISPLAYREBILLCYCLE, kCycles},
                              Check{"?INV:USEPERCENTDISCOUNT", "  Use PerCent for Discount.", INV.USEPERCENTDISCOUNT},
                              Field{"Invoice Discount:", "?INV:CUSTOMERDISCOUNT", INV.CUSTOMERDISCOUNT, "@n-10.2"}.within(0, 100),
                              Label{"?PERCENTSIGN", "%"},
                              Label{"?LINEDISCOUNTNOTE", "A line has its own discount: the invoice takes no discount of its own."}
                                  .hidden(),
                              Check{"?INV:QUOTES", "  This is a Quote.", INV.Quotes},
                              Label{"?MEMOSTRING", "MEMO"}, Display{"SubTotal", "?INV:RETAIL", INV.RETAIL, "@n-15.2"},
                              Display{"Discount", "?DISPLAYEDDISCOUNT", shown_discount_, "@n-15.2"}},
            tax_totals("@n-15.2"),
            std::vector<Item>{
                Display{"Labor", "?INV:LABOR", INV.LABOR, "@n-15.2"},
                Display{"Shipping", "?INV:SHIPPING", INV.SHIPPING, "@n-15.2"},
                Display{"Inv Total", "?INV:TOTALDUE", INV.TOTALDUE, "@n-15.2"},
                Display{"Payment", "?INV:AMOUNTPAID", INV.AmountPaid, "@n-15.2"},
                Display{" Total Due", "?INV:AMOUNTOWED", INV.AmountOwed, "@n-15.2"},
                Display{"CREDIT", "?INV:AMOUNTCUSTOMERCREDIT", INV.AMOUNTCUSTOMERCREDIT, "@n-15.2"}.hidden()});
    }

    void TakeHandOff() override {
        if (GLO.NEWINVOICE == 1 && GLOBALREQUEST != abc::Request::Delete) GLOBALREQUEST = abc::Request::Insert;
        copy_from_ = GLO.COPYFLAG ? GLO.INVOICENO : 0;
        preset_customer_ = rt::CLIP(GLO.CUSTOMERNO.str());
        pictures_ = Pictures::taken();
    }

    // The delete request only confirms: the caller removes the document with everything it
    // posted in one transaction, so that no half-deleted invoice can be left behind.
    Level PrimeUpdate() override {
        if (Request != abc::Request::Delete) return FormFrame::PrimeUpdate();
        Response = Primary->Me->Throw(abc::Msg::ConfirmDelete) == Level::Benign ? abc::Response::Completed
                                                                                : abc::Response::Cancelled;
        return Level::Notify;
    }

    void PrimeDocument() override {
        reserved_record_ = INV.RECORDNO;
        INV.Date = rt::TODAY();
        INV.Month = rt::MONTH(INV.Date);
        INV.Year = rt::YEAR(INV.Date);
        INV.USEPERCENTDISCOUNT = 1;
        INV.CURRENCYRATE = 1;
        INV.DISPLAYREBILLCYCLE = "None";
        INV.TERMNAME1 = "30 Days";
        INV.TERMNAME2 = "60 Days";
        INV.TERMNAME3 = "90 Days";
        INV.ShippingDate = INV.Date;
        INV.ADDSHIPPING = SET.ALWAYSSHIPPING;
        INV.TAXSHIPPING = SET.TAXSHIPPING;
        // The default memo is the file's, whether or not this run has shown it in the memo form.
        {
            MEM = MemosRecord{};
            MEM.DEFAULTMEMO = 1;
            if (ACCESS_MEMOS->TryFetch(MEM_DefaultMemo_Key) == Level::Benign) INV.Memos = rt::CLIP(MEM.MEMOS);
        }
        if (copy_from_) copy_document();
    }

    static bool sold_by_serial(const std::string& stock_no) {
        if (rt::blank(stock_no)) return false;
        const StockRecord keep = STO;
        STO = StockRecord{};
        STO.StockNo = rt::CLIP(stock_no);
        const bool found = ACCESS_STOCK->TryFetch(STO_StockNo_Key) == Level::Benign && STO.SerialNoHistory;
        STO = keep;
        return found;
    }

    // A copy: the source's data and lines under the new number, dated today, nothing paid,
    // not shipped, not printed, no serial numbers; an invoice's lines take their stock.
    void copy_document() {
        const InvoiceRecord fresh = INV;
        INV = InvoiceRecord{};
        INV.InvoiceNo = copy_from_;
        if (ACCESS_INVOICE->TryFetch(INV_InvoiceNo_Key) != Level::Benign) {
            INV = fresh;
            return;
        }
        InvoiceRecord copy = copied_document(INV, fresh);
        for (auto l : document_lines(copy_from_)) {
            l.InvoiceNo = copy.InvoiceNo;
            l.RECORDNO = 0;
            l.Date = copy.Date;
            l.Month = copy.Month;
            l.YEAR = copy.Year;
            // A serial number is sold once, and each unit of an item sold by serial number is one
            // of its numbers: the copy leaves such a line out for the clerk to tag anew.
            if (sold_by_serial(l.StockNo)) continue;
            data::serials::hold(l, {});
            if (auto f = store_line(l, copy.Quotes != 0, &copy)) f->report();
        }
        INV = copy;
    }

    void ShowDocument() override {
        auto& w = win();
        print_shipping_ = SER.PRINTSHIPPING != 0;
        tax_labels();
        for (const char* c : {"?INV:RETAIL", "?DISPLAYEDDISCOUNT", "?INV:LABOR", "?INV:SHIPPING", "?INV:TOTALDUE",
                              "?INV:AMOUNTPAID", "?INV:AMOUNTOWED", "?INV:AMOUNTCUSTOMERCREDIT"})
            w.set_picture(c, pictures_.money);
        for (const char* c : {"?INV:TAX", "?INV:COUNTYTAX", "?INV:CITYTAX", "?INV:GST"})
            w.set_picture(c, pictures_.tax);
        w.set_picture("?INV:CURRENCYRATE", pictures_.rate);
        if (Request == abc::Request::Change) {
            as_read_ = INV;
            CUS = CustomerRecord{};
            CUS.CustomerNo = rt::CLIP(INV.CustomerNo);
            ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key);
            if (!INV.Quotes) w.disable("?INV:QUOTES");  // an invoice cannot become a quote
        }
    }

    void PresetParty() override {
        if (preset_customer_.empty()) return;
        CUS = CustomerRecord{};
        CUS.CustomerNo = preset_customer_;
        customer_found_ = ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) == Level::Benign;
        pick_customer();
    }

    void Rules() override {
        recurring_flag(INV);
        reprice_lines();
        shown_discount_ = compute_totals(INV, sums_, document_rules(SET, CUS, Request == abc::Request::Insert));
        auto& w = win();
        const auto discount_group = {"?INV:USEPERCENTDISCOUNT", "?INV:CUSTOMERDISCOUNT:PROMPT", "?INV:CUSTOMERDISCOUNT",
                                     "?PERCENTSIGN"};
        show_memo_mark();
        const std::string& discount_picture = INV.USEPERCENTDISCOUNT ? pictures_.percent : pictures_.money;
        if (discount_picture != shown_discount_picture_) {
            w.set_picture("?INV:CUSTOMERDISCOUNT", discount_picture);
            w.set_hidden(w.feq("?PERCENTSIGN"), !INV.USEPERCENTDISCOUNT);
            shown_discount_picture_ = discount_picture;
        }
        show_row("?INV:AMOUNTCUSTOMERCREDIT", INV.AMOUNTCUSTOMERCREDIT != 0);
        if (INV.VoidInvoice) return lock_from(w.feq("?INV:DATE"));
        if (INV.REBILL == 2) {
            enable({"?INSERT", "?CHANGE", "?DELETE"}, false);
            return;
        }
        const bool customer = !rt::CLIP(INV.CustomerNo).empty();
        // Why the discount is off, when a line's own discount turned it off.
        const bool locked_po = INV.POORGINAL && !SET.ACCESSINVOICEPO;
        w.set_hidden(w.feq("?LINEDISCOUNTNOTE"), !(customer && INV.AmountPaid == 0 && !locked_po && INV.LINEITEMDISCOUNT));
        // The rate matters only for a customer billed in another currency; once paid it still
        // shows, as the rate the invoice was paid under.
        const std::string currency = rt::CLIP(INV.DISPLAYCURRENCYTYPE);
        show_row("?INV:CURRENCYRATE", customer && !currency.empty() && currency != rt::CLIP(SET.DISPLAYCURRENCYTYPE));
        if (locked_po) {
            enable({"?CUSTOMERBUTTON", "?SHIPPINGADDRESSBUTTON", "?INV:CUSTOMERNO", "?INV:CUSTOMER", "?INV:COMPANY",
                    "?INV:CUSTOMERDISCOUNT", "?SHIPPINGBUTTON", "?INV:DISPLAYREBILLCYCLE", "?INSERT", "?CHANGE",
                    "?DELETE", "?INV:CURRENCYRATE"},
                   false);
            enable(discount_group, false);
        } else if (INV.AmountPaid == 0) {
            enable({"?MEMOBUTTON", "?SHIPPINGBUTTON", "?TERMSBUTTON", "?PAYMENTBUTTON", "?INV:DISPLAYREBILLCYCLE",
                    "?INSERT", "?CHANGE", "?DELETE", "?OK"},
                   customer);
            enable({"?SHIPPINGADDRESSBUTTON"}, customer && shipping_address_allowed());
            if (customer) {
                enable({"?PAYMENTBUTTON", "?TERMSBUTTON"}, !INV.Quotes);
                enable(discount_group, Request == abc::Request::Insert && !INV.LINEITEMDISCOUNT);
                enable({"?INV:CURRENCYRATE"},
                       true);  // disabled while there was no customer
            } else {
                enable(discount_group, false);
                enable({"?INV:CURRENCYRATE"}, false);
            }
        } else if (INV.USECUSTOMERCREDIT && Request == abc::Request::Insert) {
            // Only the customer's credit is paid so far: the customer may still change, and the
            // invoice is finished once there is something to charge beyond it.
            enable({"?CUSTOMERBUTTON", "?INV:CUSTOMERNO", "?INV:CUSTOMER", "?INV:COMPANY", "?SHIPPINGBUTTON", "?INSERT",
                    "?CHANGE", "?DELETE"},
                   true);
            enable({"?SHIPPINGADDRESSBUTTON"}, shipping_address_allowed());
            enable({"?MEMOBUTTON", "?TERMSBUTTON", "?PAYMENTBUTTON", "?OK"}, INV.TOTALDUE > 0);
            enable(discount_group, false);
            enable({"?INV:CURRENCYRATE"}, false);
        } else {
            // A payment was made (or a stored invoice carries a customer's credit): the customer,
            // the discount and the rate it was paid under stay.
            enable({"?CUSTOMERBUTTON", "?INV:CUSTOMERNO", "?INV:CUSTOMER", "?INV:COMPANY", "?INV:CUSTOMERDISCOUNT",
                    "?INV:CURRENCYRATE"},
                   false);
            enable({"?SHIPPINGBUTTON"}, true);
            enable({"?INSERT", "?CHANGE", "?DELETE"}, INV.AmountOwed != 0);
            enable(discount_group, false);
        }
        // A quote holds no payment: once one is recorded the document stays an invoice.
        const double credit = INV.USECUSTOMERCREDIT ? INV.AMOUNTCUSTOMERCREDIT : 0;
        if (INV.AmountPaid - credit > 0.004 && !INV.Quotes) w.disable("?INV:QUOTES");
        enable({"?MOVEUP", "?MOVETOP", "?MOVEDOWN", "?MOVEBOTTOM"}, has_lines());
        if (!has_lines()) enable({"?CHANGE", "?DELETE"}, false);
    }

    // The ship-to address is edited here only when the report setup prints it.
    bool shipping_address_allowed() const { return print_shipping_ && !rt::CLIP(CUS.CustomerNo).empty(); }

    void tax_labels() {
        auto& w = win();
        const data::TaxSystem tax = data::tax_system(SET.DISPLAYTAXTYPE);
        auto labels = [&](const char* tax_prompt, const char* shipping, const char* tip) {
            w.set_text("?INV:TAX:PROMPT", tax_prompt);
            w.set_text("?INV:SHIPPING:PROMPT", shipping);
            w.set_text("?SHIPPINGBUTTON", shipping);
            w.set_tip("?SHIPPINGBUTTON", tip);
        };
        const bool local_taxes = tax == data::TaxSystem::UnitedStates && !SET.GRADUATEDTAX;
        if (tax != data::TaxSystem::UnitedStates) {
            show_row("?INV:COUNTYTAX", false);
            show_row("?INV:CITYTAX", false);
        } else {
            show_row("?INV:COUNTYTAX", local_taxes || SET.GRADUATEDTAX);
            show_row("?INV:CITYTAX", local_taxes || SET.GRADUATEDTAX);
        }
        show_row("?INV:GST", tax == data::TaxSystem::CanadianGstPst || tax == data::TaxSystem::CanadianHst ||
                                 tax == data::TaxSystem::UnitedStates);
        if (tax == data::TaxSystem::Other) return;
        const std::string word(data::tax_info(tax).shipping), tax_word = data::tax_word(tax);
        // The North American systems apply shipping; the others open the customer's address.
        if (tax == data::TaxSystem::CanadianGstPst || tax == data::TaxSystem::CanadianHst ||
            tax == data::TaxSystem::UnitedStates) {
            labels(tax_word.c_str(), word.c_str(), "Apply Shipping to Invoice...");
        } else {
            const std::string address_tip = "View/Change Customer " + word + " Address...";
            labels(tax_word.c_str(), word.c_str(), address_tip.c_str());
            w.set_text("?SHIPPINGADDRESSBUTTON", word + " Address");
            w.set_tip("?SHIPPINGADDRESSBUTTON", address_tip);
        }
    }

    void KindAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?INV:DATE")) {
            INV.Month = rt::MONTH(INV.Date);
            INV.Year = rt::YEAR(INV.Date);
        } else if (f == w.feq("?CUSTOMERBUTTON")) {
            customer_found_ = false;
            pick_customer();
        } else if (f == w.feq("?INV:CUSTOMERNO") && !rt::CLIP(INV.CustomerNo).empty()) {
            CUS = CustomerRecord{};
            CUS.CustomerNo = rt::CLIP(INV.CustomerNo);
            customer_found_ = ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) == Level::Benign;
            pick_customer();
        } else if (f == w.feq("?INV:CUSTOMER") && !rt::CLIP(INV.Customer).empty() && rt::CLIP(INV.CustomerNo).empty()) {
            // A typed name finds its customer as a typed number does.
            CUS = CustomerRecord{};
            CUS.Customer = rt::CLIP(INV.Customer);
            customer_found_ = ACCESS_CUSTOMER->TryFetch(CUS_Customer_Key) == Level::Benign;
            pick_customer();
        } else if (f == w.feq("?SHIPPINGADDRESSBUTTON")) {
            window("WIN:CHANGESHIPPINGADDRESSINVOICE");
        } else if (f == w.feq("?SHIPPINGBUTTON")) {
            window("WIN:SHIPPINGMETHODINVOICE");
        } else if (f == w.feq("?TERMSBUTTON")) {
            window("WIN:INVOICETERM");
        } else if (f == w.feq("?MEMOBUTTON")) {
            GLO.THREADNO = 0;
            window("WIN:INVOICEMEMO");
        } else if (f == w.feq("?PAYMENTBUTTON")) {
            payments();
        }
    }

    // Once paid up, or made from a purchase order, an invoice keeps its lines.
    bool LinesOpen() override {
        if (INV.AmountPaid != 0 && INV.AmountOwed == 0) {
            rt::MESSAGE(
                "You cannot Add, Change, or Delete an item once a payment "
                "has been made.",
                "Whoops...");
            return false;
        }
        if (INV.POORGINAL && !SET.ACCESSINVOICEPO) {
            rt::MESSAGE(
                "Since this Invoice was created from a Purchase Order, you "
                "cannot Add, Change, or Delete an item.",
                "Whoops...");
            return false;
        }
        return true;
    }

    // Saving posts the document as the difference from what is stored, all in one transaction.
    Level TakeCompleted() override {
        Update();
        if (!dated()) return Level::Notify;
        recount();
        SaveResult r = save();
        if (r.failure) {
            r.failure->report();
            return Level::Notify;
        }
        if (r.over_credit_limit)
            rt::MESSAGE("This Customer has reached or exceeded their Credit Limit!", "Excuse me...");
        GLO.INVOICENO = INV.InvoiceNo;
        return completed();
    }

    // A new document's lines go only to its own reservation (judged by the line postings).
    postings::HeldDocument Held() const override {
        return {INV.InvoiceNo, Request == abc::Request::Insert ? reserved_record_ : 0, as_read_.has_value()};
    }

    // A new document given up: its lines' stock and serial numbers, its ledger rows and
    // any payment come back, and the reserved number goes.
    bool GiveUp(int32_t no) override {
        return !failed(give_up_document(no, reserved_record_, as_read_.has_value()));
    }

    // A saved document given up after its lines changed: its header as read when the form opened,
    // totalled from the lines as they now stand, posted again (refused as a save is when another
    // station changed it since).
    void KeepLines() override {
        if (!as_read_) return;
        INV = *as_read_;
        recount();
        SaveResult r = save_document(INV, false, &*as_read_);
        if (r.failure) r.failure->report();
    }

    void HandBack() override {
        GLO.NEWINVOICE = 0;
        GLO.TESTDATA = 0;
        GLO.CUSTOMERNAME = std::string{};
    }

    // After a save: the receipt, or the tags of the customer and the document and the printout
    // or e-mail the report setup asks for; each started procedure is handed the invoice's number.
    void AfterSave() override {
        GLO.INVOICENO = INV.InvoiceNo;
        const bool receipt = !rt::CLIP(SER.RECEIPTPRINTER).empty();
        if (SET.USECASHDRAWER) {
            // The drawer opens first; a drawer that fails says so and the sale is printed all the same.
            std::string message;
            if (tables::devices::open_cash_drawer(SET.ESCCASH1, SET.ESCCASH2, SET.ESCCASH3, rt::CLIP(SET.CASHPORT),
                                                  message) != Device::Ok)
                rt::MESSAGE(message, "", rt::Icon::Exclamation);
            if (receipt)
                start_for_document("PRN:INVOICERECEIPT", INV.InvoiceNo);
            else if (save_mode() == 1)
                print_or_mail();
            return;
        }
        if (receipt) {
            start_for_document("PRN:INVOICERECEIPT", INV.InvoiceNo);
            return;
        }
        SETTAGPOS_(tags::TagPosCustomers, rt::CLIP(INV.CustomerNo));
        SETTAG_(tags::TagInvoices, INV.InvoiceNo);
        print_or_mail();
    }

private:
    // A new invoice lands only on its own reservation: another station may have deleted the
    // number and given it again.
    SaveResult save() {
        const InvoiceRecord* read = as_read_ ? &*as_read_ : nullptr;
        if (Request == abc::Request::Insert) return save_reserved_document(INV, reserved_record_, read);
        return save_document(INV, false, read);
    }

    void payments() {
        auto post = [this] {
            SaveResult r = save();
            if (r.failure) {
                r.failure->report();
                return false;
            }
            GLO.INVOICENO = INV.InvoiceNo;
            payment_source =
                Request == abc::Request::Insert ? PaymentSource::NewInvoice : PaymentSource::ChangedInvoice;
            return true;
        };
        DocumentForm::payments("BRW:INVOICEFINANCEHISTORY", post, [this] {
            payment_source = PaymentSource::Other;
            // The document as read again after its payments is what a later save is judged against.
            if (INV.Date != 0) as_read_ = INV;
        });
    }

    void pick_customer() {
        auto& w = win();
        auto dropped = [] {
            CUS = CustomerRecord{};
            INV.Customer.clear();
        };
        if (!picked_party(customer_found_, "BRW:GETCUSTOMER", dropped, "?INV:CUSTOMER")) return;
        copy_customer_name(INV, CUS);
        INV.SHORTNAME = rt::CLIP(CUS.ShortName);
        if (SET.ALWAYSSHIPPING) {
            if (CUS.ShippingAmount != 0)
                INV.SHIPPING = CUS.ShippingAmount;
            else if (SET.SHIPPINGAMOUNT != 0)
                INV.SHIPPING = SET.SHIPPINGAMOUNT;
            if (!rt::CLIP(CUS.SHIPPINGMETHOD).empty())
                INV.SHIPPINGMETHOD = rt::CLIP(CUS.SHIPPINGMETHOD);
            else if (!rt::CLIP(SET.ShippingMethod).empty())
                INV.SHIPPINGMETHOD = rt::CLIP(SET.ShippingMethod);
        }
        INV.SHIPPINGZONE = CUS.ShippingZone;
        copy_currency(INV, CUS);
        INV.DEFAULTPRICELABEL = CUS.DefaultPriceLabel;
        GLO.CUSTOMERNAME = rt::CLIP(CUS.FName) + " " + rt::CLIP(CUS.LName);
        GLO.CUSTOMEREMAILADDRESS = rt::CLIP(CUS.EmailAddress);
        offer_print(!rt::blank(CUS.EmailAddress));
        ship_to_customer(INV, CUS);
        INV.TERMS30DAYS = CUS.Terms30Days;
        INV.TERMS60DAYS = CUS.Terms60Days;
        INV.TERMS90DAYS = CUS.Terms90Days;
        if (rt::CLIP(INV.SalesmanNo).empty()) {
            INV.SalesmanNo = rt::CLIP(CUS.SalesNo);
            INV.Salesman = rt::CLIP(CUS.Salesman);
        }
        if (INV.CUSTOMERDISCOUNT == 0 && !discount_locked_) INV.CUSTOMERDISCOUNT = CUS.CustomerDiscount;
        if (CUS.Balance <= -0.01 && Request == abc::Request::Insert && !credit_asked_) {
            credit_asked_ = true;
            if (rt::MESSAGE("Customer has a credit that can be applied to this "
                            "Invoice.  Do you wish to do so?",
                            "Excuse me!...", rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                            rt::Button::No) == rt::Button::Yes) {
                apply_customer_credit(INV, -CUS.Balance);
            }
        }
        rates_from_customer(INV, CUS, SET);
        reload();
        w.select(w.feq("?INV:CUSTOMERDISCOUNT"));
        w.display();
    }

    // A discount or a rate changed after the lines were entered reaches their amounts and taxes:
    // the lines are computed again and stored, so the form, the record and the document agree.
    void reprice_lines() {
        if (INV.VoidInvoice || INV.REBILL == 2 || Request == abc::Request::View) return;
        // Only a change made on this form reprices: a stored document opened and closed again
        // keeps its lines as they were.
        const std::array<double, 6> terms{INV.CUSTOMERDISCOUNT, double(INV.USEPERCENTDISCOUNT),
                                          INV.TAXRATE,          INV.GSTTAXRATE,
                                          INV.COUNTYTAXRATE,    INV.CITYTAXRATE};
        const bool changed = priced_terms_ && *priced_terms_ != terms;
        priced_terms_ = terms;
        if (!changed) return;
        const LineRules rules = line_rules(SET, INV, CUS);
        if (lines_current(lines(), rules)) return;
        const postings::HeldDocument held = Held();  // the number may have been taken away meanwhile
        for (auto l : lines()) {
            const DescriptionRecord before = l;
            compute_line(l, rules);
            if (l.AMOUNT == before.AMOUNT && l.DISCOUNTAMOUNT == before.DISCOUNTAMOUNT && l.TAX == before.TAX &&
                l.GST == before.GST && l.COUNTYTAX == before.COUNTYTAX && l.CITYTAX == before.CITYTAX &&
                l.LABOR == before.LABOR && l.AMOUNTWITHTAX == before.AMOUNTWITHTAX)
                continue;
            if (auto f = store_line(l, INV.Quotes != 0, &INV, nullptr, &held)) {
                f->report();
                break;
            }
        }
        reload();
    }

    // The quantity's picture: the company's, as the exchange variables hold it.
    static std::string quantity_picture() {
        const std::string p = rt::CLIP(GLO.CURRENCYNAME2.str());
        return p.empty() ? "@n-12.2" : p;
    }

    // The list's columns: the line-discount mark and the back order beside the amounts, with grid
    // lines in spreadsheet style.
    std::string ListFormat() override {
        const std::string qty = quantity_picture();
        const std::string f =
            "13R(1)|M~#~C(0)@n3@#1#10C|M~D~@s1@#2#60L(1)|M~Stock "
            "#~C(0)@s15@#3#145L(1)|M~Description~C(0)"
            "@s60@#4#38R(1)|M~Quantity~C(0)" +
            qty + "@#5#40R(1)|M~Back Order~C(0)" + qty + "@#6#40R(1)|M~Price~C(0)" + pictures_.money +
            "@#7#40R(1)~Extended~C(0)" + pictures_.money + "@#8#";
        return SET.SPREADSHEETSTYLE ? grid_lines(f, "40R(1)") : f;
    }

    void LinesRead() override { sums_ = sum_lines(lines()); }

    // A line with its own discount is marked "D" and shows its discounted price and amount; the
    // invoice's discount is in the totals, not in the rows.
    rt::ui::QueueRow Row(const DescriptionRecord& l) override {
        const std::string qty = quantity_picture();
        const TaxSystem sys = tax_system(SET.DISPLAYTAXTYPE);
        const bool d = l.LINEITEMDISCOUNT != 0;
        const double price = d ? l.PRICE - l.PRICE * l.LINEITEMDISCOUNT / 100 : l.PRICE;
        // Where prices include the tax a line shows with it.
        const double taxes = taxes_in_total({l.TAX, l.GST, l.COUNTYTAX, l.CITYTAX}, sys);
        const double extended = printed_line(l.AMOUNT, l.DISCOUNTAMOUNT, taxes, d, sys, 1) + l.LABOR;
        return {std::to_string(l.ItemNo),
                d ? "D" : "",
                rt::CLIP(l.StockNo),
                rt::CLIP(l.DESCRIPTION),
                rt::FORMAT(l.QUANTITY, qty),
                rt::FORMAT(l.AMOUNTBACKORDERED, qty),
                rt::FORMAT(price, pictures_.money),
                rt::FORMAT(extended, pictures_.money)};
    }

    // The display pictures, taken when the form opens: the company's number format as the
    // exchange variables hold it, kept for this window only.
    struct Pictures {
        std::string money = "@n-15.2", tax = "@n-15.2", rate = "@n12.6", percent = "@n-10.2";
        static Pictures taken() {
            Pictures p;
            auto take = [](std::string& to, const std::string& glo) {
                if (!rt::CLIP(glo).empty()) to = rt::CLIP(glo);
            };
            take(p.money, GLO.CURRENCYNAME.str());
            p.money = domain::amount_picture(p.money);
            // Taxes are whole cents: the clerk reads them as money, not at the five places
            // of the listings' tax picture.
            p.tax = p.money;
            take(p.rate, GLO.CURRENCYNAME10.str());
            take(p.percent, GLO.CURRENCYNAME6.str());
            return p;
        }
    } pictures_;
    std::string shown_discount_picture_;

    LineSums sums_;
    double shown_discount_ = 0;
    int32_t reserved_record_ = 0;           // the record PrimeAutoInc added for a new invoice's number
    std::optional<InvoiceRecord> as_read_;  // the stored document as this form last read it (none: new, unposted)
    std::optional<std::array<double, 6>> priced_terms_;  // discount and rates the lines were last priced at
    int32_t copy_from_ = 0;
    std::string preset_customer_;
    bool print_shipping_ = false;
    bool customer_found_ = false, discount_locked_ = false, credit_asked_ = false;
};

const bool registered = rt::register_procedure({"UPD:INVOICE", "", "", UPD_INVOICE});

}  // namespace

}  // namespace tables::sales

void UPD_INVOICE() {
    tables::sales::InvoiceForm f;
    f.Execute();
}
