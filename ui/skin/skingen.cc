// Draws the skin picture "ioskin.dat" and the image strips "AcList.bmp" and "TreeIcon.bmp"
// into the program folder (skingen <program folder>), and the bitmaps that the framework library
// carries in itself, named by their resource ids (skingen --resources <folder>). Run by the build.
//
// (The file is .cc so that the framework library, which takes every .cpp of ui/, leaves it out.)
#include "ui/skin/FrameworkBitmaps.h"
#include "ui/skin/SkinLayout.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdio>
#include <functional>
#include <map>

namespace {

using skin::Region;

const QColor kFace(0xEC, 0xE9, 0xD8);
const QColor kInk(0x2B, 0x3A, 0x55);
const QColor kGrey(0xA0, 0xA0, 0xA0);
const QColor kLight(0xFF, 0xFF, 0xFF);
const QColor kShadow(0x80, 0x80, 0x80);
const QColor kAccent(0x3B, 0x7D, 0xD8);

using Glyph = std::function<void(QPainter&, const QRectF&, const QColor&)>;

void Arrow(QPainter& p, const QRectF& r, const QColor& c, bool right, bool bar)
{
    const double cx = r.center().x(), cy = r.center().y(), s = r.width() * 0.28;
    QPainterPath path;
    if (right) {
        path.moveTo(cx - s * 0.6, cy - s);
        path.lineTo(cx + s * 0.8, cy);
        path.lineTo(cx - s * 0.6, cy + s);
    } else {
        path.moveTo(cx + s * 0.6, cy - s);
        path.lineTo(cx - s * 0.8, cy);
        path.lineTo(cx + s * 0.6, cy + s);
    }
    path.closeSubpath();
    p.fillPath(path, c);
    if (bar) {
        const double x = right ? cx + s * 0.9 : cx - s * 1.3;
        p.fillRect(QRectF(x, cy - s, s * 0.4, 2 * s), c);
    }
}

std::map<int, Glyph> PaneGlyphs()
{
    std::map<int, Glyph> g;
    g[359] = [](QPainter& p, const QRectF& r, const QColor& c) {   // group: a small tree
        p.setPen(QPen(c, 1.5));
        p.drawLine(QPointF(r.left() + 6, r.top() + 5), QPointF(r.left() + 6, r.bottom() - 5));
        for (double y : {r.top() + 7, r.center().y(), r.bottom() - 6}) {
            p.drawLine(QPointF(r.left() + 6, y), QPointF(r.left() + 10, y));
            p.fillRect(QRectF(r.left() + 11, y - 1.5, 7, 3), c);
        }
    };
    g[382] = [](QPainter& p, const QRectF& r, const QColor& c) {   // sort: bars of falling length
        for (int i = 0; i < 4; ++i)
            p.fillRect(QRectF(r.left() + 5, r.top() + 5 + i * 3.5, 13 - i * 3, 2), c);
    };
    g[405] = [](QPainter& p, const QRectF& r, const QColor& c) { Arrow(p, r, c, false, false); };
    g[428] = [](QPainter& p, const QRectF& r, const QColor& c) { Arrow(p, r, c, true, false); };
    g[543] = [](QPainter& p, const QRectF& r, const QColor& c) { Arrow(p, r, c, false, true); };
    g[566] = [](QPainter& p, const QRectF& r, const QColor& c) { Arrow(p, r, c, true, true); };
    g[451] = [](QPainter& p, const QRectF& r, const QColor& c) {   // refresh: a circular arrow
        p.setPen(QPen(c, 2));
        const QRectF ring = r.adjusted(6, 5, -6, -5);
        p.drawArc(ring, 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(ring.right() - 1, ring.top() - 1);
        head.lineTo(ring.right() + 3, ring.top() + 5);
        head.lineTo(ring.right() - 4, ring.top() + 5);
        head.closeSubpath();
        p.fillPath(head, c);
    };
    g[474] = [](QPainter& p, const QRectF& r, const QColor& c) {   // save: a disk
        const QRectF d = r.adjusted(5, 4, -5, -4);
        p.fillRect(d, c);
        p.fillRect(QRectF(d.left() + 3, d.top(), d.width() - 6, 5), kLight);
        p.fillRect(QRectF(d.left() + 2, d.bottom() - 5, d.width() - 4, 4), kLight);
    };
    g[497] = [](QPainter& p, const QRectF& r, const QColor& c) {   // stop: a square
        const bool grey = c == kGrey;
        p.fillRect(r.adjusted(6, 5, -6, -5), grey ? c : QColor(0xC8, 0x32, 0x28));
    };
    g[589] = [](QPainter& p, const QRectF& r, const QColor& c) {   // go: an arrow with a shaft
        p.fillRect(QRectF(r.left() + 5, r.center().y() - 1.5, 8, 3), c);
        Arrow(p, r.adjusted(4, 0, 4, 0), c, true, false);
    };
    g[612] = [](QPainter& p, const QRectF& r, const QColor& c) {   // page size: lines on a page
        p.setPen(c);
        p.drawRect(r.adjusted(6, 4, -7, -5));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(r.left() + 8, r.top() + 8 + i * 3), QPointF(r.right() - 9, r.top() + 8 + i * 3));
    };
    g[1095] = [](QPainter& p, const QRectF& r, const QColor& c) {  // export: a sheet with a grid
        const QRectF s = r.adjusted(5, 4, -5, -4);
        p.setPen(c == kGrey ? c : QColor(0x21, 0x7A, 0x3C));
        p.drawRect(s);
        p.drawLine(QPointF(s.left() + 5, s.top()), QPointF(s.left() + 5, s.bottom()));
        for (int i = 1; i < 3; ++i)
            p.drawLine(QPointF(s.left(), s.top() + i * 4.5), QPointF(s.right(), s.top() + i * 4.5));
    };
    auto magnifier = [](QPainter& p, const QRectF& r, const QColor& c) {
        p.setPen(QPen(c, 2));
        p.drawEllipse(QRectF(r.left() + 5, r.top() + 4, 9, 9));
        p.drawLine(QPointF(r.left() + 13, r.top() + 12), QPointF(r.right() - 5, r.bottom() - 4));
    };
    g[1118] = magnifier;
    g[1141] = [magnifier](QPainter& p, const QRectF& r, const QColor& c) {
        magnifier(p, r, c);
        p.fillRect(QRectF(r.right() - 7, r.top() + 3, 3, 3), c);
    };
    return g;
}

// A face of a button strip in one state.
void DrawButtonFace(QPainter& p, const QRect& cell, int state, const Glyph& glyph, const QColor& hue)
{
    const bool checked = state >= 4;
    const int base = state % 4;   // within the checked states: 4 normal, 5 hot, 6 pressed
    const bool hot = (state == 1 || state == 5);
    const bool pressed = (state == 2 || state == 6 || (checked && base == 0));
    QColor fill = kFace;
    if (checked)
        fill = QColor(0xD4, 0xE2, 0xF6);
    if (hot)
        fill = checked ? QColor(0xC4, 0xD8, 0xF4) : QColor(0xF6, 0xF4, 0xEA);
    p.fillRect(cell, fill);
    if (hot || pressed) {
        p.setPen(pressed ? kShadow : kLight);
        p.drawLine(cell.topLeft(), cell.topRight());
        p.drawLine(cell.topLeft(), cell.bottomLeft());
        p.setPen(pressed ? kLight : kShadow);
        p.drawLine(cell.bottomLeft(), cell.bottomRight());
        p.drawLine(cell.topRight(), cell.bottomRight());
    }
    const QColor ink = state == 3 ? kGrey : hue;
    const QRectF r = QRectF(cell).translated(pressed ? 1 : 0, pressed ? 1 : 0);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    glyph(p, r, ink);
    p.restore();
}

Glyph GenericGlyph(int column)
{
    // Columns without a named image get a neutral mark so that every strip shows something.
    return [column](QPainter& p, const QRectF& r, const QColor& c) {
        p.setPen(QPen(c, 1.5));
        const QRectF box = r.adjusted(r.width() * 0.25, r.height() * 0.25, -r.width() * 0.25, -r.height() * 0.25);
        switch (column % 4) {
        case 0:
            p.drawRoundedRect(box, 2, 2);
            break;
        case 1:
            p.drawEllipse(box);
            break;
        case 2:
            p.drawLine(box.topLeft(), box.bottomRight());
            p.drawLine(box.topRight(), box.bottomLeft());
            break;
        default:
            p.drawRect(box);
            p.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
            break;
        }
    };
}

// Main tool-bar faces: a site symbol on a tinted card.
Glyph MainGlyph(int column)
{
    return [column](QPainter& p, const QRectF& r, const QColor& c) {
        const QColor tint = c == kGrey ? kGrey : QColor::fromHsv((column * 47) % 360, 140, 190);
        const QRectF card = r.adjusted(5, 5, -5, -5);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(card, 4, 4);
        p.setPen(QPen(kLight, 2));
        switch (column % 5) {
        case 0:   // a person
            p.drawEllipse(QRectF(card.center().x() - 4, card.top() + 4, 8, 8));
            p.drawArc(QRectF(card.left() + 5, card.center().y() + 2, card.width() - 10, 12), 0, 180 * 16);
            break;
        case 1:   // a card
            p.drawRect(card.adjusted(4, 7, -4, -7));
            break;
        case 2:   // a door
            p.drawRect(card.adjusted(7, 4, -7, -3));
            p.drawPoint(QPointF(card.right() - 10, card.center().y()));
            break;
        case 3:   // a list
            for (int i = 0; i < 3; ++i)
                p.drawLine(QPointF(card.left() + 5, card.top() + 7 + i * 5), QPointF(card.right() - 5, card.top() + 7 + i * 5));
            break;
        default:  // a clock
            p.drawEllipse(card.adjusted(4, 4, -4, -4));
            p.drawLine(card.center(), QPointF(card.center().x(), card.top() + 8));
            p.drawLine(card.center(), QPointF(card.right() - 8, card.center().y()));
            break;
        }
    };
}

void DrawStrip(QPainter& p, int x, int y, int w, int h, int states, const Glyph& glyph, const QColor& hue)
{
    for (int s = 0; s < states; ++s)
        DrawButtonFace(p, QRect(x, y + s * h, w, h), s, glyph, hue);
}

void FillGradient(QPainter& p, const Region& r, const QColor& top, const QColor& bottom)
{
    QLinearGradient g(0, r.y, 0, r.y + r.height);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(QRect(r.x, r.y, r.width, r.height), g);
}

void DrawTabPieces(QPainter& p)
{
    // Three states of 27 rows, the selected one 29 high, and the selected first/last ends.
    const QColor fills[3] = {QColor(0xE4, 0xEA, 0xF4), QColor(0xF2, 0xF6, 0xFC), QColor(0xFF, 0xFF, 0xFF)};
    for (int s = 0; s < 3; ++s) {
        const int h = s == 2 ? skin::kTabSelectedHeight : skin::kTabStateHeight;
        for (int variant = 0; variant < (s == 2 ? 2 : 1); ++variant) {
            const int y = s * skin::kTabStateHeight + variant * skin::kTabSelectedHeight;
            const QRect body(0, y, skin::kTabButtons.width, h);
            QLinearGradient g(0, y, 0, y + h);
            g.setColorAt(0, fills[s]);
            g.setColorAt(1, fills[s].darker(s == 2 ? 100 : 108));
            p.fillRect(body, g);
            p.setPen(QColor(0x7F, 0x9D, 0xB9));
            // Left end (at x 1, or 0 when selected) and right end (at x 74) carry the border.
            const int left = s == 2 ? 0 : 1;
            p.drawLine(left, y + 3, left, y + h - 1);
            p.drawLine(left + 1, y + 1, left + 2, y + 1);
            p.drawLine(skin::kTabRightX + 3, y + 3, skin::kTabRightX + 3, y + h - 1);
            p.drawLine(skin::kTabRightX + 1, y + 1, skin::kTabRightX + 2, y + 1);
            p.drawLine(left + 2, y, skin::kTabRightX + 1, y);
            if (s == 2)
                p.fillRect(QRect(0, y + 1, skin::kTabButtons.width, 2), QColor(0xF0, 0xA0, 0x30));
            if (s == 2 && variant == 1) {
                // First and last buttons of the tool: their outer ends close the row.
                p.setPen(QColor(0x7F, 0x9D, 0xB9));
                p.drawLine(0, y + h - 1, 4, y + h - 1);
                p.drawLine(skin::kTabRightX, y + h - 1, skin::kTabRightX + 4, y + h - 1);
            }
        }
    }
}

void DrawTreeBackground(QPainter& p, const Region& r, const QColor& tint)
{
    p.fillRect(QRect(r.x, r.y, r.width, r.height), Qt::white);
    QLinearGradient g(0, r.y, 0, r.y + r.height);
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, tint);
    p.fillRect(QRect(r.x, r.y + r.height / 2, r.width, r.height - r.height / 2), g);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(tint.darker(115), 2));
    for (int i = 0; i < 3; ++i)
        p.drawArc(QRect(r.x + r.width / 3 + i * 10, r.y + r.height - 70 + i * 8, 120, 120), 90 * 16, 90 * 16);
    p.restore();
}

void DrawFingerprint(QPainter& p, const Region& r)
{
    p.fillRect(QRect(r.x, r.y, r.width, r.height), QColor(0xF4, 0xF6, 0xF8));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x50, 0x60, 0x78), 2));
    const QPointF c(r.x + r.width / 2.0, r.y + r.height / 2.0);
    for (int i = 1; i <= 7; ++i)
        p.drawArc(QRectF(c.x() - 6 * i, c.y() - 8 * i, 12 * i, 16 * i), 200 * 16, 320 * 16);
    p.restore();
}

void DrawMapElements(QPainter& p)
{
    struct Element {
        int left, top, right, bottom;
        QColor colour;
    };
    const QColor off(0x90, 0x90, 0x90), on(0x30, 0x90, 0x40), active(0xE0, 0x40, 0x30), alert(0xF0, 0xA0, 0x20);
    const Element elements[] = {
        {0, 0, 32, 43, off},     {33, 0, 65, 43, on},      {66, 0, 98, 46, alert},  {99, 0, 131, 43, on},
        {132, 0, 164, 46, alert}, {165, 0, 197, 43, active}, {0, 47, 11, 61, off},    {12, 47, 23, 61, on},
        {24, 47, 35, 61, active}, {36, 47, 47, 61, alert},   {0, 62, 11, 73, off},    {12, 62, 23, 73, on},
        {24, 62, 35, 73, active}, {36, 62, 47, 73, alert},   {0, 74, 11, 88, off},    {12, 74, 23, 88, on},
        {24, 74, 39, 88, active}, {0, 89, 11, 101, off},     {12, 89, 23, 101, alert}, {24, 89, 35, 101, alert},
        {36, 89, 47, 101, on},    {48, 89, 59, 101, active}, {60, 89, 71, 101, active}, {0, 102, 15, 120, off},
        {16, 102, 31, 120, alert}, {32, 102, 47, 120, alert}, {48, 102, 63, 120, on},  {64, 102, 79, 120, active},
        {0, 121, 13, 134, off},   {14, 121, 27, 134, on},    {28, 121, 41, 134, active}, {0, 136, 18, 153, off},
        {19, 136, 37, 153, on},
    };
    // The selected doors reach into the plain alarm door (165..197): the plain pictures go last
    // and keep their place, since only editing maps select and they show no offline doors.
    for (int selected = 1; selected >= 0; --selected)
        for (const auto& e : elements) {
            const QRect r(e.left + selected * 165, e.top + skin::kMapElementsY, e.right - e.left, e.bottom - e.top);
            p.fillRect(r, e.colour.lighter(150));
            p.setPen(selected ? kAccent : e.colour.darker(130));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.fillRect(r.adjusted(r.width() / 3, r.height() / 3, -r.width() / 3, -r.height() / 3), e.colour);
        }
}

QImage DrawSkin()
{
    QImage img(skin::kPictureWidth, skin::kPictureHeight, QImage::Format_RGB32);
    img.fill(kFace);
    QPainter p(&img);
    DrawTabPieces(p);
    FillGradient(p, skin::kTabStrip, QColor(0xDD, 0xE6, 0xF2), QColor(0xC3, 0xD2, 0xE6));
    FillGradient(p, skin::kToolBarBackground, QColor(0xF7, 0xF6, 0xF0), QColor(0xDD, 0xDA, 0xC8));
    FillGradient(p, skin::kPaneBarBackground, QColor(0xFA, 0xFA, 0xF6), QColor(0xE3, 0xE0, 0xD0));
    DrawTreeBackground(p, skin::kTreeBackgroundConfig, QColor(0xDC, 0xE8, 0xF6));
    DrawTreeBackground(p, skin::kTreeBackgroundQuery, QColor(0xE2, 0xF0, 0xDE));
    DrawFingerprint(p, skin::kFingerprintIllustration);

    const auto named = PaneGlyphs();
    for (int x = skin::kPaneButtonFirstX; x <= skin::kPaneButtonLastX; x += skin::kPaneButtonWidth) {
        const auto it = named.find(x);
        const Glyph glyph = it != named.end() ? it->second : GenericGlyph((x - skin::kPaneButtonFirstX) / skin::kPaneButtonWidth);
        DrawStrip(p, x, 0, skin::kPaneButtonWidth, skin::kPaneButtonHeight, skin::kButtonStates, glyph, kInk);
    }
    for (int x = skin::kMainButtonFirstX; x <= skin::kMainButtonLastX; x += skin::kMainButtonSize)
        DrawStrip(p, x, skin::kMainButtonY, skin::kMainButtonSize, skin::kMainButtonSize, skin::kMainButtonStates,
                  MainGlyph((x - skin::kMainButtonFirstX) / skin::kMainButtonSize), kInk);
    const Glyph filter = [](QPainter& q, const QRectF& r, const QColor& c) {
        QPainterPath funnel;
        funnel.moveTo(r.left() + 5, r.top() + 5);
        funnel.lineTo(r.right() - 5, r.top() + 5);
        funnel.lineTo(r.center().x() + 1.5, r.center().y() + 1);
        funnel.lineTo(r.center().x() + 1.5, r.bottom() - 4);
        funnel.lineTo(r.center().x() - 1.5, r.bottom() - 5);
        funnel.lineTo(r.center().x() - 1.5, r.center().y() + 1);
        funnel.closeSubpath();
        q.fillPath(funnel, c);
    };
    DrawStrip(p, skin::kFilterButtonX, skin::kFilterButtonY, skin::kPaneButtonWidth, skin::kPaneButtonHeight,
              skin::kButtonStates, filter, kInk);
    DrawMapElements(p);
    return img;
}

// A strip of 16 x 16 icons on magenta (the transparent colour of the image lists).
QImage DrawIconStrip(int count, bool cameraList)
{
    QImage img(count * skin::kStripImageSize, skin::kStripImageSize, QImage::Format_RGB888);
    img.fill(QColor(0xFF, 0x00, 0xFF));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count; ++i) {
        const QRectF cell(i * 16 + 1, 1, 14, 14);
        const QColor tint = QColor::fromHsv((i * 53 + (cameraList ? 200 : 20)) % 360, 170, 200);
        p.setPen(QPen(tint.darker(140), 1));
        p.setBrush(tint);
        switch (i % 4) {
        case 0:
            p.drawRoundedRect(cell.adjusted(1, 2, -1, -2), 2, 2);   // a folder or a channel
            break;
        case 1:
            p.drawEllipse(cell.adjusted(2, 2, -2, -2));
            break;
        case 2:
            p.drawRect(cell.adjusted(3, 1, -3, -1));                 // a door
            break;
        default:
            p.drawPolygon(QPolygonF({cell.topLeft() + QPointF(7, 1), cell.bottomRight() - QPointF(1, 1),
                                     cell.bottomLeft() + QPointF(1, -1)}));
            break;
        }
    }
    return img;
}

// A person: head and shoulders.
void DrawPerson(QPainter& p, const QRectF& cell, const QColor& tint)
{
    p.setPen(QPen(tint.darker(150), 1));
    p.setBrush(tint);
    const double w = cell.width();
    p.drawEllipse(QRectF(cell.left() + w * 0.3, cell.top(), w * 0.4, w * 0.4));
    QPainterPath body;
    body.moveTo(cell.left(), cell.bottom());
    body.cubicTo(cell.left(), cell.top() + w * 0.45, cell.right(), cell.top() + w * 0.45, cell.right(), cell.bottom());
    body.closeSubpath();
    p.drawPath(body);
}

// The user management tree: image 0 its root (a group of operators), image 1 an operator.
QImage DrawUserTreeBitmap()
{
    QImage img(2 * skin::kStripImageSize, skin::kStripImageSize, QImage::Format_RGB888);
    img.fill(QColor(0xFF, 0x00, 0xFF));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor behind(0x7A, 0x9C, 0xC8), front(0x3B, 0x7D, 0xD8), single(0xD8, 0x8A, 0x2E);
    DrawPerson(p, QRectF(6, 1, 9, 11), behind);
    DrawPerson(p, QRectF(1, 4, 10, 11), front);
    DrawPerson(p, QRectF(16 + 2.5, 1.5, 11, 13), single);
    return img;
}

bool WriteResourceBitmaps(const QString& folder)
{
    return DrawUserTreeBitmap().save(folder + QStringLiteral("%1.bmp").arg(skin::kBitmapUserTree), "BMP");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--resources") {
        if (WriteResourceBitmaps(QString::fromLocal8Bit(argv[2]) + QLatin1Char('/')))
            return 0;
        std::fprintf(stderr, "skingen: cannot write into %s\n", argv[2]);
        return 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: skingen <program folder> | skingen --resources <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    if (!DrawSkin().save(folder + QStringLiteral("ioskin.dat"), "PNG") ||
        !DrawIconStrip(skin::kAcListImages, false).save(folder + QStringLiteral("AcList.bmp"), "BMP") ||
        !DrawIconStrip(skin::kTreeIconImages, true).save(folder + QStringLiteral("TreeIcon.bmp"), "BMP")) {
        std::fprintf(stderr, "skingen: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
