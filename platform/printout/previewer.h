#pragma once
// The report previewer: pages, zoom, page navigation, Print and Close.
#include <QDialog>
#include <QImage>

#include "platform/printout/render.h"
#include "platform/rt/print/printer.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace printout {

class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    // Result: 1 when the user asks to print, 0 when closed.
    explicit PreviewDialog(const rt::print::PreviewRequest& request, QWidget* parent = nullptr);

    int page() const { return current_; }  // 0-based
    int page_count() const { return int(pages_.size()); }
    void show_page(int index);
    void set_zoom(int percent);
    int zoom() const { return zoom_; }
    QImage current_image() const { return image_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void render();
    rt::print::PageList pages_;
    int current_ = 0;
    int zoom_ = 100;
    QImage image_;
    ImageCache images_;
    QScrollArea* scroll_ = nullptr;
    QLabel* view_ = nullptr;
    QLabel* page_label_ = nullptr;
    QComboBox* zoom_box_ = nullptr;
    QPushButton *first_ = nullptr, *prev_ = nullptr, *next_ = nullptr, *last_ = nullptr;
};

// Makes PRINTPREVIEW show the dialog on the GUI thread (the calling report thread waits for
// the answer). Without a QApplication, PRINTPREVIEW keeps answering 0.
void install_previewer();

}  // namespace printout
