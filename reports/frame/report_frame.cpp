/*
 * Drives a report from its declaration to its output. Run reads the setup records, builds the
 * layout and rows, walks the rows with or without the progress window, and hands the collected
 * pages to produce, which writes a PDF, previews or prints. The walk reads one row ahead:
 * read_next fetches a row and tick prints it before fetching the next. outcome_ carries the result
 * through all stages, and its response changes meaning on the way: during the walk it tells
 * whether to go on, afterwards whether the run succeeded. The declaration's hooks are called at
 * fixed points between these steps.
 */
#include "reports/frame/report_frame.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"
#include "reports/frame/startup.h"

namespace reports {

namespace fs = rt::file;
namespace pr = rt::print;
using rt::Event;
using rt::ui::ControlKind;

std::string MakeReportPageFileName(int page) { return pr::make_page_file_name(page); }

namespace {
// The pages printed in that many sets: the list is copied only when copies are made from it (a
// long run's list of page names is megabytes).
pr::PrintResult print_copies(const pr::PageList& pages, int copies, const std::string& title) {
    if (copies < 2) return pr::print_pages(pages, title);
    pr::PageList job = pages;
    // HANDLECOPIES changes the list it is given, so it works on job and leaves the run's own pages
    // as they are.
    pr::HANDLECOPIES(job, copies);
    return pr::print_pages(job, title);
}
}  // namespace

// The match is case-sensitive and needs the blank after the word: " Printing  Labels " gives
// "Labels", while "Printing " is trimmed to "Printing" first and stays as it is.
std::string clerk_title(const std::string& progress_text, const std::string& procedure) {
    std::string t = rt::trim(progress_text);
    if (t.starts_with("Printing ")) t = rt::trim(t.substr(9));
    return t.empty() ? procedure : t;
}

ReportFrame::ReportFrame(ReportSpec decl) : decl_(std::move(decl)) {}
ReportFrame::~ReportFrame() = default;

namespace {

// Only the list's entries are upper-cased, so label must be given in capitals.
bool has_label(const std::vector<std::string>& v, const char* label) {
    return std::any_of(v.begin(), v.end(), [&](const std::string& s) { return rt::UPPER(s) == label; });
}

const char* const kPageControls[] = {"?PAGESTRING", "?REPORTPAGENO", "?OFSTRING", "?CPCSPGOFPGSTR"};

// How many PreviewChoice objects are alive; a count rather than a flag, so that choices may nest
// or overlap.
std::atomic<int> preview_choices{0};

}  // namespace

// saved_ takes the old value in the initializer, before the body overwrites it. Nested choices
// must end in reverse order, or an older value would be put back too early.
PreviewChoice::PreviewChoice(bool preview) : saved_(GLO.PRINTPREVIEW) {
    ++preview_choices;
    GLO.PRINTPREVIEW = preview ? 1 : 0;
}

PreviewChoice::~PreviewChoice() {
    GLO.PRINTPREVIEW = saved_;
    --preview_choices;
}

bool PreviewChoice::held() { return preview_choices.load() > 0; }

int ReportFrame::Run() {
    errors()->SetProcedureName(decl_.procedure);
    strings_ = LoadReportDisplayStrings(decl_.ini, {}, "Preview", "Do you wish to PREVIEW this Report?");
    // The printer as the run found it (this thread's): device, print-to-file and the person's
    // copies come back at the end, taken before the run sets its own.
    const pr::PrinterSettings saved = pr::PRINTER();
    // Starts from one copy, so a number left over from an earlier job does not multiply this one;
    // open_layout sets the report's own.
    pr::PRINTER().copies = 1;

    outcome_ = {};
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;

    std::vector<std::string> files = decl_.files;
    // The run reads SETREP and SETUP itself, so they are added when the declaration does not list
    // them.
    if (!has_label(files, "SETREP")) files.push_back("SETREP");
    if (!has_label(files, "SETUP")) files.push_back("SETUP");
    files_.open(files);
    SER = {};
    SER.RECORDNO = 1;
    fs::GET(SETREP, SER_RecordNo_Key);
    // A failed read leaves a cleared record with number 1, so the switches below are seen as off
    // rather than holding leftovers.
    if (rt::ERRORCODE()) SER = {}, SER.RECORDNO = 1;
    const bool wants_preview = PreviewChoice::held() ? GLO.PRINTPREVIEW != 0 : SER.PRINTPREVIEW != 0;
    SET = {};
    SET.RECORDNO = 1;
    fs::GET(SETUP, SET_RecordNo_Key);
    if (rt::ERRORCODE()) SET = {}, SET.RECORDNO = 1;

    // The setup is read: the report can tell an e-mail run now.
    email_ = EmailRun();
    // An e-mail run is never previewed, whatever the setup or a PreviewChoice says.
    preview_ = !email_ && decl_.preview_allowed && wants_preview;

    report_ = std::make_unique<pr::Report>();
    Layout(*report_);
    // The report adds its finished page files to pages_, from which produce takes its output.
    report_->set_preview(&pages_);
    BeforeWindow();

    rows_ = Rows();
    // A declaration may return no row source; the walk then ends at once and produce decides about
    // an empty page.
    to_process_ = rows_ ? rows_->records() : 0;
    // At least 1, because a tick of 0 rows would read nothing and the walk would never end.
    per_tick_ = std::max(1, decl_.records_per_tick);
    processed_ = 0;
    percent_ = 0;

    if (decl_.progress_shown) walk_with_window();
    else walk_without_window();

    produce();
    Complete(outcome_);
    // The rows go before the files they read from are closed, and after Complete, which may still
    // need both.
    rows_.reset();
    files_.close();
    // Device, print-to-file, its name and the copies as before the run.
    pr::PrinterSettings& p = pr::PRINTER();
    p.device = saved.device;
    p.print_to_file = saved.print_to_file;
    p.file_name = saved.file_name;
    p.copies = saved.copies;
    AfterClose(outcome_);
    report_.reset();  // its page files go with it
    pages_.clear();

    // A response of 0 is reported as 2, so the caller gets a nonzero answer.
    GLOBALRESPONSE = uint8_t(outcome_.response ? outcome_.response : 2);
    errors()->SetProcedureName();
    return GLOBALRESPONSE;
}

// Opens the layout once, when there is something to print: from first_row or tick with a row, or
// from produce for the empty page. The device and copies are set before OPEN, while the setup's
// font and page number switches follow it.
void ReportFrame::open_layout() {
    if (opened_) return;
    pr::Report& r = *report_;
    pr::PrinterSettings& p = pr::PRINTER();
    switch (decl_.device) {
    case ReportSpec::Device::Paper: p.device = rt::CLIP(SER.PAPERPRINTER); break;
    case ReportSpec::Device::Label: p.device = rt::CLIP(SER.LABELPRINTER); break;
    case ReportSpec::Device::Receipt: p.device = rt::CLIP(SER.RECEIPTPRINTER); break;
    }
    const int copies = std::max(1, Copies());
    p.copies = copies;
    r.copies = copies;
    r.OPEN();
    opened_ = true;
    if (decl_.device != ReportSpec::Device::Receipt && GLO.PAPERSIZE > 0) p.paper = GLO.PAPERSIZE;
    // Keeps face, size and colour and drops the style, so bold or italic controls become regular.
    if (SER.PRINTDOTMATRIX == 1)
        for (pr::Control* c : r.all_controls()) {
            pr::Font f = c->font();
            c->set_font(f.face, f.size, f.color, pr::FONT::regular);
        }
    // Barcodes keep their own font. A FONTSIZE of 0 leaves the control's size, so a 10 point text
    // stays at 10, and a FONTSTYLE of 0 means regular.
    if (SER.SETFONTS)
        for (pr::Control* c : r.all_controls())
            if (!c->barcode())
                c->set_font(rt::CLIP(SER.TYPEFACE), double(SER.FONTSIZE > 0 ? SER.FONTSIZE : c->font().size),
                            uint32_t(SER.FONTCOLOR), int(SER.FONTSTYLE ? SER.FONTSTYLE : pr::FONT::regular));
    if (!SER.PAGENODISPLAY)
        for (const char* name : kPageControls)
            if (pr::Control* c = r.control(name)) c->hide();
    // Called after the common switches so that the declaration can override them, and before the
    // title is filled in, so a title set there is kept.
    OpenReport();
    if (r.title.empty()) r.title = clerk_title(decl_.user_text, decl_.procedure);
    doc_first_index_ = 0;
    doc_first_page_ = 1;
}

// Moves to the next row and sets response to 1 when the walk can go on, 2 when it is over. A
// source still preparing also gives 1, but has_row_ stays false, so no row is printed for that
// step.
void ReportFrame::read_next() {
    rows_->next();
    const int code = rt::ERRORCODE();
    if (code == 0) {
        outcome_.response = 1;
        has_row_ = !rows_->preparing();
        show_progress();
        return;
    }
    has_row_ = false;
    // Asked before the code is judged: a source that stopped has already told the person, so
    // warning 35 is left out. Code 33 is the plain end of the rows and sets no error flag.
    if (rows_->stopped()) {
        outcome_.read_error = outcome_.stopped = true;
    } else if (code != 33) {
        ReportFileWarningText(35, decl_.file_word);
        outcome_.read_error = true;
    }
    outcome_.response = 2;
}

// The first row; false when there is none (the walk is over).
bool ReportFrame::first_row() {
    if (!rows_) return false;
    rows_->set();
    // The person is warned, but the walk still goes on to read.
    if (rt::ERRORCODE()) ReportFileWarningBare(36);
    read_next();
    if (outcome_.response != 1) return false;
    if (has_row_) open_layout();
    return true;
}

// One tick of the walk; false when it is over.
bool ReportFrame::tick() {
    // Prints the row read last time, then reads the next. first_row must therefore have succeeded
    // before the first tick; with three rows, the third pass prints row 3 and meets the end.
    for (int i = 0; i < per_tick_; ++i) {
        if (has_row_) {
            // The layout opens at the first row, which a source that prepares gives late.
            if (!opened_) open_layout();
            Row();
        }
        read_next();
        if (outcome_.response != 1) {
            // The end of the rows completes the walk; a read error does not.
            if (!outcome_.read_error) outcome_.completed = true;
            // Turns the "no more rows" answer into the run's result: 1 after a plain end, 2 after
            // a read error.
            outcome_.response = outcome_.read_error ? 2 : 1;
            return false;
        }
        // While rows remain the response rests at 2, so a walk broken off here does not look
        // finished.
        outcome_.response = 2;
    }
    return true;
}

void ReportFrame::show_progress() {
    const int64_t at = rows_->progress();
    // A negative position means the source cannot tell, so the reads are counted instead.
    processed_ = at >= 0 ? at : processed_ + 1;
    const int before = percent_;
    if (percent_ < 100) {
        // 50 rows of 200 give 50 * 100 / 200 = 25. An unknown or zero total shows 100 from the
        // start, and more rows than expected are held at 100 by the min below.
        int64_t pct = to_process_ > 0 ? processed_ * 100 / to_process_ : 100;
        percent_ = int(std::min<int64_t>(100, pct));
    }
    // The window is told only when the whole percentage changes (and on the first row).
    if (processed_ > 1 && percent_ == before) return;
    if (auto* w = static_cast<rt::ui::Window*>(window_)) {
        w->set_progress(bar_, percent_);
        std::string n = std::to_string(percent_);
        // Pads the number to three places so that the text does not shift: 7 becomes two blanks
        // and "7% Completed".
        w->set_text(pct_, std::string(3 - std::min<size_t>(3, n.size()), ' ') + n + strings_.ProgWinPctText);
    }
}

// Leaves both flags false when the walk is to go on. Yes to the first question stops the run,
// unless the second question, put only in a preview run with something begun, is answered with
// Ignore; Yes there also sets partial.
void ReportFrame::ask_cancel(bool& stop, bool& partial) {
    int b = rt::MESSAGE(strings_.CancelAreYouSureText, strings_.CancelAreYouSureTitle, rt::Icon::Exclamation,
                        rt::Button::Yes | rt::Button::No, rt::Button::No);
    if (b != rt::Button::Yes) return;
    // Stays at 1 even when Ignore resumes the walk, so a second Cancel is noticed after a single
    // row.
    per_tick_ = 1;
    if (preview_ && (!pages_.empty() || report_->pages_done() > 0 || opened_)) {
        int c = rt::MESSAGE(strings_.CancelPrvwPartialText, strings_.CancelPrvwPartialTitle, rt::Icon::Exclamation,
                            rt::Button::Yes | rt::Button::No | rt::Button::Ignore, rt::Button::No);
        if (c == rt::Button::Ignore) return;
        if (c == rt::Button::Yes) {
            partial = true;
            stop = true;
            return;
        }
    }
    stop = true;
}

// Runs the walk from the window's events. walking is the guard: while it is true, closing the
// window is turned into a Cancel request, so code that ends the walk must set it to false before
// calling close().
void ReportFrame::walk_with_window() {
    rt::ui::Window w("Progress...");
    bar_ = w.add(ControlKind::Progress, "?PROGRESS:THERMOMETER");
    const std::string user = decl_.user_text.empty() ? strings_.ProgWinUsrText : decl_.user_text;
    w.add(ControlKind::String, "?PROGRESS:USERSTRING", user);
    pct_ = w.add(ControlKind::String, "?PROGRESS:PCTTEXT", strings_.ProgWinPctText);
    const int cancel = w.add(ControlKind::Button, "?PROGRESS:CANCEL", "Cancel");
    w.set_role(cancel, rt::ui::ButtonRole::Cancel);
    w.set_range(bar_, 0, 100);
    w.set_progress(bar_, 0);
    w.set_caption(preview_ ? strings_.ProgWinTitlePrvw : strings_.ProgWinTitlePrnt);
    w.alert(rt::Key::Esc);
    // Lets show_progress reach this local window; it is cleared after the loop, before the window
    // is destroyed.
    window_ = &w;
    w.open();
    bool walking = false;
    while (w.accept()) {
        switch (w.event()) {
        case Event::OpenWindow:
            // The first row is read once the window is open; with none, the window closes without
            // starting the timer.
            walking = first_row();
            if (!walking) {
                w.set_timer(0);
                w.close();
            } else {
                w.set_timer(1);
            }
            break;
        case Event::Timer: {
            // Ticks for the event's budget of time; after a confirmed cancel, one row an event.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(decl_.tick_budget_ms);
            do {
                if (walking && !tick()) {
                    walking = false;
                    w.set_timer(0);
                    w.close();
                }
            } while (walking && per_tick_ > 1 && std::chrono::steady_clock::now() < until);
            break;
        }
        case Event::AlertKey:
            if (w.keycode() == rt::Key::Esc) {
                w.set_keycode(0);
                // Esc is posted as a press of Cancel, so both take the same path through the
                // question.
                w.post(Event::Accepted, cancel);
            }
            break;
        case Event::CloseWindow:
            if (walking) {
                w.cancel_close();
                w.post(Event::Accepted, cancel);
            }
            break;
        case Event::Accepted:
            // A press that arrives after the walk has ended is ignored.
            if (w.field() == cancel && walking) {
                bool stop = false, partial = false;
                ask_cancel(stop, partial);
                if (stop) {
                    walking = false;
                    // A partial preview does not count as cancelled, so produce goes on to show
                    // the pages made so far.
                    outcome_.cancelled = !partial;
                    partial_ = partial;
                    outcome_.response = partial ? 1 : 2;
                    w.set_timer(0);
                    w.close();
                }
            }
            break;
        default:
            break;
        }
    }
    window_ = nullptr;
}

// Without a window there is no Cancel; the loop runs to the end of the rows or a read error.
void ReportFrame::walk_without_window() {
    if (!first_row()) return;
    while (tick()) {
    }
}

void ReportFrame::end_document() {
    if (!opened_) return;
    pr::Report& r = *report_;
    // The last page must be finished first, or it would be absent from pages_ and from the
    // document's total.
    r.ENDPAGE();
    // With no new pages since the last call there is nothing to number, so a second call in a row,
    // such as the one from produce, is harmless to the earlier totals.
    if (pages_.size() > doc_first_index_) {
        pr::PageList doc(pages_.begin() + long(doc_first_index_), pages_.end());
        pr::ASSGNPGOFPG(doc);
    }
    doc_first_index_ = pages_.size();
    doc_first_page_ = r.page_no();
}

// With documents, the run's page 5 in a document that began on page 4 is 5 - 4 + 1 = 2. Before the
// report exists the answer is 1.
int ReportFrame::document_page() const {
    if (!report_) return 1;
    return decl_.documents ? report_->page_no() - doc_first_page_ + 1 : report_->page_no();
}

// Finishes the pages and then takes one of three ways out: PDF, preview or direct printing. Each
// way sets or keeps outcome_.response, on which Complete and the caller rely.
void ReportFrame::produce() {
    // A walk without rows still gives one page with the form, header and footer.
    if (!opened_ && decl_.empty_page && !outcome_.cancelled && !outcome_.read_error) {
        // No row came, so the layout has not been opened yet. The filler band below is printed to
        // bring out the page, and the run then counts as completed.
        open_layout();
        pr::Report& r = *report_;
        pr::Band& blank = r.detail("frame.empty", 10);
        blank.add_string("frame.empty.x", 0, 0, 0, 0, "X").font("Arial", 0);
        r.PRINT(blank);
        outcome_.response = 1;
        outcome_.completed = true;
    }
    if (opened_) {
        // Called before the page ends, so that totals printed there still land on the last page.
        // Page totals are assigned after that, when the number of pages is final.
        AfterWalk();
        if (decl_.documents) end_document();
        else report_->ENDPAGE();
        if (!decl_.documents) pr::ASSGNPGOFPG(pages_);
    }
    outcome_.pages = int(pages_.size());
    // After a read error the response is 2, so an incomplete report is not previewed; a partial
    // preview passes because the person asked for it.
    const bool run_ok = outcome_.response == 1 || partial_;
    pr::Report& r = *report_;
    // Read from the report rather than from Copies(), so a number the declaration changed on the
    // report counts.
    const int copies = std::max(1, r.copies);

    if (email_) {
        // Needs a completed walk, so a cancelled or broken-off run leaves no half PDF to be
        // mailed.
        if (outcome_.completed && !pages_.empty()) {
            const std::string path = PdfPath();
            std::error_code ec;
            // With ec the call does not throw on failure; what counts is the result of write_pdf
            // below.
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
            pr::PrintResult res = pr::write_pdf(pages_, path);
            outcome_.pdf_written = res.ok;
            if (res.ok) outcome_.pdf = path;
            else outcome_.error = res.error;
        }
        outcome_.response = outcome_.pdf_written ? 1 : 2;
        return;
    }

    if (preview_) {
        if (!run_ok) {
            outcome_.response = 2;
            return;
        }
        if (pages_.empty()) {
            rt::MESSAGE(strings_.NothingToPrvwText, strings_.NothingToPrvwTitle, rt::Icon::Asterisk);
            outcome_.response = 2;
            return;
        }
        outcome_.previewed = true;
        const int answer = pr::PRINTPREVIEW(pages_, 100, r.title);
        // An answer other than 1 means the person left the previewer without printing, and the run
        // ends with 2.
        if (answer != 1) {
            outcome_.response = 2;
            return;
        }
        pr::PRINTER().copies = copies;
        pr::PrintResult res = print_copies(pages_, copies, r.title);
        outcome_.printed = res.ok;
        if (!res.ok) {
            outcome_.error = res.error;
            rt::MESSAGE("The report could not be printed.|" + res.error, "Whoops...", rt::Icon::Exclamation);
        }
        tell_file(res);
        // Printed from the previewer: the answer the document is marked by.
        outcome_.response = res.ok ? 1 : 2;
        return;
    }

    // Printing at once: the pages made before a cancel print too, where the report says so.
    if (esc_) return;
    if (outcome_.cancelled && !decl_.cancel_prints_made) {
        outcome_.response = 2;
        return;
    }
    if (pages_.empty()) {
        // A person who cancelled, or was told why the rows stopped, gets no second note.
        if (!outcome_.cancelled && !outcome_.stopped)
            rt::MESSAGE(strings_.NothingToPrntText, strings_.NothingToPrntTitle, rt::Icon::Asterisk);
        outcome_.response = 2;
        return;
    }
    pr::PRINTER().copies = copies;
    pr::PrintResult res = print_copies(pages_, copies, r.title);
    // Success leaves the response alone: a cancelled run that prints its 3 finished pages has
    // printed set, yet still ends with 2.
    outcome_.printed = res.ok;
    if (!res.ok) {
        outcome_.error = res.error;
        outcome_.response = 2;
        rt::MESSAGE("The report could not be printed.|" + res.error, "Whoops...", rt::Icon::Exclamation);
    }
    tell_file(res);
}

// Printing that went to a file (no printer, or print to file) says where the file is.
void ReportFrame::tell_file(const pr::PrintResult& res) {
    // An empty output means there is no file to name.
    if (!res.ok || res.output.empty()) return;
    tell_written(res.output);
}

void ReportFrame::tell_written(const std::string& path) {
    rt::MESSAGE("The report was written to the file " + path + ".", "Report Printed", rt::Icon::Asterisk);
}

}  // namespace reports
