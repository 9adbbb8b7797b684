/*
 * Draws the photo of a single shown employee beside the grid, and opens a context menu whose
 * commands run on the page. The strip keeps no state of its own: painting and the menu both ask
 * the page for the shown count, the busy state, the path, the picture and the modified mask. A
 * change on the page therefore shows only once the strip is painted again.
 */
#include "access/personnel/employee/EmployeePhotoStrip.h"

#include "access/personnel/employee/EmployeePage.h"
#include "core/Language.h"
#include "ui/UiServices.h"
#include "ui/skin/Picture.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

namespace {
constexpr unsigned kNoPhotoText = 50;
constexpr unsigned kPhotoMissingText = 51;
} // namespace

EmployeePhotoStrip::EmployeePhotoStrip(CAcDockEmployeeProp& page) : QWidget(&page), m_page(page)
{
    // Tells Qt not to erase the background before a paint, so paintEvent must cover the whole
    // widget itself; its first fillRect over rect() does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect EmployeePhotoStrip::PhotoArea() const
{
    // Starts at x 1 because column 0 belongs to the dark separator line that paintEvent draws.
    return QRect(1, 0, CAcDockEmployeeProp::kPhotoWidth, CAcDockEmployeeProp::kPhotoHeight);
}

bool EmployeePhotoStrip::MenuOffered(const QPoint& at) const
{
    return m_page.ShownCount() == 1 && !m_page.Busy() && PhotoArea().contains(at);
}

void EmployeePhotoStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    const QRect area = PhotoArea();
    painter.fillRect(rect(), colours.color(QPalette::Button));
    painter.setPen(colours.color(QPalette::Dark));
    painter.drawLine(0, 0, 0, height());
    painter.drawLine(1, area.bottom() + 1, width(), area.bottom() + 1);
    if (m_page.ShownCount() != 1 || m_page.Busy()) {
        painter.fillRect(area, colours.color(m_page.Busy() ? QPalette::Button : QPalette::Base));
        return;
    }
    const unsigned text = m_page.PhotoPath().isEmpty() ? kNoPhotoText : kPhotoMissingText;
    DrawPictureOrText(painter, area, m_page.m_picture, LangText(1, CAcDockEmployeeProp::kSection, text), colours);
    if (m_page.ModifiedMask() & (uint64_t(1) << employee_page::Prop::Photo)) {
        painter.setPen(Qt::black);
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so the size
        // is cut by one to keep the frame inside the photo area.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
    }
}

void EmployeePhotoStrip::contextMenuEvent(QContextMenuEvent* e)
{
    if (!MenuOffered(e->pos()))
        return;
    QMenu menu(this);
    for (const auto& [command, caption] : CAcDockEmployeeProp::kPhotoMenu) {
        QAction* action =
            menu.addAction(LangText(2, CAcDockEmployeeProp::kPhotoMenuSection, command, QString::fromLatin1(caption)));
        // The page's own update handler decides whether the entry is enabled, so the menu needs no
        // copy of those rules.
        CCmdUI ui(command);
        m_page.OnUpdateCmdMsg(ui);
        action->setEnabled(ui.Enabled() != 0);
        connect(action, &QAction::triggered, this, [this, id = command] { m_page.OnCmdMsg(id); });
    }
    menu.exec(e->globalPos());
}

#include "moc_EmployeePhotoStrip.cpp"
