#pragma once
// What both document lists of a kind, the list window (document_browse.h) and the tagged
// selection (document_selection.h), read of its records beyond the kind's shared declaration
// (data/documents/kinds.h): the fields of a void document and of what is still owed, the setup's
// red line, and the facts of its party. Fields are named as the data model spells them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/documents/kinds.h"
#include "data/globals/globals.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/fields.h"

namespace tables {

struct DocumentRows {
    const data::DocumentKind& kind;
    std::string void_field;        // "VoidInvoice": 1 on a void document
    std::string owed_field = {};   // "AmountOwed"; "" when the kind keeps no balance
    std::string red_line = {};     // "SET:REDLINEINVOICE": rows still owed in red when it is 1
};

// The party of a kind (a customer or a vendor): its file and key (its key field has the name of
// the document's link field), its word, and the exchange variables of its mail.
struct PartyFacts {
    data::FileId file;
    rt::file::Key key;
    const char* word;  // "Customer"
    data::Text<40> data::GlobalVars::*email;
    data::Text<40> data::GlobalVars::*name;
};
const PartyFacts& party_of(const data::DocumentKind& kind);

// The name a list shows for a row: a field of the document, or another where it is blank; on
// some tabs always the one or the other.
struct NameRule {
    std::string field = {}, fallback = {};  // "INV:Customer", "INV:Company"
    std::vector<int> fallback_tabs = {}, field_tabs = {};
};
class NameReader {
public:
    explicit NameReader(const NameRule& rule);
    bool empty() const { return !field_; }
    std::string of(int tab) const;

private:
    const NameRule& rule_;
    std::optional<FieldRef> field_, fallback_;
};

// A kind's list or selection, built from its declaration at the first use.
template <class Built, auto Declare>
const Built& built_once() {
    static const Built built(Declare());
    return built;
}

// A kind's fields, found once, read in this thread's buffers.
class DocumentFields {
public:
    explicit DocumentFields(const DocumentRows& rows);
    const DocumentRows& rows() const { return rows_; }
    const data::DocumentKind& kind() const { return rows_.kind; }
    const PartyFacts& party() const { return party_of(rows_.kind); }

    int32_t number() const { return int32_t(number_.number()); }
    bool voided() const { return void_.number() != 0; }
    double owed() const { return owed_ ? owed_->number() : 0; }
    bool keeps_balance() const { return owed_.has_value(); }
    std::string text(const std::string& field) const;  // another field of the document ("Memos")
    std::string party_email() const;                   // of the party joined to the row
    std::string party_link() const { return party_link_.text(); }
    const FieldRef& number_field() const { return number_; }
    const FieldRef& party_link_field() const { return party_link_; }
    const FieldRef& party_email_field() const { return email_; }
    // The exchange variable that hands the document's number.
    int32_t& handed() const { return GLO.*rows_.kind.handed; }

    // The party joined to each row of a view of the documents.
    JoinSpec party_join() const;
    // Whether a list's fields name one of the party's.
    bool names_party(const std::vector<std::string>& fields) const;
    // Every column red while owed (when the setup says so), else blue when void; a coloured row
    // shows black on aqua when selected.
    void SetRowColors(abc::BrowseClass& brw, const std::vector<int>& fields) const;

private:
    const DocumentRows& rows_;
    FieldRef number_, void_, party_link_, party_key_, email_;
    std::optional<FieldRef> owed_, red_line_;
};

// The slots that a kind's list and its selection fill alike: the kind's file, the party joined
// when the list names one of its fields, the list's queue and formats, the remembered tab.
BrowseSpec document_spec(const DocumentRows& rows, const std::string& caption, const std::vector<SortTabSpec>& tabs,
                         const std::vector<std::string>& columns, const std::vector<std::string>& hidden,
                         const std::vector<ListFormatSpec>& formats, const std::string& tab_entry);

// The declared buttons of a list (or of a selection), in their order, with a blank text, tip or
// icon the standard one for the control and the kind (a tip "-": none).
std::vector<ButtonSpec> standard_buttons(const std::vector<ButtonSpec>& declared, bool selection,
                                         const std::string& kind_name);
// The right-click item that acts as a list's button ("" none).
std::string popup_text(const std::string& control);

// The pictures of a list, taken as it opens (a window that later rebuilds the exchange variables'
// pictures, a document printed in its party's currency, changes nothing here). Taxes are whole
// cents, shown as money.
struct ListPictures {
    std::string money, tax, date, discount;
};
ListPictures list_pictures(const std::string& money_fallback, const std::string& date_fallback);
// The placeholders of a format completed: the pictures "{money}", "{tax}", "{date}", "{disc}" and
// the header "{shipping}".
void complete_format(ListFormatSpec& format, const ListPictures& pictures, const std::string& shipping);

}  // namespace tables
