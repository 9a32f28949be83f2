// The till receipt of one invoice, printed at once on the receipt printer.
#include "domain/fields.h"
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/handover.h"
#include "platform/rt/procedures.h"
#include "reports/frame/report_frame.h"

namespace reports::invoicedocs {
namespace {

namespace fs = rt::file;
namespace pr = rt::print;

const ReportSpec& receipt_spec() {
    static const ReportSpec s = [] {
        ReportSpec r;
        r.procedure = "Prn:InvoiceReceipt";
        r.user_text = "Printing Receipt";
        r.file_word = "Invoice";
        r.files = {"DESCRIPTION", "INVOICE", "SETREP", "SETUP"};
        r.ini = "CPCSRPTS.INI";
        r.device = ReportSpec::Device::Receipt;
        r.preview_allowed = false;
        r.progress_shown = false;
        r.empty_page = false;
        return r;
    }();
    return s;
}

class InvoiceReceipt : public ReportFrame {
public:
    InvoiceReceipt() : ReportFrame(receipt_spec()), invoice_no_(data::handed_document(GLO.INVOICENO)) {}

protected:
    void Layout(pr::Report& r) override {
        pr::Font base{"MS Serif", 8};
        r.set_body(10, 635, 2979, 5354);
        pr::Band& h = r.header(10, 135, 2979, 500);
        h.add_string("?COMPANYNAME", 198, 0, 2510, 208).bind(&company_).center().font("MS Serif", 8, pr::FONT::bold);
        h.add_string("?ADDRESSLINE", 198, 115, 2510, 208).bind(&address_).center().font(base);
        h.add_string("?RECEIPTSTRING", 198, 229, 469, 167, "Receipt #:").font(base);
        h.add_string("?INV:INVOICENO", 667, 240, 667, 167).bind(&INV.InvoiceNo).picture("@n08").right().font(base);
        h.add_string("?INV:DATE", 2073, 250, 667, 135).bind(&INV.Date).picture("@d2").right().font(base);
        h.add_string("?SALESIDSTRING", 198, 354, 354, 167, "Sales ID:").font(base);
        h.add_string("?INV:SALESMANNO", 552, 354, 667, 167).bind(&INV.SalesmanNo).picture("@s10").right().font(base);

        pr::Band& d = r.detail("detail", 125);
        d.add_string("?DEC:STOCKNO", 188, 0, 1052, 125).bind(&DEC.StockNo).picture("@s20").font(base);
        d.add_string("?DEC:QUANTITY", 1250, 0, 729, 125).bind(&DEC.QUANTITY).picture("@n12.2").right().font(base);
        d.add_string("?DEC:AMOUNT", 1990, 0, 750, 125).bind(&DEC.AMOUNT).picture("@n13.2").right().font(base);

        pr::Band& t = r.detail("totals", 688);
        struct Row { const char* caption; const char* name; double* value; const char* picture; };
        const Row rows[] = {{"Total Due:", "?INVOICERETAIL", &retail_, "@n12.2"},
                            {"Tax:", "?TAX", &tax_, "@n12.2"},
                            {"Discount:", "?TOTALDISCOUNT", &discount_, "@n-12.2"},
                            {"Amount Paid:", "?AMOUNTPAID", &paid_, "@n12.2"},
                            {"Amount Due:", "?AMOUNTOWED", &owed_, "@n-12.2"}};
        int y = 0;
        for (const Row& row : rows) {
            t.add_string(std::string(row.name) + ":CAPTION", 1500, y, 563, 135, row.caption).font(base);
            t.add_string(row.name, 2063, y, 667, 135).bind(row.value).picture(row.picture).right().font(base);
            y += 125;
        }
    }

    std::unique_ptr<RowSource> Rows() override {
        INV = {};
        INV.InvoiceNo = invoice_no_;
        invoices_.order(INV_InvoiceNo_Key).range(1);
        lines_.order(DEC_InvoiceNo_Key).range(1);
        fs::SEND(INVOICE, "QUICKSCAN=on");
        return std::make_unique<NestedRows>(invoices_, lines_, [] { DEC.InvoiceNo = INV.InvoiceNo; });
    }

    void Row() override {
        retail_ = INV.RETAIL;
        tax_ = INV.TAX;
        discount_ = domain::invoice_discount(INV);
        paid_ = INV.AmountPaid;
        owed_ = INV.AmountOwed;
        report().PRINT("detail");
    }

    void AfterWalk() override {
        fs::SEND(INVOICE, "QUICKSCAN=off");
        report().PRINT("totals");
    }

private:
    int32_t invoice_no_;
    std::string company_, address_;
    double retail_ = 0, tax_ = 0, discount_ = 0, paid_ = 0, owed_ = 0;
    fs::View invoices_{INVOICE};
    fs::View lines_{DESCRIPTION};
};

}  // namespace
}  // namespace reports::invoicedocs

void PRN_INVOICERECEIPT() {
    reports::invoicedocs::InvoiceReceipt r;
    r.Run();
}

namespace {
const bool registered = rt::register_procedure({"PRN:INVOICERECEIPT", "", "", PRN_INVOICERECEIPT});
}  // namespace
