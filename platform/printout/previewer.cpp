/*
 * Shows a report's pages one at a time in a dialog and answers whether the user asked to print.
 * Buttons, keys and the zoom box lead to show_page() or set_zoom(), which bring their input into
 * range and then have the current page read from its file and drawn again. The handler registered
 * at the end runs the dialog on the GUI thread, whichever thread asks for the preview, and returns
 * the dialog's result.
 */
#include "platform/printout/previewer.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>

#include "platform/rt/handover.h"
#include "platform/rt/print/page.h"

namespace printout {
namespace {
// Must stay in ascending order: the plus key takes the first larger entry, and the minus key
// searches from the end for the first smaller one.
constexpr int kZooms[] = {25, 50, 75, 100, 125, 150, 200, 300};
constexpr double kScreenDpi = 96.0;
}  // namespace

PreviewDialog::PreviewDialog(const rt::print::PreviewRequest& request, QWidget* parent)
    : QDialog(parent), pages_(request.pages), zoom_(request.zoom > 0 ? request.zoom : 100) {
    setWindowTitle(request.title.empty() ? tr("Print Preview") : tr("Print Preview - %1").arg(QString::fromStdString(request.title)));
    auto* bar = new QHBoxLayout;
    auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // Push buttons in a dialog are otherwise auto-default, and Enter could press one of them.
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    first_ = button("first", tr("|<"));
    prev_ = button("previous", tr("<"));
    page_label_ = new QLabel(this);
    page_label_->setObjectName("pageLabel");
    bar->addWidget(page_label_);
    next_ = button("next", tr(">"));
    last_ = button("last", tr(">|"));
    zoom_box_ = new QComboBox(this);
    zoom_box_->setObjectName("zoom");
    // The number is stored as item data, by which set_zoom() finds the entry again.
    for (int z : kZooms) zoom_box_->addItem(QString("%1%").arg(z), z);
    bar->addWidget(zoom_box_);
    bar->addStretch();
    auto* print = button("print", tr("&Print"));
    auto* close = button("close", tr("&Close"));
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new QLabel;
    view_->setObjectName("page");
    // The scroll area takes ownership of the label, which is why it was created without a parent.
    scroll_->setWidget(view_);
    auto* box = new QVBoxLayout(this);
    box->addLayout(bar);
    box->addWidget(scroll_, 1);

    connect(first_, &QPushButton::clicked, this, [this] { show_page(0); });
    connect(prev_, &QPushButton::clicked, this, [this] { show_page(current_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { show_page(current_ + 1); });
    connect(last_, &QPushButton::clicked, this, [this] { show_page(page_count() - 1); });
    // activated is sent only for a choice by the user, so setCurrentIndex() in set_zoom() does not
    // call back into it.
    connect(zoom_box_, &QComboBox::activated, this, [this](int i) { set_zoom(zoom_box_->itemData(i).toInt()); });
    connect(print, &QPushButton::clicked, this, [this] { done(1); });
    connect(close, &QPushButton::clicked, this, [this] { done(0); });
    resize(900, 1000);
    // Draws the first page. It has to come last, since it uses the zoom box, the labels and the
    // navigation buttons.
    set_zoom(zoom_);
}

void PreviewDialog::show_page(int index) {
    // Besides having nothing to show, an empty list would give clamp an upper bound of -1, below
    // its lower one. Otherwise any index is accepted, so callers can pass current_ - 1 on the
    // first page.
    if (pages_.empty()) return;
    current_ = std::clamp(index, 0, page_count() - 1);
    render();
}

void PreviewDialog::set_zoom(int percent) {
    zoom_ = std::clamp(percent, 10, 400);
    int i = zoom_box_->findData(zoom_);
    // A zoom outside the preset list, such as 110, gets its own entry at the end of the box, where
    // later calls find it.
    if (i < 0) {
        zoom_box_->addItem(QString("%1%").arg(zoom_), zoom_);
        i = zoom_box_->count() - 1;
    }
    zoom_box_->setCurrentIndex(i);
    show_page(current_);
}

void PreviewDialog::render() {
    std::string error;
    // Needs a non-empty list and a valid current_, both ensured by show_page(), its only caller.
    auto pg = rt::print::Page::load(pages_[size_t(current_)], &error);
    if (pg) {
        // At 150% the resolution is 96 * 150 / 100 = 144 dots per inch, which makes a page 8.5
        // inches wide 1224 pixels wide.
        image_ = page_image(*pg, kScreenDpi * zoom_ / 100.0, images_);
        view_->setPixmap(QPixmap::fromImage(image_));
    } else {
        // Cleared so that current_image() does not keep returning the page shown before. The error
        // text takes the page's place, and navigation still works.
        image_ = QImage();
        view_->setText(QString::fromStdString(error));
    }
    // The scroll area does not resize its widget by default, so the label must take the size of
    // its new content itself.
    view_->adjustSize();
    page_label_->setText(tr("Page %1 of %2").arg(current_ + 1).arg(page_count()));
    first_->setEnabled(current_ > 0);
    prev_->setEnabled(current_ > 0);
    next_->setEnabled(current_ + 1 < page_count());
    last_->setEnabled(current_ + 1 < page_count());
}

// From a zoom of 110, plus goes to 125 and minus to 100; past either end of the presets they do
// nothing. Home and End without Ctrl, like other unhandled keys, go on to QDialog, where Escape
// closes with 0.
void PreviewDialog::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_PageDown: show_page(current_ + 1); return;
    case Qt::Key_PageUp: show_page(current_ - 1); return;
    case Qt::Key_Home:
        if (e->modifiers() & Qt::ControlModifier) return show_page(0);
        break;
    case Qt::Key_End:
        if (e->modifiers() & Qt::ControlModifier) return show_page(page_count() - 1);
        break;
    case Qt::Key_Plus:
        for (int z : kZooms)
            if (z > zoom_) return set_zoom(z);
        return;
    case Qt::Key_Minus:
        for (auto it = std::rbegin(kZooms); it != std::rend(kZooms); ++it)
            if (*it < zoom_) return set_zoom(*it);
        return;
    case Qt::Key_P:
        if (e->modifiers() & Qt::ControlModifier) return done(1);
        break;
    default: break;
    }
    QDialog::keyPressEvent(e);
}

void install_previewer() {
    rt::print::set_preview_handler([](const rt::print::PreviewRequest& r) {
        // Looked up on each call, so the handler may be installed before the application exists.
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!app) return 0;
        int result = 0;
        auto show = [&] {
            PreviewDialog d(r, QApplication::activeWindow());
            d.setWindowModality(Qt::ApplicationModal);
            result = d.exec();
            rt::handing_over(&result);
        };
        // The report thread waits while the GUI thread shows the dialog.
        if (QThread::currentThread() == app->thread()) {
            show();
        } else {
            // The lambda uses r and result by reference; blocking until it has finished keeps both
            // alive while the dialog is open.
            QMetaObject::invokeMethod(app, rt::HandedOver(show), Qt::BlockingQueuedConnection);
            rt::taking_over(&result);
        }
        return result;
    });
}

}  // namespace printout
