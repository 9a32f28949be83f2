/*
 * Runs the window in which documents of one kind are tagged and then printed or mailed. A
 * DocumentSelectionList builds its browse and tag specs once for all its windows, so what depends
 * on the purpose is decided while a window is open, through this thread's open_purpose or the
 * window's own purpose_. SelectionFrame drives the window, and StartChosen starts the run that
 * fits the purpose. For customer documents, a companion in the tag spec keeps the customer's tag
 * in step.
 */
#include "tables/frame/document_selection.h"

#include <utility>

#include "data/dictionary/dictionary.h"
#include "data/tags/tag_files.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"

namespace tables {

using abc::Level;

namespace {

// The purpose of the selection open on this thread, as its caller gave it.
thread_local const SelectionPurpose* open_purpose = nullptr;

bool any_mail(const DocumentSelectionDecl& d) {
    for (const auto& p : d.purposes)
        if (p.mail) return true;
    return false;
}

BrowseSpec build_spec(const DocumentSelectionDecl& d) {
    const data::DocumentKind& kind = d.rows.kind;
    BrowseSpec s = document_spec(d.rows, d.caption, d.tabs, d.columns, d.hidden, d.formats, d.tab_entry);
    s.procedure = d.procedure;
    s.rights = "Access|Print" + std::string(30, '|');
    s.right_controls = {{1, "?PRINTBUTTON"}};
    s.related = {data::FileId::SETUP, data::FileId::SETREP, data::FileId::TAGFILE_};
    if (kind.party == data::Party::Customer) s.related.push_back(data::FileId::TAGFILEPOS_);
    s.paired = false;
    // One mail purpose is enough to wrap every tab's filter, because the spec is shared and the
    // purpose is known only when a row is tested. The address comes from the party's buffer, so
    // such a declaration must name a party field among its columns or hidden ones: document_spec
    // joins the party only then.
    if (any_mail(d))
        for (auto& t : s.tabs)
            t.filter = [own = t.filter, email = DocumentFields(d.rows).party_email_field()] {
                if (open_purpose && open_purpose->mail && rt::CLIP(email.text()).empty()) return false;
                return own ? own() : true;
            };
    s.buttons = standard_buttons(d.buttons, true, kind.name);
    s.close_control = "?CANCEL";
    s.mimics = {{"Print", "?PRINTBUTTON"}};
    s.help_topic = d.help_topic;
    return s;
}

// Whether another document of the customer is still tagged.
bool other_tagged(const DocumentSelectionDecl& d, const FieldRef& number, const FieldRef& link,
                  const std::string& customer, int32_t except) {
    if (customer.empty()) return false;
    const rt::file::FileDecl& file = data::file_decl(d.rows.kind.file);
    rt::file::Key by_customer{&file, -1};
    // Looks for an ascending key that begins with the party field, so that the customer's
    // documents lie next to each other.
    for (size_t i = 0; i < file.keys.size() && by_customer.index < 0; ++i) {
        const auto& c = file.keys[i].components;
        if (!c.empty() && !c[0].descending && rt::UPPER(c[0].field) == rt::UPPER(d.rows.kind.party_field))
            by_customer.index = int(i);
    }
    if (by_customer.index < 0) return false;
    auto* fm = data::access(d.rows.kind.file);
    // The scan loads records into the buffer that holds the current row, so the row is saved here
    // and put back before returning.
    int saved = fm->SaveBuffer();
    abc::RecordCopy(file).restore(fm->Buffer());
    link.set({.text = true, .str = customer});
    rt::file::SET(by_customer, by_customer);
    bool found = false;
    // Stops at the first hit, a failed read or another customer's document. The document losing
    // its tag is passed over: if a customer has 10 and 12 and 10 is untagged, only a tag on 12
    // counts.
    while (!found && fm->TryNext() == Level::Benign && rt::CLIP(link.text()) == customer)
        found = int32_t(number.number()) != except && GETTAG_(d.rows.kind.tag_list, int32_t(number.number()));
    fm->RestoreBuffer(saved);
    return found;
}

// The companion holds the declaration by reference, so the list that owns it must outlive the spec
// and stay where it is.
SelectionSpec build_tags(const DocumentSelectionDecl& d) {
    const DocumentFields fields(d.rows);
    const FieldRef number = fields.number_field(), link = fields.party_link_field();
    SelectionSpec s{.tag_list = d.rows.kind.tag_list,
                    .identity = {},
                    .cancel_clears = true,
                    .pointer = [number] { return int32_t(number.number()); }};
    // Tagging a document tags its customer; the customer keeps the tag while any of its
    // documents has one.
    if (d.rows.kind.party == data::Party::Customer)
        s.companion = [&d, number, link](bool tagged, bool all) {
            const std::string customer = rt::CLIP(link.text());
            if (all) NEWTAGPOS_(tags::TagPosCustomers);
            else if (tagged) SETTAGPOS_(tags::TagPosCustomers, customer);
            else if (!other_tagged(d, number, link, customer, int32_t(number.number())))
                CLRTAGPOS_(tags::TagPosCustomers, customer);
        };
    return s;
}

// Gives null for a code that no purpose has; the window then keeps its declared caption and
// StartChosen does nothing.
const SelectionPurpose* purpose_of(const DocumentSelectionDecl& d, int code) {
    for (const auto& p : d.purposes)
        if (p.code == code) return &p;
    return nullptr;
}

}  // namespace

// The specs are built from the member decl, as the parameter has been moved from, so decl must
// stay declared before them.
DocumentSelectionList::DocumentSelectionList(DocumentSelectionDecl d)
    : decl(std::move(d)), browse(build_spec(decl)), tags(build_tags(decl)) {}

// A single purpose with code 0 gets one entry under the exported name. Otherwise that name is
// registered without a menu, and codes 1 and 2 add entries ending in ":1" and ":2".
bool DocumentSelectionList::register_entries(void (*open_current)(), void (*open)(int code)) const {
    if (decl.purposes.size() == 1 && decl.purposes[0].code == 0) {
        rt::register_procedure({decl.exported, decl.menu_group, decl.purposes[0].menu, open_current});
        return true;
    }
    rt::register_procedure({decl.exported, "", "", open_current});
    for (const auto& p : decl.purposes)
        rt::register_procedure({decl.exported + ":" + std::to_string(p.code), decl.menu_group, p.menu,
                                [open, code = p.code] {
                                    GLO.STARTUP = uint8_t(code);
                                    open(code);
                                }});
    return true;
}

void DocumentSelectionList::open(int code) const {
    DocumentSelection s(*this, code);
    s.Execute();
}

// The exchange publishes the purpose for the tab filters and keeps the previous one, which the
// destructor puts back when a nested selection closes. It reads purpose_, so that member must stay
// declared before outer_.
DocumentSelection::DocumentSelection(const DocumentSelectionList& list, int code)
    : SelectionFrame(list.browse, list.tags), list_(list), fields_(list.decl.rows), name_(list.decl.name),
      purpose_(purpose_of(list.decl, code)), outer_(std::exchange(open_purpose, purpose_)) {}

DocumentSelection::~DocumentSelection() { open_purpose = outer_; }

ListFormatSpec DocumentSelection::FormatOf(size_t tab) const {
    // Completed on a copy, since the declaration is shared; formats needs an entry for each tab.
    ListFormatSpec f = list_.decl.formats[tab];
    complete_format(f, list_pictures("@n-15.2", list_.decl.date_picture), "");
    return f;
}

void DocumentSelection::SetRowColors(abc::BrowseClass& brw) {
    fields_.SetRowColors(brw, ColumnFields());
    if (!name_.empty()) brw.SetCell(FieldNumber(list_.decl.name.field), name_.of(CurrentTab()));
}

void DocumentSelection::BuildInfo(rt::ui::Window& w) {
    if (!list_.decl.legend.empty()) w.add(rt::ui::ControlKind::Prompt, "?LEGEND", list_.decl.legend);
}

void DocumentSelection::OnShow() {
    if (!purpose_) return;
    win().set_caption(purpose_->caption);
    if (purpose_->mail) win().set_text("?PRINTBUTTON", "Email");
}

// Cancel gives up the selection: the tags go (the frame) and no mode is left behind.
Level DocumentSelection::BeforeAccepted(int f) {
    // A selection whose first purpose has code 0 leaves GLO.STARTUP alone on Cancel.
    const bool coded = !list_.decl.purposes.empty() && list_.decl.purposes[0].code != 0;
    if (coded && f && f == win().feq("?CANCEL")) GLO.STARTUP = 0;
    return SelectionFrame::BeforeAccepted(f);
}

// Party tags are emptied before the run starts. A purpose's own procedures come before the mail
// choice, and one that sets normal must set reverse too, as nothing replaces a missing one.
void DocumentSelection::StartChosen() {
    if (!purpose_) return;
    const auto& p = fields_.kind().procedures;
    if (purpose_->untag_parties) NEWTAGPOS_(tags::TagPosCustomers);
    if (purpose_->normal) start_by_name(SER.REVERSELOGO ? purpose_->reverse : purpose_->normal);
    else if (purpose_->mail) start_by_name(SET.MAKEPDF ? p.batch : p.email_tagged);
    else start_by_name(SER.REVERSELOGO ? p.tagged_reverse : p.tagged);
}

}  // namespace tables
