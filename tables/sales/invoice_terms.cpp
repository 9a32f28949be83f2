// The payment terms of the invoice in the thread's INV buffer: three names and the amount due
// under each. The entries write straight into the buffer; the invoice form saves them.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/frame/form_frame.h"
#include "tables/sales/invoice_windows.h"

namespace tables::sales {

using abc::Level;

namespace {

const FormSpec& terms_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Win:InvoiceTerm";
        f.caption = "Select Terms for Payment...";
        f.caption_insert = f.caption_change = f.caption;
        f.file = data::FileId::INVOICE;
        f.related = {data::FileId::FINANCE, data::FileId::SETUP};
        f.first_field = "?INV:TERMNAME1";
        return f;
    }();
    return s;
}

thread_local InvoiceRecord terms_history;

const char* const kEntries[] = {"?INV:TERMNAME1", "?INV:THIRTYDAYS", "?INV:TERMNAME2",
                                "?INV:SIXTYDAYS", "?INV:TERMNAME3", "?INV:NINETYDAYS"};

class TermsWindow : public FormFrame {
public:
    TermsWindow() : FormFrame(terms_spec(), &terms_history) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        return {Group{"?GROUP1", "Enter Payment Terms",
                      {
                          Field{"", "?INV:TERMNAME1", INV.TERMNAME1, "@s10"},
                          Field{"", "?INV:THIRTYDAYS", INV.THIRTYDAYS, "@n-12.2"},
                          Field{"", "?INV:TERMNAME2", INV.TERMNAME2, "@s10"},
                          Field{"", "?INV:SIXTYDAYS", INV.SIXTYDAYS, "@n-12.2"},
                          Field{"", "?INV:TERMNAME3", INV.TERMNAME3, "@s10"},
                          Field{"", "?INV:NINETYDAYS", INV.NINETYDAYS, "@n-12.2"},
                      }}};
    }

    Level Init() override {
        // An amount not set yet follows its term's surcharge on the total due.
        auto fill = [](double& amount, double percent) {
            if (amount == 0 && percent != 0) amount = INV.TOTALDUE + percent / 100 * INV.TOTALDUE;
        };
        fill(INV.THIRTYDAYS, INV.TERMS30DAYS);
        fill(INV.SIXTYDAYS, INV.TERMS60DAYS);
        fill(INV.NINETYDAYS, INV.TERMS90DAYS);
        return FormFrame::Init();
    }

    void OnShow() override {
        auto& w = win();
        // The window has only its OK button.
        w.hide("?CANCEL");
        w.hide("?HELPBUTTON");
        const std::string money = rt::CLIP(GLO.CURRENCYNAME.str());
        if (!money.empty())
            for (const char* c : {"?INV:THIRTYDAYS", "?INV:SIXTYDAYS", "?INV:NINETYDAYS"}) w.set_picture(c, money);
        if (INV.AmountPaid > 0) {
            w.disable("?GROUP1");
            for (const char* c : kEntries) w.disable(c);
        }
    }

    // OK closes; what was typed is already in the buffer. Nothing here answers completed.
    Level TakeCompleted() override {
        Update();
        Response = abc::Response::Cancelled;
        return Level::Fatal;
    }
};

const bool registered = rt::register_procedure({"WIN:INVOICETERM", "", "", WIN_INVOICETERM});

}  // namespace

}  // namespace tables::sales

void WIN_INVOICETERM() {
    tables::sales::TermsWindow w;
    w.Execute();
}
