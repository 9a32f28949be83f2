// The clerk's day again, on the Qt presenter with real widgets: keys typed into entries, buttons
// clicked, list rows chosen and message boxes answered as a person answers them. A new item with
// serial numbers, an invoice selling one and back-ordering bolts, Save and Print with the preview
// set, a credit memo, an order, its receipt and the back-order run; the files checked after each.
// Then a quote turned into an invoice and printed, the windows of the day on a 1280 by 800 screen
// in the main window, customers exported and stock imported, and the backup as the program ends.
#include "tests/qtui/support.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include <unistd.h>

#include "data/globals/globals.h"
#include "platform/qtui/main_frame.h"
#include "platform/rt/date.h"
#include "platform/rt/numbers.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/zip/zip.h"
#include "routines/exchange/procedures.h"
#include "tables/credits/credit_windows.h"
#include "tables/customers/customers.h"
#include "tables/inventory/inventory.h"
#include "tables/purchasing/windows.h"
#include "tables/sales/backorders.h"
#include "tables/sales/invoice_browse.h"
#include "tables/vendors/vendors.h"
#include "tests/money_docs/clerks_day.h"

using namespace qtui_test;
using namespace std::chrono_literals;

namespace {

using View = qtui::WindowView;

// The clerk's screen is a small laptop's, 1280 by 800. The offscreen platform reads its screens
// from the file QT_QPA_PLATFORM names, as the application starts (after this has run).
const bool small_screen = [] {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && std::string(platform) != "offscreen") return false;
    const std::string file = (std::filesystem::current_path() / "clerk_screen.json").string();
    // Written whole and then renamed into place: the test binaries that run beside this one read
    // the same file as they start.
    const std::string part = file + "." + std::to_string(::getpid());
    std::ofstream(part) << R"({"windowFrameMargins": true, "screens": [{"name": "Clerk", "x": 0, "y": 0,)"
                           R"( "width": 1280, "height": 800, "logicalDpi": 96}]})";
    std::error_code ec;
    std::filesystem::rename(part, file, ec);
    return ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file).c_str(), 1) == 0;
}();

QString plain(QString s) { return s.remove('&').trimmed(); }

// What a control shows.
std::string shown(View* v, const std::string& name) {
    QWidget* w = v->widget(name);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText().toStdString();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return plain(b->text()).toStdString();
    return {};
}

// Typed as a person types, leaving the entry with Tab.
bool type(View* v, const std::string& name, const std::string& text) {
    QWidget* w = v->widget(name);
    QWidget* e = qobject_cast<QLineEdit*>(w);
    if (!e) e = qobject_cast<QPlainTextEdit*>(w);
    if (!e)
        if (auto* c = qobject_cast<QComboBox*>(w)) e = c->lineEdit();
    if (!e) {
        ADD_FAILURE() << "no entry " << name;
        return false;
    }
    if (!wait_for([&] { return e->isEnabled() && e->isVisible(); })) {
        ADD_FAILURE() << name << " is not enabled";
        return false;
    }
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);  // select what is there
    QTest::keyClicks(e, QString::fromStdString(text));
    QTest::keyClick(e, Qt::Key_Tab);
    return true;
}

bool click(View* v, const std::string& name) {
    auto* b = qobject_cast<QAbstractButton*>(v->widget(name));
    if (!b) {
        ADD_FAILURE() << "no button " << name;
        return false;
    }
    if (!wait_for([&] { return b->isEnabled() && b->isVisible(); })) {
        ADD_FAILURE() << name << " is not enabled";
        return false;
    }
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

QAbstractItemModel* list_model(View* v, const std::string& name = "?LIST") {
    QTableView* t = v->table(name);
    return t ? t->model() : nullptr;
}

int row_count(View* v, const std::string& name = "?LIST") {
    auto* m = list_model(v, name);
    return m ? m->rowCount() : -1;
}

// The first row showing this text in some column (0-based), -1 when none.
int row_with(View* v, const std::string& text, const std::string& name = "?LIST") {
    auto* m = list_model(v, name);
    if (!m) return -1;
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->index(r, c).data().toString().trimmed().toStdString() == text) return r;
    return -1;
}

// Clicks the row, as a person chooses it.
bool choose_row(View* v, int row, const std::string& name = "?LIST") {
    QTableView* t = v->table(name);
    if (!t || row < 0 || row >= t->model()->rowCount()) {
        ADD_FAILURE() << "no row " << row << " in " << name;
        return false;
    }
    const QRect at = t->visualRect(t->model()->index(row, 0));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at.center());
    return wait_for([&] { return t->selectionModel()->isRowSelected(row, {}); });
}

bool closed(const std::string& caption) {
    return wait_for([&] { return presenter().find(caption) == nullptr; });
}

// Clicks a check box until it shows the state wanted.
bool tick(View* v, const std::string& name, bool on) {
    auto* c = qobject_cast<QCheckBox*>(v->widget(name));
    if (!c || !wait_for([&] { return c->isEnabled() && c->isVisible(); })) {
        ADD_FAILURE() << "no check box " << name << " to click";
        return false;
    }
    if (c->isChecked() != on) QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(8, c->height() / 2));
    return wait_for([&] { return c->isChecked() == on; });
}

// Clicks the tab of a sheet that reads `text`.
bool click_tab(View* v, const std::string& sheet, const QString& text) {
    auto* tabs = child<QTabWidget>(v, sheet);
    if (!tabs) return false;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i) && plain(tabs->tabText(i)) == text) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
            return wait_for([&] { return tabs->currentIndex() == i; });
        }
    ADD_FAILURE() << "no tab " << text.toStdString();
    return false;
}

class ClerksDayQt : public money_docs::ClerksDayFixture {
protected:
    bool use_headless() const override { return false; }
    void SetUp() override {
        DocumentsFixture::SetUp();
        presenter();
        start_the_day();
        // Message boxes are answered as they come up, each by the answer expected for its title.
        answerer_.setInterval(20);
        QObject::connect(&answerer_, &QTimer::timeout, [this] { answer_boxes(); });
        answerer_.start();
    }
    void TearDown() override {
        answerer_.stop();
        for (const auto& a : answers_)
            EXPECT_TRUE(a.done) << "no message \"" << a.title << "\" came up";
        for (const auto& s : unexpected_) ADD_FAILURE() << "unexpected message: " << s;
        presenter().close_all();
        EXPECT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
        DocumentsFixture::TearDown();
    }

    // The next message box with this title is answered with the button of this caption.
    size_t expect_box(std::string title, std::string button) {
        Answer a;
        a.title = std::move(title);
        a.button = std::move(button);
        answers_.push_back(std::move(a));
        return answers_.size() - 1;
    }
    bool answered(size_t i) { return wait_for([&] { return answers_[i].done; }); }
    // The text of the box answered, and the captions of the windows shown while it was up.
    const std::string& box_text(size_t i) const { return answers_[i].text; }
    const std::vector<std::string>& shown_with(size_t i) const { return answers_[i].windows; }
    // The caption of the window the box was raised above, and whether it lay wholly on the screen.
    const std::string& owner_of(size_t i) const { return answers_[i].owner; }
    bool box_on_screen(size_t i) const { return answers_[i].on_screen; }

    static bool settled() { return wait_for([] { return rt::running_threads() == 0; }); }

private:
    struct Answer {
        std::string title, button;
        bool done = false;
        std::string text;
        std::vector<std::string> windows;
        std::string owner;
        bool on_screen = false;
    };
    void answer_boxes() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || handled_.contains(box)) continue;
            const std::string title = box->windowTitle().toStdString();
            auto a = std::find_if(answers_.begin(), answers_.end(), [&](const Answer& x) { return !x.done && x.title == title; });
            if (a == answers_.end()) {
                unexpected_.push_back(title + ": " + box->text().toStdString());
                handled_.append(box);
                continue;
            }
            for (QAbstractButton* b : box->buttons())
                if (plain(b->text()).toStdString() == a->button) {
                    handled_.append(box);
                    a->done = true;
                    a->text = box->text().toStdString();
                    if (QWidget* parent = box->parentWidget()) a->owner = parent->window()->windowTitle().toStdString();
                    a->on_screen = box->screen()->availableGeometry().contains(box->frameGeometry());
                    for (View* v : presenter().views()) a->windows.push_back(v->snapshot().caption);
                    b->click();
                    return;
                }
        }
    }
    QTimer answerer_;
    std::vector<Answer> answers_;
    std::vector<std::string> unexpected_;
    QList<QPointer<QMessageBox>> handled_;
};

TEST_F(ClerksDayQt, SerialItemsInvoicePrintCreditOrderReceiveAndBackOrders) {
    reports_test::Capture cap;
    cap.out.preview_answer = 1;  // printed from the preview

    // A new camera with two serial numbers, added on the new item's form: they count its stock.
    start_new_item();
    View* stock = wait_view("Add an Inventory Item...");
    ASSERT_NE(stock, nullptr);
    ASSERT_TRUE(type(stock, "?STO:STOCKNO", "CAM9"));
    ASSERT_TRUE(type(stock, "?STO:DESCRIPTION", "Camera"));
    ASSERT_TRUE(click(stock, "?SERIALNOBUTTON"));
    View* numbers = wait_view("Browse Stock #: CAM9 Serial #s...");
    ASSERT_NE(numbers, nullptr);
    for (const char* no : {"S-1", "S-2"}) {
        ASSERT_TRUE(click(numbers, "?INSERT"));
        View* s = wait_view("Add New Serial Number...");
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(type(s, "?SEN:SERIALNO", no));
        ASSERT_TRUE(click(s, "?OK"));
        ASSERT_TRUE(wait_for([&] { return row_with(numbers, no) >= 0; })) << no;
        // The form may stay open for the next number; the clerk closes it.
        if (!wait_for([] { return presenter().find("Add New Serial Number...") == nullptr; }, 1s)) {
            s = presenter().find("Add New Serial Number...");
            if (s) {
                ASSERT_TRUE(click(s, "?CANCEL"));
            }
            ASSERT_TRUE(closed("Add New Serial Number..."));
        }
    }
    ASSERT_TRUE(click(numbers, "?CLOSE"));
    ASSERT_TRUE(closed("Browse Stock #: CAM9 Serial #s..."));
    // The form shows the stock the numbers make, and the clerk may not type over it.
    auto* on_hand = child<QLineEdit>(stock, "?STO:AMOUNTINSTOCK");
    ASSERT_NE(on_hand, nullptr);
    EXPECT_TRUE(wait_for([&] { return on_hand->text().trimmed() == "2.00"; })) << on_hand->text().toStdString();
    EXPECT_TRUE(on_hand->isReadOnly() || !on_hand->isEnabled());
    auto* tabs = child<QTabWidget>(stock, "?CURRENTTAB");
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    ASSERT_TRUE(type(stock, "?STO:RETAIL", "300"));
    ASSERT_TRUE(click(stock, "?OK"));
    ASSERT_TRUE(wait_for([&] { return rt::CLIP(item("CAM9").StockNo) == "CAM9"; }));
    // The form may stay open for the next item; the clerk closes it.
    if (!wait_for([] { return presenter().find("Add an Inventory Item...") == nullptr; }, 1s)) {
        ASSERT_TRUE(click(stock, "?CANCEL"));
        ASSERT_TRUE(closed("Add an Inventory Item..."));
    }
    ASSERT_TRUE(settled());
    EXPECT_DOUBLE_EQ(item("CAM9").AmountInStock, 2);
    EXPECT_EQ(item("CAM9").SerialNoHistory, 1);
    EXPECT_DOUBLE_EQ(item("CAM9").Retail, 300);
    EXPECT_EQ(serials("CAM9"), (Serials{{"S-1", 1}, {"S-2", 1}}));

    // The invoice: the camera by its serial number, and four bolts of which none are on hand.
    start_new_invoice();
    View* inv = wait_view("Add an Invoice...");
    ASSERT_NE(inv, nullptr);
    ASSERT_TRUE(wait_for([&] { return rt::to_number(shown(inv, "?INV:INVOICENO")) > 0; }));
    const int32_t invoice_no = int32_t(rt::to_number(shown(inv, "?INV:INVOICENO")));
    EXPECT_EQ(shown(inv, "?OK"), "Save and Print");
    ASSERT_TRUE(type(inv, "?INV:CUSTOMERNO", "C1"));
    ASSERT_TRUE(click(inv, "?INSERT"));
    View* line = wait_view("Add Items to the Invoice...");
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(type(line, "?DEC:STOCKNO", "CAM9"));
    View* pick = wait_view("Select Serial #'(s)...");
    ASSERT_NE(pick, nullptr);
    ASSERT_TRUE(wait_for([&] { return row_count(pick) == 2; }));
    EXPECT_GE(row_with(pick, "S-1"), 0);
    ASSERT_TRUE(choose_row(pick, row_with(pick, "S-2")));
    ASSERT_TRUE(click(pick, "?TAGONE"));
    ASSERT_TRUE(click(pick, "?CLOSE"));
    ASSERT_TRUE(closed("Select Serial #'(s)..."));
    ASSERT_TRUE(wait_for([&] { return rt::CLIP(shown(line, "?DEC:SERIALNO")) == "S-2"; })) << shown(line, "?DEC:SERIALNO");
    ASSERT_TRUE(click(line, "?OK"));
    // Saved: the form is cleared for the next line.
    ASSERT_TRUE(wait_for([&] { return rt::CLIP(shown(line, "?DEC:STOCKNO")).empty(); }));
    const size_t more_than_on_hand = expect_box("Excuse me...", "Yes");  // the rest back-ordered
    ASSERT_TRUE(type(line, "?DEC:STOCKNO", "BOLT"));
    ASSERT_TRUE(wait_for([&] { return rt::CLIP(shown(line, "?DEC:STOCKNO")) == "BOLT"; }));
    ASSERT_TRUE(type(line, "?DEC:QUANTITY", "4"));
    ASSERT_TRUE(answered(more_than_on_hand));
    ASSERT_TRUE(click(line, "?OK"));
    ASSERT_TRUE(wait_for([&] { return rt::CLIP(shown(line, "?DEC:STOCKNO")).empty(); }));
    ASSERT_TRUE(click(line, "?CANCEL"));
    ASSERT_TRUE(closed("Add Items to the Invoice..."));
    EXPECT_TRUE(wait_for([&] { return row_count(inv) == 2; })) << row_count(inv);
    EXPECT_TRUE(wait_for([&] { return rt::trim(shown(inv, "?INV:RETAIL")) == "308.00"; })) << shown(inv, "?INV:RETAIL");
    ASSERT_TRUE(click(inv, "?OK"));
    ASSERT_TRUE(closed("Add an Invoice..."));

    // Saved, then previewed and printed from the preview; the invoice is marked printed.
    ASSERT_TRUE(wait_for([&] {
        std::lock_guard lock(cap.out.m);
        return !cap.out.printed.empty();
    }));
    ASSERT_TRUE(settled());
    expect_invoiced(cap.out, invoice_no);
    const double owed = balance();

    // The camera comes back: the whole invoice credited, then the bolts taken off (still wanted).
    start_new_credit_memo();
    View* memo = wait_view("Add a Credit Memo...");
    ASSERT_NE(memo, nullptr);
    const size_t entire = expect_box("Pardon me...", "Yes");  // the entire invoice
    ASSERT_TRUE(type(memo, "?CRE:INVOICENO", std::to_string(invoice_no)));
    ASSERT_TRUE(answered(entire));
    ASSERT_TRUE(wait_for([&] { return row_count(memo) == 2; }));
    EXPECT_TRUE(wait_for([&] { return rt::CLIP(shown(memo, "?CRE:CUSTOMERNO")) == "C1"; })) << shown(memo, "?CRE:CUSTOMERNO");
    EXPECT_EQ(serials("CAM9"), (Serials{{"S-1", 1}, {"S-2", 1}}));
    EXPECT_DOUBLE_EQ(item("CAM9").AmountInStock, 2);
    EXPECT_DOUBLE_EQ(item("BOLT").AmountBackOrdered, 0);
    ASSERT_TRUE(choose_row(memo, row_with(memo, "BOLT")));
    const size_t out_of_stock = expect_box("Excuse Me...", "Yes");
    const size_t sure = expect_box("Confirm Delete", "Yes");
    ASSERT_TRUE(click(memo, "?DELETE"));
    ASSERT_TRUE(answered(out_of_stock));
    ASSERT_TRUE(answered(sure));
    ASSERT_TRUE(wait_for([&] { return row_count(memo) == 1; }));
    ASSERT_TRUE(click(memo, "?OK"));
    ASSERT_TRUE(closed("Add a Credit Memo..."));
    ASSERT_TRUE(settled());
    expect_credited(owed);

    // The bolts are ordered from the vendor.
    rt::START([] {
        GLO.VENDORACCOUNTNO = "AC-1";
        GLOBALREQUEST = abc::Request::Insert;
        UPD_PURCHASEORDER();
    });
    View* order = wait_view("Add a Purchase Order...");
    ASSERT_NE(order, nullptr);
    ASSERT_TRUE(wait_for([&] { return rt::to_number(shown(order, "?PUR:PORDERNO")) > 0; }));
    const int order_no = int(rt::to_number(shown(order, "?PUR:PORDERNO")));
    ASSERT_TRUE(click(order, "?INSERT"));
    View* order_line = wait_view("Add Items to Purchase Order...");
    ASSERT_NE(order_line, nullptr);
    ASSERT_TRUE(type(order_line, "?PUD:STOCKNO", "BOLT"));
    ASSERT_TRUE(type(order_line, "?PUD:QUANTITY", "4"));
    ASSERT_TRUE(click(order_line, "?OK"));
    ASSERT_TRUE(wait_for([&] { return shown(order_line, "?CANCEL") == "Close"; })) << shown(order_line, "?CANCEL");
    ASSERT_TRUE(click(order_line, "?CANCEL"));
    ASSERT_TRUE(closed("Add Items to Purchase Order..."));
    EXPECT_TRUE(wait_for([&] { return row_count(order) == 1; })) << row_count(order);
    ASSERT_TRUE(click(order, "?OK"));
    ASSERT_TRUE(closed("Add a Purchase Order..."));
    ASSERT_TRUE(settled());

    // They arrive: received through the order list's Received button.
    rt::START(BRW_PURCHASEORDER);
    View* orders = wait_view("Purchase Orders...");
    ASSERT_NE(orders, nullptr);
    char no_text[16];
    std::snprintf(no_text, sizeof no_text, "%08d", order_no);
    ASSERT_TRUE(wait_for([&] { return row_with(orders, no_text) >= 0; })) << no_text;
    ASSERT_TRUE(choose_row(orders, row_with(orders, no_text)));
    ASSERT_TRUE(click(orders, "?RECEIVEDBUTTON"));
    char caption[80];
    std::snprintf(caption, sizeof caption, "Select Purchase Order Stock Items Received for PO #: %06d", order_no);
    View* receive = wait_view(caption);
    ASSERT_NE(receive, nullptr);
    ASSERT_TRUE(wait_for([&] { return row_count(receive) == 1; }));
    ASSERT_TRUE(choose_row(receive, 0));
    ASSERT_TRUE(click(receive, "?CHANGE"));
    View* amounts = wait_view("Update Receive Amounts...");
    ASSERT_NE(amounts, nullptr);
    ASSERT_TRUE(type(amounts, "?STS:AMOUNTRECEIVED", "4"));
    ASSERT_TRUE(click(amounts, "?OK"));
    ASSERT_TRUE(closed("Update Receive Amounts..."));
    ASSERT_TRUE(choose_row(receive, 0));
    ASSERT_TRUE(click(receive, "?TAGONE"));
    ASSERT_TRUE(click(receive, "?PRINTBUTTON"));
    ASSERT_TRUE(wait_for([&] { return item("BOLT").AmountInStock == 0; })) << item("BOLT").AmountInStock;
    ASSERT_TRUE(click(receive, "?CANCEL"));
    ASSERT_TRUE(closed(caption));
    orders->request_close();
    ASSERT_TRUE(closed("Purchase Orders..."));
    ASSERT_TRUE(settled());

    // The back-order run: the bolts now on hand go out on a new invoice for the customer.
    const size_t before = invoices().size();
    rt::START(BRW_CUSTOMERITEMONBACKORDER);
    View* backorders = wait_view("Customer Items on Back Order...");
    ASSERT_NE(backorders, nullptr);
    ASSERT_TRUE(wait_for([&] { return row_count(backorders) == 1; }));
    const size_t print_now = expect_box("Excuse me...", "No");  // the new invoices are not printed now
    ASSERT_TRUE(click(backorders, "?PRINTBUTTON"));
    ASSERT_TRUE(answered(print_now));
    ASSERT_TRUE(wait_for([&] { return row_count(backorders) == 0; }));
    backorders->request_close();
    ASSERT_TRUE(closed("Customer Items on Back Order..."));
    ASSERT_TRUE(settled());
    expect_back_order_invoice(before);
}

// A quote the customer takes: the clerk opens the quotes tab, presses Change on the row that is
// already highlighted, unticks "This is a Quote" and saves with Save and Print. The preview and
// the printout are that invoice, every time (three quotes, one after the other).
TEST_F(ClerksDayQt, AQuoteTurnedIntoAnInvoicePrintsThatInvoice) {
    reports_test::Capture cap;
    cap.out.preview_answer = 1;
    auto printed = [&] {
        std::lock_guard lock(cap.out.m);
        return cap.out.printed.size();
    };
    std::vector<int32_t> numbers;
    for (const char* quantity : {"1", "2", "3"}) {
        start_new_invoice();
        View* quote = wait_view("Add an Invoice...");
        ASSERT_NE(quote, nullptr);
        ASSERT_TRUE(wait_for([&] { return rt::to_number(shown(quote, "?INV:INVOICENO")) > 0; }));
        numbers.push_back(int32_t(rt::to_number(shown(quote, "?INV:INVOICENO"))));
        ASSERT_TRUE(type(quote, "?INV:CUSTOMERNO", "C1"));
        ASSERT_TRUE(tick(quote, "?INV:QUOTES", true));
        ASSERT_TRUE(click(quote, "?INSERT"));
        View* line = wait_view("Add Items to the Invoice...");
        ASSERT_NE(line, nullptr);
        ASSERT_TRUE(type(line, "?DEC:STOCKNO", "BOLT"));
        ASSERT_TRUE(wait_for([&] { return rt::CLIP(shown(line, "?DEC:STOCKNO")) == "BOLT"; }));
        ASSERT_TRUE(type(line, "?DEC:QUANTITY", quantity));
        ASSERT_TRUE(click(line, "?OK"));
        ASSERT_TRUE(wait_for([&] { return rt::CLIP(shown(line, "?DEC:STOCKNO")).empty(); }));
        ASSERT_TRUE(click(line, "?CANCEL"));
        ASSERT_TRUE(closed("Add Items to the Invoice..."));
        const size_t before = printed();
        ASSERT_TRUE(click(quote, "?OK"));
        ASSERT_TRUE(closed("Add an Invoice..."));
        ASSERT_TRUE(wait_for([&] { return printed() == before + 1; }));
        ASSERT_TRUE(settled());
    }

    rt::START(BRW_INVOICE);
    View* list = wait_view("Invoices...");
    ASSERT_NE(list, nullptr);
    for (int32_t no : numbers) {
        ASSERT_TRUE(click_tab(list, "?CURRENTTAB", "Quotes"));
        char text[16];
        std::snprintf(text, sizeof text, "%08d", int(no));
        // The oldest quote left is the row the tab highlights.
        ASSERT_TRUE(wait_for([&] { return row_with(list, text) == 0; })) << text;
        const size_t before = printed();
        ASSERT_TRUE(click(list, "?CHANGE"));
        View* form = wait_view("Change the Invoice...");
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(tick(form, "?INV:QUOTES", false));
        EXPECT_EQ(shown(form, "?OK"), "Save and Print");
        ASSERT_TRUE(click(form, "?OK"));
        ASSERT_TRUE(closed("Change the Invoice..."));
        ASSERT_TRUE(wait_for([&] { return printed() == before + 1; }));
        std::lock_guard lock(cap.out.m);
        // What the preview showed is what was printed: this invoice, its customer and its line.
        for (const auto* job : {&cap.out.previewed.back(), &cap.out.printed.back()}) {
            const std::string page = job->pages.at(0);
            EXPECT_NE(page.find(text), std::string::npos) << page;
            EXPECT_NE(page.find("Carter"), std::string::npos) << page;
            EXPECT_NE(page.find("BOLT"), std::string::npos) << page;
        }
        EXPECT_EQ(cap.out.previewed.back().title, "Invoices");  // the job's words, not its procedure's name
    }
    list->request_close();
    ASSERT_TRUE(closed("Invoices..."));
    ASSERT_TRUE(settled());
    for (int32_t no : numbers) EXPECT_EQ(printed_mark(no), "P") << no;
}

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
        QTest::qWait(200);  // the list fills and its columns settle
        std::string why;
        EXPECT_TRUE(in_area(v, why)) << caption << ": " << why;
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
    QTest::qWait(200);
    EXPECT_TRUE(list_on_screen(kit_list)) << "the stock list's kit list";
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
    QTest::qWait(300);  // the list fills and may widen the picker
    EXPECT_TRUE(list_on_screen(picker)) << "the stock picker";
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

// The file dialog up, answered with this file: it lies on the screen, above the window that
// opened it (when one did).
void answer_file_dialog(View* opener, const std::string& file) {
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(wait_for([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
        return dialog != nullptr;
    }));
    if (opener) {
        EXPECT_EQ(dialog->parentWidget(), opener->frame()) << dialog->windowTitle().toStdString();
    }
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(dialog->frameGeometry()));
    // The file's name typed where the dialog takes it, and Enter.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, QString::fromStdString(file));
    QTest::keyClick(name, Qt::Key_Return);
}

// The customers written to a comma file, then stock read from one with a line it cannot take
// (its field list moved by the wheel): each run ends with a message above its window that says
// what it did; the export leaves only the file chosen; the new item gets what a new item's form
// gives it (taxed, as the setup taxes all items).
TEST_F(ClerksDayQt, ExportAndImportSayWhatTheyDid) {
    set_company([](SetUpRecord& s) { s.AUTOTAXITEM = 1; });
    const std::filesystem::path dir = std::filesystem::current_path() / "exchange";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string customers = (dir / "customers.csv").string();

    rt::START(WIN_EXPORTCUSTOMER);
    View* out = wait_view("Choose Fields for Export...");
    ASSERT_NE(out, nullptr);
    // The customer number is the first row, highlighted as the window opens.
    for (const char* caption : {"Customer #", "Last Name"}) {
        ASSERT_TRUE(wait_for([&] { return row_with(out, caption, "?ALLFIELDSLIST") >= 0; })) << caption;
        ASSERT_TRUE(choose_row(out, row_with(out, caption, "?ALLFIELDSLIST"), "?ALLFIELDSLIST"));
        ASSERT_TRUE(click(out, "?ADDBUTTON"));
    }
    ASSERT_TRUE(wait_for([&] { return row_count(out, "?EXPORTFIELDSLIST") == 2; }));
    const size_t written = expect_box("Export Completed", "OK");
    ASSERT_TRUE(click(out, "?OKBUTTON"));
    answer_file_dialog(out, customers);
    ASSERT_TRUE(answered(written));
    ASSERT_TRUE(closed("Choose Fields for Export..."));
    ASSERT_TRUE(settled());
    EXPECT_NE(box_text(written).find("1 record(s) written to " + customers + "."), std::string::npos) << box_text(written);
    EXPECT_EQ(owner_of(written), "Choose Fields for Export...");
    EXPECT_TRUE(box_on_screen(written));
    std::ifstream in(customers, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "\"C1\",\"Carter\"\r\n");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"customers.csv"});

    const std::string stock = (dir / "stock.csv").string();
    std::ofstream(stock, std::ios::binary) << "\"STO:StockNo\",\"STO:Description\",\"STO:Retail\"\r\n"
                                              "\"SAW20\",\"Saw\",20\r\n"
                                              "\"SAW30\",\"Big saw\",thirty\r\n";
    rt::START(WIN_IMPORTINVENTORY);  // the file is asked for before the window opens
    answer_file_dialog(nullptr, stock);
    View* assign = wait_view("Assign fields for Import...");
    ASSERT_NE(assign, nullptr);
    // The file's fields move by the wheel too, a row a notch.
    QTableView* fields = assign->table("?IMPORTFIELDSLIST");
    ASSERT_NE(fields, nullptr);
    ASSERT_TRUE(wait_for([&] { return row_count(assign, "?IMPORTFIELDSLIST") == 3; }));
    ASSERT_TRUE(choose_row(assign, 0, "?IMPORTFIELDSLIST"));
    const QPointF at(10, 10);
    QWheelEvent notch(at, fields->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -40), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(fields->viewport(), &notch);
    EXPECT_TRUE(wait_for([&] { return fields->selectionModel()->isRowSelected(1, {}); }));
    ASSERT_TRUE(click(assign, "?AUTOASSIGNBUTTON"));
    const size_t summary = expect_box("Import Not Complete", "OK");
    ASSERT_TRUE(click(assign, "?OKBUTTON"));
    ASSERT_TRUE(answered(summary));
    ASSERT_TRUE(closed("Assign fields for Import..."));
    ASSERT_TRUE(settled());
    EXPECT_NE(box_text(summary).find("1 record(s) added, 0 updated, 1 line(s) not imported."), std::string::npos)
        << box_text(summary);
    EXPECT_NE(box_text(summary).find("line 3"), std::string::npos) << box_text(summary);
    EXPECT_EQ(owner_of(summary), "Assign fields for Import...");
    EXPECT_TRUE(box_on_screen(summary));
    const StockRecord saw = item("SAW20");
    EXPECT_EQ(rt::CLIP(saw.StockNo), "SAW20");
    EXPECT_DOUBLE_EQ(saw.Retail, 20);
    EXPECT_EQ(saw.Taxable, 1);
    EXPECT_EQ(rt::CLIP(item("SAW30").StockNo), "");
}

// With "Backup Data Files when exiting Program." ticked, the program's end writes the day's
// archive of the data files in the window of the Utilities backup and says where it went: in
// the folder of the archive last backed up, never the data folder, else "eoy". A backup that
// cannot be written says why and leaves the setup as it was. With the box clear it writes nothing.
TEST_F(ClerksDayQt, ExitBacksUpTheDataFiles) {
    namespace fs = std::filesystem;
    int y = 0, m = 0, d = 0;
    rt::date_parts(rt::TODAY(), y, m, d);
    char day[16];
    std::snprintf(day, sizeof day, "%02d%02d%02d.zip", y % 100, m, d);
    const fs::path here = fs::current_path();
    fs::create_directories(here / "usb");
    // The archive the setup remembers as the last one backed up.
    auto last_backup = [this] {
        std::string out;
        read([&] {
            ACCESS_SETUP->Open();
            SET = {};
            SET.RECORDNO = 1;
            if (ACCESS_SETUP->TryFetch(SET_RecordNo_Key) == abc::Level::Benign) out = rt::CLIP(SET.DRIVELETTER);
            ACCESS_SETUP->Close();
        });
        return out;
    };
    const std::pair<std::string, fs::path> cases[] = {
        {"", here / "eoy" / day},                                      // never backed up
        {(here / "usb" / "old.zip").string(), here / "usb" / day},      // the last backup's folder
        {(here / "data" / "old.zip").string(), here / "eoy" / day},     // never into the data folder
        {(here / "gone" / "old.zip").string(), here / "eoy" / day},     // a folder no longer there
    };
    for (const auto& [last, archive] : cases) {
        SCOPED_TRACE(last);
        set_company([&last = last](SetUpRecord& s) {
            s.TURNOFFBACKUP = 1;
            s.DRIVELETTER = last;
        });
        fs::remove(archive);
        const size_t done = expect_box("Excuse me...", "OK");
        ASSERT_NE(rt::start_procedure("WIN:BACKUPONEXIT"), 0);
        ASSERT_TRUE(answered(done));
        ASSERT_TRUE(settled());
        EXPECT_NE(box_text(done).find("Your Data Files are Backed Up!"), std::string::npos) << box_text(done);
        EXPECT_NE(box_text(done).find(archive.string()), std::string::npos) << box_text(done);
        EXPECT_EQ(owner_of(done), "Backup Data Files...");
        EXPECT_TRUE(box_on_screen(done));
        zipkit::Reader r;
        std::string error;
        ASSERT_EQ(r.open(archive.string(), error), 0) << error;
        std::vector<std::string> entries;
        for (const auto& e : r.entries()) entries.push_back(e.name);
        EXPECT_NE(std::find(entries.begin(), entries.end(), "data/Customer.Tps"), entries.end());
        EXPECT_NE(std::find(entries.begin(), entries.end(), "data/Stock.Tps"), entries.end());
        r.close();
        EXPECT_EQ(last_backup(), archive.string());  // remembered, as the Utilities backup remembers it
        fs::remove(archive);
    }
    EXPECT_FALSE(fs::exists(here / "data" / day));

    // "eoy" is a file here: nothing can be written there, and the clerk is told.
    set_company([](SetUpRecord& s) { s.DRIVELETTER = ""; });
    fs::remove_all(here / "eoy");
    std::ofstream(here / "eoy") << "not a folder";
    const size_t failed = expect_box(" ", "OK");
    ASSERT_NE(rt::start_procedure("WIN:BACKUPONEXIT"), 0);
    ASSERT_TRUE(answered(failed));
    ASSERT_TRUE(settled());
    EXPECT_NE(box_text(failed).find("Error"), std::string::npos) << box_text(failed);
    EXPECT_EQ(last_backup(), "");
    fs::remove(here / "eoy");

    set_company([](SetUpRecord& s) { s.TURNOFFBACKUP = 0; });
    ASSERT_NE(rt::start_procedure("WIN:BACKUPONEXIT"), 0);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(fs::exists(here / "eoy" / day));
}

}  // namespace
