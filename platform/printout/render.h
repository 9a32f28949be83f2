#pragma once
// Draws page files with Qt: the one renderer the previewer, the printer and the PDF writer share.
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QString>

#include "platform/rt/print/page.h"

namespace printout {

// Images read once per job (a logo on every page is embedded once in a PDF).
class ImageCache {
public:
    const QImage& get(const QString& path);

private:
    QHash<QString, QImage> images_;
};

// Paints the page with its top left corner at the painter's origin; scale is device units
// per thousandth of an inch.
void render_page(QPainter& p, const rt::print::Page& page, double scale, ImageCache& images);

// The page rendered as an image at the given resolution (dots per inch), white paper.
QImage page_image(const rt::print::Page& page, double dpi, ImageCache& images);

}  // namespace printout
