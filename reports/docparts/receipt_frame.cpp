/*
 * Prints one document's receipt as a ReportFrame run without preview or progress window. The
 * declaration supplies the fields, keys and figures; Receipt turns them into a header, a detail
 * band and a totals band, and walks the document with its lines. The totals band is bound to
 * values_, which Row fills and AfterWalk prints, so the amounts shown are those of the last row.
 * The declaration is held by reference and has to outlive the run.
 */
#include "reports/docparts/receipt_frame.h"

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/handover.h"
#include "platform/rt/file/file.h"
#include "platform/rt/strings.h"

namespace reports::docparts {
namespace {

namespace fs = rt::file;

ReportSpec receipt_spec(const ReceiptDecl& d) {
    ReportSpec r;
    r.procedure = procedure_name("Prn:", d.document.kind, "Receipt");
    r.user_text = "Printing Receipt";
    r.file_word = d.document.run.file_word;
    r.files = d.files;
    r.ini = "CPCSRPTS.INI";
    r.device = ReportSpec::Device::Receipt;
    r.preview_allowed = false;
    r.progress_shown = false;
    r.empty_page = false;
    return r;
}

class Receipt : public ReportFrame {
public:
    // The document number is taken from the kind's exchange variable here, once, so it must be
    // handed over before the receipt is constructed. The file_ member is declared ahead of
    // documents_, which is built on it.
    explicit Receipt(const ReceiptDecl& d)
        : ReportFrame(receipt_spec(d)),
          decl_(d),
          number_(data::handed_document(d.document.kind.handed)),
          file_(thread_file(d.document.kind.file)),
          documents_(file_),
          lines_(thread_file(d.document.kind.lines)) {}

protected:
    void Layout(pr::Report& r) override {
        const pr::Font base{"MS Serif", 8};
        r.set_body(10, 635, 2979, 5354);
        pr::Band& h = r.header(10, 135, 2979, 500);
        h.add_string("?COMPANYNAME", 198, 0, 2510, 208).center().font("MS Serif", 8, pr::FONT::bold);
        h.add_string("?ADDRESSLINE", 198, 115, 2510, 208).center().font(base);
        h.add_string("?RECEIPTSTRING", 198, 229, 469, 167, "Receipt #:").font(base);
        h.add_string(decl_.number.name, 667, 240, 667, 167).use(decl_.number.source).picture("@n08").right().font(base);
        // The date as every report prints one: in the setup's picture (the layout's without one).
        const std::string setup_date = rt::CLIP(GLO.DATENAME.str());
        h.add_string(decl_.date.name, 2073, 250, 667, 135)
            .use(decl_.date.source)
            .picture(setup_date.empty() ? decl_.date_picture : setup_date)
            .right()
            .font(base);
        h.add_string("?SALESIDSTRING", 198, 354, 354, 167, "Sales ID:").font(base);
        h.add_string(decl_.salesman.name, 552, 354, 667, 167).use(decl_.salesman.source).picture("@s10").right().font(base);

        pr::Band& d = r.detail("detail", 125);
        const LineAt& line = decl_.document.line;
        d.add_string(line.stock[0].name, 188, 0, 1052, 125).use(line.stock[0].source).picture("@s20").font(base);
        d.add_string(line.quantity.name, 1250, 0, 729, 125).use(line.quantity.source).picture(decl_.quantity_picture).right().font(base);
        d.add_string(decl_.amount.name, 1990, 0, 750, 125).use(decl_.amount.source).picture("@n13.2").right().font(base);

        pr::Band& t = r.detail("totals", 688);
        // Sized in full before the loop, because each control is bound to the address of its
        // element; growing the vector later would leave those bindings dangling. The new elements
        // start at 0.
        values_.resize(decl_.totals.size());
        for (size_t i = 0; i < decl_.totals.size(); ++i) {
            const ReceiptTotal& row = decl_.totals[i];
            t.add_string(row.caption_name, decl_.caption_x, row.y, decl_.caption_w, 135, row.caption).font(base);
            t.add_string(row.value_name, 2063, row.y, 667, 135).bind(&values_[i]).picture(row.picture).right().font(base);
        }
    }

    std::unique_ptr<RowSource> Rows() override {
        const RowsDecl& w = decl_.document.rows;
        // The number is put into the document's key fields before the order and range are set for
        // it.
        w.seek(number_);
        documents_.order(*w.document_key).range(1);
        lines_.order(*w.lines_key).range(1);
        fs::SEND(file_, "QUICKSCAN=on");
        // The clear_lines function is handed over only where a document without lines should still
        // print; otherwise the row source gets nullptr.
        return std::make_unique<NestedRows>(documents_, lines_, w.prime_lines,
                                            decl_.empty_document_prints ? w.clear_lines : nullptr);
    }

    void Row() override {
        // The figures are worked out again on every row, while the record buffers are filled, and
        // overwrite the earlier ones rather than adding to them. If the declaration lists four
        // totals and figures returns three, the fourth stays 0.
        const std::vector<double> v = decl_.figures();
        for (size_t i = 0; i < values_.size() && i < v.size(); ++i) values_[i] = v[i];
        report().PRINT("detail");
    }

    void AfterWalk() override {
        // Ends the quick scan that Rows switched on for the document file, then prints the totals
        // once, below the last line.
        fs::SEND(file_, "QUICKSCAN=off");
        report().PRINT("totals");
    }

private:
    const ReceiptDecl& decl_;
    const int32_t number_;
    fs::File& file_;
    fs::View documents_, lines_;
    std::vector<double> values_;
};

}  // namespace

void run_receipt(const ReceiptDecl& decl) {
    Receipt r(decl);
    r.Run();
}

}  // namespace reports::docparts
