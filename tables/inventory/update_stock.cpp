// The stock form.
#include "data/routines/new_records.h"
#include "tables/inventory/update_stock.h"
#include "data/tax/tax_system.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/dictionary/totals.h"
#include "data/globals/globals.h"
#include "platform/abc/data/record.h"
#include "platform/abc/data/transaction.h"
#include "platform/abc/data/write.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/numbers.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/dialogs.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "platform/upgrade/kit.h"
#include "postings/inventory.h"
#include "tables/frame/calls.h"
#include "tables/frame/form_frame.h"
#include "tables/inventory/inventory.h"

namespace tables::inventory {

using abc::Level;
using rt::ui::ControlKind;

double average_cost(double on_hand, double old_cost, double added, double new_cost) {
    if (on_hand > 0 && added > 0) return (on_hand * old_cost + added * new_cost) / (on_hand + added);
    if (on_hand <= 0) return new_cost;
    return old_cost;
}

double marked_up_price(double cost, double markup_percent) {
    return rt::ROUND(cost * markup_percent / 100, 0.01) + cost;
}

namespace {

const char* const kCategoryGroup = "INVENTORY";

const FormSpec& form_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:Inventory";
        f.caption = "Update Inventory Items...";
        f.caption_insert = "Add an Inventory Item...";
        f.caption_change = "Change an Inventory Item...";
        f.file = data::FileId::STOCK;
        f.related = {data::FileId::CATEGORY, data::FileId::SERIALNO, data::FileId::SETUP};
        f.lookups = {data::FileId::STSTREND, data::FileId::SPECIAL, data::FileId::TOTALINV};
        f.batch = true;
        f.cancel_asks = false;
        f.tab_topics = {"idh_updinventory.htm"};
        f.first_field = "?STO:DISCONTINUEITEM";
        f.buttons.ok_text = "Ok";
        f.buttons.ok_tip = "Save Inventory Item and Return...";
        f.buttons.help_tip = "Display Help Window...";
        return f;
    }();
    return s;
}

thread_local StockRecord history;

std::string clip(const std::string& s) { return rt::CLIP(s); }

std::string picture_or(const std::string& picture, const char* fallback) {
    std::string p = rt::CLIP(picture);
    return p.empty() ? fallback : p;
}

// A check box over a one-character marker field ("D", "S"): checked when it holds the marker.
form::Item marker_check(std::string name, std::string text, std::string& field, const char* mark) {
    form::Item i;
    i.kind = ControlKind::Check;
    i.name = std::move(name);
    i.text = std::move(text);
    i.use.get = [&field] { return rt::CLIP(field); };
    i.use.set = [&field, mark](const std::string& v) {
        field = v == "1" ? mark : "";
        return true;
    };
    return i;
}

form::Item image(std::string name) {
    form::Item i;
    i.kind = ControlKind::Image;
    i.name = std::move(name);
    return i;
}

// The category and sub-category forms of the lookup lists, reached by their exported names.
void add_category() { call_by_name("UPD:SMLCATEGORY"); }
void add_subcategory() {
    // The sub-category form takes its category from the CATEGORY buffer.
    CAT.PreCategoryFull = kCategoryGroup;
    CAT.CATEGORYNAME = clip(STO.Catagory);
    SCA.CATEGORY = clip(STO.Catagory);
    call_by_name("UPD:SUBCATEGORY");
}

// Controls a special item keeps disabled (each with its prompt).
const char* const kNotForKits[] = {"?VENDORBUTTON",       "?STO:VENDOR",           "?STO:MANUFACTUR",
                                   "?STO:PARTNO",         "?SERIALNOBUTTON",       "?STO:AUCTIONITEM",
                                   "?STO:INVENTORYMARKUP", "?STO:DONOTTRACKSTOCK", "?STO:PACKAGESIZEORDER",
                                   "?STO:MINAMOUNT",      "?STO:MAXAMOUNT",        "?GROUP2",
                                   "?STO:BACKORDERED",    "?STO:AMOUNTBACKORDERED", "?STO:BACKORDERAMOUNT",
                                   "?STO:BACKORDERDATE",  "?STO:PORDERNO"};

using postings::inventory::Receipt;

using abc::failure_of;
using abc::WriteFailure;

class StockForm : public FormFrame {
public:
    StockForm() : FormFrame(form_spec(), &history) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        LookupList categories{.file = data::FileId::CATEGORY,
                              .order = &CAT_PreCategoryFull_Key,
                              .format = "80L(2)@s20@",
                              .columns = {rt::ui::bind(CAT.CATEGORYNAME)},
                              .update = add_category,
                              .filter = [] { return rt::equal_nocase(rt::CLIP(CAT.PreCategoryFull), kCategoryGroup); }};
        LookupList subcategories{.file = data::FileId::SCATEGORY,
                                 .order = &SCA_SubCategory_Key,
                                 .format = "80L(2)@s20@",
                                 .columns = {rt::ui::bind(SCA.SUBCATEGORY)},
                                 .update = add_subcategory,
                                 .filter = [] {
                                     return !clip(STO.Catagory).empty() &&
                                            rt::equal_nocase(rt::CLIP(SCA.CATEGORY), rt::CLIP(STO.Catagory));
                                 }};
        Item label_price;
        label_price.kind = ControlKind::DropList;
        label_price.name = "?STO:LABELPRICE";
        label_price.prompt = "Select a Price for Printing Inventory Labels:";
        label_price.use = rt::ui::bind(STO.LabelPrice);
        label_price.picture = "@n-13.3";
        auto price = [](int n, std::string& name, double& value) -> std::vector<Item> {
            std::string suffix = n == 1 ? "" : std::to_string(n);
            return {Field{"", "?STO:PRICE" + std::to_string(n), name, "@s10"},
                    Field{"", "?STO:RETAIL" + suffix, value, "@n-13.3"}};
        };
        std::vector<Item> prices;
        std::string* names[] = {&STO.Price1, &STO.Price2, &STO.Price3, &STO.Price4, &STO.Price5, &STO.Price6};
        double* values[] = {&STO.Retail, &STO.Retail2, &STO.Retail3, &STO.Retail4, &STO.Retail5, &STO.Retail6};
        for (int n = 1; n <= 6; ++n)
            for (auto& i : price(n, *names[n - 1], *values[n - 1])) prices.push_back(std::move(i));
        Group price_group{"?PRICEGROUP", "Prices", std::move(prices)};
        // clang-format off
        return {Sheet{"?CURRENTTAB", {
            Tab{"?TAB1", "I&nventory", "Inventory Description...", {
                marker_check("?STO:DISCONTINUEITEM", " Item is Discontinued.", STO.DiscontinueItem, "D"),
                Field{"Date Item Added to Inventory:", "?STO:DATEADDED", STO.DateAdded, "@d02"},
                marker_check("?STO:SPECIALITEM", " Tag this Item as a Special Item.", STO.SPECIALITEM, "S"),
                Button{"?VENDORBUTTON", "&Vendor", "Select Vendor from Vendor List..."},
                Field{"", "?STO:VENDOR", STO.Vendor, "@s40"},
                Lookup{"Category:", "?STO:CATAGORY", STO.Catagory, categories},
                Lookup{"Sub Category:", "?STO:SUBCATAGORY", STO.SubCatagory, subcategories},
                Field{"Manufacture:", "?STO:MANUFACTUR", STO.Manufactur, "@s20"},
                Field{"Part #:", "?STO:PARTNO", STO.PartNo, "@s20"},
                Field{"Stock #:", "?STO:STOCKNO", STO.StockNo, "@s20"},
                Field{"Items Location:", "?STO:LOCATION", STO.Location, "@s10"},
                Field{"Short Description:", "?STO:SHORTDESCRIPTION", STO.ShortDescription, "@s50"},
                Memo{"Description:", "?STO:DESCRIPTION", STO.Description},
                Check{"?STO:TAXABLE", " Taxable Item", STO.Taxable},
                Check{"?STO:GST", " GST Taxable", STO.GST}.hidden(),
                Check{"?STO:INVENTORYMARKUP", " Auto MarkUp", STO.INVENTORYMARKUP},
                Check{"?STO:AUCTIONITEM", " Auction Item", STO.AuctionItem},
                Button{"?SPECIALITEMSLISTBUTTON", "Special &Item", "Add Items to the Special Item..."},
                Button{"?SERIALNOBUTTON", "S&erial #'s", "Add Serial #'s for Item..."},
                Group{"?GROUP1", "", {image("?IMAGE1")}},
                Button{"?LOOKUPFILE", "&Add Item Image", "Select Image for Inventory Item..."},
                Button{"?LARGEVIEWBUTTON", "Display &Larger", "Display Larger View of Item Image..."},
                Check{"?STO:DONOTTRACKSTOCK", " Do Not keep track of Items on Hand for this Item.", STO.DoNotTrackStock},
                Field{"Purchase Order Package Size:", "?STO:PACKAGESIZEORDER", STO.PackageSizeOrder, "@s10"},
                Field{"Unit (Sell):", "?STO:PACKAGESIZE", STO.PackageSize, "@s10"},
                Field{"Minimum On-Hand:", "?STO:MINAMOUNT", STO.MinAmount, "@n-12.2"},
                Field{"Maximum On-Hand:", "?STO:MAXAMOUNT", STO.MaxAmount, "@n-12.2"},
                Field{"Add Items:", "?ADDITEMS", add_items_, "@n-12.2"},
                Field{"Amount On-Hand:", "?STO:AMOUNTINSTOCK", STO.AmountInStock, "@n-12.2"},
                Field{"Single Item Weight:", "?STO:WEIGHT", STO.Weight, "@n12.2b"},
            }},
            Tab{"?TAB2", "Cost/Pr&ice/BackOrder ", "Enter Cost/Price & Backorder Information...", {
                Field{"Old Cost:", "?OLDCOST", old_cost_, "@n-13.3"}.hidden(),
                Field{"New Cost:", "?NEWCOST", new_cost_, "@n-13.3"}.hidden(),
                Field{"Item Cost:", "?STO:COST", STO.Cost, "@n-13.3"},
                std::move(price_group),
                std::move(label_price),
                Group{"?GROUP2", "BackOrder Information", {
                    Check{"?STO:BACKORDERED", " Item is on Back Order.", STO.BackOrdered},
                    Field{"Amount to Back Order:", "?STO:AMOUNTBACKORDERED", STO.AmountBackOrdered, "@n-12.2"},
                    Field{"Total amount on Order:", "?STO:BACKORDERAMOUNT", STO.BackOrderAmount, "@n-12.2"},
                    Field{"Last Date Items Ordered:", "?STO:BACKORDERDATE", STO.BackOrderDate, "@d02"},
                    Field{"Purchase Order #:", "?STO:PORDERNO", STO.POrderNo, "@n06b"},
                }},
                Memo{"Comments:", "?STO:COMMENTS", STO.Comments},
            }},
        }}};
        // clang-format on
    }

    Level Init() override {
        copying_ = GLO.COPYFLAG == 1;
        GLO.COPYFLAG = 0;
        // The receipts file through the kit's guarded open first, so an older file is brought up
        // to date (and a newer one refused) before the form writes to it.
        if (!STSTREND.is_open()) {
            upgrade::ds_FileOpen(STSTREND, rt::file::mode::Shared);
            if (STSTREND.is_open()) rt::file::CLOSE(STSTREND);
            rt::CLEARERROR();
        }
        GLO.CATEGORY = kCategoryGroup;
        Level l = FormFrame::Init();
        // The discontinued box is disabled for a new item: each new item of a batch starts on
        // its stock number instead.
        if (l == Level::Benign && Request == abc::Request::Insert) FirstField = win().feq("?STO:STOCKNO");
        return l;
    }

    void PrimeFields() override {
        read_setup();
        data::prime_new_record(data::FileId::STOCK);
        start_item();
        if (setup_found_) rebuild_label_prices(-1);
    }

    void OnShow() override {
        auto& w = win();
        read_setup();
        if (Request == abc::Request::Change || Request == abc::Request::View) {
            start_item();
            if (Request == abc::Request::Change) keep_own_categories();
        }
        std::string quantity = picture_or(GLO.CURRENCYNAME2, "@n-12.2");
        for (const char* c : {"?STO:AMOUNTINSTOCK", "?ADDITEMS", "?STO:MINAMOUNT", "?STO:MAXAMOUNT",
                              "?STO:AMOUNTBACKORDERED"})
            w.set_picture(c, quantity);
        std::string money = picture_or(GLO.CURRENCYNAME5, "@n-13.3");
        for (const char* c : {"?STO:COST", "?OLDCOST", "?NEWCOST", "?STO:RETAIL", "?STO:RETAIL2", "?STO:RETAIL3",
                              "?STO:RETAIL4", "?STO:RETAIL5", "?STO:RETAIL6", "?STO:LABELPRICE"})
            w.set_picture(c, money);
        std::string date = picture_or(GLO.DATENAME, "@d02");
        w.set_picture("?STO:DATEADDED", date);
        w.set_picture("?STO:BACKORDERDATE", date);
        default_price_names();
        rebuild_label_prices(-1);
        tax_wording();
        if (Request == abc::Request::Insert) w.disable("?STO:DISCONTINUEITEM");
        // Back ordered and on order are what the invoices' lines and the open orders leave: shown,
        // moved by their postings.
        for (const char* c : {"?STO:AMOUNTBACKORDERED", "?STO:BACKORDERAMOUNT"}) w.set_readonly(w.feq(c), true);
        fill_lookups();
    }

    Level TakeWindowEvent() override {
        Level l = FormFrame::TakeWindowEvent();
        // A change opens ready to receive stock.
        if (win().event() == rt::Event::OpenWindow && Request == abc::Request::Change && !discontinued())
            win().select(win().feq("?ADDITEMS"));
        return l;
    }

    void Rules() override {
        state_rules();
        if (SET.USEAVERAGECOST) average_cost_rules();
        else for (const char* c : {"?OLDCOST", "?NEWCOST"}) show_row(c, false);
        if (SET.INVENTORYMARKUP > 0 && STO.INVENTORYMARKUP && STO.Cost > 0)
            STO.Retail = marked_up_price(STO.Cost, SET.INVENTORYMARKUP);
        for (int i = 0; i < 6; ++i)
            if (*prices()[i] != seen_prices_[i]) {
                rebuild_label_prices(i);
                break;
            }
    }

    void AfterAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?ADDITEMS")) {
            // Without average cost a received quantity goes on hand at once; with it, it waits
            // for its cost.
            if (!SET.USEAVERAGECOST && add_items_ != 0) {
                STO.AmountInStock += add_items_;  // shown, never stored
                if (add_items_ > 0) receipts_.push_back({add_items_, rt::TODAY()});
                add_items_ = 0;
            }
        } else if (f == w.feq("?STO:CATAGORY")) {
            fill_lookups();
        } else if (f == w.feq("?VENDORBUTTON")) {
            pick_vendor();
        } else if (f == w.feq("?SPECIALITEMSLISTBUTTON")) {
            Update();
            if (clip(STO.StockNo).empty()) {
                rt::MESSAGE("You must enter a Stock Number before you can add Items to this list.", "Whoops!...",
                            rt::Icon::Asterisk);
                w.select(w.feq("?STO:STOCKNO"));
                return;
            }
            GLO.STOCKNO = clip(STO.StockNo);
            GLO.TESTDATA = 1;
            start_by_name("BRW:INVENTORYSPECIALITEM");
            w.display();
            w.select(w.feq("?ADDITEMS"));
        } else if (f == w.feq("?SERIALNOBUTTON")) {
            Update();
            serial_numbers();
        } else if (f == w.feq("?LOOKUPFILE")) {
            Update();
            choose_picture();
        } else if (f == w.feq("?LARGEVIEWBUTTON")) {
            Update();
            call_by_name("WIN:VIEWLARGERIMAGE");
            w.display();
        } else if (f == w.feq("?OK")) {
            Update();
            if (clip(STO.StockNo).empty()) {
                rt::MESSAGE("Please enter a Stock # before saving the Inventory Item!", "Pardon me...",
                            rt::Icon::Asterisk);
                w.select(w.feq("?STO:STOCKNO"));
            }
            STO.Picture = clip(STO.ItemPicture).empty() ? "" : "I";
            if (Request != abc::Request::View) {
                w.set_text("?CANCEL", "&Close");
                w.set_tip("?CANCEL", "Close and Return...");
            }
        }
    }

    // The item goes with its components, serial numbers and the item count, in one transaction.
    Level PrimeUpdate() override {
        if (Request != abc::Request::Delete || DeleteAction == abc::DeleteAction::None)
            return FormFrame::PrimeUpdate();
        Response = abc::Response::Cancelled;
        if (Primary->Me->Throw(abc::Msg::ConfirmDelete) != Level::Benign) return Level::Notify;
        if (delete_stock_item(Errors, clip(STO.StockNo), true) == DeleteResult::Deleted)
            Response = abc::Response::Completed;
        return Level::Notify;
    }

    // The item, its receipts, its kit's components and the item count: one transaction.
    Level TakeCompleted() override {
        if (Request != abc::Request::Insert && Request != abc::Request::Change) return FormFrame::TakeCompleted();
        Update();
        STO.Picture = clip(STO.ItemPicture).empty() ? "" : "I";
        const StockRecord item = STO;
        const std::vector<Receipt> receipts = receipts_;
        // The form writes the item with its stock figures as stored; what was received, typed or
        // built on it is posted as the units it adds.
        const bool inserting = Request == abc::Request::Insert;
        // The batch's next item starts from what the browse prepared; after a copy that is the
        // copy again, its stock number taken once it is saved: the next item starts blank, as
        // after Add.
        if (inserting && copying_) prepared_ = abc::RecordCopy(data::access(data::FileId::STOCK)->decl());
        StockRecord figures = opened_;
        figures.AmountInStock = inserting ? 0 : opening_on_hand_;  // shown, never stored
        if (inserting) postings::inventory::start_copy(figures);
        const double added = STO.AmountInStock - figures.AmountInStock;
        const rt::file::Position stored_before = last_stored_;
        const bool batch_before = batch_stored_;
        std::optional<WriteFailure> failure;
        Level l = Level::Notify;
        bool stored = false, committed = false;
        {
            abc::Transaction tx(Errors, {&STOCK, &STSTREND, &SPECIAL, &TOTALINV});
            if (!tx) return Level::Notify;
            if (Request == abc::Request::Change && !take_listed_cost()) return Level::Notify;
            postings::inventory::keep_figures(STO, figures);
            // Serial numbers left under a new stock number join the item's: counted again when first needed.
            if (Request == abc::Request::Change && !rt::equal_nocase(clip(STO.StockNo), clip(opened_.StockNo)))
                STO.SerialNoCounted = 0;
            l = FormFrame::TakeCompleted();
            stored = inserting ? last_stored_ != 0 && last_stored_ != stored_before
                               : Response == abc::Response::Completed;
            if (!stored) postings::inventory::keep_figures(STO, item);  // the form shows what it showed
            if (stored) {
                failure = postings::inventory::save_item(inserting ? std::nullopt : std::optional<StockRecord>(figures),
                                                         item.StockNo, added, receipts);
                committed = !failure && tx.commit();
            }
        }
        if (committed) {
            if (inserting) receipts_.clear();  // the next item starts with none (PrimeFields did it too)
            return l;
        }
        if (stored) {
            // Nothing was written after all: the form shows the item again, as it was at OK.
            STO = item;
            receipts_ = receipts;
            Response = 0;
            last_stored_ = stored_before;
            batch_stored_ = batch_before;
            if (inserting) opening_on_hand_ = 0;
            win().display();
            if (failure) failure->report();
            if (FirstField) win().select(FirstField);
        }
        return Level::Notify;
    }

    void OnClosing() override {
        GLO.TESTDATA = 0;
        GLO.STOCKNO = "";
        GLO.CATEGORY = "";
    }

private:
    std::array<double*, 6> prices() {
        return {&STO.Retail, &STO.Retail2, &STO.Retail3, &STO.Retail4, &STO.Retail5, &STO.Retail6};
    }

    bool discontinued() const { return clip(STO.DiscontinueItem) == "D"; }

    // SETUP record 1 into the buffer; a missing one leaves the buffer as it was.
    void read_setup() {
        auto* setup = data::access(data::FileId::SETUP);
        int saved = setup->SaveBuffer();
        SET.RECORDNO = 1;
        setup_found_ = setup->TryFetch(SET_RecordNo_Key) == Level::Benign;
        setup->RestoreBuffer(saved, !setup_found_);
    }

    // What a new, changed or viewed item starts with.
    void start_item() {
        add_items_ = 0;
        new_cost_ = 0;
        old_cost_ = Request == abc::Request::Insert ? 0 : STO.Cost;
        opened_ = STO;
        opening_on_hand_ = STO.AmountInStock;
        opening_serials_ = STO.SerialNoHistory;
        receipts_.clear();
        for (int i = 0; i < 6; ++i) seen_prices_[i] = *prices()[i];
    }

    void default_price_names() {
        std::string* names[] = {&STO.Price1, &STO.Price2, &STO.Price3, &STO.Price4, &STO.Price5, &STO.Price6};
        const std::string* setup[] = {&SET.PRICE1, &SET.PRICE2, &SET.PRICE3, &SET.PRICE4, &SET.PRICE5, &SET.PRICE6};
        for (int i = 0; i < 6; ++i)
            if (clip(*names[i]).empty() && !clip(*setup[i]).empty()) *names[i] = clip(*setup[i]);
    }

    // The label price is one of the six prices: it follows an edited price it was equal to, and
    // an unset one (0) takes the first price that is not 0.
    void rebuild_label_prices(int edited) {
        auto p = prices();
        if (edited >= 0 && seen_prices_[edited] != 0 && STO.LabelPrice == seen_prices_[edited])
            STO.LabelPrice = *p[edited];
        if (STO.LabelPrice == 0)
            for (double* v : p)
                if (*v != 0) {
                    STO.LabelPrice = *v;
                    break;
                }
        for (int i = 0; i < 6; ++i) seen_prices_[i] = *p[i];
        auto& w = win();
        int f = w.feq("?STO:LABELPRICE");
        std::string picture = w.control(f)->picture;
        std::string choices;
        for (double* v : p) {
            if (!choices.empty()) choices += "|";
            choices += rt::ui::format_value(rt::number_text(*v), picture, true);
        }
        w.from(f, choices);
        w.display(f);
    }

    void tax_wording() {
        auto& w = win();
        const data::TaxSystem tax = data::tax_system(SET.DISPLAYTAXTYPE);
        w.hide("?STO:GST");
        if (tax == data::TaxSystem::CanadianGstPst) {
            w.set_text("?STO:TAXABLE", "PST Taxable");
            w.unhide("?STO:GST");
        } else if (tax == data::TaxSystem::CanadianHst) {
            w.set_text("?STO:TAXABLE", "HST Taxable");
        } else if (tax == data::TaxSystem::European) {
            w.set_text("?STO:TAXABLE", "VAT Taxable");
        } else if (tax == data::TaxSystem::International || tax == data::TaxSystem::Australia) {
            w.set_text("?STO:TAXABLE", "GST Taxable");
        }
    }

    // The item's own category and sub-category are always in the lists.
    void keep_own_categories() {
        auto* cats = data::access(data::FileId::CATEGORY);
        if (!clip(STO.Catagory).empty()) {
            int saved = cats->SaveBuffer();
            CAT.PreCategoryFull = kCategoryGroup;
            CAT.CATEGORYNAME = clip(STO.Catagory);
            if (cats->TryFetch(CAT_PreCategoryFull_Key) != Level::Benign) {
                cats->decl().clear_record(cats->Buffer());
                if (cats->TryPrimeAutoInc() == Level::Benign) {
                    CAT.PreCategoryFull = kCategoryGroup;
                    CAT.CATEGORYNAME = clip(STO.Catagory);
                    if (cats->TryInsert() != Level::Benign) cats->CancelAutoInc();
                }
            }
            cats->RestoreBuffer(saved);
        }
        if (!clip(STO.SubCatagory).empty()) {
            auto* subs = data::access(data::FileId::SCATEGORY);
            int saved = subs->SaveBuffer();
            SCA.CATEGORY = clip(STO.Catagory);
            SCA.SUBCATEGORY = clip(STO.SubCatagory);
            if (subs->TryFetch(SCA_SubCategory_Key) != Level::Benign) {
                SCA.CATEGORY = clip(STO.Catagory);
                SCA.SUBCATEGORY = clip(STO.SubCatagory);
                subs->TryInsert();
            }
            subs->RestoreBuffer(saved);
        }
        rt::CLEARERROR();
    }

    // A control and its prompt, when it has one.
    void set_disabled_row(const std::string& name, bool disabled) {
        if (int prompt = win().optional_feq(name + ":PROMPT")) win().set_disabled(prompt, disabled);
        win().set_disabled(win().feq(name), disabled);
    }

    // Which controls an item may change, by its state; worked out anew at every event.
    void state_rules() {
        auto& w = win();
        const int first = w.feq("?STO:DATEADDED:PROMPT"), last = w.feq("?STO:COMMENTS");
        const bool off = discontinued();
        for (int f = first; f <= last; ++f) {
            auto kind = w.control(f)->kind;
            if (kind != ControlKind::Sheet && kind != ControlKind::Tab) w.set_disabled(f, off);
        }
        if (off) return;
        if (!clip(STO.ItemPicture).empty()) {
            w.set_text("?IMAGE1", clip(STO.ItemPicture));
        } else {
            w.set_text("?IMAGE1", "");
            w.disable("?LARGEVIEWBUTTON");
        }
        if (clip(STO.SPECIALITEM) == "S") {
            STO.Vendor.clear();
            STO.AccountNo.clear();
            STO.Manufactur.clear();
            STO.PartNo.clear();
            STO.AuctionItem = 0;
            STO.INVENTORYMARKUP = 0;
            STO.DoNotTrackStock = 0;
            STO.BackOrdered = 0;
            STO.BackOrderDate = 0;
            STO.POrderNo = 0;
            STO.MinAmount = 0;
            STO.MaxAmount = 0;
            // Back ordered and on order stay what the postings leave: a kit sold short owes its units.
            for (const char* c : kNotForKits) set_disabled_row(c, true);
        } else {
            w.disable("?SPECIALITEMSLISTBUTTON");
            if (!clip(GLO.VENDORNAME).empty()) {
                STO.Vendor = clip(GLO.VENDORNAME);
                STO.AccountNo = clip(GLO.VENDORACCOUNTNO);
                w.disable("?VENDORBUTTON");
                w.disable("?STO:VENDOR");
            }
            // Serial numbers count the stock of an item that tracks it; an item that does not
            // track its stock has no amounts.
            if (STO.SerialNoHistory && !STO.DoNotTrackStock) {
                set_disabled_row("?ADDITEMS", true);
                set_disabled_row("?STO:AMOUNTINSTOCK", true);
            } else if (!STO.SerialNoHistory && STO.DoNotTrackStock) {
                for (const char* c : {"?STO:MINAMOUNT", "?STO:MAXAMOUNT", "?ADDITEMS", "?STO:AMOUNTINSTOCK"})
                    set_disabled_row(c, true);
                STO.MinAmount = 0;
                STO.AmountInStock = 0;  // shown, never stored
                STO.MaxAmount = 0;
            }
        }
        GLO.STOCKNO = clip(STO.StockNo);
    }

    void average_cost_rules() {
        auto& w = win();
        for (const char* c : {"?OLDCOST", "?NEWCOST"}) show_row(c, true);
        w.set_readonly(w.feq("?STO:AMOUNTINSTOCK"), true);
        w.set_readonly(w.feq("?STO:COST"), true);
        if (discontinued() || new_cost_ == old_cost_ || new_cost_ == 0) return;
        STO.Cost = average_cost(STO.AmountInStock, old_cost_, add_items_, new_cost_);
        old_cost_ = STO.Cost;
        STO.AmountInStock += add_items_;  // shown, never stored
        if (add_items_ > 0) receipts_.push_back({add_items_, rt::TODAY()});
        new_cost_ = 0;
        add_items_ = 0;
    }

    void pick_vendor() {
        GLO.SELECTSTRING = "Inventory";
        GLOBALREQUEST = abc::Request::Select;
        call_by_name("BRW:GETVENDOR");
        if (GLOBALRESPONSE == abc::Response::Completed) {
            STO.Vendor = clip(VEN.Vendor);
            STO.AccountNo = clip(VEN.AccountNo);
        } else if (Request == abc::Request::Insert) {
            VEN = {};
        }
        win().display();
    }

    // The serial-number list's close settles the item's on hand and serial mark (on this form's
    // buffer too while the item is not on file yet); the form keeps what else was typed and takes
    // the stored figures as the ones its save starts from.
    void serial_numbers() {
        const StockRecord typed = STO;
        const rt::file::Position pos = rt::file::POSITION(STOCK);
        const bool exists = rt::find_procedure("BRW:INVENTORYSERIALNO") != nullptr;
        call_by_name("BRW:INVENTORYSERIALNO");
        StockRecord now = typed;
        now.AmountInStock = STO.AmountInStock;  // shown, never stored
        now.SerialNoHistory = STO.SerialNoHistory;
        if (Request != abc::Request::Insert && pos && exists) {
            rt::file::GET(STOCK, pos);
            if (!rt::ERRORCODE()) {
                // What the clerk added on this form stays added to what is stored now.
                const double typed_added = typed.AmountInStock - opening_on_hand_;
                postings::inventory::keep_figures(opened_, STO);
                opening_on_hand_ = STO.AmountInStock;
                opening_serials_ = STO.SerialNoHistory;
                postings::inventory::keep_figures(now, STO);
                now.SerialNoHistory = STO.SerialNoHistory;
                now.AmountInStock = STO.AmountInStock + typed_added;  // shown, never stored
            }
            rt::CLEARERROR();
        }
        STO = now;
        Rules();
        win().display();
    }

    // The component list runs on its own thread and stores the kit's cost when it closes. A
    // stored item that changed by nothing but that cost takes this form's values with the new
    // cost (unless a cost was typed here), so the list does not make the save fail as changed
    // by another station. Any other change is reported as such and the stored item is shown.
    bool take_listed_cost() {
        const rt::file::Position pos = rt::file::POSITION(STOCK);
        if (!pos || clip(opened_.SPECIALITEM).empty()) return true;
        StockRecord typed = STO;
        rt::file::GET(STOCK, pos);
        if (rt::ERRORCODE()) {  // deleted meanwhile: the save reports it
            rt::CLEARERROR();
            STO = typed;
            return true;
        }
        StockRecord stored = STO;
        stored.Cost = opened_.Cost;
        const auto& decl = data::access(data::FileId::STOCK)->decl();
        if (abc::same_record(decl, &stored, &opened_) &&
            (STO.Cost == opened_.Cost || typed.Cost == opened_.Cost)) {
            if (typed.Cost == opened_.Cost) typed.Cost = STO.Cost;
            STO = typed;
            return true;
        }
        history = typed;
        STO = typed;
        data::access(data::FileId::STOCK)
            ->ReportWriteError(rt::err::RecordChanged, rt::error_text(rt::err::RecordChanged), "", true);
        opened_ = STO;
        win().display();
        if (FirstField) win().select(FirstField);
        return false;
    }

    // The picture file: the dialog starts in the data folder's picture folder; a cancelled
    // dialog keeps the picture the item has.
    void choose_picture() {
        std::string file = clip(STO.ItemPicture);
        const std::string folder = "data/pic";  // the picture folder of the data folder
        if (!rt::FILEDIALOG("Select the File for this Stock Item...", file,
                            "BMP, JPG, GIF, PNG, PCX, WMF|*.bmp; *.jpg; *.gif; *.png; *.pcx; *.wmf",
                            rt::FileFlag::KeepDir | rt::FileFlag::LongName, folder))
            return;
        if (file.size() > 255) {
            rt::MESSAGE("The name of this picture file is longer than 255 characters.|Please choose a file in a "
                        "folder with a shorter name.",
                        "Whoops!...", rt::Icon::Exclamation);
            return;
        }
        STO.ItemPicture = file;
        win().display();
    }

    double add_items_ = 0, old_cost_ = 0, new_cost_ = 0;
    double opening_on_hand_ = 0;
    StockRecord opened_{};  // the item as it was read when the form opened
    uint8_t opening_serials_ = 0;
    double seen_prices_[6] = {};
    std::vector<Receipt> receipts_;
    bool setup_found_ = false;
    bool copying_ = false;  // opened by the browse's Copy
};

const bool registered = rt::register_procedure({"UPD:INVENTORY", "", "", UPD_INVENTORY});

}  // namespace

}  // namespace tables::inventory

void UPD_INVENTORY() {
    tables::inventory::StockForm f;
    f.Execute();
}
