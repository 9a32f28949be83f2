// Categories of every group with their sub-categories: the list, the category form (with the
// sub-categories of its name), the sub-category form, and the quick form the stock, check-book,
// expense and payment forms open from their category drop-downs.
#include <memory>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"
#include "tables/frame/form_frame.h"
#include "tables/setup/setup.h"

namespace tables::setup {

namespace {

using rt::ui::ControlKind;

// The static is filled on the first call and shared from then on, so the rights listing below and
// the browse itself work from one and the same object.
const BrowseSpec& category_browse_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:Category";
        b.caption = "Categories...";
        // No Delete slot: Delete follows the Change right.
        b.rights = "Access|Add|Change||Print|||||||||||||||||||||||||||";
        // The numbers are positions in the rights list above, counted from 0: "Access" is 0, "Add"
        // 1, "Change" 2, the empty slot 3 and "Print" 4. Moving a name in that list means
        // renumbering here, or a right would govern the wrong button.
        b.right_controls = {{1, "?INSERT"}, {2, "?CHANGE"}, {2, "?DELETE"}, {4, "?PRINTBUTTON"}};
        b.file = data::FileId::CATEGORY;
        b.related = {data::FileId::SETUP};
        b.paired = false;
        b.tabs = {{.caption = "Categories",
                   .tip = "",
                   .key = CAT_PreCategoryFull_Key,
                   .entry = "?SCATEGORY",
                   .prompt = "Search for Category:",
                   .step = Step::None}};
        b.columns = {"CAT:PreCategoryFull", "CAT:CATEGORYNAME"};
        b.hidden = {"CAT:RECORDNO"};
        b.column_colors = false;
        b.formats = {{{{"Type", 80, "@s20", "CAT:PreCategoryFull"}, {"Category Name", 80, "@s20", "CAT:CATEGORYNAME"}}}};
        b.buttons = {
            {"?INSERT", "&Add", "Add a New Category...", "XPINSERT2.ICO"},
            {"?CHANGE", "&Change", "Change Highlighted Record...", "XPEDIT2.ICO"},
            {"?DELETE", "&Delete", "Delete Highlighted Record...", "XPDELETE2.ICO"},
            {"?PRINTBUTTON", "&Print", "Print Category Listing...", "XPPRINT2.ICO"},
            {"?CLOSE", "Close", "Close and Return...", "XPCANCEL2.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.help_topic = "idh_brwcategories.htm";
        b.update_form = UPD_CATEGORY;
        return b;
    }();
    return s;
}
// The variable exists for its initializer, which runs at program start. It hands over the function
// and not a finished spec, because the spec is only built when someone calls that function.
const bool category_browse_spec_listed = list_rights_windows({category_browse_spec});

class CategoryBrowse : public BrowseFrame {
public:
    CategoryBrowse() : BrowseFrame(category_browse_spec()) {}

protected:
    // Handles just the print button. The listing is started by its registered name, between an
    // Update() and a Reset() of the browse. The test of f keeps a control number of 0 from ever
    // counting as the button.
    void AfterAccepted(int f) override {
        if (f && f == win().feq("?PRINTBUTTON")) {
            Update();
            start_by_name("PRN:CATEGORYLISTING");
            Reset();
        }
    }
};

// ---- the category form ----

const FormSpec& category_form_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:Category";
        f.caption = "Update Records...";
        f.caption_insert = "Add Category...";
        f.caption_change = "Change Category...";
        f.file = data::FileId::CATEGORY;
        // SCATEGORY is named because the form's list reads it through a view of its own; SETUP is
        // named by the other specs here too.
        f.related = {data::FileId::SCATEGORY, data::FileId::SETUP};
        f.batch = true;
        f.tab_topics = {"idh_updcategories.htm"};
        f.first_field = "?CAT:PRECATEGORYFULL:PROMPT";
        f.buttons.ok_tip = "Save...";
        f.buttons.help_tip = "Help...";
        return f;
    }();
    return s;
}

// One copy for each thread, so forms on different threads don't mix their entries. The category
// form and the small category form are both given this same record, so on one thread they share
// it.
thread_local CategoryRecord category_history;
thread_local SCategoryRecord subcategory_history;

// The comparison is exact once trailing blanks are cut: "VENDOR  " counts as the vendor group,
// "Vendor" does not.
bool is_vendor_group(const std::string& group) { return rt::CLIP(group) == "VENDOR"; }

// The range is copied when the order is applied: a new range value applies the order again.
struct SubCategoryList : abc::BrowseClass {
    // Call this after writing a new value into the range record. The order is applied first, since
    // that is when the value is copied; filling first would list the rows of the former name.
    void RefillInRange() {
        apply_order();
        fill_from(0, true, 0);
    }
};

// The sub-categories hang on the category's name as typed in the form: the list keeps to the
// rows of that name and follows it when it changes.
class CategoryForm : public FormFrame {
public:
    CategoryForm() : FormFrame(category_form_spec(), &category_history) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        Item group = Drop{"Group:", "?CAT:PRECATEGORYFULL", CAT.PreCategoryFull, "CHECKBOOK|INVENTORY|VENDOR"};
        group.kind = ControlKind::DropCombo;  // typed text is kept: the group may be blank
        // The list is put together by hand and bound to no field. Its rows come from brw_, which
        // Init attaches to the control by the name given here.
        Item list;
        list.kind = ControlKind::List;
        list.name = "?LIST";
        list.tip = "Browsing Records";
        return {
            group,
            Field{"Category Name:", "?CAT:CATEGORYNAME", CAT.CATEGORYNAME, "@s20"},
            list,
            Button{"?INSERT", "&Add", "Add a SubCategory..."},
            Button{"?CHANGE", "&Change", "Change Highlighted Item..."},
            Button{"?DELETE", "&Delete", "Delete Highlighted Item..."},
        };
    }

    // The base Init comes first because the control numbers looked up below belong to the window.
    // If it fails, view_ stays null, and Rules takes that as the sign to leave the list alone.
    abc::Level Init() override {
        abc::Level l = FormFrame::Init();
        if (l != abc::Level::Benign) return l;
        auto& w = win();
        int list = w.feq("?LIST");
        view_ = std::make_unique<rt::file::View>(data::access(data::FileId::SCATEGORY)->file());
        brw_.Init(list, *view_, queue_, data::relate(data::FileId::SCATEGORY), *this);
        brw_.AddSortOrder(SCA_SubCategory_Key);
        // The same record serves as lower and upper bound, so only rows with exactly that category
        // qualify. brw_ is given its address, which is why range_ is a member and not a local.
        brw_.AddRange(1, &range_, &range_);
        // Both fields are loaded into the queue, but the format set below has one column, so the
        // user sees just the sub-category.
        brw_.AddField(SCA.SUBCATEGORY);
        brw_.AddField(SCA.CATEGORY);
        brw_.InsertControl = w.feq("?INSERT");
        brw_.ChangeControl = w.feq("?CHANGE");
        brw_.DeleteControl = w.feq("?DELETE");
        // This is the number Run is called with when the list wants a record added, changed or
        // deleted; Run turns down every other number.
        brw_.AskProcedure = 1;
        brw_.PrimeInsert = false;  // the sub-category form primes its own record
        w.set_format(list, "80L(2)|M~Sub Category~C(0)@s20@");
        // Starting with the present name makes the first comparison in Rules come out equal, so
        // the list is not filled again for nothing.
        range_.CATEGORY = rt::CLIP(CAT.CATEGORYNAME);
        return l;
    }

    // The request travels in GLOBALREQUEST and the answer comes back in GLOBALRESPONSE, so nothing
    // may come between setting the one, the call and reading the other. A form opened for viewing
    // refuses, which keeps its sub-categories unchanged as well.
    int Run(int number, int request) override {
        if (number != 1 || Request == abc::Request::View) return abc::Response::Cancelled;
        GLOBALREQUEST = uint8_t(request);
        UPD_SUBCATEGORY();
        return GLOBALRESPONSE;
    }
    using FormFrame::Run;

    // Vendor categories have no use of the sub-category list, so it is disabled with its three
    // buttons; the rows are still kept in step with the name.
    void Rules() override {
        auto& w = win();
        if (!w.has_control("?LIST") || !view_) return;
        bool vendor = is_vendor_group(CAT.PreCategoryFull);
        for (const char* c : {"?LIST", "?INSERT", "?CHANGE", "?DELETE"}) w.set_disabled(w.feq(c), vendor);
        // A new name shows the sub-categories of that name.
        std::string name = rt::CLIP(CAT.CATEGORYNAME);
        // Rules can run many times for one name, and only a real change refills the list. Going
        // from "Paper" to "Paper Goods" does, while added trailing blanks do not, as both sides
        // are clipped.
        if (name != range_.CATEGORY) {
            range_.CATEGORY = name;
            brw_.RefillInRange();
        }
    }

    // The wording changes on the press of OK itself; the result of the save is not looked at here.
    void AfterAccepted(int f) override {
        if (f == win().feq("?OK") && Request != abc::Request::View) {
            win().set_text("?CANCEL", "&Close");
            win().set_tip("?CANCEL", "Close and Return...");
        }
    }

private:
    SubCategoryList brw_;
    std::unique_ptr<rt::file::View> view_;
    rt::ui::Queue queue_;
    SCategoryRecord range_;
};

// ---- the two small forms ----

const FormSpec& subcategory_form_spec() {
    // CATEGORY is not among the related files: the form takes the category's name from the CAT
    // buffer and does not fetch the record.
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:SubCategory";
        f.caption = "Update Records...";
        f.caption_insert = "Add SubCategory...";
        f.caption_change = "Change SubCategory...";
        f.file = data::FileId::SCATEGORY;
        f.related = {data::FileId::SETUP};
        f.first_field = "?SCA:SUBCATEGORY:PROMPT";
        f.buttons.ok_tip = "Save...";
        return f;
    }();
    return s;
}

const FormSpec& small_category_form_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:SmlCategory";
        f.caption = "Update Records...";
        f.caption_insert = "Add New Category...";
        f.caption_change = "Change Category...";
        f.file = data::FileId::CATEGORY;
        f.related = {data::FileId::SETUP};
        f.first_field = "?CAT:CATEGORYNAME:PROMPT";
        f.buttons.ok_tip = "Save...";
        return f;
    }();
    return s;
}

// One name and OK / Cancel (no help).
class NameForm : public FormFrame {
public:
    using FormFrame::FormFrame;

protected:
    void OnShow() override { win().hide("?HELPBUTTON"); }
    void AfterAccepted(int f) override {
        if (f == win().feq("?OK") && Request != abc::Request::View) {
            win().set_text("?CANCEL", "Close");
            win().set_tip("?CANCEL", "Close and Return...");
        }
    }
};

// A new sub-category belongs to the category in the thread's buffer.
class SubCategoryForm : public NameForm {
public:
    SubCategoryForm() : NameForm(subcategory_form_spec(), &subcategory_history) {}

protected:
    std::vector<form::Item> Declare() override {
        return {form::Field{"Sub Category Name:", "?SCA:SUBCATEGORY", SCA.SUBCATEGORY, "@s20"}};
    }
    // The name is taken as it stands in the buffer, even if the category form has not stored it
    // yet. Whoever opens this form must therefore leave CAT on the wanted category.
    void PrimeFields() override { SCA.CATEGORY = rt::CLIP(CAT.CATEGORYNAME); }
};

// The group comes from the caller (GLO.CATEGORY) when it names one of the known groups.
class SmallCategoryForm : public NameForm {
public:
    SmallCategoryForm() : NameForm(small_category_form_spec(), &category_history) {}

protected:
    std::vector<form::Item> Declare() override {
        return {form::Field{"Category Name:", "?CAT:CATEGORYNAME", CAT.CATEGORYNAME, "@s20"}};
    }
    // The group is set only after the base Init reports Benign, so a form that could not start
    // leaves the category buffer's group alone.
    abc::Level Init() override {
        abc::Level l = NameForm::Init();
        if (l == abc::Level::Benign) {
            std::string group = rt::CLIP(GLO.CATEGORY.str());
            // Only an exact match is taken over. A blank or unknown GLO.CATEGORY leaves the group
            // as it was. "BUSINESS EXPENSE" is accepted here although the category form's
            // drop-down does not offer it.
            for (const char* known : {"INVENTORY", "CHECKBOOK", "VENDOR", "BUSINESS EXPENSE"})
                if (group == known) CAT.PreCategoryFull = group;
        }
        return l;
    }
};

// Only the browse has a menu place and a caption; the three forms are registered with blanks and
// reached by name or by direct call. The chain stops at the first registration that returns false.
const bool registered = rt::register_procedure({"BRW:CATEGORY", "Setup", "Categories...", BRW_CATEGORY}) &&
                        rt::register_procedure({"UPD:CATEGORY", "", "", UPD_CATEGORY}) &&
                        rt::register_procedure({"UPD:SUBCATEGORY", "", "", UPD_SUBCATEGORY}) &&
                        rt::register_procedure({"UPD:SMLCATEGORY", "", "", UPD_SMLCATEGORY});

}  // namespace

}  // namespace tables::setup

void BRW_CATEGORY() {
    tables::setup::CategoryBrowse b;
    b.Execute();
}

void UPD_CATEGORY() {
    tables::setup::CategoryForm f;
    f.Execute();
}

// Opened from the category form's list, this runs on the same thread, which is how the new record
// finds its category in CAT.
void UPD_SUBCATEGORY() {
    tables::setup::SubCategoryForm f;
    f.Execute();
}

// GLO.CATEGORY has to be set before the call if the new category is to get its group from the
// caller.
void UPD_SMLCATEGORY() {
    tables::setup::SmallCategoryForm f;
    f.Execute();
}
