// The credit memo line form: one CRSCRIPTION line added, changed or deleted, its item taken
// from stock, its amounts kept current, and the goods it returns put back in stock in the same
// transaction as the line is written (a second save moves only the difference).
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "domain/amounts.h"
#include "domain/pictures.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "postings/credits.h"
#include "tables/credits/credit_windows.h"
#include "tables/frame/calls.h"
#include "tables/frame/document_line_form.h"

namespace tables::credits {

using namespace postings::credits;

using data::TaxSystem;
using domain::compute_credit_line;
using domain::credit_line_rules;

using abc::Level;

namespace {

// Carries the answer to the stock question from the caller to the next line form opened on this
// thread. It is used once: the form's Init takes it and resets it.
thread_local bool t_delete_takes_out = false;

// Built on the first call and shared by every later form, so nothing that differs between memos or
// users belongs in it.
const LineFormDecl<CrscriptionRecord>& line_decl() {
    static const LineFormDecl<CrscriptionRecord> d = [] {
        FormSpec f;
        f.procedure = "Upd:CreditMemoDescription";
        f.caption = "Update the Description Table";
        f.caption_insert = "Add Items to the Credit Memo...";
        f.caption_change = "Change Items on the Credit Memo...";
        f.file = data::FileId::CRSCRIPTION;
        f.related = {data::FileId::SETUP, data::FileId::SPECIAL, data::FileId::SERIALNO, data::FileId::STOCK};
        f.lookups = {data::FileId::CUSTOMER};
        f.batch = true;
        f.tab_topics = {"idh_updcreditmemodescription.htm"};
        f.first_field = "?CRS:STOCKNO";
        f.buttons.ok_text = "Ok";
        f.buttons.ok_tip = "Save Credit Item Information and Return...";
        f.buttons.cancel_tip = "Cancel and Return...";
        return LineFormDecl<CrscriptionRecord>{
            .layout = f, .stock_no = &CrscriptionRecord::STOCKNO, .record_key = CRS_RecordNo_Key, .select_as = "CreditMemo", .close_text = "Close"};
    }();
    return d;
}

thread_local CrscriptionRecord line_history;

using rt::blank;

// Edits the line in the CRS buffer against the memo in the CRE buffer, so CRE must hold the right
// memo before the form opens. Defaults come from PrimeFields or from the stock item, Rules
// recomputes the amounts, PrepareSave settles the stock question, and PostLine hands the line over
// to be posted together with its stock movement.
class CreditLineForm : public DocumentLineForm<CrscriptionRecord, CreditRecord> {
public:
    CreditLineForm() : DocumentLineForm(line_decl(), &line_history, CRS, CRE) {}

protected:
    // The controls are bound to the CRS fields themselves, with one exception: the total shows
    // stored_total_, which Rules works out, although the control is named after CRS.AMOUNTWITHTAX.
    std::vector<form::Item> Declare() override {
        using namespace form;
        return joined(
            std::vector<Item>{
                item_group("Select Item from Inventory List...",
                           {
                               Field{"Serial #:", "?CRS:SERIALNO", CRS.SERIALNO, "@s30"},
                               Field{"Unit:", "?CRS:PACKAGESIZE", CRS.PACKAGESIZE, "@s10"},
                               Memo{"Description:", "?CRS:DESCRIPTION", CRS.DESCRIPTION},
                           }),
                Display{"Credit Memo #:", "?CRS:CREDITMEMONO", CRS.CreditMemoNo, "@n08"},
                Display{"Item #:", "?CRS:ITEMNO", CRS.ItemNo, "@n03"},
                Field{"Item Price:", "?CRS:PRICE", CRS.PRICE, "@n13.3"},
            },
            amount_items({.percent = "?DISCOUNTPERCENT", .discount_picture = "@n12.4", .tax_picture = "@n-17.5"}),
            std::vector<Item>{Check{"?CRS:RESTOCKINGCHECK", " Add Restocking Fee to Item.", CRS.RESTOCKINGCHECK},
                              Field{"Fee:", "?CRS:RESTOCKINGFEE", CRS.RESTOCKINGFEE, "@n6.2"},
                              Label{"?FEEPERCENT", "%"},
                              Display{"Amount:", "?CRS:RESTOCKINGAMOUNT", CRS.RESTOCKINGAMOUNT, "@n-17.5"},
                              Check{"?CRS:AUCTIONITEM", " This is an  Auction Item.", CRS.AUCTIONITEM},
                              Display{"Total Amount:", "?CRS:AMOUNTWITHTAX", stored_total_, "@n-15.2"},
                              Field{"Comments:", "?CRS:COMMENTS", CRS.COMMENTS, "@s250"}});
    }

    Level Init() override {
        // The flag is taken and cleared at once, so that an answer given for this line cannot take
        // out the goods of a line deleted later without a question.
        take_out_ = t_delete_takes_out;
        t_delete_takes_out = false;
        return DocumentLineForm::Init();
    }

    // Ties the new line to the memo and gives it the setup's default quantity and restocking fee.
    // Date and sales number are not set here; PrepareSave copies them from the memo.
    void PrimeFields() override {
        CRS.CreditMemoNo = CRE.CreditMemoNo;
        CRS.CUSTOMERNO = CRE.CustomerNo;
        CRS.QUANTITY = SET.QUANTITY;
        CRS.PONUMBER = CRE.PONUMBER;
        CRS.RESTOCKINGCHECK = SET.ALWAYSRESTOCKFEE;
        CRS.RESTOCKINGFEE = SET.RESTOCKINGFEE;
        // A save sets this flag; it is cleared for the new line so that a stock number typed on it
        // is looked up again.
        saving_ = false;
    }

    // A delete: the line goes, with its returned goods when the caller's question said so.
    Failure DeleteLine() override { return delete_credit_line(CRS.RECORDNO, take_out_, held()); }

    void OnShow() override {
        auto& w = win();
        auto picture = [&](std::initializer_list<const char*> names, const std::string& glo) {
            // An empty result leaves the pictures given in Declare as they are.
            std::string p = domain::amount_picture(rt::CLIP(glo));
            if (!p.empty())
                for (const char* c : names) w.set_picture(c, p);
        };
        picture({"?CRS:QUANTITY"}, GLO.CURRENCYNAME2.str());
        picture({"?CRS:AMOUNT", "?TAXDISCOUNTED", "?CRS:AMOUNTWITHTAX"}, GLO.CURRENCYNAME.str());
        // Taxes, discounts and fees are whole cents, read as money.
        picture(
            {"?CRS:TAX", "?CRS:GST", "?CRS:COUNTYTAX", "?CRS:CITYTAX", "?CRS:DISCOUNTAMOUNT", "?CRS:RESTOCKINGAMOUNT"},
            GLO.CURRENCYNAME.str());
        picture({"?CRS:PRICE"}, GLO.CURRENCYNAME5.str());
        picture({"?CRS:LINEITEMDISCOUNT", "?CRS:RESTOCKINGFEE"}, GLO.CURRENCYNAME6.str());
        // Without the percentage setting the fee is a flat amount, so the percent sign beside it
        // would mislead.
        if (!SET.USERESTOCKINGPERCENT) w.hide("?FEEPERCENT");
        auto wording = [&](const char* taxable, const char* prompt) {
            w.set_text("?CRS:TAXABLE", taxable);
            w.set_text("?CRS:TAX:PROMPT", prompt);
        };
        // The check box and the amount row belong together and are shown or hidden as one.
        auto gst = [&](bool shown) {
            if (shown)
                w.unhide("?CRS:GSTTAXABLE");
            else
                w.hide("?CRS:GSTTAXABLE");
            show_row("?CRS:GST", shown);
        };
        const TaxSystem sys = data::tax_system(SET.DISPLAYTAXTYPE);
        const std::string word = data::tax_word(sys);
        // United States and Other keep the wording the form was designed with; the rest take the
        // word of their tax system.
        if (sys != TaxSystem::UnitedStates && sys != TaxSystem::Other)
            wording((word + " Taxable").c_str(), (word + ":").c_str());
        switch (sys) {
            case TaxSystem::CanadianGstPst:
                gst(true);
                break;
            case TaxSystem::CanadianHst:
                break;
            case TaxSystem::UnitedStates:
                show_row("?CRS:COUNTYTAX", true);
                show_row("?CRS:CITYTAX", true);
                gst(false);
                break;
            // Here AMOUNT holds the discounted price with the tax in it, so the row is hidden
            // instead of being shown as an amount before tax.
            case TaxSystem::Australia:
                show_row("?CRS:AMOUNT", false);
                break;
            default:
                gst(false);
                break;
        }
        // A memo with an overall discount takes no item discounts.
        if (CRE.CUSTOMERDISCOUNT != 0)
            for (const char* c : {"?CRS:LINEITEMDISCOUNT:PROMPT", "?CRS:LINEITEMDISCOUNT", "?DISCOUNTPERCENT",
                                  "?TAXDISCOUNTED:PROMPT", "?TAXDISCOUNTED"})
                w.disable(c);
    }

    // Recomputes the line from what is in the buffers. Running it again is harmless for an item
    // line, since its amounts are derived from quantity, price and rates, not from their earlier
    // results.
    void Rules() override {
        // Starts from the memo's own rate, so that under tax systems where compute_credit_line
        // leaves it alone the assignment below writes back the same value.
        double labor_rate = CRE.LABORRATE;
        discounted_ = compute_credit_line(CRS, credit_line_rules(SET, CRE, CUS), &labor_rate);
        if (CRS.LABORBUTTON) CRE.LABORRATE = labor_rate;
        // The total a memo of this line alone stores: its discount and taxes rounded as the memo rounds them.
        const TaxSystem sys = data::tax_system(SET.DISPLAYTAXTYPE);
        stored_total_ = CRS.AMOUNTWITHTAX;
        if (sys == TaxSystem::Other || CRS.LABORBUTTON) return;  // the line keeps the total it was given
        // A copy, because compute_credit_totals writes its results into the memo it is given, and
        // CRE must keep the totals of the whole memo.
        CreditRecord alone = CRE;
        // Shipping, COD and labor belong to the whole memo and would otherwise be counted into
        // this one line's total.
        alone.SHIPPING = alone.COD = alone.LABOR = 0;
        domain::compute_credit_totals(alone, domain::sum_credit_lines({CRS}),
                                      domain::CreditRules{.system = sys, .pst_on_gst = CUS.LongDistance != 0});
        stored_total_ = alone.TotalDue;
    }

    void AfterAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?CRS:STOCKNO")) {
            // Item data is copied for a new line while it is being typed. On a changed line, or
            // once saving has begun, copying would overwrite a price or cost entered by hand with
            // the one from stock.
            if (!accept_all_ && Request == abc::Request::Insert && !saving_ && !blank(CRS.STOCKNO) && read_item()) {
                copy_item(true);
                w.select(w.feq("?CRS:QUANTITY"));
            }
        } else if (f == w.feq("?ITEMBUTTON")) {
            Update();
            // Nothing picked leaves the line as it was.
            if (!picked_item()) return;
            copy_item(false);
            w.select(w.feq("?CRS:QUANTITY"));
            w.display();
        }
    }

    Level TakeSelected() override {
        // Reaching the OK button counts as the start of saving, so a stock number accepted after
        // this no longer triggers the copy in AfterAccepted.
        if (win().field() == win().feq("?OK") && Request != abc::Request::View) saving_ = true;
        return DocumentLineForm::TakeSelected();
    }

    std::string NoStockMessage() const override {
        return "You must enter an Stock # and Quantity for the Credit Memo!";
    }

    // The question is asked before any file is held.
    bool PrepareSave() override {
        // Set here as well, because a save need not have passed through the OK button's selection.
        saving_ = true;
        // Taken from the memo at the time of saving, so the line carries the memo's present date,
        // sales number and number.
        CRS.DATE = CRE.Date;
        CRS.SALESNO = CRE.SalesmanNo;
        CRS.CreditMemoNo = CRE.CreditMemoNo;
        const bool known = read_item();
        // No question is asked when stock is not tracked at all or when the item itself is marked
        // untracked. An item that read_item does not find counts as tracked, so the question is
        // still asked.
        if (!SET.DONOTTRACKSTOCK && !(known && STO.DoNotTrackStock)) {
            const char* q = CRS.AUCTIONITEM ? "This is an Auction Item. Do you wish to return it "
                                              "to Inventory?"
                                            : "Do you wish to return Item(s) to Inventory?";
            // No is the default button, so goods go back to stock on a deliberate Yes. Neither
            // answer stops the save.
            if (rt::MESSAGE(q, "Excuse Me...", rt::Icon::Question, rt::Button::Yes | rt::Button::No, rt::Button::No) ==
                rt::Button::Yes)
                CRS.ADDITEMTOSTOCK = 1;
        }
        return true;
    }

    bool WithPostedFiles(const std::function<void(const std::vector<rt::file::File*>&)>& post) override {
        // This object must outlive the call to post, so it is a local that stays in scope until
        // post has returned.
        CreditFiles files;
        if (!files.ok()) return false;
        post(credit_files());
        return true;
    }

    // The goods the line returns go back in stock with it.
    Failure PostLine(int32_t stored) override { return move_credit_line(stored, &CRS, held()); }

private:
    // Expects the chosen item in the STO buffer. It replaces the line's price, cost and tax flags
    // outright; the amounts that depend on them are left for Rules.
    void copy_item(bool typed) {
        CRS.CATAGORY = STO.Catagory;
        CRS.SUBCATAGORY = STO.SubCatagory;
        // A description already on the line is kept; a blank one is filled with the short or the
        // full text, as the setup says.
        if (blank(CRS.DESCRIPTION)) CRS.DESCRIPTION = SET.USESHORTDESCRIPTION ? STO.ShortDescription : STO.Description;
        CRS.STOCKNO = STO.StockNo;
        CRS.PACKAGESIZE = STO.PackageSize;
        CRS.COST = STO.Cost;
        CRS.PRICE = STO.Retail;
        CRS.TAXABLE = STO.Taxable;
        CRS.GSTTAXABLE = STO.GST;
        // The auction mark follows the item when its number was typed; an item picked from the
        // list leaves the mark as it stands.
        if (typed) CRS.AUCTIONITEM = STO.AuctionItem;
    }

    // take_out_ is the stock answer for a delete, captured by Init. saving_ blocks the copying of
    // item data once a save has begun.
    bool take_out_ = false, saving_ = false;
    double stored_total_ = 0;
};

const bool registered = rt::register_procedure({"UPD:CREDITMEMODESCRIPTION", "", "", UPD_CREDITMEMODESCRIPTION});

}  // namespace

// Must be called on the same thread that opens the line form, and before it opens, because the
// flag is thread-local and Init consumes it.
void set_delete_takes_goods_out(bool take_out) { t_delete_takes_out = take_out; }

}  // namespace tables::credits

void UPD_CREDITMEMODESCRIPTION() {
    tables::credits::CreditLineForm f;
    f.Execute();
}
