// The till receipt of one credit memo, printed at once on the receipt printer. Its amounts are
// the stored ones, through fixed pictures.
#include "domain/fields.h"
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/handover.h"
#include "platform/rt/file/file.h"
#include "platform/rt/procedures.h"
#include "reports/frame/report_frame.h"

namespace reports::creditdocs {
namespace {

namespace fs = rt::file;
namespace pr = rt::print;

const ReportSpec& receipt_spec() {
    static const ReportSpec s = [] {
        ReportSpec r;
        r.procedure = "Prn:CreditMemoReceipt";
        r.user_text = "Printing Receipt";
        r.file_word = "Credit";
        r.files = {"CREDIT", "CRSCRIPTION", "DESCRIPTION", "INVOICE", "SETREP", "SETUP"};
        r.ini = "CPCSRPTS.INI";
        r.device = ReportSpec::Device::Receipt;
        r.preview_allowed = false;
        r.progress_shown = false;
        r.empty_page = false;
        return r;
    }();
    return s;
}

class CreditReceipt : public ReportFrame {
public:
    CreditReceipt() : ReportFrame(receipt_spec()), memo_no_(data::handed_document(GLO.CREDITMEMONO)) {}

protected:
    void Layout(pr::Report& r) override {
        pr::Font base{"MS Serif", 8};
        r.set_body(10, 635, 2979, 5354);
        pr::Band& h = r.header(10, 135, 2979, 500);
        h.add_string("?COMPANYNAME", 198, 0, 2510, 208).center().font("MS Serif", 8, pr::FONT::bold);
        h.add_string("?ADDRESSLINE", 198, 115, 2510, 208).center().font(base);
        h.add_string("?RECEIPTSTRING", 198, 229, 469, 167, "Receipt #:").font(base);
        h.add_string("?CRE:CREDITMEMONO", 667, 240, 667, 167).bind(&CRE.CreditMemoNo).picture("@n08").right().font(base);
        h.add_string("?CRE:DATE", 2073, 250, 667, 135).bind(&CRE.Date).picture("@d1").right().font(base);
        h.add_string("?SALESIDSTRING", 198, 354, 354, 167, "Sales ID:").font(base);
        h.add_string("?CRE:SALESMANNO", 552, 354, 667, 167).bind(&CRE.SalesmanNo).picture("@s10").right().font(base);

        pr::Band& d = r.detail("detail", 125);
        d.add_string("?CRS:STOCKNO", 188, 0, 1052, 125).bind(&CRS.STOCKNO).picture("@s20").font(base);
        d.add_string("?CRS:QUANTITY", 1250, 0, 729, 125).bind(&CRS.QUANTITY).picture("@n13.2").right().font(base);
        d.add_string("?CRS:AMOUNT", 1990, 0, 750, 125).bind(&CRS.AMOUNT).picture("@n13.2").right().font(base);

        pr::Band& t = r.detail("totals", 688);
        struct Row { const char* caption; const char* caption_name; const char* name; double* value; const char* picture; int y; };
        const Row rows[] = {{"Total Refund:", "?TOTALDUESTRING", "?INVOICERETAIL", &retail_, "@n12.2", 0},
                            {"Tax:", "?TAXSTRING", "?TAX", &tax_, "@n12.2", 125},
                            {"Discount:", "?DISCOUNTSTRING", "?TOTALDISCOUNT", &discount_, "@n-12.2", 250},
                            {"Amount Refunded:", "?AMOUNTDUESTRING", "?AMOUNTOWED", &owed_, "@n-12.2", 500}};
        for (const Row& row : rows) {
            t.add_string(row.caption_name, 1250, row.y, 813, 135, row.caption).font(base);
            t.add_string(row.name, 2063, row.y, 667, 135).bind(row.value).picture(row.picture).right().font(base);
        }
    }

    std::unique_ptr<RowSource> Rows() override {
        CRE = {};
        CRE.CreditMemoNo = memo_no_;
        memos_.order(CRE_CreditMemoNo_Key).range(1);
        lines_.order(CRS_CreditMemoNo_Key).range(1);
        fs::SEND(CREDIT, "QUICKSCAN=on");
        // A memo without lines still prints its header, one empty line and its totals.
        return std::make_unique<NestedRows>(memos_, lines_, [] { CRS.CreditMemoNo = CRE.CreditMemoNo; }, [] { CRS = {}; });
    }

    void Row() override {
        retail_ = CRE.RETAIL;
        tax_ = CRE.TAX;
        discount_ = domain::memo_discount(CRE);
        owed_ = CRE.TotalDue;
        report().PRINT("detail");
    }

    void AfterWalk() override {
        fs::SEND(CREDIT, "QUICKSCAN=off");
        report().PRINT("totals");
    }

private:
    int32_t memo_no_;
    double retail_ = 0, tax_ = 0, discount_ = 0, owed_ = 0;
    fs::View memos_{CREDIT};
    fs::View lines_{CRSCRIPTION};
};

}  // namespace
}  // namespace reports::creditdocs

void PRN_CREDITMEMORECEIPT() {
    reports::creditdocs::CreditReceipt r;
    r.Run();
}

namespace {
const bool registered = rt::register_procedure({"PRN:CREDITMEMORECEIPT", "", "", PRN_CREDITMEMORECEIPT});
}  // namespace
