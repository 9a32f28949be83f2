// The windows of the clerk's day on a 1280 by 800 screen in the main window: lists in its area,
// forms, pickers and dialogs above their opener and wholly on the screen.
#include "tests/money_docs/qt/clerks_day_qt.h"

#include "platform/qtui/main_frame.h"
#include "platform/rt/thread.h"
#include "tables/credits/credit_windows.h"
#include "tables/customers/customers.h"
#include "tables/inventory/inventory.h"
#include "tables/purchasing/windows.h"
#include "tables/sales/backorders.h"
#include "tables/sales/invoice_browse.h"
#include "tables/vendors/vendors.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QTest>

#include <string>
#include <utility>

using namespace clerks_day_qt;
using namespace std::chrono_literals;

namespace {

// The whole of a control is in view within `room` (one of its parents): no parent on the way,
// a scroll area's viewport among them, cuts any of it off.
bool wholly_shown(QWidget* w, QWidget* room) {
    QRect r = w->rect();
    for (QWidget* p = w; p && p != room; p = p->parentWidget()) {
        if (r.intersected(p->rect()) != r) return false;
        r.translate(p->pos());
        if (p->isWindow()) return false;  // `room` is not among its parents
    }
    return r.intersected(room->rect()) == r;
}

// The buttons beside a list, those the window shows, are in view in `room`.
bool buttons_shown(View* v, QWidget* room, std::string& why) {
    for (const char* name : {"?INSERT", "?CHANGE", "?DELETE"}) {
        QWidget* b = v->widget(name);
        if (b && b->isVisible() && !wholly_shown(b, room)) {
            why = std::string(name) + " not wholly in view";
            return false;
        }
    }
    return true;
}

// The frame (title bar included) of a top-level window lies on the screen. (A form taller than
// the screen shows its top and scrolls to the rest.)
bool on_screen(View* v) {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    return v && v->frame() && v->frame()->isWindow() && room.contains(v->frame()->frameGeometry());
}

// A list of its own (a picker, a kit's list) lies on the screen with its buttons in view.
bool list_on_screen(View* v) {
    std::string why;
    return on_screen(v) && buttons_shown(v, v->frame(), why);
}

// A sub-window lies within its area, its buttons in view too.
bool in_area(View* v, std::string& why) {
    auto* sub = v ? qobject_cast<QMdiSubWindow*>(v->frame()) : nullptr;
    if (!sub) {
        why = "not in the main window's area";
        return false;
    }
    QWidget* room = sub->mdiArea()->viewport();
    if (!room->rect().contains(sub->geometry())) {
        why = "at " + std::to_string(sub->x()) + "," + std::to_string(sub->y()) + " size " + std::to_string(sub->width()) +
              "x" + std::to_string(sub->height()) + " in " + std::to_string(room->width()) + "x" + std::to_string(room->height());
        return false;
    }
    return buttons_shown(v, room, why);
}

// The windows of the clerk's day on a 1280 by 800 screen, the main window at the size it first
// opens with (narrower than the screen), with the six prices and the lists' navigation buttons
// of a new company: each list in the
// main window's area, wholly in it with its buttons in view (a list wider than the area scrolls
// sideways; the cascade starts again at the top before it leaves the area); each form, picker
// and dialog a window of its own above the window that opened it (its parent), wholly on the
// screen with its title bar and its buttons.
TEST_F(ClerksDayQt, WindowsOpenAboveTheirOpenerAndWhollyOnTheScreen) {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(room.size(), QSize(1280, 800));
    set_company([](SetUpRecord& s) {
        s.SETSCROLLBAR = 0;  // the lists' navigation buttons in place of their scroll bars
        s.PRICE3 = "Price 3";
        s.PRICE4 = "Price 4";
        s.PRICE5 = "Price 5";
        s.PRICE6 = "Price 6";
    });
    read([] {  // a kit, for the stock list's Special Item button
        ACCESS_STOCK->Open();
        STO = {};
        STO.StockNo = "KIT0";
        STO.Description = "Kit";
        STO.SPECIALITEM = "S";
        ASSERT_EQ(ACCESS_STOCK->Insert(), abc::Level::Benign);
        ACCESS_STOCK->Close();
    });
    qtui::MainFrame main("Quorvix");
    main.move(room.topLeft());
    main.show();
    ASSERT_TRUE(wait_for([&] { return main.isVisible(); }));
    ASSERT_LT(main.width(), room.width());

    const std::pair<void (*)(), const char*> lists[] = {
        {BRW_INVENTORY, "Inventory..."},     {BRW_CUSTOMER, "Customers..."},     {BRW_INVOICE, "Invoices..."},
        {BRW_CREDITMEMO, "Credit Memos..."}, {BRW_VENDOR, "Vendors..."},         {BRW_PURCHASEORDER, "Purchase Orders..."},
        {BRW_CUSTOMERITEMONBACKORDER, "Customer Items on Back Order..."},
    };
    int wrapped = 0;  // lists after the first that started again at the top left
    for (auto [procedure, caption] : lists) {
        rt::START(procedure);
        View* v = wait_view(caption);
        ASSERT_NE(v, nullptr) << caption;
        // The list fills and its columns settle: in time, however loaded the machine.
        std::string why;
        EXPECT_TRUE(wait_for([&] { return in_area(v, why); })) << caption << ": " << why;
        if (procedure != lists[0].first && v->frame()->pos() == QPoint(0, 0)) ++wrapped;
    }
    EXPECT_GT(wrapped, 0) << "the cascade never started again at the top";
    for (auto [procedure, caption] : lists) {
        std::string why;
        EXPECT_TRUE(in_area(presenter().find(caption), why)) << caption << " at the end: " << why;
    }

    // The kit's list from the stock list's Special Item button: above the main window, on the
    // screen with its buttons.
    View* stock_list = presenter().find("Inventory...");
    ASSERT_TRUE(wait_for([&] { return row_with(stock_list, "KIT0") >= 0; }));
    ASSERT_TRUE(choose_row(stock_list, row_with(stock_list, "KIT0")));
    ASSERT_TRUE(click(stock_list, "?SPECIALITEMBUTTON"));
    View* kit_list = wait_view("Browsing Special Items List of Stock #: KIT0");
    ASSERT_NE(kit_list, nullptr);
    EXPECT_EQ(kit_list->frame()->parentWidget(), &main);
    EXPECT_TRUE(wait_for([&] { return list_on_screen(kit_list); })) << "the stock list's kit list";
    ASSERT_TRUE(click(kit_list, "?CLOSE"));
    ASSERT_TRUE(closed("Browsing Special Items List of Stock #: KIT0"));

    // The stock form from the stock list, and the category form that an unknown category opens.
    ASSERT_TRUE(click(stock_list, "?INSERT"));
    View* stock = wait_view("Add an Inventory Item...");
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->frame()->parentWidget(), &main);
    EXPECT_TRUE(wait_for([&] { return on_screen(stock); })) << "the stock form";
    ASSERT_TRUE(type(stock, "?STO:CATAGORY", "Tools"));
    View* category = wait_view("Add New Category...");
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->frame()->parentWidget(), stock->frame()) << "the category form belongs to the stock form";
    EXPECT_TRUE(wait_for([&] { return on_screen(category); })) << "the category form";
    ASSERT_TRUE(click(category, "?CANCEL"));
    ASSERT_TRUE(closed("Add New Category..."));
    // A question the form raises stands above the form, on the screen.
    ASSERT_TRUE(tick(stock, "?STO:SPECIALITEM", true));
    const size_t no_number = expect_box("Whoops!...", "OK");
    ASSERT_TRUE(click(stock, "?SPECIALITEMSLISTBUTTON"));
    ASSERT_TRUE(answered(no_number));
    EXPECT_EQ(owner_of(no_number), "Add an Inventory Item...");
    EXPECT_TRUE(box_on_screen(no_number));
    // The kit's list of components opens above the form with its buttons on the screen.
    ASSERT_TRUE(type(stock, "?STO:STOCKNO", "KIT1"));
    ASSERT_TRUE(click(stock, "?SPECIALITEMSLISTBUTTON"));
    View* kit = wait_view("Browsing Special Items List of Stock #: KIT1");
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->frame()->parentWidget(), stock->frame()) << "the kit's list belongs to the stock form";
    for (const char* name : {"?INSERT", "?CHANGE", "?DELETE"}) EXPECT_NE(kit->widget(name), nullptr) << name;
    EXPECT_TRUE(wait_for([&] { return list_on_screen(kit); })) << "the kit's list";
    ASSERT_TRUE(click(kit, "?CLOSE"));
    ASSERT_TRUE(closed("Browsing Special Items List of Stock #: KIT1"));
    ASSERT_TRUE(click(stock, "?CANCEL"));
    ASSERT_TRUE(closed("Add an Inventory Item..."));

    // The invoice form from the invoice list, its line form, and the stock picker of the line.
    View* invoices_list = presenter().find("Invoices...");
    ASSERT_TRUE(click(invoices_list, "?INSERT"));
    View* invoice = wait_view("Add an Invoice...");
    ASSERT_NE(invoice, nullptr);
    EXPECT_TRUE(wait_for([&] { return on_screen(invoice); })) << "the invoice form";
    ASSERT_TRUE(click(invoice, "?INSERT"));
    View* line = wait_view("Add Items to the Invoice...");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->frame()->parentWidget(), invoice->frame());
    EXPECT_TRUE(wait_for([&] { return on_screen(line); })) << "the line form";
    ASSERT_TRUE(click(line, "?ITEMBUTTON"));
    View* picker = wait_view("Select an Item for the Invoice...");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->frame()->parentWidget(), line->frame());
    // The list fills and may widen the picker.
    EXPECT_TRUE(wait_for([&] { return list_on_screen(picker); })) << "the stock picker";
    ASSERT_TRUE(click(picker, "?CANCEL"));
    ASSERT_TRUE(closed("Select an Item for the Invoice..."));
    ASSERT_TRUE(click(line, "?CANCEL"));
    ASSERT_TRUE(closed("Add Items to the Invoice..."));
    ASSERT_TRUE(click(invoice, "?CANCEL"));
    ASSERT_TRUE(closed("Add an Invoice..."));
    // The day's second invoice: its form opens on the screen too.
    ASSERT_TRUE(click(invoices_list, "?INSERT"));
    invoice = wait_view("Add an Invoice...");
    ASSERT_NE(invoice, nullptr);
    EXPECT_TRUE(wait_for([&] { return on_screen(invoice); })) << "the second invoice form";
    ASSERT_TRUE(click(invoice, "?CANCEL"));
    ASSERT_TRUE(closed("Add an Invoice..."));

    // The credit memo form from the credit memo list.
    ASSERT_TRUE(click(presenter().find("Credit Memos..."), "?INSERT"));
    View* memo = wait_view("Add a Credit Memo...");
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(wait_for([&] { return on_screen(memo); })) << "the credit memo form";
    ASSERT_TRUE(click(memo, "?CANCEL"));
    ASSERT_TRUE(closed("Add a Credit Memo..."));
    // The lists close before the main window goes.
    presenter().close_all();
    EXPECT_TRUE(settled());
}

}  // namespace
