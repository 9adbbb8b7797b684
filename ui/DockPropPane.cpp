/*
 * Shows a property list under a small tool bar with group, sort and save buttons. Button clicks
 * run the pane's handlers, which switch the order of the list or save. Edits in the list come back
 * through OnPropertyModified and set the modified flag, which UpdateCommandUI turns into the state
 * of the save button. OnCreate builds both children, so the functions that can run earlier test
 * them for null.
 */
#include "ui/DockPropPane.h"

#include "core/Language.h"
#include "ui/Picture.h"

#include <QAction>
#include <QPixmap>
#include <QToolBar>

// ---- tool bar ----

CPropPaneBar::CPropPaneBar(QWidget* parent) : m_bar(new QToolBar(parent))
{
    m_bar->setIconSize(QSize(kButtonWidth - 7, kButtonHeight - 6));
    m_bar->setMovable(false);
}

QWidget* CPropPaneBar::Widget() const
{
    return m_bar;
}

void CPropPaneBar::AddButton(int imageX, int imageY, unsigned id, bool check, std::function<void()> onClick)
{
    QAction* action = m_bar->addAction(QString());
    const QImage& skin = g_picture.Image();
    // A cell that reaches past the right or bottom edge of the picture gets no icon, rather than
    // one with empty parts.
    if (!skin.isNull() && imageX + kButtonWidth <= skin.width() && imageY + kButtonHeight <= skin.height())
        action->setIcon(QPixmap::fromImage(skin.copy(imageX, imageY, kButtonWidth, kButtonHeight)));
    // The section is read as the button is added, so it must be set before; -1 means no texts. A
    // button with id 12 takes text 2012.
    if (m_toolTipSection != -1) {
        const QString tip = LangText(1, unsigned(m_toolTipSection), 2000 + id);
        action->setToolTip(tip);
        action->setText(tip);
    }
    // Without a text the button shows its id, so it is never blank.
    if (action->text().isEmpty())
        action->setText(QString::number(id));
    action->setCheckable(check);
    QObject::connect(action, &QAction::triggered, m_bar, [onClick = std::move(onClick)] { onClick(); });
    m_actions.insert(id, action);
}

void CPropPaneBar::AddSeparator()
{
    m_bar->addSeparator();
}

void CPropPaneBar::SetCheck(unsigned id, bool checked)
{
    if (QAction* action = m_actions.value(id))
        action->setChecked(checked);
}

bool CPropPaneBar::IsChecked(unsigned id) const
{
    const QAction* action = m_actions.value(id);
    return action != nullptr && action->isChecked();
}

void CPropPaneBar::EnableButton(unsigned id, bool enable)
{
    // While an operation runs, a request to enable leaves the button disabled, so callers need not
    // check for it.
    if (QAction* action = m_actions.value(id))
        action->setEnabled(enable && !m_opRunning);
}

bool CPropPaneBar::IsButtonEnabled(unsigned id) const
{
    const QAction* action = m_actions.value(id);
    return action != nullptr && action->isEnabled();
}

// ---- pane ----

CDockPropPane::CDockPropPane() = default;

CDockPropPane::~CDockPropPane()
{
    delete m_toolBar;
}

int CDockPropPane::OnCreate()
{
    // A second call must not build the children again.
    if (m_propList != nullptr)
        return 0;
    m_toolBar = new CPropPaneBar(this);
    m_toolBar->SetToolTipSection(kToolTipSection);
    m_toolBar->AddButton(359, 0, kCmdGroup, true, [this] { OnGroup(); });
    m_toolBar->AddButton(382, 0, kCmdSort, true, [this] { OnSort(); });
    m_toolBar->AddSeparator();
    m_toolBar->AddButton(474, 0, kCmdSave, false, [this] { _OnSave(); });
    // Only marks the button: a check set from code does not emit triggered, so OnGroup does not
    // run.
    m_toolBar->SetCheck(kCmdGroup, true);
    m_toolBar->Widget()->show();
    m_propList = new CPropList(this, kPropListId);
    m_propList->SetOwner(this);
    m_propList->show();
    LayoutChildren();
    UpdateCommandUI();
    InitPropList();
    return 0;
}

void CDockPropPane::LayoutChildren()
{
    const QRect area = contentsRect();
    const int cx = std::max(0, area.width());
    const int cy = std::max(0, area.height());
    // In a pane lower than the tool bar, the bar shrinks to the pane and the list gets height 0.
    if (m_toolBar != nullptr)
        m_toolBar->Widget()->setGeometry(area.left(), area.top(), cx, std::min(kToolBarHeight, cy));
    if (m_propList != nullptr)
        m_propList->setGeometry(area.left(), area.top() + kToolBarHeight, cx, std::max(cy - kToolBarHeight, 0));
}

void CDockPropPane::resizeEvent(QResizeEvent* e)
{
    CDockPane::resizeEvent(e);
    LayoutChildren();
}

void CDockPropPane::DisableForOp(int disable)
{
    if (m_propList != nullptr)
        m_propList->setEnabled(disable == 0);
    if (m_toolBar != nullptr)
        m_toolBar->SetOperation(disable != 0);
    // Must follow SetOperation: EnableButton takes the running operation into account, and this
    // pass applies it to each button.
    UpdateCommandUI();
}

int CDockPropPane::OnPropertyModified(int controlId, CProperty* row)
{
    (void)controlId;
    m_modified = row != nullptr && row->IsModified() ? 1 : 0;
    UpdateCommandUI();
    return 0;
}

void CDockPropPane::SetModify()
{
    m_modified = 1;
    UpdateCommandUI();
}

void CDockPropPane::ClearModify()
{
    m_modified = 0;
    UpdateCommandUI();
}

int CDockPropPane::ChangeItem(CMultiTree*, QTreeWidgetItem*)
{
    return 0;
}

void CDockPropPane::OnGroup()
{
    // Qt has already toggled the clicked button here, so the other button tells which mode was on.
    // Clicking Group while grouped finds Sort unchecked, leaves the list alone and only puts the
    // check back.
    if (m_toolBar->IsChecked(kCmdSort))
        m_propList->SetAlphabeticMode(false);
    m_toolBar->SetCheck(kCmdGroup, true);
    m_toolBar->SetCheck(kCmdSort, false);
}

void CDockPropPane::OnSort()
{
    if (m_toolBar->IsChecked(kCmdGroup))
        m_propList->SetAlphabeticMode(true);
    m_toolBar->SetCheck(kCmdSort, true);
    m_toolBar->SetCheck(kCmdGroup, false);
}

void CDockPropPane::UpdateCommandUI()
{
    if (m_toolBar == nullptr)
        return;
    m_toolBar->EnableButton(kCmdGroup, true);
    m_toolBar->EnableButton(kCmdSort, true);
    m_toolBar->EnableButton(kCmdSave, IsModified() != 0);
}
