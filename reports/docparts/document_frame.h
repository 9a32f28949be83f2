#pragma once
// The printed document of every kind (invoice, credit memo, purchase order): one frame that lays
// the page out from the kind's declaration (document_decl.h), walks its documents (one, or every
// document of the kind's tag list, each with its own page count), sets captions from the report
// setup in the party's language, and completes the run (stationery and memo modes, copies, the
// PDF, the printed mark, the mail). What truly differs between kinds (a line's figures, an
// invoice's specials and pick list, a memo's restocking, an order's vendor) is the kind's own code
// in the hooks below. Money comes from domain/: the frame works none out.
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/routines/win_routine.h"
#include "domain/money.h"
#include "reports/docparts/document_decl.h"
#include "reports/frame/report_frame.h"

namespace reports::docparts {

struct DocumentOptions {
    bool reverse = false;  // letterhead right, title and logo left
    bool tagged = false;   // every document of the kind's tag list
};

class DocumentFrame : public ReportFrame {
public:
    DocumentFrame(const DocumentDecl& decl, DocumentOptions options);

protected:
    // ---- the kind's own code ----
    // The memo beside the totals, as each document starts: its memo with the item count on a
    // line of its own where the setup asks for it.
    virtual std::string memo(const Facts& f);
    // One row's line: its texts and amounts (adding what it prints to `printed_lines`), then
    // totals(); the frame prints the line band after it.
    virtual void line(Tax system, double rate) = 0;
    // After the line band: what else a line prints.
    virtual void after_line() {}
    // The footer's figures as the kind shows them (a memo's restocking).
    virtual void adjust(domain::PrintedFooter&) {}
    // After the declared bands are made: what the layout variant changes.
    virtual void layout(pr::Report&) {}
    // After the captions and columns are set (at the opening, and per document where captions
    // follow each document): the title or logo.
    virtual void captioned(bool alternate) { (void)alternate; }
    // Whether the run prints a standard memo (GLO:STARTUP 5).
    virtual bool memo_run() const;
    // The standard-memo run as it opens, before its parts are hidden.
    virtual void memo_opening() {}
    // After the run: chains, labels and the exchange variables the kind resets (the frame then
    // clears the tagged run's list or hands the written PDF to the mail).
    virtual void finish(const Outcome&) {}

    // ---- for the kind's code ----
    std::string& text(const std::string& slot);
    double& amount(const std::string& slot);
    std::string caption(const std::string& name, bool alternate) const;  // a captioned control's caption
    void totals(Tax system, double rate);
    // Hides the logos and the title, then shows the logo of the setup's size or else the title
    // (where shown); the title's text is `caption` either way. True when a logo was set.
    bool logo_or_title(const std::string& caption, bool title_shown, bool logo_allowed);
    void show(const std::string& name, bool on);  // with its ":CAPTION"
    void on(const std::string& name, bool on);
    // A caption in the report setup's size, or smaller where it would pass its column's rule.
    void fit(const std::string& name, const std::string& text);
    // The customer address and shipping labels the report setup asks for after a document.
    void customer_labels();

    const DocumentDecl& decl() const { return decl_; }
    const DocumentOptions& options() const { return opt_; }
    int32_t number() const { return number_; }
    bool batch() const { return batch_; }
    bool memo_mode() const { return memo_mode_; }
    bool captions_hidden() const { return captions_hidden_; }
    bool document_alternate() const { return doc_alt_; }
    bool first_document() const { return first_document_; }
    const routines::NumberPictures& pictures() const { return pics_; }
    const std::string& date_picture() const { return date_picture_; }
    const uint8_t startup;

    // The lines as they print, before conversion (domain::printed_line), added as they are: the
    // footer rounds their sum once, so its parts add up to its total.
    double printed_lines = 0;
    domain::Money labor_tax;  // the tax of labor lines, shown with the labor

private:
    void Layout(pr::Report& r) override;
    std::unique_ptr<RowSource> Rows() override;
    int Copies() override;
    bool EmailRun() override;
    bool pdf_only_ = false;  // a plain Print under "Print all ... as PDF's": no mail, no mark
    std::string PdfPath() override;
    void BeforeWindow() override;
    void OpenReport() override;
    void Row() override;
    void AfterWalk() override;
    void Complete(const Outcome& o) override;
    void AfterClose(const Outcome& o) override;

    void add(pr::Band& band, const Item& item);
    void add(pr::Band& band, const Items& items);
    void form_band(pr::Report& r);
    void totals_band(pr::Report& r);
    void line_bands(pr::Report& r);
    void stationery();
    void set_captions_shown(bool on);
    void captions(bool alternate);
    void columns();
    void tax_numbers(Tax system);
    void begin_document(const Facts& f);
    void finish_document();
    MarkedFile marked() const;
    Facts current() const;  // the kind's facts and its party's
    void set_party_email(const std::string& address);

    const DocumentDecl& decl_;
    const DocumentOptions opt_;
    const int32_t number_;
    const bool batch_;
    bool memo_mode_ = false, doc_alt_ = false, captions_hidden_ = false, lines_hidden_ = false;
    bool started_ = false, first_document_ = true;
    int32_t current_no_ = 0;
    std::set<int32_t> printed_;  // the tagged documents whose pages were made
    routines::NumberPictures company_pictures_, pics_;
    std::string date_picture_, party_tax_number_;
    Facts facts_;
    std::unordered_map<std::string, std::string> texts_;
    std::unordered_map<std::string, double> amounts_;
    struct Captioned {
        std::string name;
        Caption caption;
        const char* suffix;
    };
    std::vector<Captioned> captioned_;
    std::map<std::string, std::string> fitted_;  // the text each caption was last fitted to
    rt::file::File& documents_file_;
    rt::file::View documents_, tags_, lines_;
};

// Runs a kind's document on this thread.
template <class Document>
Outcome run_document(const DocumentDecl& decl, const DocumentOptions& options) {
    Document d(decl, options);
    d.Run();
    return d.outcome();
}

// Registers a kind's four document procedures (its names in data/documents/kinds.h).
bool register_documents(const data::DocumentKind& kind, void (*normal)(), void (*reverse)(), void (*tagged)(),
                        void (*tagged_reverse)());
// Defines the four exported procedures of a kind's document (PRN_INVOICE, PRN_INVOICEREVERSE,
// PRN_INVOICETAGGED, PRN_INVOICETAGGEDREVERSE) on `run`, and registers them.
#define DOC_PROCEDURES(name, kind, run)                                                                   \
    void name() { run({false, false}); }                                                                  \
    void name##REVERSE() { run({true, false}); }                                                          \
    void name##TAGGED() { run({false, true}); }                                                           \
    void name##TAGGEDREVERSE() { run({true, true}); }                                                     \
    [[maybe_unused]] static const bool name##_registered =                                                \
        ::reports::docparts::register_documents(kind, name, name##REVERSE, name##TAGGED, name##TAGGEDREVERSE)

}  // namespace reports::docparts
