// The category list, the category form with its sub-categories, and the two small forms.
#include "tests/tables/fixture.h"

#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/setup/setup.h"

using namespace tables_test;
using rt::ui::headless::Driven;

namespace {

// Exercises the category list, the full form and the quick form on their own threads, then reads
// the tables back to see what was really stored. Seeding and reading go straight to the tables,
// while the changes under test go through the windows. Sub-categories are tied to a category by
// its name alone, which is why several tests use the same name in two groups. Where a form's
// thread goes on to close its table after the window is gone, a test waits for the threads before
// it opens the next form on that data.
class Categories : public TablesFixture {
protected:
    // Takes pairs of group and name and inserts them without a form, so none of the form's own
    // rules apply to the seeded rows.
    void add_categories(const std::vector<std::pair<std::string, std::string>>& list) {
        ASSERT_EQ(ACCESS_CATEGORY->Open(), abc::Level::Benign);
        for (const auto& [group, name] : list) {
            CAT = {};
            CAT.PreCategoryFull = group;
            CAT.CATEGORYNAME = name;
            ASSERT_EQ(ACCESS_CATEGORY->Insert(), abc::Level::Benign);
        }
        ACCESS_CATEGORY->Close();
    }
    // The first of each pair is the category's name, not its group: Freight and Air give the row
    // read back as Freight/Air.
    void add_subcategories(const std::vector<std::pair<std::string, std::string>>& list) {
        ASSERT_EQ(ACCESS_SCATEGORY->Open(), abc::Level::Benign);
        for (const auto& [category, sub] : list) {
            SCA = {};
            SCA.CATEGORY = category;
            SCA.SUBCATEGORY = sub;
            ASSERT_EQ(ACCESS_SCATEGORY->Insert(), abc::Level::Benign);
        }
        ACCESS_SCATEGORY->Close();
    }
    // Every sub-category on file as "category/sub".
    std::vector<std::string> subcategories() {
        std::vector<std::string> out;
        ACCESS_SCATEGORY->Open();
        // Positions before the first row in key order, so the result comes out sorted and tests
        // can compare it as a whole list.
        rt::file::SET(SCA_SubCategory_Key);
        while (ACCESS_SCATEGORY->TryNext() == abc::Level::Benign)
            out.push_back(rt::CLIP(SCA.CATEGORY) + "/" + rt::CLIP(SCA.SUBCATEGORY));
        ACCESS_SCATEGORY->Close();
        return out;
    }
    // Every category on file as "group/name", by group then name.
    std::vector<std::string> categories() {
        std::vector<std::string> out;
        ACCESS_CATEGORY->Open();
        // The loop below runs until a read is no longer Benign. Equal group and name pairs are all
        // returned, so duplicates show up in the result.
        rt::file::SET(CAT_PreCategoryFull_Key);
        while (ACCESS_CATEGORY->TryNext() == abc::Level::Benign)
            out.push_back(rt::CLIP(CAT.PreCategoryFull) + "/" + rt::CLIP(CAT.CATEGORYNAME));
        ACCESS_CATEGORY->Close();
        return out;
    }
    // Opens the category form for the category of that group and name.
    Driven open_category(const std::string& group, const std::string& name, int request) {
        // The arguments are copied into the thread because this method returns while the form is
        // still open.
        rt::START([group, name, request] {
            ACCESS_CATEGORY->Open();
            rt::file::SET(CAT_PreCategoryFull_Key);
            // Stopping at the match leaves that row in CAT, and this is the record the form works
            // on. The pair has to be on file, since a search without a match simply runs to the
            // end; of equal pairs the first is taken.
            while (ACCESS_CATEGORY->TryNext() == abc::Level::Benign)
                if (rt::CLIP(CAT.PreCategoryFull) == group && rt::CLIP(CAT.CATEGORYNAME) == name) break;
            // Set right before the call, as the form takes its mode from it.
            GLOBALREQUEST = uint8_t(request);
            UPD_CATEGORY();
            ACCESS_CATEGORY->Close();
        });
        // Any request other than View is expected to show the change caption, so this helper does
        // not serve an insert.
        return ui->wait_window(request == abc::Request::View ? "View Record" : "Change Category...");
    }
    // Needs a form whose list buttons are enabled. It returns when the small form has closed; the
    // new row may reach the list a little later, so callers wait for the row count.
    void add_subcategory(Driven& form, const std::string& name) {
        ASSERT_TRUE(form.press("?INSERT"));
        auto s = ui->wait_window("Add SubCategory...");
        ASSERT_TRUE(s);
        EXPECT_TRUE(s.hidden("?HELPBUTTON"));
        ASSERT_TRUE(s.type("?SCA:SUBCATEGORY", name));
        ASSERT_TRUE(s.press("?OK"));
        ASSERT_TRUE(ui->wait_closed(s));
    }
};

TEST_F(Categories, FormAddsInBatchAndTheListShowsEveryGroup) {
    add_categories({{"VENDOR", "Freight"}});
    rt::START(BRW_CATEGORY);
    auto b = ui->wait_window("Categories...");
    ASSERT_TRUE(b);
    EXPECT_EQ(b.headers("?LIST"), (std::vector<std::string>{"Type", "Category Name"}));
    ASSERT_TRUE(b.press("?INSERT"));
    auto f = ui->wait_window("Add Category...");
    ASSERT_TRUE(f);
    // The button reads Cancel until a record has been saved; after each save in the loop below it
    // reads &Close.
    EXPECT_EQ(f.text("?CANCEL"), "Cancel");
    // The same name twice, also within one group, is accepted; the form stays open for the next.
    for (auto [group, name] : {std::pair{"INVENTORY", "Tools"}, {"CHECKBOOK", "Tools"}, {"INVENTORY", "Tools"}}) {
        ASSERT_TRUE(f.type("?CAT:PRECATEGORYFULL", group));
        ASSERT_TRUE(f.type("?CAT:CATEGORYNAME", name));
        ASSERT_TRUE(f.press("?OK"));
        // The emptied name shows that the record was saved and the form is ready; typing the next
        // name earlier could be wiped by that reset.
        ASSERT_TRUE(ui->wait_for([&] { return f.text("?CAT:CATEGORYNAME").empty(); }));
        EXPECT_TRUE(f.is_open());
        EXPECT_EQ(f.text("?CANCEL"), "&Close");
    }
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    // One seeded category and the three added in the batch, the repeated INVENTORY/Tools included.
    ASSERT_TRUE(ui->wait_for([&] { return b.column("?LIST", 1).size() == 4; }));
    EXPECT_EQ(b.column("?LIST", 1), (std::vector<std::string>{"CHECKBOOK", "INVENTORY", "INVENTORY", "VENDOR"}));
    // The search positions the list by group.
    ASSERT_TRUE(b.type("?SCATEGORY", "V"));
    // VENDOR is the fourth row in group order, so typing V moves the highlight there.
    EXPECT_EQ(b.selected("?LIST"), 4);
    ASSERT_TRUE(b.close());
    ASSERT_TRUE(ui->wait_closed(b));
    EXPECT_EQ(categories(), (std::vector<std::string>{"CHECKBOOK/Tools", "INVENTORY/Tools", "INVENTORY/Tools",
                                                       "VENDOR/Freight"}));
}

TEST_F(Categories, ChangeRightWithoutAddChangesAndDeletesButCannotAdd) {
    add_categories({{"INVENTORY", "Tools"}, {"CHECKBOOK", "Rent"}});
    // The value is 5, bits 0 and 2. Bit 1, Add, is off, so Insert is disabled, while Change also
    // enables Delete.
    log_in_user("Brw:Category", 1u | 4u);  // Access, Change
    rt::START(BRW_CATEGORY);
    auto b = ui->wait_window("Categories...");
    ASSERT_TRUE(b);
    EXPECT_TRUE(b.disabled("?INSERT"));
    EXPECT_FALSE(b.disabled("?CHANGE"));
    EXPECT_FALSE(b.disabled("?DELETE"));
    EXPECT_TRUE(b.disabled("?PRINTBUTTON"));
    // The list is in group order and not in the order of insertion: row 1 is CHECKBOOK/Rent and
    // row 2 is INVENTORY/Tools.
    ASSERT_TRUE(b.select_row("?LIST", 2));
    ASSERT_TRUE(b.press("?CHANGE"));
    auto f = ui->wait_window("Change Category...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?CAT:CATEGORYNAME", "Hardware"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(b.select_row("?LIST", 1));
    // The answer is arranged before the press, because the delete asks for confirmation while it
    // runs.
    ui->expect_message("*", rt::Button::Yes);
    ASSERT_TRUE(b.press("?DELETE"));
    ASSERT_TRUE(ui->wait_for([&] { return b.column("?LIST", 2) == std::vector<std::string>{"Hardware"}; }));
    ASSERT_TRUE(b.close());
    ASSERT_TRUE(ui->wait_closed(b));
    EXPECT_EQ(categories(), (std::vector<std::string>{"INVENTORY/Hardware"}));
}

TEST_F(Categories, PrintStartsTheListing) {
    // Atomic because the listing is counted on another thread than the one that reads it.
    std::atomic<int> listed{0};
    // Puts a counter in place of the real listing, so the test sees that Print starts it without
    // producing a report.
    rt::register_procedure({"PRN:CATEGORYLISTING", "", "", [&] { ++listed; }});
    rt::START(BRW_CATEGORY);
    auto b = ui->wait_window("Categories...");
    ASSERT_TRUE(b);
    ASSERT_TRUE(b.press("?PRINTBUTTON"));
    ASSERT_TRUE(b.close());
    ASSERT_TRUE(ui->wait_closed(b));
    // The listing may still be running after the list has closed. Waiting makes the count final
    // and keeps the captured local alive for as long as it is used.
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(listed, 1);
}

// The sub-categories follow the name: added under it, moved by a rename, left by a delete, and
// shared by categories of that name in other groups.
TEST_F(Categories, SubCategoriesHangOnTheCategoryName) {
    add_categories({{"INVENTORY", "Tools"}, {"CHECKBOOK", "Tools"}});
    auto f = open_category("INVENTORY", "Tools", abc::Request::Change);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f.disabled("?LIST"));
    add_subcategory(f, "Saws");
    add_subcategory(f, "Drills");
    ASSERT_TRUE(ui->wait_for([&] { return f.column("?LIST", 1).size() == 2; }));
    // Sorted by name: Saws was added first but comes second.
    EXPECT_EQ(f.column("?LIST", 1), (std::vector<std::string>{"Drills", "Saws"}));
    // A second sub-category of the same name is refused and its form stays open.
    ASSERT_TRUE(f.press("?INSERT"));
    auto dup = ui->wait_window("Add SubCategory...");
    ASSERT_TRUE(dup);
    ASSERT_TRUE(dup.type("?SCA:SUBCATEGORY", "Saws"));
    ui->expect_message("*", rt::Button::Ok);
    ASSERT_TRUE(dup.press("?OK"));
    EXPECT_TRUE(dup.is_open());
    ASSERT_TRUE(dup.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(dup));
    // Cancelling the category form does not take back the sub-categories added from it; the next
    // form still lists both.
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    // The form's thread closes the category table after its window has gone, so the next form
    // waits for that.
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));

    auto other = open_category("CHECKBOOK", "Tools", abc::Request::Change);
    ASSERT_TRUE(other);
    EXPECT_EQ(other.column("?LIST", 1), (std::vector<std::string>{"Drills", "Saws"}));
    // The list follows the name as it is typed, and a rename carries the rows along.
    ASSERT_TRUE(other.type("?CAT:CATEGORYNAME", "Equipment"));
    ASSERT_TRUE(ui->wait_for([&] { return other.column("?LIST", 1).empty(); }));
    // Typing the old name again brings both rows back, which shows that typing only filters the
    // list and rows move on OK.
    ASSERT_TRUE(other.type("?CAT:CATEGORYNAME", "Tools"));
    ASSERT_TRUE(ui->wait_for([&] { return other.column("?LIST", 1).size() == 2; }));
    ASSERT_TRUE(other.type("?CAT:CATEGORYNAME", "Equipment"));
    ASSERT_TRUE(other.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(other));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    // Nothing is left under Tools, although INVENTORY/Tools still has that name: renaming one
    // category takes along the rows it shared.
    EXPECT_EQ(subcategories(), (std::vector<std::string>{"Equipment/Drills", "Equipment/Saws"}));

    // Deleting the category leaves its sub-categories; a new category of the name shows them.
    rt::START(BRW_CATEGORY);
    auto b = ui->wait_window("Categories...");
    ASSERT_TRUE(b);
    // CHECKBOOK sorts before INVENTORY, so the renamed category is row 1.
    ASSERT_TRUE(b.select_row("?LIST", 1));
    EXPECT_EQ(b.column("?LIST", 2)[0], "Equipment");
    ui->expect_message("*", rt::Button::Yes);
    ASSERT_TRUE(b.press("?DELETE"));
    EXPECT_EQ(subcategories(), (std::vector<std::string>{"Equipment/Drills", "Equipment/Saws"}));
    ASSERT_TRUE(b.press("?INSERT"));
    auto n = ui->wait_window("Add Category...");
    ASSERT_TRUE(n);
    ASSERT_TRUE(n.type("?CAT:PRECATEGORYFULL", "INVENTORY"));
    ASSERT_TRUE(n.type("?CAT:CATEGORYNAME", "Equipment"));
    // The rows appear for the typed name before the new category is saved, and the form is then
    // cancelled.
    ASSERT_TRUE(ui->wait_for([&] { return n.column("?LIST", 1).size() == 2; }));
    ASSERT_TRUE(n.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(n));
    ASSERT_TRUE(b.close());
    ASSERT_TRUE(ui->wait_closed(b));
}

TEST_F(Categories, VendorCategoriesTakeNoSubCategories) {
    add_categories({{"VENDOR", "Freight"}});
    // Seeded directly, since the form keeps its sub-category buttons disabled for a vendor
    // category.
    add_subcategories({{"Freight", "Air"}});
    auto f = open_category("VENDOR", "Freight", abc::Request::Change);
    ASSERT_TRUE(f);
    for (const char* c : {"?LIST", "?INSERT", "?CHANGE", "?DELETE"}) EXPECT_TRUE(f.disabled(c)) << c;
    // The controls follow the type as it is typed, without saving; an empty type allows
    // sub-categories as well.
    ASSERT_TRUE(f.type("?CAT:PRECATEGORYFULL", "INVENTORY"));
    for (const char* c : {"?LIST", "?INSERT", "?CHANGE", "?DELETE"}) EXPECT_FALSE(f.disabled(c)) << c;
    ASSERT_TRUE(f.type("?CAT:PRECATEGORYFULL", ""));
    EXPECT_FALSE(f.disabled("?INSERT"));
    // A sub-category changed through the list.
    ASSERT_TRUE(f.select_row("?LIST", 1));
    ASSERT_TRUE(f.press("?CHANGE"));
    auto s = ui->wait_window("Change SubCategory...");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s.type("?SCA:SUBCATEGORY", "Road"));
    ASSERT_TRUE(s.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(s));
    ASSERT_TRUE(ui->wait_for([&] { return f.column("?LIST", 1) == std::vector<std::string>{"Road"}; }));
    // Cancel drops the typed group, but the change from Air to Road was stored by its own form and
    // stays.
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(subcategories(), (std::vector<std::string>{"Freight/Road"}));
}

TEST_F(Categories, ViewModeChangesNothing) {
    add_categories({{"INVENTORY", "Tools"}});
    add_subcategories({{"Tools", "Saws"}});
    auto v = open_category("INVENTORY", "Tools", abc::Request::View);
    ASSERT_TRUE(v);
    ASSERT_TRUE(v.select_row("?LIST", 1));
    // The press itself is accepted, but no confirmation window follows and the row is still on
    // file at the end.
    ASSERT_TRUE(v.press("?DELETE"));
    EXPECT_FALSE(ui->window("Update Records..."));
    ASSERT_TRUE(v.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(v));
    EXPECT_EQ(subcategories(), (std::vector<std::string>{"Tools/Saws"}));
}

// The quick form files the category in the caller's group when it is a known one.
TEST_F(Categories, QuickFormTakesTheCallersGroup) {
    struct Case {
        const char* glo;
        const char* group;
    };
    // The group must match exactly: INVENTORY is taken over, while Inventory and PAYROLL give a
    // category with an empty group, read back as /Meals.
    for (auto c : {Case{"BUSINESS EXPENSE", "BUSINESS EXPENSE"}, Case{"INVENTORY", "INVENTORY"},
                   Case{"Inventory", ""}, Case{"PAYROLL", ""}}) {
        SCOPED_TRACE(c.glo);
        // Set before the thread starts, so the form finds the caller's group when it opens.
        GLO.CATEGORY = c.glo;
        rt::START([] {
            ACCESS_CATEGORY->Open();
            CAT = {};
            GLOBALREQUEST = abc::Request::Insert;
            UPD_SMLCATEGORY();
            ACCESS_CATEGORY->Close();
        });
        auto f = ui->wait_window("Add New Category...");
        ASSERT_TRUE(f);
        EXPECT_TRUE(f.hidden("?HELPBUTTON"));
        ASSERT_TRUE(f.type("?CAT:CATEGORYNAME", "Meals"));
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_TRUE(ui->wait_closed(f));
        // The new row is read back only after the form's thread has finished with the table.
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
        auto all = categories();
        EXPECT_NE(std::find(all.begin(), all.end(), std::string(c.group) + "/Meals"), all.end());
        // Empties the table after each case. The last two both expect /Meals, so a row left by the
        // first of them would let the second pass without storing anything.
        ACCESS_CATEGORY->Open();
        rt::file::SET(CAT_RecordNo_Key);
        while (ACCESS_CATEGORY->TryNext() == abc::Level::Benign) ACCESS_CATEGORY->DeleteRecord(false);
        ACCESS_CATEGORY->Close();
    }
}

}  // namespace
