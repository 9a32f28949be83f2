// Forms by declaration: what a declaration turns into.
#include <gtest/gtest.h>

#include "tables/frame/form_layout.h"

using namespace tables::form;
using rt::ui::ControlKind;

namespace {

// Controls are numbered from 1 up to and including count(), so entry 0 of the result is control 1.
// Comparing the whole vector therefore checks the order, the names and that no extra control was
// created.
std::vector<std::string> names(const rt::ui::Window& w) {
    std::vector<std::string> out;
    for (int f = 1; f <= w.count(); ++f) out.push_back(w.control(f)->name);
    return out;
}

TEST(FormLayout, DeclarationBecomesControlsInOrder) {
    // The fields are bound to these variables, so they have to live as long as the window is used.
    // County serves two fields, ?COUNTY and ?BARE.
    std::string city = "Leeds", county, kind = "Cash";
    double limit = 1234.5;
    uint8_t tax_free = 1;
    int32_t size = 2;
    std::vector<LookupControl> lookups;
    rt::ui::Window w;
    build(w,
          {Sheet{"?CURRENTTAB",
                 {Tab{"?TAB1", "&Address", "Where the customer lives",
                      {Group{"?BILLING", "Billing",
                             {Field{"City:", "?CITY", city, "@s25"}, Field{"County:", "?COUNTY", county, "@s20"}.hidden(),
                              Field{"", "?BARE", county, "@s5"}}},
                       Label{"?PERCENT", "%"}}},
                  Tab{"?TAB2", "&Terms", "",
                      {Field{"Limit:", "?LIMIT", limit, "@n-12.2"}, Check{"?TAXFREE", " No tax.", tax_free},
                       Drop{"Kind:", "?KIND", kind, "Cash|Visa"},
                       Options{"?SIZE", "Size", size, {Radio{"?SMALL", "Small", "1"}, Radio{"?LARGE", "Large", "2"}}}}}}}},
          lookups);
    // A container comes before its contents, and a field's prompt before its entry. "City:" gives
    // ?CITY:PROMPT and then ?CITY, while ?BARE, declared with an empty prompt, gives one control.
    // The check box and the option group carry their own text and get no prompt control.
    EXPECT_EQ(names(w), (std::vector<std::string>{"?CURRENTTAB", "?TAB1", "?BILLING", "?CITY:PROMPT", "?CITY",
                                                  "?COUNTY:PROMPT", "?COUNTY", "?BARE", "?PERCENT", "?TAB2",
                                                  "?LIMIT:PROMPT", "?LIMIT", "?TAXFREE", "?KIND:PROMPT", "?KIND",
                                                  "?SIZE", "?SMALL", "?LARGE"}));
    // A control stores its parent as a control number, so a second lookup is needed to reach the
    // name.
    auto parent = [&](const char* n) { return w.control(w.control(n)->parent)->name; };
    EXPECT_EQ(parent("?TAB2"), "?CURRENTTAB");
    // Prompt and entry are siblings inside the group; the prompt is not the parent of its entry.
    EXPECT_EQ(parent("?CITY:PROMPT"), "?BILLING");
    EXPECT_EQ(parent("?CITY"), "?BILLING");
    EXPECT_EQ(parent("?PERCENT"), "?TAB1");
    EXPECT_EQ(parent("?LARGE"), "?SIZE");
    EXPECT_EQ(w.control("?TAB1")->tip, "Where the customer lives");
    EXPECT_EQ(w.control("?CITY:PROMPT")->text, "City:");
    EXPECT_EQ(w.control("?CITY")->picture, "@s25");
    // One hidden() on the field has to cover both of its controls, or the prompt would stay behind
    // alone.
    EXPECT_TRUE(w.control("?COUNTY:PROMPT")->hidden);
    EXPECT_TRUE(w.control("?COUNTY")->hidden);
    EXPECT_FALSE(w.control("?CITY")->hidden);
    EXPECT_EQ(w.control("?KIND")->choices, (std::vector<std::string>{"Cash", "Visa"}));
    EXPECT_EQ(w.control("?LARGE")->choice, "2");
    EXPECT_TRUE(lookups.empty());

    // The use variables are bound both ways.
    w.display();
    EXPECT_EQ(w.contents(w.feq("?CITY")), "Leeds");
    // The picture @n-12.2 groups thousands and pads to two decimals, so 1234.5 shows as 1,234.50.
    EXPECT_EQ(w.contents(w.feq("?LIMIT")), "1,234.50");
    EXPECT_EQ(w.contents(w.feq("?TAXFREE")), "1");
    // The option's content is the bound number as text, the same form as a radio's choice value: 2
    // matches ?LARGE.
    EXPECT_EQ(w.contents(w.feq("?SIZE")), "2");
    w.change(w.feq("?CITY"), "York");
    w.change(w.feq("?KIND"), "Visa");
    EXPECT_EQ(city, "York");
    EXPECT_EQ(kind, "Visa");
}

TEST(FormLayout, LookupDropDownsAreHandedToTheFrame) {
    std::string referer, shortname, fullname;
    std::vector<LookupControl> lookups;
    rt::ui::Window w;
    build(w,
          {Lookup{"Referer:", "?REFERER", referer,
                  LookupList{.file = data::FileId::REFERER,
                             .format = "25L(2)|M~Name~C(0)@s5@120L(2)~Full Name~C(0)@s30@",
                             .columns = {rt::ui::bind(shortname), rt::ui::bind(fullname)}}}},
          lookups);
    // An assertion, not an expectation, since the lines below index lookups[0].
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].feq, w.feq("?REFERER"));
    EXPECT_EQ(w.control("?REFERER")->kind, ControlKind::DropCombo);
    ASSERT_EQ(w.control("?REFERER")->columns.columns.size(), 2u);
    // The cells follow the declared columns, short name first. The row goes in after build, so the
    // list shows it only once refresh_list has run.
    lookups[0].queue->push_back({"WEB", "Web site"});
    w.refresh_list(lookups[0].feq);
    // The choices take just the first cell of each row; the full name is found only in rows, whose
    // cells count from 0.
    EXPECT_EQ(w.control("?REFERER")->choices, (std::vector<std::string>{"WEB"}));
    ASSERT_EQ(w.control("?REFERER")->rows.size(), 1u);
    EXPECT_EQ(w.control("?REFERER")->rows[0][1].text, "Web site");
}

TEST(FormLayout, StandardButtonsInEitherOrder) {
    for (bool help_first : {false, true}) {
        rt::ui::Window w;
        StandardButtons b;
        // The Cancel tip and the Help text are left unset here, so the values expected for them
        // below are the defaults of StandardButtons.
        b.ok_text = "Ok";
        b.ok_tip = "Save and Return...";
        b.help_tip = "Help...";
        b.help_before_cancel = help_first;
        build_buttons(w, b);
        // Only Cancel and Help trade places; OK stays first in both orders.
        EXPECT_EQ(names(w), help_first ? (std::vector<std::string>{"?OK", "?HELPBUTTON", "?CANCEL"})
                                       : (std::vector<std::string>{"?OK", "?CANCEL", "?HELPBUTTON"}));
        const auto* ok = w.control("?OK");
        EXPECT_EQ(ok->text, "Ok");
        EXPECT_EQ(ok->tip, "Save and Return...");
        EXPECT_TRUE(ok->is_default);
        EXPECT_EQ(ok->role, rt::ui::ButtonRole::Ok);
        EXPECT_EQ(w.control("?CANCEL")->tip, "Cancel and Return...");
        EXPECT_EQ(w.control("?CANCEL")->role, rt::ui::ButtonRole::Cancel);
        EXPECT_EQ(w.control("?HELPBUTTON")->text, "&Help");
        EXPECT_EQ(w.control("?HELPBUTTON")->role, rt::ui::ButtonRole::Help);
    }
}

}  // namespace
