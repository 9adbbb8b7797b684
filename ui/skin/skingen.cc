// Draws the skin picture "ioskin.dat" and the image strips "AcList.bmp" and "TreeIcon.bmp"
// into the program folder (skingen <program folder> <icon theme folder>: the command pictures of
// the tool bars are symbolic icons of that theme, Adwaita), and the bitmaps that the framework
// library carries in itself, named by their resource ids (skingen --resources <folder>). Run by
// the build.
//
// (The file is .cc so that the framework library, which takes every .cpp of ui/, leaves it out.)
#include "access/monitor/video/VideoLayout.h"
#include "ui/skin/FrameworkBitmaps.h"
#include "ui/skin/SkinLayout.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cmath>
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

// Pictures of commands come from the symbolic icons of an installed icon theme: the shape is the
// icon's alpha, painted in the button's ink (grey when the button is disabled).
class IconTheme {
public:
    explicit IconTheme(QString folder) : m_folder(std::move(folder)) {}

    // The icon of that name and size, or a null image (the name goes to the missing list).
    QImage Icon(const QString& name, int size)
    {
        const QString file = name + QStringLiteral("-symbolic.symbolic.png");
        const QString sized = m_folder + QStringLiteral("/%1x%1").arg(size);
        for (const QString& context : QDir(sized).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            QImage icon(sized + u'/' + context + u'/' + file);
            if (!icon.isNull())
                return icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        missing << name + QStringLiteral(" (%1 px)").arg(size);
        return {};
    }

    QStringList missing;

private:
    QString m_folder;
};

QImage Tinted(const QImage& shape, const QColor& colour)
{
    QImage out = shape;
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), colour);
    return out;
}

// A small red cross at the lower right: the command takes the pictured thing away.
void DrawRemoveBadge(QPainter& p, const QRectF& r, const QColor& c)
{
    const QColor red = c == kGrey ? kGrey : QColor(0xC8, 0x32, 0x28);
    const QPointF centre(r.right() - 5.5, r.bottom() - 5.5);
    p.setBrush(kFace);
    p.setPen(Qt::NoPen);
    p.drawEllipse(centre, 4.5, 4.5);
    p.setPen(QPen(red, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(-2.5, -2.5), centre + QPointF(2.5, 2.5));
    p.drawLine(centre + QPointF(2.5, -2.5), centre + QPointF(-2.5, 2.5));
}

struct PaneIcon {
    int x, y;
    const char* name;
    QColor colour;       // invalid: the bars' ink
    bool removes = false;
};

// Every command picture of the pane tool bars that the program uses; one picture per meaning.
const std::vector<PaneIcon>& PaneIcons()
{
    using namespace skin;
    const QColor red(0xC8, 0x32, 0x28), green(0x21, 0x7A, 0x3C), blue(0x1C, 0x62, 0xB9), amber(0xB8, 0x6E, 0x00);
    static const std::vector<PaneIcon> icons = {
        {359, 0, "view-list-bullet", {}},         // group the rows
        {382, 0, "view-sort-ascending", {}},      // sort the rows
        {405, 0, "go-previous", {}},
        {428, 0, "go-next", {}},
        {451, 0, "view-refresh", blue},
        {474, 0, "document-save", {}},
        {497, 0, "process-stop", red},
        {520, 0, "network-server", {}},           // show the controllers' names
        {543, 0, "go-first", {}},
        {566, 0, "go-last", {}},
        {589, 0, "go-jump", {}},                  // go to the typed page
        {612, 0, "document-page-setup", {}},      // page size
        {635, 0, "insert-image", {}},             // choose the map's picture
        {658, 0, "image-x-generic", {}, true},    // remove the map's picture
        {681, 0, "zoom-original", {}},            // actual size
        {704, 0, "zoom-in", {}},
        {727, 0, "zoom-out", {}},
        {750, 0, "zoom-fit-best", {}},            // the zoom tool
        {773, 0, "format-text-plaintext", {}},    // rename the map
        {796, 0, "mark-location", {}},            // edit the points
        {819, 0, "edit-delete", red},             // remove the selected point
        {842, 0, "insert-text", {}},              // show the labels
        {865, 0, "find-location", {}},            // the map monitor
        {888, 0, "document-open", {}},            // open a map
        {1095, 0, "x-office-spreadsheet", green}, // export
        {1118, 0, "edit-find", {}},               // query
        {1141, 0, "edit-find-replace", {}},       // fuzzy query
        {1164, 0, "camera-video", {}},            // the CCTV site
        {kClearRightsButtonX, kPaneButtonRow2Y, "checkbox", {}},
        {kGrantRightsButtonX, kPaneButtonRow2Y, "checkbox-checked", green},
        {kEditMapButtonX, kPaneButtonRow2Y, "document-edit", {}},
        {kMonitorButtonX, kPaneButtonRow2Y, "view-reveal", blue},
        {kMonitorOptionsButtonX, kPaneButtonRow2Y, "emblem-system", {}},
        {kEventSoundButtonX, kPaneButtonRow2Y, "audio-volume-high", {}},
        {kAlarmSoundButtonX, kPaneButtonRow2Y, "alarm", amber},
        {kClearEventsButtonX, kPaneButtonRow2Y, "view-list", {}, true},
        {kClearAlarmsButtonX, kPaneButtonRow2Y, "dialog-warning", amber, true},
        {kFullScreenButtonX, kPaneButtonRow2Y, "view-fullscreen", {}},
        {kRotateButtonX, kPaneButtonRow2Y, "media-playlist-repeat", {}},
    };
    return icons;
}

Glyph IconGlyph(const QImage& shape, const QColor& colour, bool removes)
{
    return [shape, colour, removes](QPainter& p, const QRectF& r, const QColor& c) {
        const QColor ink = c == kGrey || !colour.isValid() ? c : colour;
        const QPointF at(std::floor(r.center().x() - shape.width() / 2.0), std::floor(r.center().y() - shape.height() / 2.0));
        p.drawImage(at, Tinted(shape, ink));
        if (removes)
            DrawRemoveBadge(p, r, c);
    };
}

// A split mode of the video wall: its panes in miniature (laid out large, then scaled down).
Glyph SplitGlyph(int mode)
{
    return [mode](QPainter& p, const QRectF& r, const QColor& c) {
        constexpr int kLarge = 721;
        const QRectF box(std::floor(r.center().x()) - 8, std::floor(r.center().y()) - 7, 16, 14);
        const double sx = box.width() / (kLarge - 1), sy = box.height() / (kLarge - 1);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(box, c == kGrey ? kFace : QColor(0xDC, 0xE8, 0xF6));
        p.setPen(c);
        p.setBrush(Qt::NoBrush);
        for (const PaneRect& pane : ComputePaneRects(kLarge, kLarge, mode))
            p.drawRect(QRectF(box.left() + std::round((pane.left - 1) * sx), box.top() + std::round((pane.top - 1) * sy),
                              std::round((pane.right - pane.left + 1) * sx), std::round((pane.bottom - pane.top + 1) * sy)));
    };
}

// A funnel: filter the list.
void DrawFunnel(QPainter& q, const QRectF& r, const QColor& c)
{
    QPainterPath funnel;
    funnel.moveTo(r.left() + 5, r.top() + 5);
    funnel.lineTo(r.right() - 5, r.top() + 5);
    funnel.lineTo(r.center().x() + 1.5, r.center().y() + 1);
    funnel.lineTo(r.center().x() + 1.5, r.bottom() - 4);
    funnel.lineTo(r.center().x() - 1.5, r.bottom() - 5);
    funnel.lineTo(r.center().x() - 1.5, r.center().y() + 1);
    funnel.closeSubpath();
    q.fillPath(funnel, c);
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

// Main tool-bar faces: the site's symbol in white on a card of the site's own tint.
struct MainIcon {
    int x;
    const char* name;
};
const MainIcon kMainIcons[] = {
    {359, "go-previous"},             // the previous site
    {391, "go-next"},                 // the next site
    {423, "avatar-default"},          // employees
    {455, "auth-smartcard"},          // cards
    {487, "folder-download"},         // upload the event records
    {519, "dialog-warning"},          // upload the alarm records
    {551, "find-location"},           // the map monitor
    {583, "edit-find"},               // query the events
    {615, "document-edit"},           // edit the maps
    {647, "text-x-generic"},          // the operator log
    {679, "network-server"},          // controllers
    {711, "send-to"},                 // download to the controllers
    {743, "changes-allow"},           // doors
    {775, "preferences-system-time"}, // day rules
    {807, "x-office-spreadsheet"},    // the attendance statistics
    {839, "system-run"},              // count the results
    {871, "system-log-out"},          // leave
    {903, "view-list"},               // the duty results
    {935, "x-office-calendar"},       // shift plans
};

Glyph MainGlyph(int column, const QImage& shape)
{
    return [column, shape](QPainter& p, const QRectF& r, const QColor& c) {
        const QColor tint = c == kGrey ? kGrey : QColor::fromHsv((column * 47) % 360, 150, 175);
        const QRectF card = r.adjusted(3, 3, -3, -3);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(card, 4, 4);
        const QPointF at(std::floor(card.center().x() - shape.width() / 2.0),
                         std::floor(card.center().y() - shape.height() / 2.0));
        p.drawImage(at, Tinted(shape, kLight));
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

QImage DrawSkin(IconTheme& theme)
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

    std::map<std::pair<int, int>, Glyph> named;
    for (const PaneIcon& icon : PaneIcons())
        named[{icon.x, icon.y}] = IconGlyph(theme.Icon(QLatin1String(icon.name), 16), icon.colour, icon.removes);
    named[{skin::kFilterButtonX, skin::kFilterButtonY}] = DrawFunnel;
    for (int mode = 0; mode < skin::kSplitButtons; ++mode)
        named[{skin::kFirstSplitButtonX + mode * skin::kPaneButtonWidth, skin::kPaneButtonRow2Y}] = SplitGlyph(mode);
    for (int x = skin::kPaneButtonFirstX; x <= skin::kPaneButtonLastX; x += skin::kPaneButtonWidth)
        if (!named.count({x, 0}))
            named[{x, 0}] = GenericGlyph((x - skin::kPaneButtonFirstX) / skin::kPaneButtonWidth);
    for (const auto& [at, glyph] : named)
        DrawStrip(p, at.first, at.second, skin::kPaneButtonWidth, skin::kPaneButtonHeight, skin::kButtonStates, glyph, kInk);
    for (const MainIcon& icon : kMainIcons)
        DrawStrip(p, icon.x, skin::kMainButtonY, skin::kMainButtonSize, skin::kMainButtonSize, skin::kMainButtonStates,
                  MainGlyph((icon.x - skin::kMainButtonFirstX) / skin::kMainButtonSize,
                            theme.Icon(QLatin1String(icon.name), 24)),
                  kInk);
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
    if (argc != 3) {
        std::fprintf(stderr, "usage: skingen <program folder> <icon theme folder> | skingen --resources <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    IconTheme theme(QString::fromLocal8Bit(argv[2]));
    const QImage skin = DrawSkin(theme);
    if (!theme.missing.isEmpty()) {
        std::fprintf(stderr, "skingen: the icon theme %s lacks %s\n", argv[2], qPrintable(theme.missing.join(u',')));
        return 1;
    }
    if (!skin.save(folder + QStringLiteral("ioskin.dat"), "PNG") ||
        !DrawIconStrip(skin::kAcListImages, false).save(folder + QStringLiteral("AcList.bmp"), "BMP") ||
        !DrawIconStrip(skin::kTreeIconImages, true).save(folder + QStringLiteral("TreeIcon.bmp"), "BMP")) {
        std::fprintf(stderr, "skingen: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
