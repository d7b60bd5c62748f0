/*
 * Paints each picture with an antialiased QPainter on a 64-unit square. DrawToolbarPicture scales
 * that square by size/64 and picks the drawing function from the enum. ToolbarIcon wraps the
 * 64-pixel picture in a QIcon. The drawing functions share the palette constants.
 * DrawStartBackground paints a vertical gradient and then a circuit-trace motif that repeats every
 * 60 pixels across the bottom edge.
 */
#include "ToolbarIcons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

// These colours are shared by every picture.
const QColor Navy(0x1F, 0x3A, 0x68);
const QColor Sky(0x3D, 0x8B, 0xD9);
const QColor Leaf(0x3C, 0xA5, 0x5C);
const QColor Amber(0xE8, 0xA3, 0x17);
const QColor Slate(0x5A, 0x66, 0x75);
const QColor Paper(0xF4, 0xF6, 0xF9);

// Every picture is drawn on a 64-unit square and scaled.
void drawStart(QPainter& p) {
    QPainterPath house;
    house.moveTo(32, 8);
    house.lineTo(58, 30);
    house.lineTo(50, 30);
    house.lineTo(50, 56);
    house.lineTo(14, 56);
    house.lineTo(14, 30);
    house.lineTo(6, 30);
    house.closeSubpath();
    p.setPen(QPen(Navy, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Sky);
    p.drawPath(house);
    p.setBrush(Paper);
    // The door is drawn over the house, outlined with the same navy pen.
    p.drawRect(QRectF(27, 38, 10, 18));
}

void drawCommunication(QPainter& p) {
    // Two plugs joined by a cable.
    p.setPen(QPen(Slate, 4, Qt::SolidLine, Qt::RoundCap));
    QPainterPath cable;
    cable.moveTo(18, 40);
    // The cable runs from inside the lower plug to inside the upper one. It is drawn first, so the
    // plugs cover its ends.
    cable.cubicTo(18, 60, 46, 4, 46, 24);
    p.setBrush(Qt::NoBrush);
    p.drawPath(cable);
    p.setPen(QPen(Navy, 2));
    p.setBrush(Sky);
    p.drawRoundedRect(QRectF(8, 38, 20, 18), 3, 3);
    p.drawRoundedRect(QRectF(36, 8, 20, 18), 3, 3);
    p.setPen(QPen(Navy, 3, Qt::SolidLine, Qt::RoundCap));
    // Two prongs stick out below the lower plug and two above the upper plug.
    p.drawLine(QPointF(14, 56), QPointF(14, 62));
    p.drawLine(QPointF(22, 56), QPointF(22, 62));
    p.drawLine(QPointF(42, 2), QPointF(42, 8));
    p.drawLine(QPointF(50, 2), QPointF(50, 8));
}

void drawSearch(QPainter& p) {
    p.setPen(QPen(Navy, 5, Qt::SolidLine, Qt::RoundCap));
    // The handle is drawn before the lens, so the lens covers its inner end.
    p.drawLine(QPointF(38, 38), QPointF(58, 58));
    p.setPen(QPen(Navy, 4));
    p.setBrush(QColor(0xD6, 0xE8, 0xFA));
    p.drawEllipse(QPointF(26, 26), 18, 18);
    p.setPen(QPen(Sky, 3, Qt::SolidLine, Qt::RoundCap));
    // Qt arc angles are in sixteenths of a degree. This arc starts at 100 degrees and sweeps 70
    // degrees counter-clockwise, giving a highlight on the lens's upper left.
    p.drawArc(QRectF(14, 14, 24, 24), 100 * 16, 70 * 16);
}

// Each tooth uses four points: two on the outer radius, then two on the inner. For example, 8
// teeth give 32 points spaced 11.25 degrees apart. The centre circle is added to the same path,
// and under QPainterPath's default odd-even fill it becomes a hole.
void drawGear(QPainter& p, QPointF centre, double outer, double inner, int teeth, const QColor& colour) {
    QPainterPath gear;
    const int points = teeth * 4;
    for (int i = 0; i < points; ++i) {
        const double angle = 2 * std::numbers::pi * i / points;
        const double radius = (i % 4 < 2) ? outer : inner;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            gear.moveTo(point);
        else
            gear.lineTo(point);
    }
    gear.closeSubpath();
    gear.addEllipse(centre, inner * 0.4, inner * 0.4);
    // The outline is a darker shade of the fill colour.
    p.setPen(QPen(colour.darker(140), 2));
    p.setBrush(colour);
    p.drawPath(gear);
}

void drawConfigure(QPainter& p) {
    // Sliders of a settings panel.
    p.setPen(QPen(Slate, 4, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(10, 14 + i * 18), QPointF(54, 14 + i * 18));
    p.setPen(QPen(Navy, 2));
    p.setBrush(Sky);
    // These are the knob centres along each rail. Each knob is 10 wide and 14 tall, centred on its
    // rail.
    const double knobs[] = {20, 42, 28};
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(knobs[i] - 5, 14 + i * 18 - 7, 10, 14), 3, 3);
}

void drawValidate(QPainter& p) {
    p.setPen(QPen(Leaf, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(12, 34), QPointF(26, 48), QPointF(52, 16)}));
}

void drawWrite(QPainter& p) {
    // An arrow going down into the instrument.
    p.setPen(QPen(Navy, 2));
    p.setBrush(Slate);
    // The instrument body comes first, with a green light at its right end.
    p.drawRoundedRect(QRectF(8, 42, 48, 16), 3, 3);
    p.setBrush(Leaf);
    p.drawEllipse(QPointF(46, 50), 3, 3);
    QPainterPath arrow;
    // The arrow's tip at y = 40 stops just above the body's top edge at 42.
    arrow.moveTo(24, 4);
    arrow.lineTo(40, 4);
    arrow.lineTo(40, 22);
    arrow.lineTo(50, 22);
    arrow.lineTo(32, 40);
    arrow.lineTo(14, 22);
    arrow.lineTo(24, 22);
    arrow.closeSubpath();
    p.setBrush(Amber);
    p.drawPath(arrow);
}

void drawBatch(QPainter& p) {
    // A stack of instruments.
    p.setPen(QPen(Navy, 2));
    const QColor colours[] = {Slate.lighter(150), Slate.lighter(125), Sky};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(colours[i]);
        // Each box is shifted 4 left and 14 down from the one before. The last one, in Sky, is
        // drawn on top, at y 36 to 56.
        p.drawRoundedRect(QRectF(14 - i * 4, 8 + i * 14, 40, 20), 3, 3);
    }
    p.setBrush(Leaf);
    // The light sits on the front box.
    p.drawEllipse(QPointF(40, 46), 3, 3);
}

void drawBootLoader(QPainter& p) {
    // A chip with an arrow going round: new firmware.
    p.setPen(QPen(Slate, 3, Qt::SolidLine, Qt::RoundCap));
    // Four pins on each side, at 20, 28, 36 and 44.
    for (int i = 0; i < 4; ++i) {
        const double at = 20 + i * 8;
        p.drawLine(QPointF(at, 6), QPointF(at, 14));
        p.drawLine(QPointF(at, 50), QPointF(at, 58));
        p.drawLine(QPointF(6, at), QPointF(14, at));
        p.drawLine(QPointF(50, at), QPointF(58, at));
    }
    p.setPen(QPen(Navy, 2));
    p.setBrush(QColor(0x2B, 0x2F, 0x36));
    p.drawRoundedRect(QRectF(14, 14, 36, 36), 4, 4);
    p.setPen(QPen(Amber, 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The arc starts at the top of a circle of radius 10 around the chip's centre and sweeps 270
    // degrees.
    p.drawArc(QRectF(22, 22, 20, 20), 90 * 16, 270 * 16);
    p.setBrush(Amber);
    p.setPen(Qt::NoPen);
    // The arrowhead sits at the arc's starting point (32, 22) and points along it.
    p.drawPolygon(QPolygonF({QPointF(32, 16), QPointF(40, 22), QPointF(32, 28)}));
}

void drawOptions(QPainter& p) {
    // Eight teeth, with an outer radius of 26 and an inner radius of 19.
    drawGear(p, QPointF(32, 32), 26, 19, 8, Slate.lighter(120));
}

void drawAbout(QPainter& p) {
    p.setPen(QPen(Navy, 3));
    p.setBrush(Sky);
    p.drawEllipse(QPointF(32, 32), 26, 26);
    p.setPen(Qt::NoPen);
    p.setBrush(Paper);
    // The dot and stem of an "i" in Paper on the blue disc.
    p.drawEllipse(QPointF(32, 18), 4.5, 4.5);
    p.drawRoundedRect(QRectF(27.5, 27, 9, 24), 3, 3);
}

} // namespace

QPixmap DrawToolbarPicture(ToolbarPicture picture, int size) {
    QPixmap pixmap(size, size);
    // A new QPixmap's contents are undefined, so the pixmap must be cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    // There is no default case, so a value not handled here returns a fully transparent pixmap.
    switch (picture) {
    case ToolbarPicture::Start: drawStart(p); break;
    case ToolbarPicture::Communication: drawCommunication(p); break;
    case ToolbarPicture::Search: drawSearch(p); break;
    case ToolbarPicture::Configure: drawConfigure(p); break;
    case ToolbarPicture::Validate: drawValidate(p); break;
    case ToolbarPicture::Write: drawWrite(p); break;
    case ToolbarPicture::Batch: drawBatch(p); break;
    case ToolbarPicture::BootLoader: drawBootLoader(p); break;
    case ToolbarPicture::Options: drawOptions(p); break;
    case ToolbarPicture::About: drawAbout(p); break;
    }
    return pixmap;
}

QIcon ToolbarIcon(ToolbarPicture picture) {
    return QIcon(DrawToolbarPicture(picture, 64));
}

QPixmap DrawStartBackground(QSize size) {
    QPixmap pixmap(size);
    // The gradient fill below covers the whole rectangle, so no clearing is needed.
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    gradient.setColorAt(1, QColor(0xDD, 0xE6, 0xF1));
    p.fillRect(pixmap.rect(), gradient);
    // Faint traces of a circuit board along the bottom.
    p.setPen(QPen(QColor(0x1F, 0x3A, 0x68, 28), 2));
    for (int x = 20; x < size.width(); x += 60) {
        // Trace heights cycle through three steps. At x = 20 the trace reaches height-20, at 80 it
        // reaches height-38, at 140 it reaches height-56, and at 200 it is back to height-20.
        const int y = size.height() - 20 - (x / 60 % 3) * 18;
        // Each trace rises from the bottom edge, turns right for 30 pixels and ends in a round
        // pad.
        p.drawLine(x, size.height(), x, y);
        p.drawLine(x, y, x + 30, y);
        p.drawEllipse(QPointF(x + 30, y), 4, 4);
    }
    return pixmap;
}
