// The credit memo form: a new memo's number reserved at once, the customer taken or the memo
// filled from an invoice (header only, or header and lines with their goods returned), the
// lines added, changed, deleted and ordered through the line form, the totals kept current after
// every event, and the save posted as the difference from what is stored. Abandoning a new memo
// takes back everything its lines did, in one transaction.
#include <optional>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tax/tax_system.h"
#include "domain/amounts.h"
#include "domain/fields.h"
#include "domain/pictures.h"
#include "platform/access/access.h"
#include "platform/rt/date.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "postings/credits.h"
#include "tables/credits/credit_windows.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"
#include "tables/frame/document_form.h"
#include "tables/frame/sales_rep.h"
#include "tables/sales/line_order.h"

namespace tables::credits {

using namespace postings::credits;

using data::TaxSystem;
using namespace domain;

using abc::Level;
using rt::blank;

namespace {

// A blank setting gives the fallback, so callers get a usable picture even when nothing has been
// configured.
std::string glo_picture(const std::string& p, const char* fallback) {
    std::string c = rt::CLIP(p);
    return c.empty() ? fallback : c;
}

using MemoDecl = DocumentFormDecl<CreditRecord, CrscriptionRecord>;

// Tells the general document form which fields, keys and functions belong to credit memos. The
// member pointers let the shared code read and write the number, date, void and sales rep fields
// without knowing the record type.
const MemoDecl& memo_declaration() {
    static const MemoDecl d = [] {
        FormSpec f;
        f.procedure = "Upd:CreditMemo";
        f.caption = "Update the Credit Memo File...";
        f.caption_insert = "Add a Credit Memo...";
        f.caption_change = "Change a Credit Memo...";
        f.file = data::FileId::CREDIT;
        f.related = {data::FileId::SETREP, data::FileId::SETUP, data::FileId::TOTALINV, data::FileId::CRSCRIPTION};
        f.lookups = {data::FileId::INVOICE, data::FileId::DESCRIPTION, data::FileId::SPECIAL, data::FileId::SALESMAN,
                     data::FileId::FINANCE, data::FileId::CUSTOMER,    data::FileId::STOCK};
        f.tab_topics = {"idh_updcreditmemo.htm"};
        f.first_field = "?CRE:DATE";
        f.buttons.ok_text = "Save";
        f.buttons.ok_tip = "Save this Credit Memo...";
        f.buttons.help_tip = "Display Help Window...";
        return MemoDecl{.kind = data::kCreditMemoKind,
                        .layout = f,
                        .select_as = "CreditMemo",
                        .number = &CreditRecord::CreditMemoNo,
                        .date = &CreditRecord::Date,
                        .voided = &CreditRecord::VoidCreditMemo,
                        .void_date = &CreditRecord::VOIDDATE,
                        .void_by = &CreditRecord::VOIDSALESMAN,
                        .memos = &CreditRecord::Memos,
                        .rep_no = &CreditRecord::SalesmanNo,
                        .rep_name = &CreditRecord::Salesman,
                        .by_number = CRE_CreditMemoNo_Key,
                        .lines = memo_lines,
                        .line_document = &CrscriptionRecord::CreditMemoNo,
                        .move_line = sales::move_credit_memo_line,
                        .close_gap = sales::close_credit_line_gap,
                        .before_list = {},
                        .after_list = {{"?MOVEUP", "Up", "Move Highlighted Record up one line..."},
                                       {"?MOVETOP", "Top", "Move Highlighted Record to the top..."},
                                       {"?MOVEDOWN", "Down", "Move Highlighted Record down one line..."},
                                       {"?MOVEBOTTOM", "Bottom", "Move Highlighted Record to the bottom..."},
                                       {"?INSERT", "&Add", "Add item to Credit Memo..."},
                                       {"?CHANGE", "&Change", "Change highlighted item on Credit Memo..."},
                                       {"?DELETE", "&Delete", "Delete Highlighted item from Credit Memo..."},
                                       {"?MEMOBUTTON", "&Memo", "Add Memo to Credit Memo..."}},
                        .rep_button = "?SALESREPBUTTON",
                        .rep_field = "?CRE:SALESMANNO",
                        .memo_label = "?MEMOSTRING",
                        .no_date = {"You must enter a date for the Credit Memo.", "Whoops..."},
                        .after_line = "?CRE:SHIPPING"};
    }();
    return d;
}

thread_local CreditRecord memo_history;

// Works on the CRE buffer for the memo and on CRS for the highlighted line. A new memo holds a
// reserved number and record from the start, and its lines are posted as they are entered; the
// header's totals follow from cached line sums in Rules. TakeCompleted posts the header. A new
// memo that is abandoned is undone by GiveUp, while an existing one goes through KeepLines. The
// globals used to hand over a customer or a copy are read in TakeHandOff and reset there or in
// HandBack.
class CreditMemoForm : public DocumentForm<CreditRecord, CrscriptionRecord> {
public:
    CreditMemoForm() : DocumentForm(memo_declaration(), &memo_history, CRE, CRS) {}

protected:
    // Most controls are bound to CRE fields. The discount and payment displays use shown_discount_
    // and amount_due_, which are not stored and get their values in Rules.
    std::vector<form::Item> Declare() override {
        using namespace form;
        return joined(
            date_and_number("@n08b"),
            std::vector<Item>{Field{"Invoice #:", "?CRE:INVOICENO", CRE.INVOICENO, "@n08b"},
                              Field{"Order #:", "?CRE:PONUMBER", CRE.PONUMBER, "@s20"}},
            sales_rep_items(), customer_items(),
            std::vector<Item>{
                Field{"Currency Rate:", "?CRE:CURRENCYRATE", CRE.CURRENCYRATE, "@n9.4"}, Label{"?MEMOSTRING", "MEMO"},
                Drop{"Type of Credit:", "?CRE:DISPLAYPAYMENTTERMS", CRE.DISPLAYPAYMENTTERMS, "Cash|Credit to Account"},
                Display{"SubTotal", "?CRE:RETAIL", CRE.RETAIL, "@n-15.2"},
                Display{"Discount", "?CUSTOMERDISCOUNT", shown_discount_, "@n-15.2"},
                Display{"Total", "?CRE:TOTALDISCOUNT", CRE.TOTALDISCOUNT, "@n-15.2"}},
            tax_totals("@n-17.5"),
            std::vector<Item>{Field{"Shipping", "?CRE:SHIPPING", CRE.SHIPPING, "@n-15.2"},
                              Field{"Labor", "?CRE:LABOR", CRE.LABOR, "@n-15.2"},
                              Display{"Restock", "?CRE:RESTOCKINGAMOUNT", CRE.RESTOCKINGAMOUNT, "@n-15.2"},
                              Display{"Total Credit", "?CRE:TOTALDUE", CRE.TotalDue, "@n-15.2"},
                              Display{"Payment", "?AMOUNTDUE", amount_due_, "@n-15.2"}});
    }

    void TakeHandOff() override {
        if (GLO.NEWCREDITMEMO == 1) GLOBALREQUEST = abc::Request::Insert;
        // The number to copy is taken only when the copy flag is set; 0 means the memo is not a
        // copy. The flag is cleared next, so that a later form does not copy again.
        copy_from_ = GLO.COPYFLAG ? GLO.CREDITMEMONO : 0;
        GLO.COPYFLAG = 0;
        preset_customer_ = rt::CLIP(GLO.CUSTOMERNO.str());
    }

    // A copy keeps the source's header and lines under the new number, neither printed nor void.
    void PrimeDocument() override {
        bool copying = false;
        // Remembered before anything can overwrite the buffer. Held, GiveUp and the save use this
        // record number to show that they act on this form's own reservation.
        reserved_record_ = CRE.RECORDNO;
        if (copy_from_) {
            // The fetch below needs the CRE buffer for itself, so the reserved record is set aside
            // to supply its numbers afterwards, or to be restored whole if the source is not
            // found.
            const CreditRecord fresh = CRE;
            CRE = CreditRecord{};
            CRE.CreditMemoNo = copy_from_;
            copying = ACCESS_CREDIT->TryFetch(CRE_CreditMemoNo_Key) == Level::Benign;
            if (copying) {
                // Without these two lines the copy would keep the identity of its source, and
                // saving it would aim at the source memo.
                CRE.RECORDNO = fresh.RECORDNO;
                CRE.CreditMemoNo = fresh.CreditMemoNo;
                CRE.PRINTED.clear();
                CRE.VoidCreditMemo = 0;
                CRE.VOIDDATE = 0;
                CRE.VOIDSALESMAN.clear();
            } else {
                CRE = fresh;
            }
        }
        // From here on the values apply to copies too: a copied memo gets today's date, a currency
        // rate of 1, the credit-to-account terms, the setup's shipping tax and the sales rep who
        // is logged in.
        CRE.Date = rt::TODAY();
        CRE.MONTH = rt::MONTH(CRE.Date);
        CRE.CURRENCYRATE = 1;
        CRE.DISPLAYPAYMENTTERMS = kCreditToAccount;
        // A copy keeps the discount kind of its source, so a discount that was an amount does not
        // turn into a percentage.
        if (!copying) CRE.USEDISCOUNTPERCENT = 1;
        CRE.TAXSHIPPING = SET.TAXSHIPPING != 0;
        const SalesRep rep = login_sales_rep();
        CRE.SalesmanNo = rep.no;
        CRE.Salesman = rep.name;
        // Comes last, because the lines are stored under the new memo's number and date, which
        // must be settled by now. A failure is reported, and the form still opens.
        if (copying)
            if (auto f = copy_memo_lines(copy_from_, CRE.CreditMemoNo, CRE.Date)) f->report();
    }

    void ShowDocument() override {
        auto& w = win();
        // Stays empty for a new memo. KeepLines relies on that to do nothing, and on the copy
        // being taken before any edit.
        if (Request == abc::Request::Change) as_read_ = CRE;  // what a save is judged against
        const std::string money = domain::amount_picture(glo_picture(GLO.CURRENCYNAME.str(), "@n-15.2"));
        w.set_picture("?CRE:DATE", date_picture());
        // Taxes are whole cents, read as money.
        for (const char* c : {"?CRE:TAX", "?CRE:COUNTYTAX", "?CRE:CITYTAX", "?CRE:GST", "?CRE:RETAIL",
                              "?CUSTOMERDISCOUNT", "?CRE:TOTALDISCOUNT", "?CRE:SHIPPING", "?CRE:LABOR",
                              "?CRE:RESTOCKINGAMOUNT", "?CRE:TOTALDUE", "?AMOUNTDUE"})
            w.set_picture(c, money);
        w.set_picture("?CRE:CURRENCYRATE", glo_picture(GLO.CURRENCYNAME10.str(), "@n9.4"));
        tax_labels();
        // Besides the address, this puts the memo's customer into CUS, where credit_rules looks
        // for the PST-on-GST choice.
        if (Request != abc::Request::Insert) {
            CUS = CustomerRecord{};
            CUS.CustomerNo = rt::CLIP(CRE.CustomerNo);
            // "Save and Email" of a memo opened from elsewhere than the browse needs the address too.
            if (ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) == Level::Benign)
                GLO.CUSTOMEREMAILADDRESS = rt::CLIP(CUS.EmailAddress);
        }
    }

    // A customer handed over by the caller is fixed: the fields that could change it are disabled,
    // and it is then taken through the same path as one chosen by hand.
    void PresetParty() override {
        if (preset_customer_.empty()) return;
        CUS = CustomerRecord{};
        CUS.CustomerNo = preset_customer_;
        customer_found_ = ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) == Level::Benign;
        for (const char* c : {"?CUSTOMERBUTTON", "?CRE:CUSTOMERNO", "?CRE:CUSTOMER", "?CRE:COMPANY"}) win().disable(c);
        take_customer();
    }

    // Describes seven columns, numbered #1# to #7# in the string. Row must return its cells in
    // this same order: item number, discount mark, stock number, description, quantity, price and
    // extended amount.
    std::string ListFormat() override {
        const std::string pic = glo_picture(GLO.CURRENCYNAME2.str(), "@n-12.2");
        const std::string f =
            "13R(1)|M~#~C(0)@n3@#1#10C|M~D~@s1@#2#60L(1)|M~Stock "
            "#~C(0)@s15@#3#175L(1)|M~Description~C(0)"
            "@s60@#4#38R(1)|M~Quantity~C(0)" +
            pic + "@#5#" + "40R(1)|M~Price~C(0)" + pic + "@#6#" + "40R(1)~Extended~C(0)" + pic + "@#7#";
        return SET.SPREADSHEETSTYLE ? grid_lines(f, "40R(1)") : f;
    }

    // The sums are kept so that Rules can total the memo after each event without going through
    // the lines again. They are as current as the last reading of the lines, so code that adds or
    // removes lines must have them read again.
    void LinesRead() override { sums_ = sum_credit_lines(lines()); }

    rt::ui::QueueRow Row(const CrscriptionRecord& l) override {
        const std::string pic = glo_picture(GLO.CURRENCYNAME2.str(), "@n-12.2");
        const TaxSystem sys = data::tax_system(SET.DISPLAYTAXTYPE);
        // The D marks an item discount on the line itself; a discount on the whole memo does not
        // set it.
        const bool d = l.LINEITEMDISCOUNT != 0;
        // The price is shown after the item discount: 20 with 25 percent off shows as 15.
        const double price = d ? l.PRICE * (1 - l.LINEITEMDISCOUNT / 100) : l.PRICE;
        // Where prices include the tax a line shows with it.
        const double taxes = taxes_in_total({l.TAX, l.GST, l.COUNTYTAX, l.CITYTAX}, sys);
        const double extended = printed_line(l.AMOUNT, l.DISCOUNTAMOUNT, taxes, d, sys, 1);
        return {std::to_string(l.ItemNo),    d ? "D" : "",           rt::CLIP(l.STOCKNO),      rt::CLIP(l.DESCRIPTION),
                rt::FORMAT(l.QUANTITY, pic), rt::FORMAT(price, pic), rt::FORMAT(extended, pic)};
    }

    // Totals come first, since the payment display copies the total just computed. What may be
    // edited then depends on the request, the customer and where the memo came from.
    void Rules() override {
        shown_discount_ = compute_credit_totals(CRE, sums_, credit_rules());
        show_row("?CUSTOMERDISCOUNT", CRE.CUSTOMERDISCOUNT != 0);
        amount_due_ = CRE.TotalDue;
        show_memo_mark();
        // A void memo is locked from the date field onward and skips the rules below, which might
        // enable some of its controls again.
        if (CRE.VoidCreditMemo) return lock_from(win().feq("?CRE:DATE"), false);
        const bool customer = !blank(CRE.CustomerNo);
        if (Request == abc::Request::Insert) {
            // Until a customer is chosen, a new memo can neither take lines nor be saved.
            enable({"?INSERT", "?MEMOBUTTON", "?OK", "?SHIPPINGADDRESSBUTTON"}, customer);
            // The type of credit cannot be changed when the invoice filled in still has an amount
            // owed.
            enable({"?CRE:DISPLAYPAYMENTTERMS"}, customer && !invoice_owed_);
            // The rate can be edited when the memo's currency differs from the company's, unless
            // the whole invoice was copied, in which case the invoice's rate stands.
            enable({"?CRE:CURRENCYRATE"},
                   customer && rt::CLIP(CRE.DISPLAYCURRENCYTYPE) != rt::CLIP(SET.DISPLAYCURRENCYTYPE) && !copied_);
            enable({"?CHANGE", "?DELETE", "?MOVEUP", "?MOVETOP", "?MOVEDOWN", "?MOVEBOTTOM"}, customer && has_lines());
        } else if (Request == abc::Request::Change) {
            // These stay disabled for a stored memo, in line with LinesOpen, which refuses changes
            // to its lines.
            enable({"?INSERT", "?CHANGE", "?DELETE", "?CUSTOMERBUTTON", "?CRE:CUSTOMERNO", "?SHIPPINGADDRESSBUTTON",
                    "?CRE:CUSTOMER", "?CRE:COMPANY", "?CRE:CURRENCYRATE", "?CRE:DISPLAYPAYMENTTERMS", "?MOVEUP",
                    "?MOVETOP", "?MOVEDOWN", "?MOVEBOTTOM"},
                   false);
        }
    }

    Level TakeSelected() override {
        // The date field passes the focus on once a customer has been taken.
        if (win().field() == win().feq("?CRE:DATE") && !blank(GLO.CUSTOMERNO.str()) && Request == abc::Request::Insert)
            win().select(win().feq("?CRE:PONUMBER"));
        return DocumentForm::TakeSelected();
    }

    void KindAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?CRE:DATE")) {
            CRE.MONTH = rt::MONTH(CRE.Date);
        } else if (f == w.feq("?CUSTOMERBUTTON")) {
            // The button asks for a new choice, so the result of an earlier lookup must not count
            // as the answer.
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
        } else if (f == w.feq("?CRE:INVOICENO")) {
            fill_from_invoice();
        } else if (f == w.feq("?SHIPPINGADDRESSBUTTON")) {
            window("WIN:CHANGESHIPPINGADDRESSCREDITMEMO");
        } else if (f == w.feq("?MEMOBUTTON")) {
            GLO.THREADNO = 0;
            window("WIN:CREDITMEMO");
        }
    }

    // Once saved, a memo's lines stay as they are.
    bool LinesOpen() override {
        // Viewing is refused without a word; changing a stored memo is refused with a message.
        if (Request == abc::Request::View) return false;
        if (Request != abc::Request::Change) return true;
        rt::MESSAGE(
            "You cannot Add, Change, or Delete an item once a Credit Memo "
            "has been saved.",
            "Whoops...");
        return false;
    }

    // A line deleted takes its goods out of stock again when the person says so.
    void BeforeLineForm(int request) override {
        if (request != abc::Request::Delete) return;
        bool take_out = false;
        // The question makes sense only if the line's goods went into stock, which ADDITEMTOSTOCK
        // records, and if stock is tracked both in general and for this item. CRS must hold the
        // line about to be deleted.
        if (CRS.ADDITEMTOSTOCK && !SET.DONOTTRACKSTOCK && !item_untracked(CRS.STOCKNO)) {
            const char* q = CRS.AUCTIONITEM ? "This is an Auction Item. Do you wish to remove it "
                                              "from Inventory?"
                                            : "Do you wish to remove Item from Inventory?";
            take_out = rt::MESSAGE(q, "Excuse Me...", rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                                   rt::Button::No) == rt::Button::Yes;
        }
        // Set for every delete, also with false when no question was asked, so the line form does
        // not depend on an earlier value.
        set_delete_takes_goods_out(take_out);
    }

    // The invoice's COD charge comes back only with the whole invoice.
    void LineDeleted() override { CRE.COD = 0; }

    // A delete takes back everything the memo posted (its goods when the person says so), in
    // the same transaction as the memo and its lines go.
    Level PrimeUpdate() override {
        // Requests other than a delete go on to open the form. A delete is finished here, and each
        // of its exits returns Notify.
        if (Request != abc::Request::Delete) return FormFrame::PrimeUpdate();
        // Assumed cancelled until the delete has gone through, so that a refusal or a failure on
        // the way out is not taken for success.
        Response = abc::Response::Cancelled;
        if (Primary->Me->Throw(abc::Msg::ConfirmDelete) != Level::Benign) return Level::Notify;
        bool take_out = false;
        // For a void memo the question is skipped and no removal of goods is requested.
        if (!CRE.VoidCreditMemo)
            take_out =
                rt::MESSAGE("Do you wish to remove the Credit Items From Inventory?", "Excuse me...",
                            rt::Icon::Question, rt::Button::Yes | rt::Button::No, rt::Button::No) == rt::Button::Yes;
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
        // Set even if the save is refused further down. From then on an invoice number no longer
        // refills the memo, and take_customer no longer supplies the customer's discount.
        posted_ = true;
        // Each refusal returns Notify before anything is posted, so the user stays on the form and
        // can correct the memo.
        if (!dated()) return Level::Notify;
        CRE.MONTH = rt::MONTH(CRE.Date);
        // The totals must be brought up to date before the check below, which judges the memo by
        // what CRE holds.
        recount();
        if (!credit_total_allowed(CRE)) {
            rt::MESSAGE(
                "A Credit Memo cannot credit less than nothing: its total is below "
                "zero.|Take off the "
                "discount or the restocking fee that exceeds what is credited.",
                "Whoops...");
            return Level::Notify;
        }
        // A new memo lands only on its own reservation: another station may have taken it away
        // (voiding the invoice it was filled from) and given the number again.
        if (Request == abc::Request::Insert) CRE.RECORDNO = reserved_record_;
        // A new memo goes through the reservation, whereas a changed one is compared with the copy
        // read when the form opened.
        if (auto f = Request == abc::Request::Insert
                         ? save_reserved_credit_memo(CRE, operator_name())
                         : save_credit_memo(CRE, operator_name(), as_read_ ? &*as_read_ : nullptr)) {
            f->report();
            return Level::Notify;
        }
        return completed();
    }

    // After a save: the receipt, or the printout or e-mail the report setup asks for.
    void AfterSave() override {
        // Leaves the number of the saved memo in the global, for whatever reads it after the form.
        GLO.CREDITMEMONO = CRE.CreditMemoNo;
        // With a receipt printer configured the receipt is started; the printout or e-mail is the
        // other branch, not an addition.
        if (!blank(SER.RECEIPTPRINTER))
            start_for_document(data::kCreditMemoKind.procedures.receipt, CRE.CreditMemoNo);
        else
            print_or_mail();
    }

    // A new document's lines go only to its own reservation (judged by the line postings).
    postings::HeldDocument Held() const override {
        // The second value is the reserved record for a new memo and 0 for one already stored,
        // which has no reservation to prove.
        return {CRE.CreditMemoNo, Request == abc::Request::Insert ? reserved_record_ : 0, false};
    }

    // A new memo given up: its returned goods leave stock again, its lines and number go.
    bool GiveUp(int32_t no) override { return !failed(give_up_credit_memo(no, reserved_record_)); }

    // A saved document given up after its lines changed: its header as read when the form opened,
    // totalled from the lines as they now stand, posted again (refused as a save is when another
    // station changed it since).
    void KeepLines() override {
        // Empty for a new memo, which GiveUp deals with.
        if (!as_read_) return;
        // Drops the header edits that were given up. It must come before recount, so that the
        // totals are put on the header as it was read.
        CRE = *as_read_;
        recount();
        if (auto f = save_credit_memo(CRE, operator_name(), &*as_read_)) f->report();
    }

    // Without this reset the next memo form would be forced into adding a memo, or would start
    // with this memo's customer.
    void HandBack() override {
        GLO.NEWCREDITMEMO = 0;
        GLO.CUSTOMERNO = std::string{};
    }

private:
    int32_t reserved_record_ = 0;  // the record PrimeAutoInc added for a new memo's number

    // Returns an empty name when no operator is logged in or the operator's record is not found.
    // The lookup uses the shared SAL buffer and replaces what was in it.
    static std::string operator_name() {
        if (security::ds_CurrentOperatorNumber(0) == 0) return {};
        SAL = SalesmanRecord{};
        SAL.SalesNo = rt::CLIP(security::ds_CurrentLogin(0)).substr(0, 10);
        if (ACCESS_SALESMAN->TryFetch(SAL_SalesmanNo_Key) != Level::Benign) return {};
        return rt::CLIP(SAL.Salesman).substr(0, 15);
    }

    // Fits captions and rows to the tax system in the setup. The county and city rows appear only
    // for a system that has those taxes.
    void tax_labels() {
        auto& w = win();
        const data::TaxSystemInfo& tax = data::tax_info(SET.DISPLAYTAXTYPE);
        show_row("?CRE:COUNTYTAX", tax.county_city);
        show_row("?CRE:CITYTAX", tax.county_city);
        // "Canadian (HST)" keeps the GST line as designed; the one-tax systems otherwise have none.
        if (!tax.gst && tax.system != TaxSystem::CanadianHst && tax.system != TaxSystem::UnitedStates)
            show_row("?CRE:GST", false);
        // Other keeps the designed captions for tax and shipping.
        if (tax.system == TaxSystem::Other) return;
        // A system with county and city taxes keeps the designed caption, which sits beside those
        // two rows.
        if (!tax.county_city) w.set_text("?CRE:TAX:PROMPT", std::string(tax.tax_caption));
        const std::string word(tax.shipping);
        w.set_text("?CRE:SHIPPING:PROMPT", word);
        w.set_text("?SHIPPINGADDRESSBUTTON", word + " Address");
        w.set_tip("?SHIPPINGADDRESSBUTTON", "View/Change Customer " + word + " Address...");
    }

    // Every way of choosing a customer by hand, and the preset one, ends here. customer_found_
    // tells whether CUS already holds the customer; the callers must set it first.
    void take_customer() {
        // Run by picked_party to clear the customer buffer and the name on the memo, so that a
        // name without a matching record does not stay.
        auto dropped = [] {
            CUS = CustomerRecord{};
            CRE.Customer.clear();
        };
        // Without a customer nothing below may run, since it would copy from an empty record.
        if (!picked_party(customer_found_, "BRW:GETCUSTOMER", dropped, "?CRE:CUSTOMER")) return;
        copy_customer_name(CRE, CUS);
        GLO.CUSTOMERNO = rt::CLIP(CUS.CustomerNo);
        CRE.SHIPPINGZONE = rt::CLIP(CUS.ShippingZone);
        copy_currency(CRE, CUS);
        GLO.CUSTOMERNAME = rt::CLIP(CUS.FName) + " " + rt::CLIP(CUS.LName);
        GLO.CUSTOMEREMAILADDRESS = rt::CLIP(CUS.EmailAddress);
        offer_print(!blank(CUS.EmailAddress));
        ship_to_customer(CRE, CUS);
        // A discount already on the memo is kept. After a first attempt to save, a discount of 0
        // is respected as well.
        if (CRE.CUSTOMERDISCOUNT == 0 && !posted_) CRE.CUSTOMERDISCOUNT = CUS.CustomerDiscount;
        // The customer's sales rep is used only when the memo has none, so the rep from the login
        // stays.
        if (blank(CRE.SalesmanNo)) {
            CRE.SalesmanNo = rt::CLIP(CUS.SalesNo);
            CRE.Salesman = rt::CLIP(CUS.Salesman);
        }
        // Needs the customer in CUS, and fills the memo's rates that the next run of Rules uses
        // for the totals.
        credit_rates_from_customer(CRE, CUS, SET, GLO.GSTNUMBER.str());
        win().display();
    }

    // An invoice number accepted on a new memo fills its header, and on request its lines with
    // their goods returned. Only a stored invoice that is neither a quote nor void is credited.
    void fill_from_invoice() {
        auto& w = win();
        // Applies to a new memo that has not yet been through a save attempt; later, refilling
        // would overwrite what the user has settled.
        if (Request != abc::Request::Insert || CRE.INVOICENO == 0 || posted_) return;
        INV = InvoiceRecord{};
        INV.InvoiceNo = CRE.INVOICENO;
        // A number with no stored invoice is left on the memo, and nothing is filled in.
        if (ACCESS_INVOICE->TryFetch(INV_InvoiceNo_Key) != Level::Benign) return;
        if (!creditable_invoice(CRE.INVOICENO)) {
            rt::MESSAGE("Only an Invoice can be credited: this is a Quote or a Void Invoice.", "Whoops...");
            CRE.INVOICENO = 0;
            w.select(w.feq("?CRE:INVOICENO"));
            w.display();
            return;
        }
        // The question is asked when the memo already names a different customer. Anything but Yes
        // clears the invoice number and leaves the rest of the memo alone; with no customer yet,
        // the invoice's is taken directly.
        if (!blank(CRE.CustomerNo) && rt::CLIP(CRE.CustomerNo) != rt::CLIP(INV.CustomerNo) &&
            rt::MESSAGE("The Invoice Customer and Credit Customer do not match.  "
                        "Do you wish to use the Invoice Customer?",
                        "Whoops...", rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                        rt::Button::No) != rt::Button::Yes) {
            INV = InvoiceRecord{};
            CRE.INVOICENO = 0;
            w.select(w.feq("?CRE:INVOICENO"));
            w.display();
            return;
        }
        // No is the default, so the lines and their stock movement follow only from a deliberate
        // Yes.
        const bool whole = rt::MESSAGE("Do you wish to use entire PO/Invoice Data?", "Pardon me...", rt::Icon::Question,
                                       rt::Button::Yes | rt::Button::No, rt::Button::No) == rt::Button::Yes;
        CUS = CustomerRecord{};
        CUS.CustomerNo = rt::CLIP(INV.CustomerNo);
        ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key);
        GLO.CUSTOMERNO = rt::CLIP(INV.CustomerNo);
        GLO.CUSTOMERNAME = rt::CLIP(CUS.FName) + " " + rt::CLIP(CUS.LName);
        GLO.CUSTOMEREMAILADDRESS = rt::CLIP(CUS.EmailAddress);
        // Remembered for Rules, which then keeps the type of credit disabled.
        if (INV.AmountOwed != 0) invoice_owed_ = true;
        // The customer now comes from the invoice, so it can no longer be changed on its own.
        for (const char* c : {"?CUSTOMERBUTTON", "?CRE:CUSTOMERNO", "?CRE:CUSTOMER", "?CRE:COMPANY"}) w.disable(c);
        copy_customer_name(CRE, INV);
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
        if (SER.PRINTSHIPPING) ship_to_customer(CRE, CUS, false);
        // The header-only fill ends here: rates and discount are taken, but shipping, labor,
        // currency and lines are not.
        if (!whole) return w.display();
        // Tells Rules to keep the currency rate disabled; the disable below would otherwise be
        // undone at the next event.
        copied_ = true;
        // The whole invoice credited gives back the tax its shipping carried.
        CRE.TAXSHIPPING = INV.TAXSHIPPING;
        w.disable("?CRE:CURRENCYRATE");
        CRE.SHIPPING = INV.SHIPPING;
        // The memo's totals take labor from this field and not from the line sums, so it has to be
        // brought over with the header.
        CRE.LABOR = INV.LABOR;
        CRE.COD = INV.COD;
        CRE.LABORRATE = INV.LABORRATE;
        CRE.COST = INV.COST;
        CRE.DISPLAYCURRENCYTYPE = INV.DISPLAYCURRENCYTYPE;
        CRE.CURRENCYRATE = INV.CURRENCYRATE;
        CRE.CURRENCYLOCATION = INV.CURRENCYLOCATION;
        // Under Other, compute_credit_totals leaves these taxes alone and bases the total on TAX.
        // Under the other systems Rules replaces TAX and GST with computed values.
        CRE.TAX = INV.TAX;
        CRE.GST = INV.GST;
        CRE.COUNTYTAX = INV.COUNTYTAX;
        CRE.CITYTAX = INV.CITYTAX;
        show_row("?CRE:CURRENCYRATE", rt::CLIP(INV.DISPLAYCURRENCYTYPE) != rt::CLIP(SET.DISPLAYCURRENCYTYPE));
        // Needs the reserved number and the date already in CRE, since the returned lines are
        // stored under them.
        if (auto f = return_invoice_lines(CRE.CreditMemoNo, CRE.INVOICENO, CRE.Date)) f->report();
        // The lines were written behind the list's back, so it must be read again for the list and
        // its sums to include them.
        reload();
        w.select(w.feq("?CRE:SHIPPING"));
        w.display();
    }

    // An item that is not in the stock file counts as tracked, so the caller still asks its
    // question. The lookup overwrites the STO buffer.
    static bool item_untracked(const std::string& stock_no) {
        STO = StockRecord{};
        STO.StockNo = rt::CLIP(stock_no);
        return ACCESS_STOCK->TryFetch(STO_StockNo_Key) == Level::Benign && STO.DoNotTrackStock;
    }

    // Reads the PST-on-GST choice from CUS, so CUS must hold this memo's customer whenever totals
    // are computed.
    CreditRules credit_rules() const {
        return {data::tax_system(SET.DISPLAYTAXTYPE), CUS.LongDistance != 0, CRE.TAXSHIPPING != 0};
    }

    // Filled by LinesRead and used by Rules.
    LineSums sums_;
    double shown_discount_ = 0, amount_due_ = 0;
    int32_t copy_from_ = 0;
    std::optional<CreditRecord> as_read_;  // the stored memo as this form read it (none: new)
    // State that outlasts a single event: posted_ records a save attempt, copied_ a whole invoice
    // taken over, and invoice_owed_ an invoice with an amount still owed. The code here sets these
    // three and does not clear them, so they hold for the life of the form.
    bool customer_found_ = false, posted_ = false, copied_ = false, invoice_owed_ = false;
    std::string preset_customer_;
};

// The initializer registers the procedure under its name when the program loads; the constant
// itself carries no other information.
const bool registered = rt::register_procedure({"UPD:CREDITMEMO", "", "", UPD_CREDITMEMO});

}  // namespace

}  // namespace tables::credits

// A new form object for each call, so flags and cached sums from one memo do not reach the next.
void UPD_CREDITMEMO() {
    tables::credits::CreditMemoForm f;
    f.Execute();
}
