/*
 * Runs the list window of a document kind on top of BrowseFrame. A DocumentListDecl is first
 * turned into a BrowseSpec, and the window then builds its information boxes, tax columns and
 * pictures from the same declaration. Each newly chosen row is published in the shared GLO fields
 * before thread 1 is told, and the buttons and boxes are set from it. Button presses come back
 * through BeforeAccepted and AfterAccepted, and actions that change documents end in Reload, which
 * brings list, boxes and buttons into step again.
 */
#include "tables/frame/document_browse.h"

#include <algorithm>
#include <atomic>

#include "data/dictionary/dictionary.h"
#include "data/globals/modes.h"
#include "data/routines/shell.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/calls.h"

namespace tables {

using abc::Level;
using rt::ui::ControlKind;

InfoItem info_group(std::string control, std::string caption) {
    return {InfoItem::Shows::Group, std::move(control), std::move(caption)};
}
InfoItem info_text(std::string control, std::string text) {
    return {InfoItem::Shows::Text, std::move(control), std::move(text)};
}
// The caption comes first here and in info_balance, but second in the other helpers. All are
// strings, so the compiler does not notice a swap.
InfoItem info_field(std::string prompt, std::string control, std::string picture) {
    return {InfoItem::Shows::Field, std::move(control), std::move(prompt), std::move(picture)};
}
InfoItem info_name(std::string control, std::string prompt) {
    return {InfoItem::Shows::Name, std::move(control), std::move(prompt)};
}
// "{money}" is a placeholder that BuildInfo replaces with the list's money picture; boxes() then
// sets picture and colour again for each chosen document.
InfoItem info_balance(std::string prompt, std::string control) {
    return {InfoItem::Shows::Balance, std::move(control), std::move(prompt), "{money}"};
}

std::vector<std::pair<std::string, std::string>> ship_to_query(const data::DocumentKind& kind,
                                                               const std::string& postal_code) {
    // The names follow the file's prefix, so one list serves every kind: a prefix of ABC gives
    // "UPPER(ABC:SName)".
    const std::string p = data::file_decl(kind.file).prefix + ":";
    return {{"UPPER(" + p + "SName)", "Shipping Name"},       {"UPPER(" + p + "SCompany)", "Shipping Company"},
            {"UPPER(" + p + "SCity)", "Shipping City"},       {"UPPER(" + p + "SState)", "Shipping State"},
            {"UPPER(" + p + "SCounty)", "Shipping County"},   {"UPPER(" + p + "SCountry)", "Shipping Country"},
            {"UPPER(" + p + "SZipCode)", postal_code},        {"UPPER(" + p + "Memos)", "Memo"}};
}

// Anything but Yes counts as a refusal.
bool yes_to(const std::string& question) {
    return rt::MESSAGE(question, "Excuse me...", rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                       rt::Button::No) == rt::Button::Yes;
}

namespace {

// The control each right governs (Totals governs the totals box, named by the declaration).
const char* right_control(const std::string& word) {
    static const std::pair<const char*, const char*> controls[] = {
        {"Add", "?INSERT"},         {"Change", "?CHANGE"},         {"Delete", "?DELETE"},
        {"Copy", "?COPYBUTTON"},    {"Payment", "?PAYMENTBUTTON"}, {"Query", "?QUERY"},
        {"Print", "?PRINTBUTTON"},  {"Memo", "?MEMOBUTTON"},       {"Void", "?VOIDBUTTON"},
        {"Ship", "?SHIPPINGSTATUSBUTTON"}, {"Received", "?RECEIVEDBUTTON"}};
    for (auto [w, c] : controls)
        if (word == w) return c;
    // Words such as Access and Totals have no entry here. They still take up a bit in the rights
    // mask, but no control is tied to it.
    return nullptr;
}

// The position of a word is its bit in the rights mask. "Add|Change" gives Access, Add, Change, so
// bits 0, 1 and 2. An empty slot between two bars is kept as an empty word, so the words after it
// hold their bits. Reordering the declared words changes what each bit means.
std::vector<std::string> rights_words(const DocumentListDecl& d) {
    std::vector<std::string> words{"Access"};
    for (size_t at = 0; at <= d.rights.size();) {
        size_t bar = std::min(d.rights.find('|', at), d.rights.size());
        words.push_back(d.rights.substr(at, bar - at));
        at = bar + 1;
    }
    return words;
}

// One holder per kind: a second list of the same kind gives the focus to the open one.
std::atomic<int>* holder_of(const data::DocumentKind& kind) {
    // The kind's id is the index, so ids must stay within 0 to 2; a further kind needs a larger
    // array.
    static std::atomic<int> holders[3];
    return &holders[size_t(kind.id)];
}

void add_once(std::vector<data::FileId>& files, data::FileId id) {
    if (std::find(files.begin(), files.end(), id) == files.end()) files.push_back(id);
}

bool contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

BrowseSpec build_spec(const DocumentListDecl& d) {
    const data::DocumentKind& kind = d.rows.kind;
    BrowseSpec s = document_spec(d.rows, d.caption, d.tabs, d.columns, d.hidden, d.formats, d.tab_entry);
    s.procedure = kind.rights_key;
    const std::vector<std::string> words = rights_words(d);
    for (size_t bit = 0; bit < words.size(); ++bit) {
        s.rights += (bit ? "|" : "") + words[bit];
        if (const char* c = right_control(words[bit])) s.right_controls.emplace_back(int(bit), c);
    }
    // Fills the string up to 32 slots: 12 words are joined by 11 bars, and 20 more make the 31
    // bars that separate 32 slots. The subtraction is unsigned, so a declaration may have at most
    // 32 words, Access included.
    s.rights += std::string(32 - words.size(), '|');
    s.related = d.related;
    // Added after the declared files and only when missing, so the declared order stays and no
    // file is listed twice.
    for (auto id : {data::FileId::SETREP, data::FileId::SETUP, data::FileId::TOTALINV}) add_once(s.related, id);
    add_once(s.used, kind.lines);
    for (auto id : d.used) add_once(s.used, id);
    s.holder = holder_of(kind);
    s.query_family = d.query_family;
    s.query_items = d.query;
    s.buttons = standard_buttons(d.buttons, false, kind.name);
    for (const auto& control : d.popup) s.mimics.emplace_back(popup_text(control), control);
    s.help_topic = d.help_topic;
    s.opening_event = d.events.opening;
    s.closing_events = d.events.closing;
    s.update_form = [form = kind.procedures.form] { call_by_name(form); };
    return s;
}

// Uses the same word list as build_spec, so the bit agrees with the mask. The result is -1 when
// the declaration lacks the word, and callers must test for that before shifting.
int right_bit(const DocumentListDecl& d, const std::string& word) {
    const std::vector<std::string> words = rights_words(d);
    const auto at = std::find(words.begin(), words.end(), word);
    return at == words.end() ? -1 : int(at - words.begin());
}

}  // namespace

// The spec and the Totals bit are built from the member decl because the parameter has been moved
// from. The class must therefore declare decl ahead of both, as members are initialised in
// declaration order.
DocumentList::DocumentList(DocumentListDecl d)
    : decl(std::move(d)), browse(build_spec(decl)), totals_right(right_bit(decl, "Totals")) {}

// BrowseFrame keeps a reference to the spec inside the list, so the DocumentList must outlive the
// window.
DocumentBrowse::DocumentBrowse(const DocumentList& list)
    : BrowseFrame(list.browse), list_(list), fields_(list.decl.rows), box_name_of_(list.decl.box_name),
      pictures_(list_pictures(list.decl.money_picture, "@d2")) {}

data::TaxSystem DocumentBrowse::tax_system() const { return data::tax_system(SET.DISPLAYTAXTYPE); }

const char* DocumentBrowse::Document() const {
    const auto& p = doc().kind().procedures;
    return SER.REVERSELOGO ? p.reverse : p.document;
}

std::string DocumentBrowse::ShippingWord() const { return std::string(data::tax_info(tax_system()).shipping); }

// Null means this kind does not show the control; callers use that to skip a row instead of
// looking up a control that was never built.
const InfoItem* DocumentBrowse::info(const std::string& control) const {
    for (const auto& i : list().info)
        if (i.control == control) return &i;
    return nullptr;
}

void DocumentBrowse::BuildInfo(rt::ui::Window& w) {
    // Turns the placeholders into the list's pictures; other text is taken as a literal picture.
    auto picture = [this](const std::string& p) {
        if (p == "{money}") return pictures_.money;
        if (p == "{tax}") return pictures_.tax;
        if (p == "{date}") return pictures_.date;
        return p;
    };
    // Fields and their prompts go into the group declared last before them, or into none (0) when
    // no group has come yet. The order of the declaration therefore decides the layout.
    int group = 0;
    for (const InfoItem& i : list().info) {
        if (i.shows == InfoItem::Shows::Group) {
            group = w.add(ControlKind::Group, i.control, i.text);
            continue;
        }
        if (i.shows == InfoItem::Shows::Text) {
            w.add(ControlKind::Prompt, i.control, i.text);
            continue;
        }
        // A prompt named in the declaration wins; without one, an item with a caption gets its
        // control's name plus a suffix, such as "?TOT:TAX:PROMPT", and an item without a caption
        // gets no prompt. show_info and tax_captions derive the same name, so the rule must change
        // in all three places.
        const std::string prompt = !i.prompt.empty() ? i.prompt : i.text.empty() ? "" : i.control + ":PROMPT";
        int p = prompt.empty() ? 0 : w.add(ControlKind::Prompt, prompt, i.text, group);
        int c = w.add(ControlKind::String, i.control, {}, group);
        // Names and balances are bound to members that boxes() refreshes. Other fields are bound
        // straight to the record field the control is named after: "?TOT:TAX" without its question
        // mark is TOT:TAX.
        switch (i.shows) {
        case InfoItem::Shows::Name: w.use(c, box_name_); break;
        case InfoItem::Shows::Balance: w.use(c, balance_); break;
        default: w.use(c, field_ref(i.control.substr(1)).binding()); break;
        }
        if (!i.picture.empty()) w.set_picture(c, picture(i.picture));
        // A hidden item is still built and bound, so that show_info can reveal it later.
        if (i.hidden) {
            w.hide(c);
            if (p) w.hide(p);
        }
    }
}

// Shows or hides a field together with its prompt. A control the kind does not have is passed
// over, and a null text leaves the caption as it is.
void DocumentBrowse::show_info(const std::string& control, bool shown, const char* prompt_text) {
    const InfoItem* i = info(control);
    if (!i) return;
    auto& w = win();
    const std::string prompt = i->prompt.empty() ? control + ":PROMPT" : i->prompt;
    w.set_hidden(w.feq(control), !shown);
    if (int p = w.optional_feq(prompt)) {
        w.set_hidden(p, !shown);
        if (prompt_text) w.set_text(p, prompt_text);
    }
}

// The tax rows and the shipping caption of the totals box by the company's tax system.
void DocumentBrowse::tax_captions() {
    if (!Taxed()) return;
    const data::TaxSystem system = tax_system();
    if (info("?TOT:TAX")) {
        switch (system) {
        case data::TaxSystem::UnitedStates:
            for (const char* c : {"?TOT:TAX", "?TOT:COUNTYTAX", "?TOT:CITYTAX"}) show_info(c, true);
            break;
        case data::TaxSystem::Other: break;  // the layout as it stands
        // These systems have at most two taxes: the first takes the tax row, the second the county
        // row, which is hidden when there is no second word. The city row is not used.
        default: {
            show_info("?TOT:TAX", true, data::tax_word(system).c_str());
            const std::string second = data::second_tax_word(system);
            show_info("?TOT:COUNTYTAX", !second.empty(), second.empty() ? nullptr : second.c_str());
            show_info("?TOT:CITYTAX", false);
            break;
        }
        }
    }
    // Outside the tax test above, so a box that has shipping but no tax row still gets its
    // caption.
    if (const InfoItem* s = info("?TOT:SHIPPING"))
        win().set_text(s->prompt.empty() ? s->control + ":PROMPT" : s->prompt, ShippingWord());
}

// Gives the columns that take the place of a "{tax}" column: none or one under the Other system,
// otherwise the tax column followed by either the second tax or the declared alternative.
std::vector<ListColumnSpec> DocumentBrowse::tax_columns() const {
    const TaxColumns& t = list().tax;
    const data::TaxSystem system = tax_system();
    if (system == data::TaxSystem::Other) {
        if (t.otherwise_alone) return {t.otherwise};
        return {};
    }
    const data::TaxSystemInfo& info = data::tax_info(system);
    const ListColumnSpec first{t.state_tax ? std::string(info.tax_caption) : data::tax_word(system), 38, "{tax}", t.tax,
                               Align::Right};
    if (info.gst) return {first, {data::second_tax_word(system), 38, "{tax}", t.gst, Align::Right}};
    return {first, t.otherwise};
}

// A column headed "{tax}" is replaced where it stands: A, {tax}, B becomes A, tax, second tax, B
// under a system with GST. This is done before complete_format, so the inserted columns are
// completed like the declared ones.
ListFormatSpec DocumentBrowse::FormatOf(size_t pair) const {
    ListFormatSpec f = KindFormat(pair);
    std::vector<ListColumnSpec> columns;
    for (const auto& c : f.columns) {
        if (c.header != "{tax}") {
            columns.push_back(c);
            continue;
        }
        for (const auto& t : tax_columns()) columns.push_back(t);
    }
    f.columns = columns;
    complete_format(f, pictures_, ShippingWord());
    return f;
}

// A date is searched for as it is shown.
std::string DocumentBrowse::LocatorPicture(size_t tab) const {
    // Only the beginning of the entry name is compared, so a reverse tab's "?SDATE2" is read as a
    // date too.
    return list().tabs[tab].entry.rfind("?SDATE", 0) == 0 ? pictures_.date : std::string();
}

void DocumentBrowse::SetRowColors(abc::BrowseClass& brw) { doc().SetRowColors(brw, ColumnFields()); }

void DocumentBrowse::OnShow() {
    browse().PrimeInsert = false;  // the form reserves the new number itself: no second, blank record
    auto& w = win();
    // The entries get the picture that LocatorPicture returns for them, so typed dates are shown
    // and read in one form.
    for (const auto& t : list().tabs)
        if (t.entry.rfind("?SDATE", 0) == 0) w.set_picture(t.entry, pictures_.date);
    tax_captions();
    SetListFormat();
    boxes();
}

// The totals of the chosen tab and the information about the chosen document.
void DocumentBrowse::boxes() {
    auto& w = win();
    const std::vector<SortTabSpec>& tabs = list().tabs;
    const int tab = CurrentTab();
    // Cleared first, so that no figures of the previous tab stay on show when the new tab has no
    // totals record.
    TOT = TotalInvRecord{};
    // Tabs count from 1, so tab 3 reads tabs[2]. With no tab chosen yet (0), or a number out of
    // range, the first tab's totals are used; the list must therefore declare at least one tab.
    TOT.RECORDNO = uint8_t((tab >= 1 && size_t(tab) <= tabs.size() ? tabs[size_t(tab - 1)] : tabs.front()).totals_record);
    data::access(data::FileId::TOTALINV)->TryFetch(TOT_RecordNo_Key);
    // The second tax slot shows the GST.
    if (tax_system() == data::TaxSystem::CanadianGstPst) TOT.COUNTYTAX = TOT.GST;  // shown, never stored
    box_name_ = box_name_of_.of(tab);
    for (const auto& i : list().info) {
        if (i.shows != InfoItem::Shows::Balance) continue;
        const int c = w.feq(i.control);
        // A voided document owes nothing, whatever its amounts say. Picture and colour are set in
        // both branches because the previous row may have left the other state behind.
        if (doc().voided()) {
            balance_ = 0;
            w.set_picture(c, pictures_.money + "b");
            w.set_font_color(c, rt::Color::Black);
        } else {
            balance_ = doc().owed();
            w.set_picture(c, pictures_.money);
            // Money still owed is red, a credit blue and a settled balance black: 25 is red, -25
            // is blue.
            w.set_font_color(c, balance_ > 0 ? rt::Color::Red : balance_ < 0 ? rt::Color::Blue : rt::Color::Black);
        }
    }
    w.display();
}

void DocumentBrowse::button_states() {
    auto& w = win();
    const ButtonRules& r = list().rules;
    const bool any = HasDocument(), gone = doc().voided();
    for (const auto& b : decl().buttons) {
        const std::string& c = b.control;
        // These buttons do not depend on the state of the chosen document, so they are left as
        // they are; inserting, for one, must work in an empty list.
        if (c == "?INSERT" || c == "?CHANGE" || c == "?DELETE" || c == decl().close_control || c == "?HELPBUTTON")
            continue;
        bool off = !any || (gone && contains(r.off_when_void, c));
        // Deliberately empty: once a button is off, the rules below are skipped, so none of them
        // can turn it on again.
        if (off) {
        } else if (c == "?MEMOBUTTON") {
            off = rt::CLIP(doc().text("Memos")).empty();
        } else if (c == "?EMAILBUTTON") {
            off = r.mail_needs_address && doc().party_email().empty();
        } else if (c == "?VOIDBUTTON" || c == "?PAYMENTBUTTON") {
            // The closed and trackable rules are optional; a kind that leaves one out puts no such
            // limit on its buttons.
            off = r.closed && r.closed();
        } else if (c == "?SHIPPINGSTATUSBUTTON") {
            off = r.trackable && !r.trackable();
        }
        w.set_disabled(w.feq(c), off);
    }
}

void DocumentBrowse::AfterUpdateWindow() {
    button_states();
    // The Totals right shows the totals box.
    if (list().totals_group.empty() || list_.totals_right < 0) return;
    // The test picks a single bit: were Totals at bit 5, the mask would be tested against 32. The
    // box is hidden when the right is missing and shown again once it is granted.
    win().set_hidden(win().feq(list().totals_group), !(Rights() & (1u << list_.totals_right)));
}

void DocumentBrowse::AfterNewSelection() {
    const PartyFacts& party = doc().party();
    // The number and address of the chosen document go where later steps look for them; email()
    // reads the address from GLO, not from the row. The party facts hold pointers to GLO members,
    // so each kind can fill fields of its own.
    doc().handed() = doc().number();
    GLO.*party.email = doc().party_email();
    // Must run before the name is published below, because it refreshes box_name_ for the current
    // tab.
    boxes();
    const std::string& exchanged = list().exchanged_name;
    GLO.*party.name = exchanged.empty() ? box_name_ : rt::CLIP(field_ref(exchanged).text());
    // button_states enables as well as disables, so ApplyRights has to follow it; the other way
    // round, a button whose right is missing could come on again.
    button_states();
    ApplyRights();
    GLO.QBEFILTER = browse().QueryFilterText();
    // Posted last, so that the menu thread finds the number, name, address and filter already in
    // place.
    rt::POST(list().events.selection, 0, kMenuThread);
}

Level DocumentBrowse::TakeNewSelection() {
    Level l = BrowseFrame::TakeNewSelection();
    // Another tab can mean another totals record and another name in the box, so both are read
    // again once the frame has dealt with the event.
    if (win().field() == SheetControl) boxes();
    return l;
}

Level DocumentBrowse::BeforeAccepted(int f) {
    auto& w = win();
    // The test for zero matters: optional_feq gives 0 for a control the window lacks, which would
    // otherwise match an event without a control. DeletePending stays set while the delete is
    // handled and is cleared in AfterAccepted.
    if (f && f == w.optional_feq("?DELETE")) DeletePending = true;
    else if (f && f == w.optional_feq("?EMAILBUTTON")) email();
    return Level::Benign;
}

void DocumentBrowse::AfterAccepted(int f) {
    if (!f) return;
    auto is = [&](const char* control) { return f == win().optional_feq(control); };
    if (is("?VOIDBUTTON")) void_chosen();
    else if (is("?COPYBUTTON")) copy();
    else if (is("?PAYMENTBUTTON")) payments();
    else if (is("?SHIPPINGSTATUSBUTTON")) track();
    else if (is("?MEMOBUTTON")) memo();
    else if (is("?PRINTBUTTON")) Print();
    else if (is("?DELETE")) {
        DeletePending = false;
        Reload();
    } else {
        // Buttons not handled here belong to the kind, which gets its turn through KindAccepted.
        KindAccepted(f);
    }
}

void DocumentBrowse::OnClosing() {
    const PartyFacts& party = doc().party();
    // Only kinds that declare a new-document field have one to reset; the pointer is null for the
    // others.
    if (list().new_document) GLO.*list().new_document = 0;
    (GLO.*party.email).clear();
    (GLO.*party.name).clear();
    doc().handed() = 0;
}

void DocumentBrowse::Reload() {
    browse().ResetFromFile();
    Reset();
    // An empty list has no row to choose, so the button rules are run directly and switch off
    // whatever needs a document.
    if (HasRecord()) browse().TakeNewSelection();
    else AfterUpdateWindow();
    win().select(ListControl);
}

// Add and change go to the form. A delete is confirmed (by the form, or here), then the kind's
// delete takes the document out with everything it posted in one transaction.
void DocumentBrowse::UpdateForm() {
    const char* form = doc().kind().procedures.form;
    if (GLOBALREQUEST != abc::Request::Delete) {
        call_by_name(form);
        return;
    }
    auto* fm = data::access(doc().kind().file);
    if (list().form_confirms_delete && doc().number()) {
        // The form works on the same file buffer, so the listed record is saved first and put back
        // whether or not the person confirms. RemoveDocument then acts on the listed document, not
        // on what the form left there.
        int saved = fm->SaveBuffer();
        call_by_name(form);
        const bool confirmed = GLOBALRESPONSE == abc::Response::Completed;
        fm->RestoreBuffer(saved, confirmed);  // the document as it was listed
        if (!confirmed) return;
    } else {
        // The answer starts as cancelled, so returning early, with no document chosen or the
        // question declined, reports that nothing was deleted.
        GLOBALREQUEST = 0;
        GLOBALRESPONSE = abc::Response::Cancelled;
        if (!doc().number() || fm->Throw(abc::Msg::ConfirmDelete) != Level::Benign) return;
    }
    // A confirmed delete can still fail; the caller hears Completed only when RemoveDocument
    // succeeded.
    GLOBALRESPONSE = RemoveDocument() ? abc::Response::Completed : abc::Response::Cancelled;
}

void DocumentBrowse::void_chosen() {
    if (!doc().number() || doc().voided()) return;
    Update();
    // The kind's own check comes before the question, so nobody is asked to confirm a void that
    // would then be refused.
    if (!MayVoid()) return;
    if (!yes_to("Do you wish to Void this " + std::string(doc().kind().name) + "?")) return;
    PostVoid();
    Reload();
}

void DocumentBrowse::copy() {
    // Bit 1 is the first declared right, as Access takes bit 0. The flag is cleared on refusal
    // too, so that a later plain insert is not taken for a copy.
    if (!(Rights() & 2u) || !doc().number() ||
        (doc().voided() && contains(list().rules.off_when_void, "?COPYBUTTON"))) {
        GLO.COPYFLAG = 0;
        return;
    }
    Update();
    // The flag is set only around the insert: it tells the form to copy, and it is cleared before
    // the reload whatever the answer was.
    GLO.COPYFLAG = 1;
    doc().handed() = doc().number();
    // The form starts from the chosen document in the buffer, so nothing is cleared here.
    const int response = Run(1, abc::Request::Insert);
    GLO.COPYFLAG = 0;
    if (response == abc::Response::Completed) Reload();
}

void DocumentBrowse::payments() {
    // The payment forms know they were opened from a list.
    GLO.STARTUP = data::Startup::CustomerAddressLabels;
    // The call returns only when the payment window has closed, so STARTUP keeps its value for the
    // whole visit and is reset straight after. The procedure name is captured by value.
    CallOnThisThread([p = list().calls.payments] { call_by_name(p); }, true);
    GLO.STARTUP = data::Startup::None;
    // The outcome is not looked at: a payment may have changed the balance, so list, boxes and
    // buttons are always brought up to date.
    Reload();
}

void DocumentBrowse::track() {
    Update();
    const std::string request =
        list().calls.tracking(SET.UPSSERVERNAME, SET.UPSUSERID, SET.UPSPASSWORD, doc().text("SHIPPINGTRACKINGNO"));
    // An empty request means that no usable web address could be made, so nothing is opened.
    if (request.empty()) {
        rt::MESSAGE("The package tracking address in the company setup is not a web address (http or https).",
                    "Excuse me...", rt::Icon::Exclamation);
        return;
    }
    if (ShellExecuteHelper(request) != desktop::OpenResult::Started)
        rt::MESSAGE("The package tracking page could not be opened.", "Excuse me...", rt::Icon::Exclamation);
}

void DocumentBrowse::memo() {
    GLO.THREADNO = 1;
    // No refill is asked for, so the list is shown again without being read anew.
    CallOnThisThread([m = list().calls.memo] { call_by_name(m); }, false);
    // Left at 1 the next e-mailed document would take itself for a batch and send nothing.
    GLO.THREADNO = 0;
    win().select(ListControl);
}

// A receipt needs both a receipt procedure of the kind and a receipt printer; a printer name of
// blanks alone counts as none. False tells Print to go on with the full document.
bool DocumentBrowse::StartReceipt() {
    const char* receipt = doc().kind().procedures.receipt;
    if (!receipt || rt::CLIP(SER.RECEIPTPRINTER).empty()) return false;
    start_for_document(receipt, doc().number());
    return true;
}

void DocumentBrowse::Print() {
    Update();
    doc().handed() = doc().number();
    if (StartReceipt()) return;
    // Reached only for a full document, so a receipt skips the kind's preparation. The mode passed
    // below is print, which also clears a mail mode left by an earlier run.
    BeforeDocument();
    start_document(Document(), false, doc().number());
}

void DocumentBrowse::email() {
    const data::DocumentKind& kind = doc().kind();
    const PartyFacts& party = doc().party();
    if (rt::CLIP((GLO.*party.email).str()).empty()) {
        const std::string word = party.word;
        rt::MESSAGE("This " + std::string(kind.name) + " cannot be emailed without a " + word +
                        " Email Address.  Please add one to the " + word + "s Record.",
                    "Excuse me...");
        return;
    }
    // There are three ways from here. With MAKEPDF on, the document run itself makes and mails the
    // PDF. Otherwise the mail procedure runs on this thread or on one of its own, as the list
    // declares. The call on this thread passes no argument, so the number has to be handed over
    // here first.
    doc().handed() = doc().number();
    if (SET.MAKEPDF) start_document(Document(), true, doc().number());
    else if (list().mail_here) call_by_name(kind.procedures.email);
    else start_for_document(kind.procedures.email, doc().number());
}

}  // namespace tables
