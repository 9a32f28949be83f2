/*
 * Turns picture strings into widths and decimal counts, picks icons for file names, and provides a
 * scroll area that sizes itself by its content. The functions keep no state between calls. The
 * picture readers do not validate: they take what digits they find and give 0 where there is no
 * width or decimal part, which callers must expect.
 */
#include "platform/qtui/view_support.h"

#include <QFontMetrics>
#include <QScrollBar>

#include <algorithm>

#include <QFileInfo>
#include <QStyle>

#include <cctype>
#include <utility>

namespace qtui::view {

std::string upper(std::string s) {
    // The cast matters because toupper is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The character after the first decides how the width is found; the first is not checked here,
// while picture_px insists on "@".
int picture_width(const std::string& picture) {
    if (picture.size() < 2) return 0;
    char k = char(std::tolower(static_cast<unsigned char>(picture[1])));
    if (k == 'p' || k == 'k') {
        int n = 0;
        for (size_t i = 2; i < picture.size(); ++i)
            if (picture[i] != 'p' && picture[i] != 'P' && picture[i] != 'b' && picture[i] != 'B') ++n;
        return n;
    }
    // Dates and times get a fixed width, since the number in them selects a format and is not a
    // length.
    if (k == 'd' || k == 't') return 10;
    int n = 0;
    bool digits = false;
    // Takes the first run of digits and skips what stands before it: in "@n$-11.2" the "$" and "-"
    // are passed over, 11 is read and the point ends the loop.
    for (size_t i = 2; i < picture.size(); ++i) {
        char c = picture[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            n = n * 10 + (c - '0');
            digits = true;
        } else if (digits) {
            break;
        }
    }
    return n;
}

int picture_px(const std::string& picture, const QFontMetrics& fm, int cap) {
    if (picture.size() < 2 || picture[0] != '@') return 0;
    // The cap keeps long texts from asking for a huge field: "@s200" with a cap of 40 is measured
    // as 40 zeros. A cap of 0 or less gives no width.
    const int chars = std::min(picture_width(picture), cap);
    if (chars <= 0) return 0;
    return fm.horizontalAdvance(QString(chars, QChar('0')));
}

// Reads the digits right after the first point or backquote: "@n-15.2" and "@n-15`2" both give 2,
// "@s20" gives 0.
int picture_decimals(const std::string& picture) {
    auto dot = picture.find_first_of(".`");
    if (dot == std::string::npos) return 0;
    int n = 0;
    for (size_t i = dot + 1; i < picture.size() && std::isdigit(static_cast<unsigned char>(picture[i])); ++i)
        n = n * 10 + (picture[i] - '0');
    return n;
}

QIcon icon_for(const std::string& file, const QStyle* style) {
    if (file.empty()) return {};
    QString f = QString::fromStdString(file);
    if (QFileInfo::exists(f)) return QIcon(f);
    // Order matters: the first key found anywhere in the upper-cased string wins, folder names
    // included. "addedit.ico" gets the ADD icon because ADD stands before EDIT.
    static const std::pair<const char*, QStyle::StandardPixmap> names[] = {
        {"HELP", QStyle::SP_DialogHelpButton},      {"INSERT", QStyle::SP_FileDialogNewFolder},
        {"ADD", QStyle::SP_FileDialogNewFolder},    {"DELETE", QStyle::SP_TrashIcon},
        {"EDIT", QStyle::SP_FileDialogDetailedView}, {"QUERY", QStyle::SP_FileDialogContentsView},
        {"ACCEPT", QStyle::SP_DialogOkButton},      {"OK", QStyle::SP_DialogOkButton},
        {"CANCEL", QStyle::SP_DialogCancelButton},  {"CLOSE", QStyle::SP_DialogCloseButton},
        {"PRINT", QStyle::SP_FileIcon},             {"SAVE", QStyle::SP_DialogSaveButton},
        {"OPEN", QStyle::SP_DialogOpenButton},      {"WEB", QStyle::SP_DriveNetIcon},
        {"EMAIL", QStyle::SP_MessageBoxInformation}, {"FIND", QStyle::SP_FileDialogContentsView},
    };
    std::string up = upper(file);
    for (auto& [key, pixmap] : names)
        if (up.find(key) != std::string::npos) return style->standardIcon(pixmap);
    return {};
}

FitScroll::FitScroll(QWidget* content) {
    setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's size down to its own minimum, and scrolling starts only
    // below that.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(content->sizePolicy());
    // The page's own background shows through.
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    setWidget(content);
}

QSize FitScroll::sizeHint() const {
    QWidget* w = widget();
    // QScrollArea's own hint is capped by the font size, so the content is asked directly; its
    // minimum wins where that is larger.
    return w ? w->sizeHint().expandedTo(w->minimumSizeHint()) : QScrollArea::sizeHint();
}

QSize FitScroll::minimumSizeHint() const {
    QWidget* w = widget();
    if (!w) return QScrollArea::minimumSizeHint();
    // Never narrower than the content with a scroll bar beside it: it scrolls only up and down.
    const QSize least = w->minimumSizeHint();
    const int bar = verticalScrollBar()->sizeHint().width();
    // Height may shrink to four text lines, or less for lower content. With content of at least
    // 300 x 500, a bar of 15 and a font height of 16, this gives 317 x 64.
    return {least.width() + bar + 2, std::min(least.height(), 4 * fontMetrics().height())};
}

}  // namespace qtui::view
