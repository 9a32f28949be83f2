#include "reports/listing/listing.h"

#include <algorithm>
#include <utility>

#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/managers/record_query.h"
#include "data/routines/prompts.h"
#include "data/tags/tag_files.h"
#include "data/tags/tag_user.h"
#include "domain/pictures.h"
#include "platform/rt/error.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "reports/listing/frame.h"

namespace reports::listing {

using engine::ListingFrame;
namespace fs = rt::file;
namespace pr = rt::print;

namespace {

// The query handed over by the browse: its argument, else GLO:QBEFILTER.
std::string handed_query() {
    std::string q = rt::trim(rt::call_argument(0));
    if (q.empty()) q = rt::trim(GLO.QBEFILTER.str());
    return q;
}

bool is_query_kind(FilterKind k) { return k == FilterKind::Query || k == FilterKind::QueryAnd; }

// The running listing's period on this thread (nullptr outside a run), and whether it took a
// browse's query.
thread_local const Period* running_period = nullptr;
thread_local const Period* handed_period = nullptr;
thread_local bool running_query = false;

// The names a listing's filter may use besides the fields of the dictionary.
std::function<void(rt::ExprValue&)> run_global(const std::string& name) {
    if (name == "GLO:STARTDATE") return [](rt::ExprValue& o) { o = {false, double(period().start), {}}; };
    if (name == "GLO:ENDDATE") return [](rt::ExprValue& o) { o = {false, double(period().end), {}}; };
    if (name == "GLO:CUSTOMERNO") return [](rt::ExprValue& o) { o = {true, 0, GLO.CUSTOMERNO.str()}; };
    if (name == "GLO:VENDORNAME") return [](rt::ExprValue& o) { o = {true, 0, GLO.VENDORNAME.str()}; };
    if (name == "ST::TAGUSR") return [](rt::ExprValue& o) { o = {false, double(ST::GETTAGUSR()), {}}; };
    if (name == "GLO:STOCKNO" || name == "GLO:VENDORNAME" || name == "GLO:CUSTOMERNO") {
        // As they stand when the run starts: a browse rewrites them on every new selection.
        const std::string v = rt::CLIP(name == "GLO:STOCKNO" ? GLO.STOCKNO.str()
                                       : name == "GLO:VENDORNAME" ? GLO.VENDORNAME.str() : GLO.CUSTOMERNO.str());
        return [v](rt::ExprValue& o) { o = {true, 0, v}; };
    }
    return {};
}

}  // namespace

std::string filter_text(const Listing& l, const std::string& query) {
    const std::string q = rt::trim(query), c = rt::trim(l.clause_of ? l.clause_of() : l.clause);
    switch (l.filter) {
    case FilterKind::None: return {};
    case FilterKind::Fixed:
    case FilterKind::Tagged: return c;
    case FilterKind::Query: return q.empty() ? c : q;
    case FilterKind::QueryAnd:
        if (q.empty()) return c;
        if (c.empty()) return q;
        // Bracketed whole: an "or" in the query never reaches past it.
        return "(" + q + ") and (" + c + ")";
    }
    return {};
}

namespace engine {

ReportSpec spec_of(const Listing& l) {
    ReportSpec s;
    s.procedure = l.procedure;
    s.user_text = l.progress;
    s.file_word = l.file_word;
    // The declared files, the primary first, then the files read per row.
    s.files = l.files;
    auto add = [&s](const std::string& file, bool first) {
        if (file.empty() || std::any_of(s.files.begin(), s.files.end(), [&](auto& f) { return rt::UPPER(f) == rt::UPPER(file); }))
            return;
        s.files.insert(first ? s.files.begin() : s.files.end(), file);
    };
    add(l.primary, true);
    for (const auto& k : l.lookups) add(k.file, false);
    for (const auto& c : l.children) add(c.file, false);
    s.device = l.device == Listing::Device::Label ? ReportSpec::Device::Label
               : l.device == Listing::Device::Receipt ? ReportSpec::Device::Receipt : ReportSpec::Device::Paper;
    s.empty_page = l.empty_page;
    s.cancel_prints_made = l.cancel_prints_made;
    s.tick_budget_ms = l.tick_budget_ms;
    s.progress_shown = !l.progress_shown || l.progress_shown();
    s.documents = std::any_of(l.groups.begin(), l.groups.end(), [](const Group& g) { return g.document; });
    return s;
}

void ListingFrame::OpenReport() {
    pr::Report& r = report();
    if (l_.paper > 0) {
        rt::print::PRINTER().paper = l_.paper;
        r.set_paper(l_.paper);
    }
    for (auto& [ctl, pic] : pictures_) ctl->set_picture(resolve_picture(pic));
    for (auto& [ctl, pic] : sum_pictures_) ctl->set_picture(domain::amount_picture(resolve_picture(pic), domain::Reach::Year));
    for (auto& [ctl, col] : caption_of_) ctl->set_text(col->caption_of());
    for (auto& [ctl, text] : texts_of_) ctl->set_text(text());
    if (l_.totals_label_of)
        if (pr::Control* c = r.control("TOTALS:LABEL")) c->set_text(l_.totals_label_of());
    if (l_.title_of) r["?TITLE"].set_text(l_.title_of());
    if (l_.legend_of) r["?LEGEND"].set_text(l_.legend_of());
    // The previewer's caption and the print job's name: the page title a clerk reads.
    const std::string page_title = l_.title_of ? l_.title_of() : l_.title;
    r.title = rt::trim(page_title).empty() ? clerk_title(l_.progress, l_.procedure) : rt::trim(page_title);
    if (l_.on_open) l_.on_open();
}

void ListingFrame::Row() {
    ++rows_seen_;
    read_lookups();
    if (l_.row) l_.row();
    if (document_key_) {
        // A new document: the last one's groups close and its pages are numbered by themselves.
        std::string key = pr::value_text(document_key_());
        if (rows_seen_ > 1 && key != document_) end_document();
        document_ = std::move(key);
    }
    if (l_.detail_printed)
        for (auto& [ctl, when] : shown_when_) when() ? ctl->unhide() : ctl->hide();
    if (l_.labels && !blanks_done_) {
        blanks_done_ = true;
        const int blanks = l_.labels->blank ? l_.labels->blank() : 0;
        for (int i = 0; i < blanks; ++i) print(blank_, "BLANK");
    }
    extra_.resize(l_.bands.size());
    for (size_t i = 0; i < l_.bands.size(); ++i)
        if (l_.bands[i].before && (!l_.bands[i].when || l_.bands[i].when())) print(extra_[i], l_.bands[i].name);
    const bool prints = !l_.print_when || l_.print_when();
    if (prints) {
        if (image_) image_->image(l_.image ? pr::value_text(l_.image()) : std::string());
        const int copies = l_.labels && l_.labels->copies ? std::max(0, l_.labels->copies()) : 1;
        for (int i = 0; i < copies; ++i) print(detail_, "DETAIL");
        print_children();
        ++rows_listed_;
    } else if (l_.sum_when && l_.sum_when()) {
        print(feed_, "FEED");
        ++rows_listed_;
    }
    for (size_t i = 0; i < l_.bands.size(); ++i)
        if (!l_.bands[i].before && (!l_.bands[i].when || l_.bands[i].when())) print(extra_[i], l_.bands[i].name);
}

void ListingFrame::AfterWalk() {
    // A run without rows prints the empty page alone, without the closing band; so does one
    // whose rows its tests all left out, where the family says so.
    if (l_.totals_need_listed_rows && rows_listed_ == 0 && rows_seen_ > 0) {
        if (l_.empty_page && outcome().completed && report().pages_done() == 0) {
            pr::Band& blank = report().detail("listing.empty", 10);
            blank.add_string("listing.empty.x", 0, 0, 0, 0, "X").font("Arial", 0);
            report().PRINT(blank);
        }
        return;
    }
    if (!l_.totals || rows_seen_ == 0) return;
    if (!outcome().completed && !l_.totals_after_cancel) return;
    report().close_groups();
    print(totals_, "TOTALS");
}

void ListingFrame::AfterClose(const Outcome&) {
    if (l_.clears_tags && l_.tag_list) NEWTAGPOS_(l_.tag_list, 1);
    if (l_.on_close) l_.on_close();
}

}  // namespace engine

Period period() {
    if (running_period) return *running_period;
    return handed_period ? *handed_period : Period{GLO.STARTDATE, GLO.ENDDATE};
}
bool query_given() { return running_query; }

HandedPeriod::HandedPeriod(Period p) : period_(p), outer_(std::exchange(handed_period, &period_)) {}
HandedPeriod::~HandedPeriod() { handed_period = outer_; }

int run(const Listing& l) {
    // The query as the run found it; a run that accepts one clears it on every path.
    const std::string query = is_query_kind(l.filter) ? handed_query() : std::string();
    auto close_query = [&] {
        if (is_query_kind(l.filter) && l.clears_query) GLO.QBEFILTER.clear();
    };
    const bool prompted =
        l.prompt != Prompt::None && !(l.prompt_unless_query && !query.empty()) && (!l.prompt_when || l.prompt_when());
    if (prompted) {
        const std::string saved = GLO.SELECTSTRING.str();
        GLO.SELECTSTRING = l.prompt == Prompt::OneDate ? "MonthandYear" : "";
        WIN_ASKFORDAY();
        GLO.SELECTSTRING = saved;  // the prompt's mode put back
        if (GLOBALRESPONSE == 2) {
            close_query();
            return 2;
        }
    }
    // The period for the whole run, taken once the prompt has set it.
    const Period run_period = prompted || !handed_period ? Period{GLO.STARTDATE, GLO.ENDDATE} : *handed_period;
    struct PeriodScope {
        const Period* outer;
        bool outer_query;
        PeriodScope(const Period& p, bool query)
            : outer(std::exchange(running_period, &p)), outer_query(std::exchange(running_query, query)) {}
        ~PeriodScope() { running_period = outer, running_query = outer_query; }
    } period_scope(run_period, !query.empty());
    if (l.on_start) l.on_start();
    if (l.clause_of) {
        // The clause follows the setup (the tax system): read it before the text is compiled.
        reports::FileUse setup;
        setup.open({"SETUP"});
        SET = {};
        SET.RECORDNO = 1;
        rt::file::GET(SETUP, SET_RecordNo_Key);
        if (rt::ERRORCODE()) SET = {}, SET.RECORDNO = 1;
    }
    data::RecordQuery filter;
    std::string why;
    std::vector<std::string> readable = l.files;
    readable.push_back(l.primary);
    for (const auto& k : l.lookups) readable.push_back(k.file);
    if (!filter.compile(filter_text(l, query), why, run_global, l.compute_rows ? std::vector<std::string>{} : readable)) {
        // Never an unfiltered listing: the run stops before it prints.
        rt::MESSAGE("The query " + filter.text() + " cannot be used (" + why + "). The report is not printed.",
                    l.procedure, rt::Icon::Exclamation);
        close_query();
        GLOBALRESPONSE = 2;
        return 2;
    }
    ListingFrame frame(l, filter);
    const int response = frame.Run();
    close_query();
    return response;
}

}  // namespace reports::listing
