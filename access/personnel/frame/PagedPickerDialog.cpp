#include "access/personnel/frame/PagedPickerDialog.h"

#include "access/personnel/frame/PagingBar.h"
#include "access/personnel/frame/PagingCommands.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "ui/bars/PageBox.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/dialogs/DlgPrintOption.h"
#include "ui/propgrid/PropList.h"

namespace {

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
    const QRect area = list->geometry();
    list->hide();
    m_viewArea = area.adjusted(1, kToolBarHeight + 1, -1, -1);

    m_bar = new CExPaneToolBar(this);
    m_bar->SetOwner(this);
    m_bar->Create(this, QRect(area.left(), area.top(), area.width(), kToolBarHeight), kToolBarId);
    for (const ToolButton& button : buttons) {
        m_bar->AddButton(button.picture, 0, button.command, 0);
        m_bar->AddSeparator();
    }
    record_frame::AddPagingButtons(*m_bar);
    m_bar->setGeometry(area.left(), area.top(), area.width(), kToolBarHeight);
    m_bar->Relayout(area.width());

    m_pageSize = m_pageSizeSetting.read();
    record_frame::AddPagingCommands(*this, *m_bar, m_currentPage, m_totalPages, [this] { Load(); },
                                    [this] { AskPageSize(); });
}

PagedPickerDialog::~PagedPickerDialog() = default;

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
        m_pageSize = dialog.m_nPageNum;
        m_pageSizeSetting.write(m_pageSize);
    }
    Load();
}

#include "moc_PagedPickerDialog.cpp"
