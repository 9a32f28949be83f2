#pragma once
// The list window of a document kind (invoices, credit memos, purchase orders): one frame, on
// BrowseFrame, driven by the kind's declaration. The declaration says what is the kind's: its
// tabs, totals records, columns and formats, rights, buttons, information boxes and the rules of
// its buttons. The frame does what every document list does: the party joined to each row, the
// totals of the chosen tab, the information boxes, the captions and columns of the company's tax
// system, the row colours, the exchange variables of the chosen document, and the commands on it
// (copy, payments, tracking, memo, print, e-mail, delete and void around the kind's postings).
// What truly differs is the kind's own code in the hooks: its void and delete postings, an
// invoice's quotes tab and cash drawer, an order's receiving.
//
//   const DocumentList& memo_list() { static const DocumentList l(declaration()); return l; }
//   class MemoBrowse : public DocumentBrowse { ... hooks ... };
//   MemoBrowse b(memo_list()); b.Execute();
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/tax/tax_system.h"
#include "tables/frame/document_list.h"

namespace tables {

// One control of the information boxes between the list and the buttons, in the order shown.
// A value control named after a field ("?TOT:COD") shows that field of the thread's buffer.
struct InfoItem {
    enum class Shows { Field, Name, Balance, Group, Text };
    Shows shows;
    std::string control;
    std::string text;          // the prompt, the group's caption, the text
    std::string picture = {};  // "{money}", "{tax}", "{date}" (list_pictures) or a picture
    std::string prompt = {};   // the prompt's name when not control + ":PROMPT"
    bool hidden = false;       // laid out hidden (the tax system may show it)

    InfoItem prompt_named(std::string name) const {
        InfoItem i = *this;
        i.prompt = std::move(name);
        return i;
    }
    InfoItem laid_out_hidden() const {
        InfoItem i = *this;
        i.hidden = true;
        return i;
    }
};
// A group: the value controls after it go into it, up to the next group.
InfoItem info_group(std::string control, std::string caption);
// A text of the window itself (a legend).
InfoItem info_text(std::string control, std::string text);
// The field the control is named after, under its prompt.
InfoItem info_field(std::string prompt, std::string control, std::string picture = {});
// The name of the chosen row (DocumentBrowse::BoxName); no prompt when `prompt` is "".
InfoItem info_name(std::string control, std::string prompt = {});
// What the chosen document still owes: red above 0, blue below, blank for a void document.
InfoItem info_balance(std::string prompt, std::string control);

// The tax columns that stand for "{tax}" in a format, by the company's tax system: the first tax,
// then the second (GST) where the system has one, else `otherwise`.
struct TaxColumns {
    std::string tax = {}, gst = {};   // their fields ("INV:TAX", "INV:GST")
    ListColumnSpec otherwise = {};    // Labor, Discount
    bool state_tax = false;           // the first tax under its caption ("State Tax"), not its word ("Tax")
    bool otherwise_alone = false;     // without a tax system `otherwise` alone, else no column
};

// The rules of the buttons by the chosen row, after every redisplay: without a document every
// document button is off (all but Add, Change, Delete, Close and Help); these too.
struct ButtonRules {
    std::vector<std::string> off_when_void = {};
    bool mail_needs_address = true;  // E-mail off while the party has no address
    bool (*closed)() = nullptr;      // Void and Payment off (a quote; an invoice owed back)
    bool (*trackable)() = nullptr;   // Tracking on (a parcel service the request knows)
};

using TrackingRequest = std::string (*)(const std::string& server, const std::string& user,
                                        const std::string& password, const std::string& tracking_no);

// The user events posted to the menu's thread as the list opens, at each chosen row, as it closes.
struct ListEvents {
    int opening = 0, selection = 0;
    std::vector<int> closing = {};
};

// What the buttons call: the memo window and the payments list of the chosen document, and the
// request that tracks its parcel.
struct ListCalls {
    const char* memo = nullptr;
    const char* payments = nullptr;
    TrackingRequest tracking = nullptr;
};

struct DocumentListDecl {
    DocumentRows rows;
    std::string caption = {};
    // The rights' words after "Access" ("Add|Change|Delete|Copy|..."); each names the control it
    // governs (Add ?INSERT, Copy ?COPYBUTTON, Ship ?SHIPPINGSTATUSBUTTON, Totals the totals box).
    std::string rights = {};
    std::vector<data::FileId> related = {}, used = {};  // besides the kind's file, lines, party, totals
    std::vector<SortTabSpec> tabs = {};  // each with its totals record
    std::vector<std::string> columns = {}, hidden = {};
    // One per tab pair; placeholders for pictures (complete_format), "{shipping}" and "{tax}".
    std::vector<ListFormatSpec> formats = {};
    TaxColumns tax = {};
    std::string tab_entry = {}, query_family = {};
    std::vector<std::pair<std::string, std::string>> query = {};
    // In order; a blank text, tip or icon is the standard one for the control and the kind.
    std::vector<ButtonSpec> buttons = {};
    std::vector<std::string> popup = {};  // the right-click items, by their buttons
    std::vector<InfoItem> info = {};
    NameRule box_name = {};           // of the information box (InfoItem info_name)
    std::string exchanged_name = {};  // the party's name handed on with the row; the box name by default
    std::string totals_group = {};  // the box the Totals right shows
    ButtonRules rules = {};
    std::string help_topic = {};
    ListEvents events = {};
    ListCalls calls = {};
    uint8_t data::GlobalVars::*new_document = nullptr;  // cleared as the window closes
    bool form_confirms_delete = false;  // the form asks; else the list asks before the kind's delete
    bool mail_here = false;             // the mail window runs on the list's thread
    std::string money_picture = "@n-15.2";
};

// The ship-to address and memo query items every document has ("Shipping Name" ...).
std::vector<std::pair<std::string, std::string>> ship_to_query(const data::DocumentKind& kind,
                                                               const std::string& postal_code);

// A question with Yes and No, No the default: whether the answer was Yes.
bool yes_to(const std::string& question);
// A posting's answer (its failure, if any): the failure reported; whether the posting went through.
template <class Failure>
bool went_through(const Failure& failure) {
    if (!failure) return true;
    failure->report();
    return false;
}

// A kind's list: its declaration and the `BrowseSpec` built from it.
class DocumentList {
public:
    explicit DocumentList(DocumentListDecl decl);
    const DocumentListDecl decl;
    const BrowseSpec browse;
    const int totals_right;  // the bit of the Totals right (-1 none)
};

class DocumentBrowse : public BrowseFrame {
public:
    explicit DocumentBrowse(const DocumentList& list);

protected:
    const DocumentListDecl& list() const { return list_.decl; }
    const DocumentFields& doc() const { return fields_; }
    const ListPictures& pictures() const { return pictures_; }
    data::TaxSystem tax_system() const;
    bool HasDocument() const { return doc().number() != 0 && HasRecord(); }
    // Reads the list again around the document in the buffer and takes it as chosen.
    void Reload();
    // The kind's single document, in the report setup's layout.
    const char* Document() const;

    // ---- the kind's own code ----
    // After the question: the delete of the document in the buffer with everything it posted;
    // false when nothing was deleted (its failure reported).
    virtual bool RemoveDocument() = 0;
    // Whether the chosen document may be voided (saying why not); its void posted and reported.
    virtual bool MayVoid() { return true; }
    virtual void PostVoid() = 0;
    // The format of a tab pair as the kind declares it (before the placeholders are completed).
    virtual ListFormatSpec KindFormat(size_t pair) const { return list().formats[pair]; }
    // The shipping word of the captions and the Shipping column.
    virtual std::string ShippingWord() const;
    // Whether the kind's documents carry tax now (the tax rows and the shipping caption follow).
    virtual bool Taxed() const { return true; }
    // Print: a receipt when the report setup names a receipt printer, else the document.
    virtual void Print();
    // Just before the document of Print starts.
    virtual void BeforeDocument() {}
    // A button the frame does not handle.
    virtual void KindAccepted(int /*control*/) {}
    bool StartReceipt();

    // ---- BrowseFrame ----
    void BuildInfo(rt::ui::Window& w) override;
    ListFormatSpec FormatOf(size_t pair) const override;
    std::string LocatorPicture(size_t tab) const override;
    void SetRowColors(abc::BrowseClass& brw) override;
    void OnShow() override;
    void AfterUpdateWindow() override;
    void AfterNewSelection() override;
    abc::Level TakeNewSelection() override;
    abc::Level BeforeAccepted(int f) override;
    void AfterAccepted(int f) override;
    void OnClosing() override;
    void UpdateForm() override;

private:
    void boxes();
    void button_states();
    void tax_captions();
    void show_info(const std::string& control, bool shown, const char* prompt_text = nullptr);
    const InfoItem* info(const std::string& control) const;
    std::vector<ListColumnSpec> tax_columns() const;
    void void_chosen();
    void copy();
    void payments();
    void track();
    void memo();
    void email();

    const DocumentList& list_;
    DocumentFields fields_;
    NameReader box_name_of_;
    const ListPictures pictures_;
    std::string box_name_;
    double balance_ = 0;
};

}  // namespace tables
