// The line form of an invoice or quote: one DESCRIPTION line added, changed or deleted, its item
// picked from stock, its serial numbers picked, its amounts and taxes kept current, and its
// stock moved in the same transaction as the line is written.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "domain/amounts.h"
#include "domain/fields.h"
#include "domain/pictures.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/calls.h"
#include "tables/frame/document_line_form.h"
#include "tables/sales/invoice_windows.h"
#include "postings/sales.h"

namespace tables::sales {

using namespace postings::sales;

using data::tax_system;
using data::TaxSystem;
using domain::compute_line;
using domain::line_rules;

using abc::Level;
using rt::blank;

namespace {

// The declaration is built on the first call and kept for the life of the program, so the
// reference handed to the form's base stays good for each form opened later.
const LineFormDecl<DescriptionRecord>& line_decl() {
    static const LineFormDecl<DescriptionRecord> d = [] {
        FormSpec f;
        f.procedure = "Upd:InvoiceDescription";
        f.caption = "Update the Description Table";
        f.caption_insert = "Add Items to the Invoice...";
        f.caption_change = "Change Items on the Invoice...";
        f.file = data::FileId::DESCRIPTION;
        f.related = {data::FileId::SETUP, data::FileId::SPECIAL, data::FileId::SERIALNO, data::FileId::STOCK};
        f.batch = true;
        f.tab_topics = {"idh_updinvoicedescription.htm"};
        f.first_field = "?DEC:STOCKNO";
        f.buttons.ok_tip = "Save Invoice Item Information and Return...";
        return LineFormDecl<DescriptionRecord>{.layout = f,
                                               .stock_no = &DescriptionRecord::StockNo,
                                               .record_key = DEC_RecordNo_Key,
                                               .select_as = "Invoice",
                                               .message_icon = rt::Icon::Asterisk};
    }();
    return d;
}

// One history record per thread, living outside the form: the base gets its address, so what is
// kept in it outlasts the single form object that UPD_INVOICEDESCRIPTION creates and drops.
thread_local DescriptionRecord line_history;

const char* const kTitle = "Excuse me...";

std::string plain(double v) { return rt::number_text(v); }

// Works directly on the shared record buffers: DEC is the line, INV its invoice, STO the item and
// SET the setup. A lookup that loads one of them therefore changes what the form shows and saves,
// which is why PrepareSave and opening_quantity copy DEC first and put it back. The private flags
// remember which steps have already run for the line, since the same field can be accepted more
// than once.
class LineForm : public DocumentLineForm<DescriptionRecord, InvoiceRecord> {
public:
    LineForm() : DocumentLineForm(line_decl(), &line_history, DEC, INV) {}

protected:
    // Two controls deal with the price. The drop list ?DEC:PRICE is tied to price_level_, the text
    // of a level, and price_chosen turns that text into a number; the entry field ?DEC:PRICE:2 is
    // tied to DEC.PRICE itself. Total Price is tied to total_shown_, which Rules fills, and not to
    // the stored DEC.AMOUNTWITHTAX.
    std::vector<form::Item> Declare() override {
        using namespace form;
        return joined(
            item_items("Select Items from Inventory List..."),
            std::vector<Item>{
                Button{"?HISTORYBUTTON", "History", "See Customer Purchase History on this Item..."},
                Field{"Serial #:", "?DEC:SERIALNO", DEC.SERIALNO, "@s30"},
                Field{"Package:", "?DEC:PACKAGESIZE", DEC.PACKAGESIZE, "@s10"},
                Memo{"Description:", "?DEC:DESCRIPTION", DEC.DESCRIPTION},
                Label{"?SELECTPRICESTRING", "Select Price:"},
                Drop{"", "?DEC:PRICE", price_level_},
                Label{"?DES:COST:PROMPT", "Cost:"},
                Field{"", "?DEC:COST", DEC.COST, "@n-17.5"},
                Display{"Amount In Stock:", "?STO:AMOUNTINSTOCK", STO.AmountInStock, "@n-15.2"},
                Check{"?DEC:LISTSPECIALITEM", "List Special Item contents on Invoice Printout.", DEC.LISTSPECIALITEM},
                Check{"?DEC:AUCTIONITEM", "This is an  Auction Item.", DEC.AUCTIONITEM},
                Display{"Invoice #:", "?DEC:INVOICENO", DEC.InvoiceNo, "@n08"},
                Display{"Item #:", "?DEC:ITEMNO", DEC.ItemNo, "@n03"},
                Check{"?DEC:LABORBUTTON", "This is a Labor Entry.", DEC.LABORBUTTON},
                Label{"?DEC:PRICE:PROMPT", "Item Price:"},
                Field{"", "?DEC:PRICE:2", DEC.PRICE, "@n-17.5"},
            },
            amount_items({.percent = nullptr,
                          .discount_picture = "@n-17.5",
                          .tax_picture = "@n-17.5",
                          .gst_hidden = true,
                          .gst_text = "GST Taxable",
                          .taxable_text = "Taxable"}),
            std::vector<Item>{Display{"Labor:", "?DEC:LABOR", DEC.LABOR, "@n-15.2"},
                              Field{"Delivery Date:", "?DEC:DELIVERYDATE", DEC.DELIVERYDATE, "@d02b"},
                              Display{"Total Price:", "?DEC:AMOUNTWITHTAX", total_shown_, "@n-15.2"},
                              Field{"Comments:", "?DEC:COMMENTS", DEC.COMMENTS, "@s250"}});
    }

    Level Init() override {
        // Taken before the base Init runs, while DEC still holds the line as it was handed over.
        // copy_stock compares against it: copying the same item again leaves the line's
        // description alone, a different item brings its own.
        opening_stock_ = rt::CLIP(DEC.StockNo);
        return DocumentLineForm::Init();
    }

    // Starts a new line from its invoice and the setup's default quantity. The step flags are
    // cleared too, because they belong to the form and would otherwise carry over to a line primed
    // later in it: with stock_copied_ still set, copy_stock would return at once and the item's
    // prices would never arrive.
    void PrimeFields() override {
        DEC.InvoiceNo = INV.InvoiceNo;
        DEC.CustomerNo = INV.CustomerNo;
        DEC.LABORBUTTON = 0;
        DEC.QUANTITY = SET.QUANTITY;
        DEC.PONUMBER = INV.POnumber;
        item_button_used_ = stock_copied_ = quantity_checked_ = labor_mode_ = false;
        STO = StockRecord{};  // no item chosen yet: nothing in stock shows
        // copy_stock disables this box once an item is on the line, so a fresh line has to enable
        // it again.
        win().enable("?DEC:LABORBUTTON");
    }

    // Deleting a line gives its stock back only once the person has confirmed.
    Failure DeleteLine() override { return delete_line(DEC.RECORDNO, INV.Quotes != 0, held()); }

    void OnShow() override {
        auto& w = win();
        if (Request == abc::Request::Change) {
            // Marks an existing labor line as one already in labor mode. Without it Rules would
            // not carry its price into SET.LABORRATE, and unticking the box would leave the labor
            // text and price on the line.
            if (DEC.LABORBUTTON) labor_mode_ = true;
            read_item();
            // The levels come from the prices and labels stored in the line, not from stock, so
            // the list can be rebuilt even when the item is no longer found.
            fill_price_levels();
        }
        // An empty picture means no money format for the currency; the pictures given in Declare
        // then stay in force.
        std::string money = domain::amount_picture(rt::CLIP(GLO.CURRENCYNAME.str()));
        if (!money.empty())
            // The line's discount and taxes are whole cents, read as money too.
            for (const char* c : {"?DEC:AMOUNT", "?DEC:AMOUNTWITHTAX", "?TAXDISCOUNTED", "?DEC:LABOR",
                                  "?DEC:DISCOUNTAMOUNT", "?DEC:GST", "?DEC:TAX", "?DEC:COUNTYTAX", "?DEC:CITYTAX"})
                w.set_picture(c, money);
        if (SET.HIDECOST) {
            w.hide("?DES:COST:PROMPT");
            w.hide("?DEC:COST");
        }
        // Shapes the tax rows by country. The United States shows the county and city rows only
        // without graduated tax, Other leaves the wording as declared, and the remaining systems
        // put their tax word on the check box and the prompt. The GST box is declared hidden, so
        // only the GST and PST system brings it out together with its row.
        TaxSystem sys = tax_system(SET.DISPLAYTAXTYPE);
        auto wording = [&](const char* taxable, const char* prompt) {
            w.set_text("?DEC:TAXABLE", taxable);
            w.set_text("?DEC:TAX:PROMPT", prompt);
        };
        const std::string word = data::tax_word(sys);
        switch (sys) {
            case TaxSystem::UnitedStates:
                w.set_text("?DEC:TAX:PROMPT", word + ":");
                show_row("?DEC:COUNTYTAX", !SET.GRADUATEDTAX);
                show_row("?DEC:CITYTAX", !SET.GRADUATEDTAX);
                break;
            case TaxSystem::Other:
                break;
            default:
                wording((word + " Taxable").c_str(), (word + ":").c_str());
                if (sys == TaxSystem::CanadianGstPst) {
                    w.unhide("?DEC:GSTTAXABLE");
                    show_row("?DEC:GST", true);
                }
                break;
        }
        // A line may have its own discount only if the invoice works with percent discounts and
        // has no customer discount. With USEPERCENTDISCOUNT on and CUSTOMERDISCOUNT at 5, the six
        // discount controls are disabled; at 0 they can be used.
        bool line_discounts = INV.USEPERCENTDISCOUNT && INV.CUSTOMERDISCOUNT == 0;
        for (const char* c : {"?DEC:LINEITEMDISCOUNT:PROMPT", "?DEC:LINEITEMDISCOUNT", "?DEC:DISCOUNTAMOUNT:PROMPT",
                              "?DEC:DISCOUNTAMOUNT", "?TAXDISCOUNTED:PROMPT", "?TAXDISCOUNTED"})
            w.set_disabled(w.feq(c), !line_discounts);
    }

    // Derives control states and amounts afresh from the current records and keeps no step of its
    // own, so it can run after any change. The order inside matters: compute_line sets the taxes
    // and discounted_, and the total shown is made from those.
    void Rules() override {
        auto& w = win();
        const bool labor = DEC.LABORBUTTON != 0;
        w.set_text("?DEC:PRICE:PROMPT", labor ? "Labor Price:" : "Item Price:");
        w.set_text("?DEC:LINEITEMDISCOUNT:PROMPT", labor ? "Labor Discount:" : "Item Discount:");
        w.set_disabled(w.feq("?SELECTPRICESTRING"), labor);
        // The price levels belong to a stock item, so the list is usable only with a stock number
        // on the line, and not for labor, whose price is typed.
        w.set_disabled(w.feq("?DEC:PRICE"), labor || blank(DEC.StockNo));
        // The next labor line starts from the last labor price; only once this line became a
        // labor line, or the rate would be taken from the blank price as the box is ticked.
        if (labor && labor_mode_) SET.LABORRATE = DEC.PRICE;
        w.set_disabled(w.feq("?DEC:LISTSPECIALITEM"), rt::CLIP(STO.SPECIALITEM) != "S");
        w.set_disabled(w.feq("?DEC:AUCTIONITEM"), !DEC.AUCTIONITEM);
        w.set_disabled(w.feq("?HISTORYBUTTON"), blank(DEC.StockNo));
        w.set_disabled(w.feq("?DEC:LABOR"), INV.CUSTOMERDISCOUNT != 0);
        // Needs STO to hold this line's item: 2.5 per unit and a quantity of 4 give 10.
        // PrimeFields empties STO so that a line without an item weighs nothing instead of taking
        // the weight of the item read before.
        DEC.WEIGHT = STO.Weight * DEC.QUANTITY;
        // compute_line gets the address of a local copy, so whatever it does to the rate stays
        // here. The last step of this method writes it back to the invoice only for a labor line
        // under the GST and PST system.
        double labor_rate = INV.LABORRATE;
        discounted_ = compute_line(DEC, line_rules(SET, INV, CUS), &labor_rate);
        const TaxSystem sys = tax_system(SET.DISPLAYTAXTYPE);
        // Under the Other system the stored total is shown as it is. Elsewhere the total is added
        // up from the discounted amount and the taxes, so that it agrees with the figures visible
        // above it.
        total_shown_ = sys == TaxSystem::Other ? double(DEC.AMOUNTWITHTAX)
                                               : domain::shown_line_total(discounted_, {DEC.TAX, DEC.GST, DEC.COUNTYTAX, DEC.CITYTAX}, sys);
        if (labor && tax_system(SET.DISPLAYTAXTYPE) == TaxSystem::CanadianGstPst) INV.LABORRATE = labor_rate;
    }

    void AfterAccepted(int f) override {
        auto& w = win();
        // The save's pass over the fields does not look the item up again.
        if (f == w.feq("?DEC:STOCKNO")) {
            if (!accept_all_) stock_typed();
        } else if (f == w.feq("?ITEMBUTTON"))
            item_button();
        else if (f == w.feq("?DEC:QUANTITY"))
            quantity_accepted();
        else if (f == w.feq("?DEC:LABORBUTTON"))
            labor_box();
        else if (f == w.feq("?DEC:PRICE"))
            price_chosen();
        else if (f == w.feq("?HISTORYBUTTON")) {
            // The history procedure is started by name without arguments, so the item is put in
            // GLO.STOCKNO beforehand.
            Update();
            GLO.STOCKNO = rt::CLIP(DEC.StockNo);
            start_by_name("BRW:INVENTORYCUSTOMERHISTORY");
        } else if (f == w.feq("?CANCEL")) {
            // Starts the serial number tagging over for a cancelled line, as AfterStored does for
            // a stored one. serials_by_tagging reads whatever is in this tag set, so leftovers
            // would be considered for the next line of the same item.
            NEWTAG_(tags::TagSerialNumbers);
        }
    }

    std::string NoStockMessage() const override {
        return DEC.LABORBUTTON ? "You must enter an Stock # and Quantity for the Invoice!"
                               : "You must enter an Stock # for the Invoice!";
    }

    // Copies the invoice's date, salesman and number into the line at saving time, so the line
    // carries the values the invoice has now and not those it had when the form opened. It returns
    // true even when the person declines to add the item: the answer decides only about stock, not
    // about the save.
    bool PrepareSave() override {
        DEC.Date = INV.Date;
        DEC.Month = rt::MONTH(INV.Date);
        DEC.YEAR = rt::YEAR(INV.Date);
        DEC.SalesNo = INV.SalesmanNo;
        DEC.InvoiceNo = INV.InvoiceNo;
        // An item typed that stock does not know may be added to it, with the line that sells it.
        add_item_ = false;
        // Asked only for a new line on an invoice, with the setup switch on. Labor lines have no
        // stock item, and a quote does not add one.
        if (Request == abc::Request::Insert && SET.ADDNEWITEMSTOSTOCK && !DEC.LABORBUTTON && !INV.Quotes) {
            // read_item works on the shared buffers, so the typed line is kept aside and put back;
            // the save then goes on with what the person entered, whatever the lookup did to DEC.
            // The question appears only when the item was not found, and its default answer is No.
            const DescriptionRecord typed = DEC;
            const bool known = read_item();
            DEC = typed;
            add_item_ = !known && rt::MESSAGE(
                                      "This item is not in your Inventory.  Do you "
                                      "wish to add it to your Inventory?",
                                      kTitle, rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                                      rt::Button::No) == rt::Button::Yes;
        }
        return true;
    }

    // Every file the posting writes must be open on this thread before the transaction
    // enrols it: the form itself opens only the line's and the stock's files.
    bool WithPostedFiles(const std::function<void(const std::vector<rt::file::File*>&)>& post) override {
        // This object must outlive the call to post, since it is what holds the posted files open;
        // it goes out of scope only after post has returned. If the files cannot be opened, post
        // is never called and nothing is written.
        PostingFiles files;
        if (!files.ok()) return false;
        post(posting_files());
        return true;
    }

    // Adds the new item before moving the line, so its stock record is there when the line is
    // moved against it. A failure in the first step is returned at once and move_line is not
    // reached.
    Failure PostLine(int32_t stored) override {
        if (add_item_)
            if (Failure f = add_item_of_line(DEC)) return f;
        return move_line(stored, &DEC, INV.Quotes != 0, &INV, held());
    }

    void AfterStored() override { NEWTAG_(tags::TagSerialNumbers); }

private:
    static void message(const std::string& text, const char* icon = rt::Icon::Asterisk) {
        rt::MESSAGE(text, kTitle, icon);
    }

    bool item_tracked() const { return tracked(STO, SET); }

    // Fills the line from the item in STO, once per chosen item. The flag makes repeated calls
    // harmless: accepting the stock number again does not overwrite a price or location the person
    // has changed since. pick_item and clear_line reset the flag when a new item is to be copied.
    void copy_stock() {
        if (stock_copied_) return;
        stock_copied_ = true;
        auto& w = win();
        w.enable("?DEC:PRICE");
        GLO.STOCKNO = rt::CLIP(STO.StockNo);
        DEC.StockNo = STO.StockNo;
        DEC.CATAGORY = STO.Catagory;
        DEC.SUBCATAGORY = STO.SubCatagory;
        DEC.VENDORNO = STO.AccountNo;
        DEC.Vendor = STO.Vendor;
        DEC.PACKAGESIZE = STO.PackageSize;
        DEC.LOCATION = STO.Location;
        DEC.COST = STO.Cost;
        // The first retail price is only the starting point; fill_price_levels, called at the end,
        // replaces it when another level carries the invoice's default label.
        DEC.PRICE = STO.Retail;
        const double prices[] = {STO.Retail, STO.Retail2, STO.Retail3, STO.Retail4, STO.Retail5, STO.Retail6};
        const std::string names[] = {STO.Price1, STO.Price2, STO.Price3, STO.Price4, STO.Price5, STO.Price6};
        // Pointers to the line's twelve separate price and label fields, so that one loop can copy
        // the six pairs in step.
        double* dp[] = {&DEC.PRICE1, &DEC.PRICE2, &DEC.PRICE3, &DEC.PRICE4, &DEC.PRICE5, &DEC.PRICE6};
        std::string* dl[] = {&DEC.PRICELABEL1, &DEC.PRICELABEL2, &DEC.PRICELABEL3,
                             &DEC.PRICELABEL4, &DEC.PRICELABEL5, &DEC.PRICELABEL6};
        for (int i = 0; i < 6; ++i) *dp[i] = prices[i], *dl[i] = names[i];
        if (STO.Taxable) DEC.TAXABLE = 1;
        DEC.GSTTAXABLE = STO.GST;
        DEC.AUCTIONITEM = STO.AuctionItem;
        DEC.SPECIALITEM = STO.SPECIALITEM;
        // A line is either an item or labor; once stock has been copied in, the labor box is shut
        // until the line is primed or cleared, or another item is picked.
        w.disable("?DEC:LABORBUTTON");
        if (rt::CLIP(STO.StockNo) != opening_stock_)
            DEC.DESCRIPTION = SET.USESHORTDESCRIPTION ? STO.ShortDescription : STO.Description;
        fill_price_levels();
    }

    // Builds the drop list and levels_ side by side from the line's own six prices. Prices 10, 8
    // and four zeros with the labels Retail and Dealer give the choices "10.00 Retail" and "8.00
    // Dealer", joined by a bar. A labor line ends with levels_ empty, so price_chosen finds no
    // match.
    void fill_price_levels() {
        levels_.clear();
        std::string choices;
        if (DEC.LABORBUTTON) return;
        const double prices[] = {DEC.PRICE1, DEC.PRICE2, DEC.PRICE3, DEC.PRICE4, DEC.PRICE5, DEC.PRICE6};
        const std::string names[] = {DEC.PRICELABEL1, DEC.PRICELABEL2, DEC.PRICELABEL3,
                                     DEC.PRICELABEL4, DEC.PRICELABEL5, DEC.PRICELABEL6};
        for (int i = 0; i < 6; ++i) {
            // The first level is listed even at zero, so the list has at least one choice; the
            // others must be above zero to count as in use.
            if (i > 0 && prices[i] <= 0) continue;
            std::string text = rt::trim(rt::FORMAT(prices[i], "@n12.2")) + " " + rt::CLIP(names[i]);
            levels_.push_back({prices[i], text});
            choices += (choices.empty() ? "" : "|") + text;
            // A level whose label equals the invoice's default label becomes the line's price
            // right away. The blank test keeps an unnamed level from matching an invoice that has
            // no default label.
            if (!blank(names[i]) && rt::CLIP(names[i]) == rt::CLIP(INV.DEFAULTPRICELABEL)) DEC.PRICE = prices[i];
        }
        win().from(win().feq("?DEC:PRICE"), choices);
    }

    // The list hands back only text, and that text shows two decimals, so the price is looked up
    // in levels_ and not read from the text. A level of 1.23456 reads "1.23 Dealer" in the list
    // but puts 1.23456 in the line.
    void price_chosen() {
        for (const auto& [price, text] : levels_)
            if (text == price_level_) {
                DEC.PRICE = price;
                win().select(win().feq("?DEC:QUANTITY"));
            }
    }

    // Handles a number typed by hand on a new line. It does nothing once the item button has been
    // used or stock has been copied. A known item is copied in; an unknown one is left for the
    // person to describe if the setup allows new items, and otherwise leads to the picker, except
    // for an auction item.
    void stock_typed() {
        if (Request != abc::Request::Insert || item_button_used_ || blank(DEC.StockNo) || DEC.LABORBUTTON) return;
        if (stock_copied_) return;
        auto& w = win();
        if (read_item()) {
            // Refuses an item already below its minimum: a minimum of 5 with 3 in stock is
            // refused, with 5 in stock it passes. It returns before copy_stock, so the flag stays
            // clear and the number can be tried again.
            if (SET.PROHIBITESELLING && !SET.ADDNEWITEMSTOSTOCK && STO.MinAmount > STO.AmountInStock) {
                message("You are trying to add a larger quantity then there is in stock!");
                DEC.QUANTITY = 0;
                w.select(w.feq("?DEC:QUANTITY"));
                return;
            }
            copy_stock();
            if (STO.SerialNoHistory)
                serials_by_tagging();
            else
                w.select(w.feq("?DEC:QUANTITY"));
            return;
        }
        if (SET.ADDNEWITEMSTOSTOCK) {
            // A new item: the person describes it and OK offers to add it to stock.
            w.enable("?DEC:LABORBUTTON");
            w.select(w.feq("?DEC:CATAGORY"));
            return;
        }
        if (DEC.AUCTIONITEM) return;
        pick_item(false);
    }

    // The flag is set before the picker opens so that stock_typed, should the stock field be
    // accepted afterwards, leaves the picked item alone.
    void item_button() {
        Update();
        item_button_used_ = true;
        pick_item(true);
    }

    // The function passed to picked_item prepares the line for the new item. From the button it
    // empties the line except for its keys, purchase order and quantity; after a typed number it
    // drops only that number, so the other entries stay. If nothing is picked, no stock is copied.
    void pick_item(bool from_button) {
        auto& w = win();
        const bool picked = picked_item([&] {
            if (from_button) {
                const DescriptionRecord keep = DEC;
                DEC = DescriptionRecord{};
                DEC.InvoiceNo = keep.InvoiceNo, DEC.RECORDNO = keep.RECORDNO, DEC.ItemNo = keep.ItemNo;
                DEC.CustomerNo = keep.CustomerNo, DEC.PONUMBER = keep.PONUMBER, DEC.QUANTITY = keep.QUANTITY;
            } else {
                DEC.StockNo.clear();
            }
            w.enable("?DEC:LABORBUTTON");
        });
        if (!picked) return;
        // An item may have been copied before; without this reset copy_stock would return at once
        // and the line would keep the old item's prices.
        stock_copied_ = false;
        copy_stock();
        if (STO.SerialNoHistory)
            serials_by_tagging();
        else
            w.select(w.feq("?DEC:QUANTITY"));
    }

    // Lets the person tag serial numbers of the item in STO and puts them on the line. Each way of
    // failing (not confirmed, a number gone, too many to hold) clears the line and returns to the
    // item button, so a line never keeps a serialised item with half its numbers.
    void serials_by_tagging() {
        auto& w = win();
        SEN.STOCKNO = STO.StockNo;
        // The picker reports through this global: zeroed before the call, so an old value cannot
        // pass for a confirmation, then read once and zeroed again for the next user of it.
        GLO.TESTDATA = 0;
        call_by_name("BRW:GETINVENTORYSERIALNO");
        const bool confirmed = GLO.TESTDATA != 0;
        GLO.TESTDATA = 0;
        if (!confirmed) {
            if (Request == abc::Request::Insert) w.enable("?DEC:LABORBUTTON");
            message("You must select a Serial #(s) for this Inventory Item!");
            clear_line();
            w.select(w.feq("?ITEMBUTTON"));
            return;
        }
        // Only numbers of this item that are still available count.
        std::vector<std::string> numbers, gone;
        auto* sen = data::access(data::FileId::SERIALNO);
        // Each tag is the record number of a serial number, and 0 ends the walk. The buffer is
        // emptied before each fetch, and tags whose record cannot be read or belongs to another
        // item are passed over.
        for (int32_t t = FSTTAG_(tags::TagSerialNumbers); t; t = NXTTAG_(tags::TagSerialNumbers)) {
            SEN = SerialNoRecord{};
            SEN.RECORDNO = t;
            if (sen->TryFetch(SEN_RecordNo_Key) != Level::Benign) continue;
            if (rt::CLIP(SEN.STOCKNO) != rt::CLIP(DEC.StockNo)) continue;
            (SEN.COUNTER == 1 ? numbers : gone).push_back(rt::CLIP(SEN.SERIALNO));
        }
        // A number tagged that another station sold since the picker listed it: the line sells
        // none of the tagging, and the person tags again from what is in stock now.
        if (!gone.empty()) {
            std::string names;
            for (const auto& n : gone) names += (names.empty() ? "" : ", ") + n;
            message("Serial # " + names + " of Stock # " + rt::CLIP(DEC.StockNo) +
                    (gone.size() > 1 ? " are" : " is") + " no longer in stock: tag the numbers again.");
            if (Request == abc::Request::Insert) w.enable("?DEC:LABORBUTTON");
            clear_line();
            w.select(w.feq("?ITEMBUTTON"));
            return;
        }
        // The numbers picked are what the line holds; the description only prints them.
        if (!data::serials::hold(DEC, numbers)) {
            message("One line holds at most " + std::to_string(data::serials::capacity()) +
                    " characters of Serial #(s): tag fewer and sell the rest on another line.");
            clear_line();
            w.select(w.feq("?ITEMBUTTON"));
            return;
        }
        if (numbers.size() > 1) {
            // Two numbers A1 and A2 are added after the heading as " A1, A2." because the last
            // comma is turned into a full stop. The cut at 500 characters can lose only printed
            // text, since hold has already put the numbers in the line. A single number is not
            // repeated in the description.
            std::string text = rt::CLIP(DEC.DESCRIPTION) + " " + kSerialsHeading;
            for (const auto& n : numbers) text += " " + n + ",";
            text.back() = '.';
            DEC.DESCRIPTION = rt::SUB(text, 1, 500);
            w.disable("?DEC:SERIALNO");
        }
        // One unit per serial number.
        if (!numbers.empty()) DEC.QUANTITY = double(numbers.size());
        w.select(w.feq("?DEC:QUANTITY"));
    }

    // Empties the line but keeps what ties it to its invoice. Unlike a pick from the button, it
    // sets the quantity back to the setup's default, because the old one may have been counted
    // from serial numbers.
    void clear_line() {
        const DescriptionRecord keep = DEC;
        DEC = DescriptionRecord{};
        DEC.InvoiceNo = keep.InvoiceNo, DEC.RECORDNO = keep.RECORDNO, DEC.ItemNo = keep.ItemNo;
        DEC.CustomerNo = keep.CustomerNo, DEC.PONUMBER = keep.PONUMBER;
        DEC.QUANTITY = SET.QUANTITY;
        stock_copied_ = false;
    }

    // Checks the quantity against stock. Refusals return before quantity_checked_ is set, so the
    // corrected figure is checked again when it is entered. Labor lines have no stock and are left
    // out.
    void quantity_accepted() {
        if (quantity_checked_ || DEC.LABORBUTTON) return;
        auto& w = win();
        if (!blank(DEC.StockNo)) read_item();
        // STO may still hold another item when the read fails, so its number must match the
        // line's. The blank test keeps two empty numbers from counting as a known item.
        const bool known = !blank(STO.StockNo) && rt::CLIP(STO.StockNo) == rt::CLIP(DEC.StockNo);
        if (DEC.AUCTIONITEM) {
            // An auction item sells what is on hand and no more.
            if (!known && Request == abc::Request::Change) {
                message(
                    "This Item has been deleted from your Inventory.  No action "
                    "can be taken.");
                DEC.QUANTITY = opening_quantity();
                w.display();
                return;
            }
            // The line's stored quantity has already left stock, so it is added back on a change:
            // with 3 on hand and a line opened at 2, up to 5 can be sold.
            double available = STO.AmountInStock + (Request == abc::Request::Change ? opening_quantity() : 0);
            if (known && !INV.Quotes && item_tracked() && available < DEC.QUANTITY &&
                (Request == abc::Request::Change || !SET.ADDNEWITEMSTOSTOCK)) {
                message("The Quantity you entered (" + plain(DEC.QUANTITY) +
                        ") is greater than the Quantity on hand (" + plain(available) +
                        ").  You can only use the amount on hand!");
                // Stock can stand below zero; the line is then cut to 0 and not to a negative
                // quantity.
                DEC.QUANTITY = std::max(available, 0.0);
                w.display();
            }
            quantity_checked_ = true;
            return;
        }
        if (known && !INV.Quotes && item_tracked()) {
            // On a change the line's own quantity is still off the stock shown.
            double available = STO.AmountInStock + (Request == abc::Request::Change ? opening_quantity() : 0);
            // With both setup switches off the person may oversell after a question. With
            // overselling prohibited the next branch refuses outright. With only the new-item
            // switch on, neither applies and the quantity passes without a message.
            if (available < DEC.QUANTITY && !SET.PROHIBITESELLING && !SET.ADDNEWITEMSTOSTOCK) {
                int a = rt::MESSAGE("The Quantity you entered (" + plain(DEC.QUANTITY) +
                                        ") is greater than the Quantity on hand (" + plain(available) +
                                        ").  Do you wish to continue?",
                                    kTitle, rt::Icon::Question, rt::Button::Yes | rt::Button::No, rt::Button::No);
                if (a != rt::Button::Yes) {
                    DEC.QUANTITY = 0;
                    w.select(w.feq("?DEC:QUANTITY"));
                    return;
                }
            } else if (SET.PROHIBITESELLING && (available < DEC.QUANTITY || available - DEC.QUANTITY < STO.MinAmount)) {
                // The minimum must remain as well: with 10 available and a minimum of 3, a
                // quantity of 8 would leave 2 and is refused, while 7 leaves 3 and passes.
                message("You are trying to add a larger quantity then there is in stock!");
                DEC.QUANTITY = 0;
                w.select(w.feq("?DEC:QUANTITY"));
                return;
            }
        }
        quantity_checked_ = true;
    }

    // Reads the stored line through DEC itself, so the edited line is copied first and put back in
    // every case. The answer is 0 for a line not yet stored, one that cannot be read, or one whose
    // item has changed, since the old item's quantity says nothing about the new item's stock.
    double opening_quantity() {
        DescriptionRecord keep = DEC;
        double q = 0;
        DEC.RECORDNO = opening_record();
        if (opening_record() && data::access(data::FileId::DESCRIPTION)->TryFetch(DEC_RecordNo_Key) == Level::Benign &&
            rt::CLIP(DEC.StockNo) == rt::CLIP(keep.StockNo))
            q = DEC.QUANTITY;
        DEC = keep;
        return q;
    }

    // Ticking the box fills the line only when the description is blank, so text already entered
    // is not overwritten. labor_mode_ records that the line was filled this way, and unticking
    // empties it only then.
    void labor_box() {
        auto& w = win();
        if (DEC.LABORBUTTON && blank(DEC.DESCRIPTION)) {
            labor_mode_ = true;
            if (SET.TAXABLE) DEC.TAXABLE = DEC.GSTTAXABLE = 1;
            DEC.StockNo = SET.LABORCHARGESTRING;
            DEC.DESCRIPTION = SET.LABORGLOBALTEXT;
            // Starts from the last labor price, which Rules keeps in SET.LABORRATE while a labor
            // line is edited.
            DEC.PRICE = SET.LABORRATE;
            w.disable("?ITEMBUTTON");
            w.select(w.feq("?DEC:QUANTITY"));
        } else if (!DEC.LABORBUTTON && labor_mode_) {
            labor_mode_ = false;
            DEC.TAXABLE = DEC.GSTTAXABLE = 0;
            DEC.StockNo.clear();
            DEC.DESCRIPTION.clear();
            DEC.PRICE = 0;
            DEC.LABOR = 0;
            w.enable("?ITEMBUTTON");
            w.select(w.feq("?ITEMBUTTON"));
        }
    }

    std::string opening_stock_;
    double total_shown_ = 0;  // the Total Price shown: the parts shown, added (domain::shown_line_total)
    // Set in PrepareSave, where the person can still be asked, and acted on in PostLine, within
    // the posting.
    bool add_item_ = false;
    bool item_button_used_ = false, stock_copied_ = false, quantity_checked_ = false, labor_mode_ = false;
    std::string price_level_;
    // The exact price beside the text shown for it, in list order; rebuilt by fill_price_levels
    // and searched by price_chosen.
    std::vector<std::pair<double, std::string>> levels_;
};

// The initialiser is run for its effect: it enters the form under its upper-case name so that it
// can be started by name.
const bool registered = rt::register_procedure({"UPD:INVOICEDESCRIPTION", "", "", UPD_INVOICEDESCRIPTION});

}  // namespace

}  // namespace tables::sales

void UPD_INVOICEDESCRIPTION() {
    tables::sales::LineForm f;
    f.Execute();
}
