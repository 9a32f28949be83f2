/*
 * Turns a page's list of operations into QPainter calls, whatever device the painter is on.
 * Positions and sizes are in thousandths of an inch and go through a single scale factor.
 * render_page makes the page's fonts first, then draws the operations in list order, so later ones
 * cover earlier ones, and takes pictures from the caller's ImageCache. page_image prepares a white
 * image and derives its size, its stored resolution and the scale from the same dpi.
 */
#include "platform/printout/render.h"

#include <QFont>
#include <QPaintDevice>
#include <QPen>

#include "platform/rt/print/fonts.h"
#include "platform/rt/print/report.h"

namespace printout {
namespace {

// Red is in the third byte and blue in the lowest: 0xFF8000 gives 255, 128, 0.
QColor colour(uint32_t rgb) { return QColor(int((rgb >> 16) & 0xff), int((rgb >> 8) & 0xff), int(rgb & 0xff)); }

QFont make_font(const rt::print::PageFont& f, double scale, const QPaintDevice* device) {
    namespace FONT = rt::print::FONT;
    QFont q(QString::fromStdString(rt::print::resolve_face(f.face, f.style).family));
    // Point size in the device's own dpi so that one point is 1000/72 thousandths on paper.
    double dpi = device ? device->logicalDpiY() : 72;
    // A 10 point font at 96 dpi with scale 0.096 gives 10 * 0.096 * 1000 / 96 = 10; half the scale
    // on the same device gives 5. The floor is there because Qt refuses a size of zero or less.
    q.setPointSizeF(std::max(0.1, f.size * scale * 1000.0 / dpi));
    q.setWeight(QFont::Weight(std::clamp(f.style & FONT::weight_mask, 100, 900)));
    q.setItalic(f.style & FONT::italic);
    q.setUnderline(f.style & FONT::underline);
    q.setStrikeOut(f.style & FONT::strikeout);
    // Measured without kerning or hinting, like the layout.
    q.setKerning(false);
    q.setHintingPreference(QFont::PreferNoHinting);
    return q;
}

}  // namespace

// An unreadable file is kept as a null image, so it is not tried again for each page. Use the
// reference before the next get, since an insertion may move the entries.
const QImage& ImageCache::get(const QString& path) {
    auto it = images_.find(path);
    if (it == images_.end()) it = images_.insert(path, QImage(path));
    return *it;
}

void render_page(QPainter& p, const rt::print::Page& page, double scale, ImageCache& images) {
    using rt::print::PageOp;
    std::vector<QFont> fonts;
    for (auto& f : page.fonts) fonts.push_back(make_font(f, scale, p.device()));
    auto rect = [&](const PageOp& o) { return QRectF(o.x * scale, o.y * scale, o.w * scale, o.h * scale); };
    auto pen_for = [&](const PageOp& o) {
        if (o.pen == PageOp::kNone) return QPen(Qt::NoPen);
        QPen pen(colour(o.pen));
        // A thin line scaled down still gets one device unit: width 5 at scale 0.096 would be 0.48
        // and becomes 1.
        pen.setWidthF(std::max(1.0, o.pen_width * scale));
        return pen;
    };
    for (auto& o : page.ops) {
        switch (o.type) {
        case PageOp::Text: {
            auto& f = page.fonts[size_t(o.font)];
            p.setFont(fonts[size_t(o.font)]);
            p.setPen(colour(f.rgb));
            p.drawText(QPointF(page.text_left(o) * scale, page.text_baseline(o) * scale), QString::fromStdString(o.text));
            break;
        }
        case PageOp::Rect:
        case PageOp::Ellipse:
            p.setPen(pen_for(o));
            p.setBrush(o.fill == PageOp::kNone ? QBrush(Qt::NoBrush) : QBrush(colour(o.fill)));
            if (o.type == PageOp::Rect) p.drawRect(rect(o));
            else p.drawEllipse(rect(o));
            break;
        case PageOp::Line:
            p.setPen(pen_for(o));
            // For a line, w and h are the distance from its start to its end.
            p.drawLine(QPointF(o.x * scale, o.y * scale), QPointF((o.x + o.w) * scale, (o.y + o.h) * scale));
            break;
        case PageOp::Image: {
            const QImage& img = images.get(QString::fromStdString(o.text));
            if (!img.isNull()) p.drawImage(rect(o), img);
            break;
        }
        }
    }
}

QImage page_image(const rt::print::Page& page, double dpi, ImageCache& images) {
    // Rounded to the nearest pixel and never empty: a page 8500 by 11000 at 96 dpi gives 816 by
    // 1056.
    QImage img(std::max(1, int(page.width * dpi / 1000.0 + 0.5)), std::max(1, int(page.height * dpi / 1000.0 + 0.5)),
               QImage::Format_RGB32);
    // Dots per metre, 3780 for 96 dpi. This must be set before painting, because make_font divides
    // by the device's dpi.
    img.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    render_page(p, page, dpi / 1000.0, images);
    return img;
}

}  // namespace printout
