/*
 * Turns the declaration of a document kind into what its list and its tagged selection share:
 * field readers, a browse spec, buttons, pictures and row colours. Names are resolved to FieldRefs
 * when a DocumentFields or NameReader is built, and an unknown one throws there; values are read
 * from the record buffers at each call, so a reader answers for whichever row is loaded. Both
 * classes keep a reference to their declaration, which must outlive them.
 */
#include "tables/frame/document_list.h"

#include <algorithm>

#include "data/dictionary/dictionary.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/events.h"

namespace tables {

// Both facts are built at the first call and live until the program ends, so callers may keep the
// reference. Any party other than Customer counts as a vendor.
const PartyFacts& party_of(const data::DocumentKind& kind) {
    static const PartyFacts customer{data::FileId::CUSTOMER, CUS_CustomerNo_Key, "Customer",
                                     &data::GlobalVars::CUSTOMEREMAILADDRESS, &data::GlobalVars::CUSTOMERNAME};
    static const PartyFacts vendor{data::FileId::VENDOR, VEN_Vendor_Key, "Vendor", &data::GlobalVars::VENDOREMAILADDRESS,
                                   &data::GlobalVars::VENDORNAME};
    return kind.party == data::Party::Customer ? customer : vendor;
}

namespace {

FieldRef of_document(const DocumentRows& rows, const std::string& field) {
    return field_ref(field_name(rows.kind.file, field));
}

std::optional<FieldRef> optional_field(const std::string& name) {
    if (name.empty()) return std::nullopt;
    return field_ref(name);
}

}  // namespace

// The party's key field is sought under the link field's own name in the party's file, so a
// document linked by CustomerNo needs a CustomerNo there too. A blank owed_field or red_line
// leaves its optional empty, while a filled but unknown name throws.
DocumentFields::DocumentFields(const DocumentRows& rows)
    : rows_(rows),
      number_(of_document(rows, rows.kind.number_field)),
      void_(of_document(rows, rows.void_field)),
      party_link_(of_document(rows, rows.kind.party_field)),
      party_key_(field_ref(field_name(party_of(rows.kind).file, rows.kind.party_field))),
      email_(field_ref(field_name(party_of(rows.kind).file, "EmailAddress"))),
      owed_(rows.owed_field.empty() ? std::nullopt : std::optional(of_document(rows, rows.owed_field))),
      red_line_(optional_field(rows.red_line)) {}

std::string DocumentFields::text(const std::string& field) const { return of_document(rows_, field).text(); }

std::string DocumentFields::party_email() const { return rt::CLIP(email_.text()); }

// The lambda copies both fields instead of holding this object, because document_spec returns the
// join from a local DocumentFields.
JoinSpec DocumentFields::party_join() const {
    const FieldRef from = party_link_, to = party_key_;
    return {party().file, party().key, [from, to] { to.set(from.get()); }};
}

bool DocumentFields::names_party(const std::vector<std::string>& fields) const {
    // The colon closes the prefix, so CUS: does not match a name that starts with CUSX:.
    const std::string prefix = rt::UPPER(data::file_decl(party().file).prefix) + ":";
    for (const auto& f : fields)
        if (rt::UPPER(f).rfind(prefix, 0) == 0) return true;
    return false;
}

void DocumentFields::SetRowColors(abc::BrowseClass& brw, const std::vector<int>& fields) const {
    int32_t fg = -1;
    if (red_line_ && red_line_->number() == 1 && owed() >= 0.01 && !voided()) fg = rt::Color::Red;
    else if (voided()) fg = rt::Color::Blue;
    const int32_t sel_fg = fg == -1 ? -1 : rt::Color::Black, sel_bg = fg == -1 ? -1 : rt::Color::Aqua;
    for (int field : fields) brw.SetColors(field, fg, -1, sel_fg, sel_bg);
}

NameReader::NameReader(const NameRule& rule)
    : rule_(rule), field_(optional_field(rule.field)), fallback_(optional_field(rule.fallback)) {}

// The order of the tests settles a tab that is in both lists: field_tabs comes last and wins, even
// if the field is blank. With fallback_tabs {2} and a filled field, tab 1 shows the field and tab
// 2 the fallback. Without a field the result is empty and the fallback is not read.
std::string NameReader::of(int tab) const {
    if (!field_) return {};
    auto on = [tab](const std::vector<int>& tabs) { return std::find(tabs.begin(), tabs.end(), tab) != tabs.end(); };
    std::string name = rt::CLIP(field_->text());
    if (fallback_ && (name.empty() || on(rule_.fallback_tabs))) name = rt::CLIP(fallback_->text());
    if (on(rule_.field_tabs)) name = rt::CLIP(field_->text());
    return name;
}

BrowseSpec document_spec(const DocumentRows& rows, const std::string& caption, const std::vector<SortTabSpec>& tabs,
                         const std::vector<std::string>& columns, const std::vector<std::string>& hidden,
                         const std::vector<ListFormatSpec>& formats, const std::string& tab_entry) {
    const DocumentFields fields(rows);
    BrowseSpec s;
    s.caption = caption;
    s.file = rows.kind.file;
    // Hidden fields count as well, since they too need the party's record joined.
    std::vector<std::string> named = columns;
    named.insert(named.end(), hidden.begin(), hidden.end());
    if (fields.names_party(named)) {
        s.used = {fields.party().file};
        s.joins = {fields.party_join()};
    }
    s.tabs = tabs;
    s.columns = columns;
    s.hidden = hidden;
    s.formats = formats;
    s.tab_entry = tab_entry;
    return s;
}

namespace {

enum class In { Both, List, Selection };
struct StandardButton {
    const char* control;
    const char* text;
    const char* tip;  // "%": the kind's name
    const char* icon;
    const char* popup;
    In in;
};
// A control may appear twice if its rows are for different windows, as ?PRINTBUTTON does. Of two
// rows for the same control and window, only the first would take effect.
constexpr StandardButton kButtons[] = {
    {"?INSERT", "&Add", "Add a New %...", "XPINSERT2.ICO", "", In::List},
    {"?CHANGE", "&Change", "Change the Highlighted %...", "XPEDIT2.ICO", "", In::List},
    {"?DELETE", "&Delete", "Delete the Highlighted %...", "XPDELETE2.ICO", "", In::List},
    {"?COPYBUTTON", "C&opy", "Copy the Highlighted % to a New %...", "XPCOPY.ICO", "Copy", In::List},
    {"?QUERY", "&Query", "Search % Records...", "XPQUERY24.ICO", "", In::List},
    {"?VOIDBUTTON", "&Void", "Void the Highlighted %...", "XPVOID.ICO", "Void", In::List},
    {"?PAYMENTBUTTON", "Pa&yment", "Payments of the Highlighted %...", "XPFinancing.ico", "Payment", In::List},
    {"?SHIPPINGSTATUSBUTTON", "&Track", "Track the Highlighted %'s Package...", "XPWEB3.ICO", "Track USPS", In::List},
    {"?MEMOBUTTON", "&Memo", "Show the Memo of the Highlighted %...", "XPMEMO.ICO", "Memo", In::List},
    {"?RECEIVEDBUTTON", "&Received", "Update Inventory on Received %...", "XPRECEIVE.ICO", "Received", In::List},
    {"?PRINTBUTTON", "&Print", "Print the Highlighted %...", "XPPRINT.ICO", "Print", In::List},
    {"?EMAILBUTTON", "E&mail", "Email the Highlighted %...", "XPEMAIL3.ico", "Email", In::List},
    {"?CLOSE", "Close", "Close % Records...", "XPACCEPT4.ICO", "", In::List},
    {"?TAGONE", "&Tag", "Tag this item", "XPTAG.ICO", "", In::Selection},
    {"?UNTAGONE", "&Untag", "Untag this item", "XPUNTAG.ICO", "", In::Selection},
    {"?TAGALL", "Tag &All", "Tag all items", "XPTAGALL.ICO", "", In::Selection},
    {"?UNTAGALL", "Unta&g All", "Untag all items", "XPUNTAGALL.ICO", "", In::Selection},
    {"?PRINTBUTTON", "&Print", "Print Selected %s...", "XPPRINT.ICO", "", In::Selection},
    {"?CANCEL", "Cancel", "Close Multiple % List...", "XPCANCEL2.ICO", "", In::Selection},
    {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO", "", In::Both},
};

}  // namespace

std::vector<ButtonSpec> standard_buttons(const std::vector<ButtonSpec>& declared, bool selection,
                                         const std::string& kind_name) {
    std::vector<ButtonSpec> out;
    for (ButtonSpec b : declared) {
        for (const StandardButton& s : kButtons) {
            if (b.control != s.control || s.in == (selection ? In::List : In::Selection)) continue;
            if (b.text.empty()) b.text = s.text;
            if (b.icon.empty()) b.icon = s.icon;
            // Each % becomes the kind's name: for Invoice, "Print Selected %s..." gives "Print
            // Selected Invoices...".
            if (b.tip.empty())
                for (const char* c = s.tip; *c; ++c) b.tip += *c == '%' ? kind_name : std::string(1, *c);
        }
        // This has to follow the table search: cleared earlier, the tip would count as blank and
        // get the standard text.
        if (b.tip == "-") b.tip.clear();
        out.push_back(b);
    }
    return out;
}

std::string popup_text(const std::string& control) {
    for (const StandardButton& s : kButtons)
        if (control == s.control && s.in == In::List) return s.popup;
    return {};
}

ListPictures list_pictures(const std::string& money_fallback, const std::string& date_fallback) {
    // A picture holding only spaces is clipped to nothing and so takes the fallback.
    auto picture_or = [](const std::string& glo, const std::string& fallback) {
        const std::string p = rt::CLIP(glo);
        return p.empty() ? fallback : p;
    };
    const std::string money = picture_or(GLO.CURRENCYNAME.str(), money_fallback);
    return {money, money, picture_or(GLO.DATENAME.str(), date_fallback), picture_or(GLO.CURRENCYNAME6.str(), "@n6.2")};
}

// A placeholder must be the whole header or picture; other values stay as they are. The format is
// changed in place, so a shared declaration has to be copied first, as DocumentSelection::FormatOf
// does.
void complete_format(ListFormatSpec& format, const ListPictures& pictures, const std::string& shipping) {
    for (auto& c : format.columns) {
        if (c.header == "{shipping}") c.header = shipping;
        if (c.picture == "{money}") c.picture = pictures.money;
        else if (c.picture == "{tax}") c.picture = pictures.tax;
        else if (c.picture == "{date}") c.picture = pictures.date;
        else if (c.picture == "{disc}") c.picture = pictures.discount;
    }
}

}  // namespace tables
