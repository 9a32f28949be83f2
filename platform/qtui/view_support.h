#pragma once
// Small helpers shared by the parts of the window view: text conversion, pictures' widths,
// icons by file name, and a builder for the inputs sent to the model.
#include "platform/rt/ui/presenter.h"

#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QString>

#include <string>

class QFontMetrics;
class QStyle;

namespace qtui::view {

using Kind = rt::ui::Input::Kind;

inline QString qs(const std::string& s) { return QString::fromStdString(s); }

std::string upper(std::string s);

// Characters a picture shows: "@s20" 20, "@n-15.2" 15, "@d02" 10, "@p##/##pb" 5.
int picture_width(const std::string& picture);
int picture_decimals(const std::string& picture);
// Pixels that the text of a picture takes in the font, at most `cap` characters of it, measured
// in digits (0 when the picture gives no width).
int picture_px(const std::string& picture, const QFontMetrics& fm, int cap);

// A control's icon: the file when it is there, else a standard icon that fits the file's name
// ("XPINSERT2.ICO", "XPHELP2.ICO"), else none.
QIcon icon_for(const std::string& file, const QStyle* style);

// An image control's label. Its picture is scaled to fit 240 x 180 pixels (a thumbnail), or,
// for an image that fills its window, to the label's own size whenever that changes; a
// corner picture (a size grip) shows as it is drawn.
class PictureLabel : public QLabel {
public:
    enum class Fit { Thumbnail, Fill, AsDrawn };
    explicit PictureLabel(Fit fit);
    void set_picture(const QPixmap& picture);
    void clear_picture();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rescale();
    Fit fit_;
    QPixmap original_;
};

// A scroll area that asks for the whole of its content (no cap on its size) and gives up only
// height: the window opens at its content's size where that fits, and where it does not, only
// what lies inside scrolls (a tab page's fields under their tabs, a form's fields above its
// buttons).
class FitScroll : public QScrollArea {
public:
    explicit FitScroll(QWidget* content);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// Builds an input: In(Kind::Select, feq).row(3).
struct In {
    rt::ui::Input in;
    In(Kind kind, int control = 0) {
        in.kind = kind;
        in.control = control;
    }
    In& row(int r) { return in.row = r, *this; }
    In& event(int e) { return in.event = e, *this; }
    In& key(int k) { return in.key = k, *this; }
    In& text(std::string t) { return in.text = std::move(t), *this; }
    In& at(int x, int y) { return in.x = x, in.y = y, *this; }
    In& rect(int x, int y, int w, int h) { return in.x = x, in.y = y, in.width = w, in.height = h, *this; }
    operator rt::ui::Input() const { return in; }
};

}  // namespace qtui::view
