// A pane's border, tab strip and caption.
#include "ui/dock/DockPane.h"

#include "ui/UiServices.h"

#include <QPainter>

namespace {

const QColor kTabStripFill(0xFB, 0xFA, 0xF0);   // COLORREF 0xF0FAFB
constexpr int kCaptionTextIndent = 6;
// The icon takes 4 to 20 from the tab's left edge, which leaves 4 pixels before the text at 24.
constexpr int kTabIconOffset = 4;
constexpr int kTabTextIndent = 24;
constexpr int kPaneIconSize = 16;

void DrawCloseGlyph(QPainter& p, const QRect& r, const QColor& c)
{
    // QRect::center rounds down, hence the + 1: a button spanning 0 to 15 has its centre at 7, and
    // 7 - 8 + 1 puts the box back at 0. The cross then runs from 4 to 11.
    const QRect g(r.center().x() - kPaneIconSize / 2 + 1, r.center().y() - kPaneIconSize / 2 + 1, kPaneIconSize, kPaneIconSize);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(c, 2));
    p.drawLine(g.left() + 4, g.top() + 4, g.right() - 4, g.bottom() - 4);
    p.drawLine(g.right() - 4, g.top() + 4, g.left() + 4, g.bottom() - 4);
    p.restore();
}

// Save and restore keep the white brush from leaking: paintEvent outlines later inactive tabs with
// drawRect, which would otherwise fill them.
void DrawTabIcon(QPainter& p, int x, int y, const QColor& c)
{
    // A small page: the default tab icon.
    p.save();
    p.setPen(c);
    p.setBrush(Qt::white);
    p.drawRect(x + 3, y + 1, 9, 13);
    p.drawLine(x + 5, y + 5, x + 10, y + 5);
    p.drawLine(x + 5, y + 8, x + 10, y + 8);
    p.drawLine(x + 5, y + 11, x + 8, y + 11);
    p.restore();
}

// The bottom and right lines come last, so the top-right and bottom-left corners take their
// colour. The pen is left changed; a caller sets its own before drawing on.
void DrawEdge(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

} // namespace

// One Frame() value feeds the tab, caption and close rectangles below, so the parts are placed
// from the same state.
void CDockPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const PaneFrame f = Frame();
    const QPalette& pal = palette();
    const QColor face = pal.color(QPalette::Button);
    const QColor shadow = pal.color(QPalette::Mid);
    const QColor dark = pal.color(QPalette::Dark);
    const QColor light = pal.color(QPalette::Light);

    p.fillRect(rect(), pal.color(QPalette::Base));

    // Border.
    const QRect outer = rect();
    if (m_thinBorder) {
        p.setPen(shadow);
        // drawRect reaches one pixel beyond the given width and height, so the rectangle is shrunk
        // to keep the right and bottom lines inside the window.
        p.drawRect(outer.adjusted(0, 0, -1, -1));
    } else {
        DrawEdge(p, outer, shadow, light);
        DrawEdge(p, outer.adjusted(1, 1, -1, -1), dark, face);
    }

    // Tab strip.
    if (f.ShowsTabs()) {
        const DockRect client = PaneClientRect(f);
        const QRect strip(f.Border(), client.bottom, f.width - 2 * f.Border(), height() - f.Border() - client.bottom);
        p.fillRect(strip, face);
        p.setPen(dark);
        p.drawLine(strip.topLeft(), strip.topRight());
        // Starts two pixels down so that the dark line and one row of face colour stay visible
        // above the fill.
        p.fillRect(strip.adjusted(1, 2, -1, -1), kTabStripFill);
        const auto rects = PaneTabRects(f);
        p.setFont(UiFont());
        for (int i = 0; i < m_group.size(); ++i) {
            // rects runs parallel to m_group; a member with an empty rectangle gets no tab.
            const DockRect& tr = rects[static_cast<size_t>(i)];
            if (tr.IsEmpty())
                continue;
            const QRect r = ToQRect(tr).adjusted(0, 0, 0, -1);
            const bool active = m_group[i] == this;
            if (active) {
                p.fillRect(r, face);
                DrawEdge(p, r.adjusted(0, 0, -1, 0), light, dark);
            } else {
                // An inactive tab is outlined in the strip's own fill colour, so the short divider
                // near its right edge is what marks its end.
                p.setPen(kTabStripFill);
                p.drawRect(r.adjusted(0, 0, -1, -1));
                p.setPen(pal.color(QPalette::Disabled, QPalette::Text));
                p.drawLine(r.right() - 1, r.top() + 3, r.right() - 1, r.bottom() - 3);
            }
            if (r.width() > kTabIconMinWidth)
                DrawTabIcon(p, r.left() + kTabIconOffset, r.top() + (r.height() - kPaneIconSize) / 2,
                            active ? Qt::black : QColor(0x80, 0x80, 0x80));
            // A 100-pixel tab leaves 72 for its text, and one of 28 or less shows none. The indent
            // is kept even when the tab is too narrow for an icon.
            const QRect textRect(r.left() + kTabTextIndent, r.top(), r.width() - kTabTextIndent - 4, r.height());
            if (textRect.width() > 0) {
                p.setPen(active ? QColor(Qt::black) : pal.color(QPalette::Disabled, QPalette::Text));
                // A tab at its natural width holds its text exactly; rounding must not elide it.
                const QString title = m_group[i]->windowTitle();
                const QString text = p.fontMetrics().horizontalAdvance(title) <= textRect.width() + 1
                                         ? title
                                         : p.fontMetrics().elidedText(title, Qt::ElideRight, textRect.width());
                p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
            }
        }
    }

    // Caption.
    if (f.hasTitle) {
        const QRect cap = ToQRect(PaneCaptionRect(f));
        p.fillRect(cap, UiPaneTitleColor(m_highlighted));
        const QRect close = ToQRect(PaneCloseRect(f));
        // An empty close rectangle means no button; the title may then run to the caption's right
        // edge.
        const int textRight = close.isEmpty() ? cap.right() : close.left();
        const QRect textRect(cap.left() + kCaptionTextIndent, cap.top(), textRight - cap.left() - kCaptionTextIndent,
                             cap.height());
        p.setFont(UiFont());
        p.setPen(m_highlighted ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText));
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, textRect.width()));
        if (!close.isEmpty()) {
            // State 1 draws the button raised and 2 sunken; any other value leaves it flat.
            if (m_closeState == 1)
                DrawEdge(p, close.adjusted(0, 0, -1, -1), light, dark);
            else if (m_closeState == 2)
                DrawEdge(p, close.adjusted(0, 0, -1, -1), dark, light);
            DrawCloseGlyph(p, close, m_highlighted ? pal.color(QPalette::HighlightedText) : QColor(0x40, 0x40, 0x40));
        }
    }
}
