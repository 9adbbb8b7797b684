/*
 * Builds the shared frame of a paged picker and keeps its page number, page count and page size. A
 * paging command changes the page and calls the derived Load, which can report the result through
 * ShowPage. The constructor only wires this up; the first Load comes from OnInitDialog, when the
 * derived object is complete.
 */
#include "access/personnel/frame/PagedPickerDialog.h"

#include "access/personnel/frame/PagingBar.h"
#include "access/personnel/frame/PagingCommands.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "ui/bars/PageBox.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/dialogs/DlgPrintOption.h"
#include "ui/propgrid/PropList.h"

#include <QPainter>

namespace {

// In dialog units, converted to pixels below; the tool bar height is already in pixels.
constexpr QSize kPickerSize(285, 233);
constexpr int kButtonsSpace = 26; // below the view: separator, OK and Cancel
constexpr int kToolBarHeight = 25;
constexpr int kToolBarId = 20;

} // namespace

PagedPickerDialog::PagedPickerDialog(QWidget* parent, const QString& title,
                                     const record_frame::PageSizeSetting& pageSize,
                                     std::initializer_list<ToolButton> buttons)
    : CDlgBase(parent), m_pageSizeSetting(pageSize)
{
    setWindowTitle(title);
    const QSize size(DluX(kPickerSize.width()), DluY(kPickerSize.height()));
    setFixedSize(size);
    // The property-list layout gives the separator and the buttons; the view takes the list's place.
    CPropList* list = BuildPropListFrame(this, size, size.height() - DluY(kButtonsSpace), m_ok);
    // The hidden list serves only to give its rectangle, from which the frame, bar and view areas
    // are derived.
    m_frameArea = list->geometry();
    list->hide();
    // The bar and the view fill the framed area inside its one-pixel frame.
    const QRect inside = m_frameArea.adjusted(1, 1, -1, -1);
    const QRect barArea(inside.left(), inside.top(), inside.width(), kToolBarHeight);
    // A 400 by 300 frame at (0, 0) leaves 398 by 298 inside, so the view starts at (1, 26) and is
    // 273 high.
    m_viewArea = inside.adjusted(0, kToolBarHeight, 0, 0);

    m_bar = new CExPaneToolBar(this);
    m_bar->SetOwner(this);
    m_bar->Create(this, barArea, kToolBarId);
    for (const ToolButton& button : buttons) {
        m_bar->AddButton(button.picture, 0, button.command, 0);
        m_bar->AddSeparator();
    }
    record_frame::AddPagingButtons(*m_bar);
    m_bar->setGeometry(barArea);
    m_bar->Relayout(barArea.width());

    m_pageSize = m_pageSizeSetting.read();
    // The page members are handed over by reference, so the commands see what ShowPage last set.
    record_frame::AddPagingCommands(*this, *m_bar, m_currentPage, m_totalPages, [this] { Load(); },
                                    [this] { AskPageSize(); });
}

PagedPickerDialog::~PagedPickerDialog() = default;

void PagedPickerDialog::paintEvent(QPaintEvent* event)
{
    CDlgBase::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    // A one-pixel outline is drawn one pixel wider and higher than its rectangle, hence the
    // reduction.
    painter.drawRect(m_frameArea.adjusted(0, 0, -1, -1));
}

void PagedPickerDialog::PlaceView(QWidget* view)
{
    view->setGeometry(m_viewArea);
}

void PagedPickerDialog::GoToPage(int page)
{
    m_currentPage = page;
    Load();
}

void PagedPickerDialog::ShowPage(int page, int pages)
{
    m_currentPage = page;
    m_totalPages = pages;
    page_box::ShowPage(*m_bar, page, pages);
}

void PagedPickerDialog::AskPageSize()
{
    CDlgPageNum dialog(this);
    dialog.m_nPageNum = m_pageSize;
    dialog.m_nMaxPageNum = m_pageSizeSetting.dialogMax;
    if (dialog.exec() == QDialog::Accepted) {
        // The new size applies to this dialog whatever the write returns.
        m_pageSize = dialog.m_nPageNum;
        m_pageSizeSetting.write(m_pageSize);
    }
    // Runs after Cancel as well, so closing the size dialog lists the page again either way.
    Load();
}

#include "moc_PagedPickerDialog.cpp"
