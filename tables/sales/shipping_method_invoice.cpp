// The shipping data of the invoice (its customer in CUS) or purchase order in the thread's
// buffer: charged and taxed or not, tracking number, method, date, zone, the invoice's weight
// and COD, the charge, with a summary line for the memo when asked. The entries write straight
// into the buffer; the document's form saves it.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tax/tax_system.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/frame/calls.h"
#include "tables/frame/form_frame.h"
#include "tables/sales/invoice_windows.h"

namespace tables::sales {

using abc::Level;

namespace {

// One kind of document: its shipping fields in the thread's buffer and its wording.
struct ShippingDoc {
    const char* procedure;
    const char* shipping_caption;  // the design's; the tax system's word for shipping replaces it
    const char* words;   // "Invoice" or "Purchase Order"
    const char* prefix;  // control names: "?INV:" or "?PUR:"
    const char* topic;
    // The form's main file: CUSTOMER for the invoice, whose own fields are reached through the INV
    // buffer, and PURORDER for the order.
    data::FileId file;
    // Decides which buffer, history record and specification are used, whether customer defaults
    // apply, and how payment locks the charges.
    bool invoice;
};
const ShippingDoc kInvoiceDoc{"Win:ShippingMethodInvoice", "Invoice Shipping Information", "Invoice", "?INV:",
                              "idh_winshippinginv.htm", data::FileId::CUSTOMER, true};
const ShippingDoc kOrderDoc{"Win:ShippingMethodPurchaseOrder", "Purchase Order Shipping Information", "Purchase Order",
                            "?PUR:", "idh_winshippingpur.htm", data::FileId::PURORDER, false};

FormSpec make_spec(const ShippingDoc& d) {
    FormSpec f;
    f.procedure = d.procedure;
    f.caption = f.caption_insert = f.caption_change = d.shipping_caption;
    f.file = d.file;
    f.related = {data::FileId::SETUP, data::FileId::SHIPPING};
    f.tab_topics = {d.topic};
    // Control names carry the document's prefix, so the first field is "?INV:ADDSHIPPING" or
    // "?PUR:ADDSHIPPING".
    f.first_field = std::string(d.prefix) + "ADDSHIPPING";
    f.buttons.ok_text = "Ok";
    return f;
}
const FormSpec& spec_of(const ShippingDoc& d) {
    static const FormSpec inv = make_spec(kInvoiceDoc), pur = make_spec(kOrderDoc);
    return d.invoice ? inv : pur;
}

// The record type of each history follows the file in the matching specification; change one
// together with the other.
thread_local CustomerRecord shipping_history;
thread_local PurOrderRecord order_history;

// The document's fields the window edits (bound on the window's own thread).
struct Fields {
    // References into the record buffer: what is typed lands in the document at once, and the
    // window keeps no copies to compare with.
    uint8_t& add;
    uint8_t& tax;
    std::string& tracking;
    std::string& method;
    int32_t& date;
    std::string& zone;
    double& charge;
    std::string& memo;
    double* weight;  // the invoice's only
    double* cod;
};
// The values are matched to Fields by position. Neighbours such as add and tax, or tracking and
// method, have the same type, so swapping two of them would still compile.
Fields fields_of(const ShippingDoc& d) {
    if (d.invoice)
        return {INV.ADDSHIPPING, INV.TAXSHIPPING, INV.SHIPPINGTRACKINGNO, INV.SHIPPINGMETHOD, INV.ShippingDate,
                INV.SHIPPINGZONE, INV.SHIPPING, INV.Memos, &INV.WEIGHT, &INV.COD};
    return {PUR.ADDSHIPPING, PUR.TAXSHIPPING, PUR.SHIPPINGTRACKINGNO, PUR.SHIPPINGMETHOD, PUR.SHIPPINGDATE,
            PUR.SHIPPINGZONE, PUR.SHIPPING, PUR.Memos, nullptr, nullptr};
}

// Declare builds the entries over the buffer, OnShow adapts words and pictures to the settings,
// Rules keeps the entries in step with the Add Shipping box, and TakeCompleted writes the memo
// text.
class ShippingWindow : public FormFrame {
public:
    explicit ShippingWindow(const ShippingDoc& d)
        : FormFrame(spec_of(d), d.invoice ? static_cast<void*>(&shipping_history) : &order_history), d_(d),
          f_(fields_of(d)) {}

protected:
    std::string name(const char* field) const { return std::string(d_.prefix) + field; }

    // The order matters: Rules works on the controls that follow ADDSHIPPING, so an entry placed
    // before that box would not be switched with it.
    std::vector<form::Item> Declare() override {
        using namespace form;
        // The list runs in the order of the method key, and its update action opens the
        // maintenance procedure by name.
        LookupList methods{.file = data::FileId::SHIPPING,
                           .order = &SHI_ShippingMethod_Key,
                           .format = "80L(2)@s20@",
                           .columns = {rt::ui::bind(SHI.SHIPPINGMETHOD)},
                           .update = [] { call_by_name("UPD:SHIPPINGMETHOD"); }};
        const std::string words = d_.words;
        std::vector<Item> items = {
            Check{name("ADDSHIPPING"), "Add Shipping to " + words + "?", f_.add},
            Check{name("TAXSHIPPING"), "Tax Shipping Charges?", f_.tax},
            Check{"?ADDTOMEMO", "Add Shipping Information to " + words + " Memo?", add_to_memo_},
            Field{"Tracking #:", name("SHIPPINGTRACKINGNO"), f_.tracking, "@s24"},
            Lookup{"Method:", name("SHIPPINGMETHOD"), f_.method, methods},
            Field{"Date Shipped:", name("SHIPPINGDATE"), f_.date, "@d02b"},
            Field{"Zone:", name("SHIPPINGZONE"), f_.zone, "@s10"},
        };
        // Weight and COD are null for a purchase order, so these two entries appear only for an
        // invoice.
        if (f_.weight) items.push_back(Field{"Total Weight:", name("WEIGHT"), *f_.weight, "@n-12.2"});
        items.push_back(Field{"Charge:", name("SHIPPING"), f_.charge, "@n-12.2"});
        if (f_.cod) items.push_back(Field{"COD Charge:", name("COD"), *f_.cod, "@n-12.2"});
        return items;
    }

    void OnShow() override {
        auto& w = win();
        const std::string date = rt::CLIP(GLO.DATENAME.str()), money = rt::CLIP(GLO.CURRENCYNAME.str());
        // An empty global picture leaves the one given in Declare.
        if (!date.empty()) w.set_picture(name("SHIPPINGDATE"), date);
        if (!money.empty())
            for (const std::string& c : charges()) w.set_picture(c, money);
        const std::string words = d_.words;
        const data::TaxSystem tax = data::tax_system(SET.DISPLAYTAXTYPE);
        const data::TaxSystemInfo& info = data::tax_info(tax);
        const std::string thing(info.shipping);
        w.set_caption(words + " " + thing + " Information");
        w.set_text(name("ADDSHIPPING"), "Add " + thing + " to " + words + "?");
        w.set_text(name("SHIPPINGDATE") + ":PROMPT", "Date " + std::string(info.shipped) + ":");
        w.set_text(name("TAXSHIPPING"), "Tax " + thing + " Charges?");
        w.set_text("?ADDTOMEMO", "Add " + thing + " Information to " + words + " Memo?");
        // Hiding the box is not enough: a tax flag set earlier would stay in the document with no
        // way to clear it, so it is set to 0 as well.
        if (tax == data::TaxSystem::Australia) {
            w.hide(name("TAXSHIPPING"));
            f_.tax = 0;
        }
    }

    // Used for both the currency picture and the payment lock, so a charge added here gets both.
    std::vector<std::string> charges() const {
        std::vector<std::string> out{name("SHIPPING")};
        if (f_.cod) out.push_back(name("COD"));
        return out;
    }

    void Rules() override {
        auto& w = win();
        const bool add = f_.add != 0;
        // Goes by control number from the one after the Add Shipping box up to OK. The box itself
        // stays enabled, or shipping could not be switched on again, and so does OK.
        for (int c = w.feq(name("ADDSHIPPING")) + 1; c <= w.count(); ++c) {
            const auto* ctl = w.control(c);
            if (ctl->name == "?OK") break;
            w.set_disabled(c, !add);
        }
        // Without shipping the charge and method are emptied, while tracking number, date, zone,
        // weight and COD keep their values. The early return also keeps the defaults below from
        // filling the two again.
        if (!add) {
            f_.charge = 0;
            f_.method.clear();
            return;
        }
        if (d_.invoice) {
            // A customer amount replaces whatever charge is there, while the setup amount only
            // fills a zero: with 12.50 for the customer a charge of 20 becomes 12.50; with none, a
            // setup amount of 8 turns 0 into 8 but leaves 5 alone.
            if (CUS.ShippingAmount != 0) f_.charge = CUS.ShippingAmount;
            else if (SET.SHIPPINGAMOUNT != 0 && f_.charge == 0) f_.charge = SET.SHIPPINGAMOUNT;
            // A method already chosen is kept; otherwise the customer's is taken, then the one
            // from the setup.
            if (rt::CLIP(f_.method).empty()) {
                if (!rt::CLIP(CUS.SHIPPINGMETHOD).empty()) f_.method = rt::CLIP(CUS.SHIPPINGMETHOD);
                else if (!rt::CLIP(SET.ShippingMethod).empty()) f_.method = rt::CLIP(SET.ShippingMethod);
            }
        }
        // A paid document keeps its charges (an invoice paid by a customer credit excepted).
        const bool locked = d_.invoice ? INV.AmountPaid != 0 && INV.AMOUNTCUSTOMERCREDIT == 0 : PUR.AmountPaid != 0;
        // Has to follow the loop above, which has just enabled these entries. An invoice with 100
        // paid and no customer credit is locked; with any customer credit it stays open.
        for (const std::string& c : charges()) w.set_disabled(w.feq(c), locked);
    }

    Level TakeCompleted() override {
        Update();
        if (add_to_memo_) {
            const std::string memo = rt::CLIP(f_.memo);
            std::string date_picture = rt::CLIP(GLO.DATENAME.str());
            // The same picture the date entry falls back to.
            if (date_picture.empty()) date_picture = "@d02b";
            std::string tracking = f_.tracking;
            // Filled with spaces to the 24 characters of the entry, so the weight starts at the
            // same place whatever the length of the number.
            tracking.resize(24, ' ');
            // The summary goes after the existing memo on a new line; accepting the window again
            // with the box ticked adds another one.
            std::string text = (memo.empty() ? "" : memo + "\r\n") + "Shipping Method: " + rt::CLIP(f_.method) +
                               " Date: " + rt::FORMAT(double(f_.date), date_picture) + "\r\nTracking #: " + tracking;
            if (f_.weight) text += " Weight: " + rt::number_text(*f_.weight);
            // The cut falls on the end, so the old text has precedence: after a memo of 990
            // characters and its line break, only 8 characters of the summary remain.
            f_.memo = (text + "\r\n").substr(0, 1000);
        }
        // Nothing is written to a file here; the window just closes as completed, and the changed
        // buffer is left to the document's form.
        Response = abc::Response::Completed;
        return Level::Fatal;
    }

private:
    const ShippingDoc& d_;
    Fields f_;
    // Belongs to the window, not the document, so the box starts unticked each time the window is
    // opened.
    uint8_t add_to_memo_ = 0;
};

const bool registered =
    rt::register_procedure({"WIN:SHIPPINGMETHODINVOICE", "", "", WIN_SHIPPINGMETHODINVOICE}) &&
    rt::register_procedure({"WIN:SHIPPINGMETHODPURCHASEORDER", "", "", WIN_SHIPPINGMETHODPURCHASEORDER});

}  // namespace

}  // namespace tables::sales

// The invoice and its customer have to be in this thread's INV and CUS buffers before the call,
// since the fields are bound on construction and Rules takes defaults from CUS.
void WIN_SHIPPINGMETHODINVOICE() {
    tables::sales::ShippingWindow w(tables::sales::kInvoiceDoc);
    w.Execute();
}

void WIN_SHIPPINGMETHODPURCHASEORDER() {
    tables::sales::ShippingWindow w(tables::sales::kOrderDoc);
    w.Execute();
}
