#pragma once
// The report frame: a report is a declaration (its settings, its layout, its rows and the work it
// does per row and at the end) run by one engine. The engine opens the files, shows the
// progress window and walks the rows on its timer (25 a tick, Cancel and Esc asking first),
// lays the bands into page files, numbers "?PP?" per run or per document, previews, prints or
// writes the PDF, and then lets the declaration complete (mark, chain, mail). See README.md.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rt/print/printer.h"
#include "platform/rt/print/report.h"
#include "reports/frame/display_strings.h"
#include "reports/frame/files.h"
#include "reports/frame/rows.h"

namespace reports {

struct ReportSpec {
    std::string procedure;   // "Prn:Invoice": the error manager's name, the title when the layout has none
    std::string user_text;   // the progress window's caption line ("Printing Invoice")
    std::string file_word;   // names the primary file in warning 35 ("Invoice")
    std::vector<std::string> files;  // labels, opened in this order
    std::string ini;         // display strings' INI file ("" = WIN.INI)
    enum class Device { Paper, Label, Receipt } device = Device::Paper;
    bool preview_allowed = true;   // false: prints at once whatever GLO.PRINTPREVIEW says
    bool progress_shown = true;    // false: the walk runs without a window
    bool empty_page = true;        // a walk without rows still prints one page (form, header, footer)
    bool documents = false;        // pages numbered per document: the declaration calls end_document()
    bool cancel_prints_made = true; // printing at once: a cancelled run prints the pages made so far
    int records_per_tick = 25;
    // A timer event walks ticks of records_per_tick rows for this long (0: one tick an event),
    // so the walk is not held to the timer's pace while the window still answers between them.
    int tick_budget_ms = 0;
};

// A run previews when the report setup's "Print Preview all Reports before Printing" is set
// as the run starts, so a change made at another station holds at once. A caller that chooses
// for the runs it starts (a batch printing at once) holds one of these meanwhile: those runs
// take GLO.PRINTPREVIEW as it sets it, and the value before comes back when it ends.
class PreviewChoice {
public:
    explicit PreviewChoice(bool preview);
    ~PreviewChoice();
    PreviewChoice(const PreviewChoice&) = delete;
    PreviewChoice& operator=(const PreviewChoice&) = delete;
    static bool held();

private:
    uint8_t saved_;
};

// How a run ended.
struct Outcome {
    int response = 2;         // 1 completed (or printed from the preview), 2 cancelled
    bool completed = false;   // the walk reached the end of its rows: no cancel, no read error
    bool cancelled = false;
    bool read_error = false;
    bool stopped = false;     // the rows stopped the walk and said why (no further note)
    bool previewed = false;
    bool printed = false;     // the pages reached the printer
    bool pdf_written = false;
    std::string pdf;          // the PDF this run wrote
    int pages = 0;
    std::string error;        // why printing or the PDF failed
};

class ReportFrame {
public:
    explicit ReportFrame(ReportSpec decl);
    virtual ~ReportFrame();
    ReportFrame(const ReportFrame&) = delete;
    ReportFrame& operator=(const ReportFrame&) = delete;

    // Runs the report on this thread; returns the response and leaves it in GLOBALRESPONSE.
    int Run();

    const Outcome& outcome() const { return outcome_; }

protected:
    // ---- the declaration ----
    // Bands and controls (report units; the page controls "?PAGESTRING", "?REPORTPAGENO",
    // "?OFSTRING" and "?CPCSPGOFPGSTR" are hidden when the setup does not number pages).
    virtual void Layout(rt::print::Report& r) = 0;
    // The rows (views belong to the declaration and live as long as it).
    virtual std::unique_ptr<RowSource> Rows() = 0;
    // After the files and setup records are read, before the window opens.
    virtual void BeforeWindow() {}
    // After the layout is opened and the common switches applied.
    virtual void OpenReport() {}
    // One row: its work and its bands.
    virtual void Row() { report().PRINT("detail"); }
    // After the last row (or a cancel / read error), before the pages are finished.
    virtual void AfterWalk() {}
    // The report's copies.
    virtual int Copies() { return 1; }
    // An e-mail run prints nothing: a completed walk becomes the PDF at PdfPath().
    virtual bool EmailRun() { return false; }
    virtual std::string PdfPath() { return {}; }
    // After the output, with the files still open: marking.
    virtual void Complete(const Outcome&) {}
    // After the files are closed and the printer restored: chained reports, mail.
    virtual void AfterClose(const Outcome&) {}

    // ---- for the declaration's code ----
    rt::print::Report& report() { return *report_; }
    const DisplayStrings& strings() const { return strings_; }
    const ReportSpec& declaration() const { return decl_; }
    bool previewing() const { return preview_; }
    bool email_run() const { return email_; }
    // Documents: finishes the document under way (its last page ends; its pages get their own
    // "?PP?" total) so that the next one starts on page 1 of a new page.
    void end_document();
    // The page number within the document under way (the whole run without documents).
    int document_page() const;
    bool layout_opened() const { return opened_; }
    // Says where a file the run wrote went (a PDF that no mail takes along).
    void tell_written(const std::string& path);

private:
    void tell_file(const rt::print::PrintResult& res);
    void open_layout();
    bool first_row();
    bool tick();
    void read_next();
    void walk_with_window();
    void walk_without_window();
    void ask_cancel(bool& stop, bool& partial);
    void show_progress();
    void produce();

    ReportSpec decl_;
    DisplayStrings strings_;
    std::unique_ptr<rt::print::Report> report_;
    std::unique_ptr<RowSource> rows_;
    rt::print::PageList pages_;
    FileUse files_;
    Outcome outcome_;
    bool preview_ = false, email_ = false, opened_ = false, partial_ = false, esc_ = false;
    bool has_row_ = false;  // the last read gave a row (not a slice of a source's preparing)
    int per_tick_ = 25;
    int64_t to_process_ = 0, processed_ = 0;
    int percent_ = 0;
    size_t doc_first_index_ = 0;
    int doc_first_page_ = 1;
    void* window_ = nullptr;  // the progress window while it is open
    int bar_ = 0, pct_ = 0;
};

// A page-file name no other run uses (the page namer of reports that name their own pages).
std::string MakeReportPageFileName(int page);

// The previewer's caption and the print job's name for a run without a title of its own: what
// the progress window says it prints ("Printing Envelopes" gives "Envelopes"), never the
// procedure's internal name unless there is nothing else.
std::string clerk_title(const std::string& progress_text, const std::string& procedure);

}  // namespace reports
