// The shipping data of the invoice in the thread's INV buffer (its customer in CUS): charged
// and taxed or not, tracking number, method, date, zone, weight, charge and COD, with a summary
// line for the memo when asked. The entries write straight into the buffer; the invoice form
// saves the document.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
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

const FormSpec& shipping_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Win:ShippingMethodInvoice";
        f.caption = f.caption_insert = f.caption_change = "Invoice Shipping Information";
        f.file = data::FileId::CUSTOMER;
        f.related = {data::FileId::SETUP, data::FileId::SHIPPING};
        f.tab_topics = {"idh_winshippinginv.htm"};
        f.first_field = "?INV:ADDSHIPPING";
        f.buttons.ok_text = "Ok";
        return f;
    }();
    return s;
}

thread_local CustomerRecord shipping_history;

// The controls that follow the Add Shipping box.
const char* const kFollowers[] = {"?INV:TAXSHIPPING", "?ADDTOMEMO",   "?INV:SHIPPINGTRACKINGNO", "?INV:SHIPPINGMETHOD",
                                  "?INV:SHIPPINGDATE", "?INV:SHIPPINGZONE", "?INV:WEIGHT", "?INV:SHIPPING", "?INV:COD"};

class ShippingWindow : public FormFrame {
public:
    ShippingWindow() : FormFrame(shipping_spec(), &shipping_history) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        LookupList methods{.file = data::FileId::SHIPPING,
                           .order = &SHI_ShippingMethod_Key,
                           .format = "80L(2)@s20@",
                           .columns = {rt::ui::bind(SHI.SHIPPINGMETHOD)},
                           .update = [] { call_by_name("UPD:SHIPPINGMETHOD"); }};
        return {
            Check{"?INV:ADDSHIPPING", "Add Shipping to Invoice?", INV.ADDSHIPPING},
            Check{"?INV:TAXSHIPPING", "Tax Shipping Charges?", INV.TAXSHIPPING},
            Check{"?ADDTOMEMO", "Add Shipping Information to Invoice Memo?", add_to_memo_},
            Field{"Tracking #:", "?INV:SHIPPINGTRACKINGNO", INV.SHIPPINGTRACKINGNO, "@s24"},
            Lookup{"Method:", "?INV:SHIPPINGMETHOD", INV.SHIPPINGMETHOD, methods},
            Field{"Date Shipped:", "?INV:SHIPPINGDATE", INV.ShippingDate, "@d02b"},
            Field{"Zone:", "?INV:SHIPPINGZONE", INV.SHIPPINGZONE, "@s10"},
            Field{"Total Weight:", "?INV:WEIGHT", INV.WEIGHT, "@n-12.2"},
            Field{"Charge:", "?INV:SHIPPING", INV.SHIPPING, "@n-12.2"},
            Field{"COD Charge:", "?INV:COD", INV.COD, "@n-12.2"},
        };
    }

    void OnShow() override {
        auto& w = win();
        const std::string date = rt::CLIP(GLO.DATENAME.str()), money = rt::CLIP(GLO.CURRENCYNAME.str());
        if (!date.empty()) w.set_picture("?INV:SHIPPINGDATE", date);
        if (!money.empty())
            for (const char* c : {"?INV:SHIPPING", "?INV:COD"}) w.set_picture(c, money);
        const std::string tax = rt::CLIP(SET.DISPLAYTAXTYPE);
        if (tax == "European (VAT)") {
            w.set_caption("Invoice Delivery Information");
            w.set_text("?INV:ADDSHIPPING", "Add Delivery to Invoice?");
            w.set_text("?INV:SHIPPINGDATE:PROMPT", "Date Delivered:");
            w.set_text("?INV:TAXSHIPPING", "Tax Delivery Charges?");
            w.set_text("?ADDTOMEMO", "Add Delivery Information to Invoice Memo?");
        } else if (tax == "Australia (GST)") {
            w.hide("?INV:TAXSHIPPING");
            INV.TAXSHIPPING = 0;
        }
    }

    void Rules() override {
        auto& w = win();
        const bool add = INV.ADDSHIPPING != 0;
        for (const char* c : kFollowers) {
            w.set_disabled(w.feq(c), !add);
            if (w.optional_feq(std::string(c) + ":PROMPT")) w.set_disabled(w.feq(std::string(c) + ":PROMPT"), !add);
        }
        if (add) {
            if (CUS.ShippingAmount != 0) INV.SHIPPING = CUS.ShippingAmount;
            else if (SET.SHIPPINGAMOUNT != 0 && INV.SHIPPING == 0) INV.SHIPPING = SET.SHIPPINGAMOUNT;
            if (rt::CLIP(INV.SHIPPINGMETHOD).empty()) {
                if (!rt::CLIP(CUS.SHIPPINGMETHOD).empty()) INV.SHIPPINGMETHOD = rt::CLIP(CUS.SHIPPINGMETHOD);
                else if (!rt::CLIP(SET.ShippingMethod).empty()) INV.SHIPPINGMETHOD = rt::CLIP(SET.ShippingMethod);
            }
            // A paid invoice keeps its charges unless a customer credit paid it.
            const bool locked = INV.AmountPaid != 0 && INV.AMOUNTCUSTOMERCREDIT == 0;
            for (const char* c : {"?INV:SHIPPING", "?INV:COD"}) w.set_disabled(w.feq(c), locked);
        } else {
            INV.SHIPPING = 0;
            INV.SHIPPINGMETHOD.clear();
        }
    }

    Level TakeCompleted() override {
        Update();
        if (add_to_memo_) {
            const std::string memo = rt::CLIP(INV.Memos);
            std::string date_picture = rt::CLIP(GLO.DATENAME.str());
            if (date_picture.empty()) date_picture = "@d02b";
            std::string tracking = INV.SHIPPINGTRACKINGNO;
            tracking.resize(24, ' ');
            std::string text = (memo.empty() ? "" : memo + "\r\n") + "Shipping Method: " + rt::CLIP(INV.SHIPPINGMETHOD) +
                               " Date: " + rt::FORMAT(double(INV.ShippingDate), date_picture) + "\r\nTracking #: " +
                               tracking + " Weight: " + rt::number_text(INV.WEIGHT) + "\r\n";
            INV.Memos = text.substr(0, 1000);
        }
        Response = abc::Response::Completed;
        return Level::Fatal;
    }

private:
    uint8_t add_to_memo_ = 0;
};

const bool registered = rt::register_procedure({"WIN:SHIPPINGMETHODINVOICE", "", "", WIN_SHIPPINGMETHODINVOICE});

}  // namespace

}  // namespace tables::sales

void WIN_SHIPPINGMETHODINVOICE() {
    tables::sales::ShippingWindow w;
    w.Execute();
}
