// The line form of a purchase order: one line added, changed or deleted, its item picked from
// stock (or made new), its amounts and taxes kept current, and its stock's on-order figures
// moved in the same transaction as the line is written.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tax/tax_system.h"
#include "domain/amounts.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/date.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/calls.h"
#include "tables/frame/document_line_form.h"
#include "postings/purchasing.h"
#include "tables/purchasing/windows.h"

namespace tables::purchasing {

using namespace postings::purchasing;

using abc::Level;

namespace {

// Built once, on the first call, and shared by later forms through the returned reference, so
// nothing that belongs to a single order or line may go in here.
const LineFormDecl<PurDescriptionRecord>& line_decl() {
    static const LineFormDecl<PurDescriptionRecord> d = [] {
        FormSpec f;
        f.procedure = "Upd:PurchaseOrderDescription";
        f.caption = "Update the PurDescription File";
        f.caption_insert = "Add Items to Purchase Order...";
        f.caption_change = "Change Items on Purchase Order...";
        f.file = data::FileId::PURDESCRIPTION;
        f.related = {data::FileId::SETUP};
        f.lookups = {data::FileId::STOCK};
        f.batch = true;
        f.tab_topics = {"idh_updpurchaseorderdescriptio.htm"};
        f.first_field = "?PUD:STOCKNO";
        f.buttons.ok_tip = "Save Purchase Order Item Information and Return...";
        return LineFormDecl<PurDescriptionRecord>{
            .layout = f, .stock_no = &PurDescriptionRecord::StockNo, .record_key = PUD_RecordNo_Key, .select_as = "PurchaseOrder"};
    }();
    return d;
}

// One per thread and longer-lived than any form object: the form gets its address, so what is left
// in it is still there when the next line form opens on the same thread.
thread_local PurDescriptionRecord line_history;

using rt::blank;

// Works directly on the global buffers PUD (the line) and PUR (its order). The controls, the
// amount rules and the postings share them, so whatever rereads either record during editing
// changes what gets saved.
class LineForm : public DocumentLineForm<PurDescriptionRecord, PurOrderRecord> {
public:
    LineForm() : DocumentLineForm(line_decl(), &line_history, PUD, PUR) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        // The GST and tax rows are declared hidden here; OnShow brings back those the tax system
        // calls for.
        return joined(
            std::vector<Item>{
                item_group(
                    "Select Items for Purchase Order...",
                    {
                        Field{"Part #:", "?PUD:PARTNO", PUD.PARTNO, "@s20"},
                        Memo{"Description:", "?PUD:DESCRIPTION", PUD.DESCRIPTION},
                        Field{"Package Size for PO (Unit):", "?PUD:PACKAGESIZEORDER", PUD.PACKAGESIZEORDER, "@s10"},
                        Field{"Weight:", "?PUD:WEIGHT", PUD.WEIGHT, "@n-15.2"},
                    }),
                Display{"Purchase Order #:", "?PUD:PURORDERNO", PUD.PurOrderNo, "@n08b"},
                Display{"Item #:", "?PUD:ITEMNO", PUD.ItemNo, "@n3"},
                Field{"Cost:", "?PUD:COST", PUD.COST, "@n-17.5"},
            },
            amount_items({.percent = "?PERCENTSIGN",
                          .discount_picture = "@n-15.2",
                          .tax_picture = "@n-12.4",
                          .gst_hidden = true,
                          .tax_hidden = true}),
            std::vector<Item>{Display{"Total Cost:", "?PUD:AMOUNTWITHTAX", PUD.AMOUNTWITHTAX, "@n-15.2"}});
    }

    // Copies the order's parties into the new line, so PUR must already hold the right order when
    // a line is added.
    void PrimeFields() override {
        PUD.PurOrderNo = PUR.POrderNo;
        PUD.Vendor = rt::CLIP(PUR.Vendor);
        PUD.ACCOUNTNO = rt::CLIP(PUR.AccountNo);
        PUD.CUSTOMERNO = rt::CLIP(PUR.CustomerNo);
        PUD.JOBORDERNO = rt::CLIP(PUR.JobOrderNo);
        PUD.QUANTITY = SET.QUANTITY;
        // The next line of a batch has its number from the numbering that holds its place.
        if (PUD.ItemNo == 0) PUD.ItemNo = next_item_no();
        // Cleared for each line primed; left set, it would stop AfterAccepted from looking up a
        // typed stock number on the next line.
        item_button_used_ = false;
    }

    void OnShow() override {
        auto& w = win();
        // The tax system decides which rows appear and what they are called. With purchase taxes
        // off in the setup, or with system Other, the rows stay hidden as declared.
        const data::TaxSystemInfo& tax = data::tax_info(SET.DISPLAYTAXTYPE);
        if (SET.TAXPURCHASEORDER && tax.system != data::TaxSystem::Other) {
            // The taxable boxes have no prompt of their own; the taxes show with theirs.
            w.unhide("?PUD:TAXABLE");
            show_row("?PUD:TAX", true);
            if (tax.gst) {
                w.unhide("?PUD:GSTTAXABLE");
                show_row("?PUD:GST", true);
            }
            if (tax.county_city) {
                show_row("?PUD:COUNTYTAX", true);
                show_row("?PUD:CITYTAX", true);
            } else {
                w.set_text("?PUD:TAXABLE", std::string(tax.tax_caption) + " Taxable");
                w.set_text("?PUD:TAX:PROMPT", std::string(tax.tax_caption) + ":");
            }
            if (tax.tax_in_price) show_row("?PUD:AMOUNT", false);
        }
        // A line discount and an order discount exclude each other.
        if (PUR.VENDORDISCOUNT != 0)
            for (const char* c : {"?PUD:LINEITEMDISCOUNT:PROMPT", "?PUD:LINEITEMDISCOUNT", "?PERCENTSIGN"})
                w.disable(c);
        w.display();
    }

    // Needs the order's vendor in VEN as well as the line, order and setup, so it must run again
    // after a change to any of the amounts' inputs.
    void Rules() override { discounted_ = domain::order_line_amounts(PUD, PUR, VEN, SET); }

    void AfterAccepted(int f) override {
        auto& w = win();
        if (accept_all_) return;  // the save's pass over the fields picks no item again
        // Only a new line looks up a typed number. A hit fills the line; a miss opens the picker,
        // unless the setup lets new items into stock, when the number stays as typed and
        // PrepareSave asks about it.
        if (f == w.feq("?PUD:STOCKNO") && Request == abc::Request::Insert && !item_button_used_ &&
            !blank(PUD.StockNo)) {
            if (read_item()) {
                copy_item(false, false);
            } else if (!SET.ADDNEWITEMSTOSTOCK) {
                pick_item(false);
            }
        } else if (f == w.feq("?ITEMBUTTON")) {
            // Set before the picker opens, so it holds even if nothing is picked: from here on,
            // accepting the stock number again does not look it up.
            item_button_used_ = true;
            pick_item(true);
        }
    }

    Level TakeEvent() override {
        auto& w = win();
        // Entering the quantity: the part and the stock number are asked for first.
        if (w.event() == rt::Event::Selected && w.field() == w.feq("?PUD:QUANTITY") && w.is_open()) {
            // One message at a time, part number first. Focus goes back to the missing field, and
            // the event still reaches the frame below.
            if (blank(PUD.PARTNO)) {
                rt::MESSAGE("You must enter a Part # for the Purchase Order!", "Whoops...");
                w.select(w.feq("?PUD:PARTNO"));
            } else if (blank(PUD.StockNo)) {
                rt::MESSAGE("You must enter a Stock # for the Purchase Order!", "Whoops...");
                w.select(w.feq("?PUD:STOCKNO"));
            }
        }
        return FormFrame::TakeEvent();
    }

    // A new item this line added to stock may go with it.
    Failure DeleteLine() override {
        // Stays empty unless the line created the item, no other line or record uses it and the
        // user answers Yes; No is the default. The question comes before the delete is started.
        std::set<std::string> drop;
        if (PUD.NEWITEM && new_item_unused(PUD.StockNo, PUD.RECORDNO) &&
            rt::MESSAGE("The stock item " + rt::CLIP(PUD.StockNo) +
                            " was added to the Inventory by this line and nothing "
                            "else uses it.  Do you wish to "
                            "delete it from the Inventory too?",
                        "Excuse me...", rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                        rt::Button::No) == rt::Button::Yes)
            drop.insert(rt::CLIP(PUD.StockNo));
        return delete_order_line(PUD.RECORDNO, drop, held());
    }

    bool PrepareSave() override {
        // Amounts are worked out once more, then the header's date, month, rep and number are
        // copied again, so a changed line also follows the order as it now stands.
        Rules();
        PUD.Date = PUR.Date;
        PUD.MONTH = rt::MONTH(PUR.Date);
        PUD.SALESNO = rt::CLIP(PUR.SalesmanNo);
        PUD.PurOrderNo = PUR.POrderNo;
        // Reset on every save, or a Yes given for one line would still be in force when PostLine
        // handles the next.
        create_ = false;
        if (Request == abc::Request::Insert && !blank(PUD.StockNo)) {
            // The line is put aside around the lookup and restored afterwards, so what is saved is
            // what was typed, whatever read_item does to PUD.
            const PurDescriptionRecord typed = PUD;
            const bool known = read_item();
            PUD = typed;
            // The question is asked only when the lookup missed. Either answer lets the save go
            // on; it only decides whether PostLine is told to create the item.
            create_ = !known && rt::MESSAGE(
                                    "This item is not in your Inventory.  Do "
                                    "you wish to add it to the "
                                    "Inventory now?",
                                    "Excuse me...", rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                                    rt::Button::No) == rt::Button::Yes;
        }
        return true;
    }

    bool WithPostedFiles(const std::function<void(const std::vector<rt::file::File*>&)>& post) override {
        // Constructed before the callback and destroyed after it returns, so it spans the whole of
        // the posting.
        OrderFiles files;
        post(order_files());
        return true;
    }

    // The stock's on-order figures (and a new item) move with the line.
    Failure PostLine(int32_t stored) override { return post_line_stock(stored, PUD, PUR, create_, held()); }

private:
    int32_t next_item_no() {
        const auto lines = order_lines(PUR.POrderNo);
        return lines.empty() ? 1 : lines.back().ItemNo + 1;
    }

    void pick_item(bool from_button) {
        // What is on the screen goes into the record first, so the picker and the copy work on the
        // current entries. If nothing is picked, the line is left alone.
        Update();
        if (picked_item()) copy_item(!from_button, from_button);
    }

    // The chosen item into the line; `picked_after_typing`: from the picker after a typed number.
    void copy_item(bool picked_after_typing, bool from_button) {
        auto& w = win();
        const std::string offered = rt::CLIP(SET.USESHORTDESCRIPTIONPO ? STO.ShortDescription : STO.Description);
        PUD.CATAGORY = rt::CLIP(STO.Catagory);
        PUD.SUBCATAGORY = rt::CLIP(STO.SubCatagory);
        PUD.PACKAGESIZE = rt::CLIP(STO.PackageSize);
        PUD.PACKAGESIZEORDER = rt::CLIP(STO.PackageSizeOrder);
        PUD.PARTNO = rt::CLIP(STO.PartNo);
        PUD.StockNo = rt::CLIP(STO.StockNo);
        PUD.WEIGHT = STO.Weight;
        // A description typed by hand survives when the typed stock number is found directly, as
        // both flags are then false. An item chosen from the picker replaces it.
        if (blank(PUD.DESCRIPTION) || ((picked_after_typing || from_button) && rt::CLIP(PUD.DESCRIPTION) != offered))
            PUD.DESCRIPTION = offered;
        // With 12.50 typed and 10.00 in stock, a typed number keeps 12.50, while the item button
        // sets 10.00.
        if (PUD.COST == 0 || from_button) PUD.COST = STO.Cost;
        // Back-ordered stock suggests the quantity only while it is zero: 8 back-ordered gives 8,
        // but a default quantity of 1 from the setup stays 1.
        if (STO.AmountBackOrdered != 0 && PUD.QUANTITY == 0) PUD.QUANTITY = STO.AmountBackOrdered;
        // Only the picker opened by an unknown typed number brings the item's own vendor;
        // otherwise the line keeps the one it had from the order.
        if (picked_after_typing) {
            PUD.Vendor = rt::CLIP(STO.Vendor);
            PUD.ACCOUNTNO = rt::CLIP(STO.AccountNo);
        }
        PUD.GSTTAXABLE = STO.GST;
        PUD.TAXABLE = STO.Taxable;
        GLO.STARTDATE = STO.BackOrderDate;
        // Must follow the cost, quantity and taxable flags set above, and precede the display, or
        // the screen would show amounts for the old item.
        Rules();
        w.display();
        w.select(w.feq("?PUD:QUANTITY"));
    }

    // create_ carries the user's answer from PrepareSave to PostLine, so those two must run in
    // that order for each line.
    bool item_button_used_ = false, create_ = false;
};

// The variable exists so that the registration runs during static initialization; the procedure
// can then be started by name.
const bool registered = rt::register_procedure({"UPD:PURCHASEORDERDESCRIPTION", "", "", UPD_PURCHASEORDERDESCRIPTION});

}  // namespace

}  // namespace tables::purchasing

void UPD_PURCHASEORDERDESCRIPTION() {
    tables::purchasing::LineForm f;
    f.Execute();
}
