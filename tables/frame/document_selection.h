#pragma once
// The tagged selection of a document kind: one frame, on SelectionFrame, driven by the kind's
// declaration (its tabs, columns, formats, buttons and purposes). A person tags documents in the
// kind's tag list (data/documents/kinds.h) and Print starts what the purpose the window was
// opened for says: the tagged documents, or their mail. A customer's document tags its customer
// too, for the labels that follow the documents; the customer keeps the tag while any of its
// documents has one. A mail purpose lists only documents whose party has an address.
//
//   const DocumentSelectionList& memo_selection() { static const DocumentSelectionList l(decl()); return l; }
//   void select_memos(int code) { DocumentSelection s(memo_selection(), code); s.Execute(); }
#include <string>
#include <vector>

#include "tables/frame/document_list.h"
#include "tables/frame/selection_frame.h"

namespace tables {

// What a selection is opened for: a GLO.STARTUP code (0: the selection's only purpose).
struct SelectionPurpose {
    int code = 0;
    std::string menu;     // the menu's entry ("Print Invoices...")
    std::string caption;  // the window's caption
    bool mail = false;    // mails the documents; Print reads "Email"
    // What Print starts in the report setup's layout; by default the kind's tagged documents, or
    // for mail its batch (with PDFs) or its tagged mail.
    const char* normal = nullptr;
    const char* reverse = nullptr;
    bool untag_parties = false;  // the party tags go before the run starts
};

struct DocumentSelectionDecl {
    DocumentRows rows;
    std::string procedure = {};  // also the access key
    std::string caption = {};
    std::vector<SortTabSpec> tabs = {};  // unpaired
    std::vector<std::string> columns = {}, hidden = {};
    std::vector<ListFormatSpec> formats = {};  // one per tab; "{date}" the date picture
    std::string date_picture = "@d2";          // when the exchange variable names none
    // A blank name column shows another field (the company of a customer without a name).
    NameRule name = {};
    std::string tab_entry = {}, help_topic = {};
    std::string legend = {};
    std::vector<ButtonSpec> buttons = {};  // in order; a blank text, tip or icon is the standard one
    std::vector<SelectionPurpose> purposes = {};
    std::string exported = {};    // the procedure's exported name
    std::string menu_group = {};  // the menu's group of its entries
};

// A kind's selection: its declaration, and the browse and tag specs built from it (once).
class DocumentSelectionList {
public:
    explicit DocumentSelectionList(DocumentSelectionDecl decl);
    const DocumentSelectionDecl decl;
    const BrowseSpec browse;
    const SelectionSpec tags;
    // Registers the exported name (`open_current` reads GLO.STARTUP) and the menu's entries, each
    // opening the selection for its purpose with `open`.
    bool register_entries(void (*open_current)(), void (*open)(int code)) const;
    // Opens the selection for a purpose and waits for it.
    void open(int code) const;
};

class DocumentSelection : public SelectionFrame {
public:
    // `code`: the purpose (a GLO.STARTUP code), kept while the window is open.
    DocumentSelection(const DocumentSelectionList& list, int code);
    ~DocumentSelection() override;

protected:
    ListFormatSpec FormatOf(size_t tab) const override;
    void SetRowColors(abc::BrowseClass& brw) override;
    void BuildInfo(rt::ui::Window& w) override;
    void OnShow() override;
    abc::Level BeforeAccepted(int f) override;
    void StartChosen() override;

private:
    const DocumentSelectionList& list_;
    DocumentFields fields_;
    NameReader name_;
    const SelectionPurpose* purpose_;
    const SelectionPurpose* outer_;
};

}  // namespace tables
