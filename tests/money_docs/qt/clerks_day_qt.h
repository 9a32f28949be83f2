#pragma once
// The clerk's day on the Qt presenter: the fixture that answers message boxes as they come up,
// and the hands that type, click and choose in the windows as a person does.
#include "tests/money_docs/clerks_day.h"
#include "tests/qtui/support.h"

#include "platform/rt/thread.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QList>
#include <QPointer>
#include <QScreen>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace clerks_day_qt {

using namespace qtui_test;

using View = qtui::WindowView;

inline QString plain(QString s) { return s.remove('&').trimmed(); }

// What a control shows.
std::string shown(View* v, const std::string& name);

// Typed as a person types, leaving the entry with Tab.
bool type(View* v, const std::string& name, const std::string& text);

bool click(View* v, const std::string& name);

QAbstractItemModel* list_model(View* v, const std::string& name = "?LIST");

int row_count(View* v, const std::string& name = "?LIST");

// The first row showing this text in some column (0-based), -1 when none.
int row_with(View* v, const std::string& text, const std::string& name = "?LIST");

// Clicks the row, as a person chooses it.
bool choose_row(View* v, int row, const std::string& name = "?LIST");

bool closed(const std::string& caption);

// Clicks a check box until it shows the state wanted.
bool tick(View* v, const std::string& name, bool on);

// Clicks the tab of a sheet that reads `text`.
bool click_tab(View* v, const std::string& sheet, const QString& text);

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

}  // namespace clerks_day_qt
