/*
 * Ties a one-record property page to its worker slot, its site, its help and its context menu. A
 * nonzero m_modifiedMask makes the page count as modified; a settings save works from a copy of
 * the mask, and ClearModify sets it back to zero once the record is written. Whether Save is
 * enabled depends on both the mask and the slot, so the code here refreshes the commands when
 * either of them changes.
 */
#include "access/personnel/frame/SettingsPageBase.h"

#include "access/personnel/frame/WorkerSinks.h"
#include "core/Language.h"
#include "ui/bars/MenuModel.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ContextHelp.h"
#include "ui/panes/ListPaneShell.h"
#include "ui/panes/ReportLog.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

using namespace record_frame;

SettingsPageBase::SettingsPageBase(unsigned helpTopic) : m_helpTopic(helpTopic)
{
    // The commands are refreshed with the site because SaveEnabled also looks at whether the slot
    // is busy.
    m_slot.setSiteDisable([this](int disable) {
        DisableHomeForOp(disable);
        UpdateCommandUI();
    });
}

SettingsPageBase::~SettingsPageBase()
{
    // A settings save captures this in its worker body, so the worker is ended while the members
    // here still exist.
    m_slot.endNow();
}

void SettingsPageBase::OnPaneCreated()
{
    AddUpdate(kCmdSave, [this](CCmdUI& ui) { ui.Enable(SaveEnabled() ? 1 : 0); });
    AddPageCommands();
    // A negative result from OnCreate skips the first refresh of the commands.
    if (OnCreate() < 0)
        return;
    UpdateCommandUI();
}

void SettingsPageBase::ClearModify()
{
    m_modifiedMask = 0;
    UpdateCommandUI();
}

void SettingsPageBase::OnContextHelp(uint32_t propId)
{
    SendContextHelp(this, RowHelpTopic(propId));
}

void SettingsPageBase::Report(const QString& text, uint32_t colour) const
{
    CDockSiteBase* site = HomeSite();
    ReportText(site ? site->ReportPane() : nullptr, text, ColorRef{colour});
}

int SettingsPageBase::StartWorker(std::function<void(StatusSink&)> body)
{
    const int r = StartSiteWorker(m_slot, *this, std::move(body));
    UpdateCommandUI();
    return r;
}

void SettingsPageBase::AddOptions(CProperty* row, const std::vector<std::pair<QString, uint32_t>>& options)
{
    for (const auto& [text, value] : options)
        row->AddOption(text, value);
    row->AllowEdit(false);
    row->SetSortList(false);
}

void SettingsPageBase::ShowOption(CProperty* row, uint32_t value)
{
    // The text is looked up by value among the row's options, so AddOptions has to come first.
    row->SetValue(PropVariant::Bstr(row->GetOptionByData(value)));
    row->SetCurOptionItemData(value);
}

int SettingsPageBase::ContextHelpTopic(const QWidget& target, const QEvent& e) const
{
    return PageHelpTopic(target, e, m_helpTopic);
}

void SettingsPageBase::SetContextMenu(unsigned menuSection, std::vector<std::pair<unsigned, QString>> items)
{
    m_menuSection = menuSection;
    m_menu = std::move(items);
}

QMenu* SettingsPageBase::CreatePopupMenu()
{
    if (m_menu.empty())
        return nullptr;
    auto* menu = new QMenu(this);
    for (const auto& [command, caption] : m_menu)
        menu->addAction(caption)->setData(command);
    HarbixChangeMenu(menu, m_menuSection, 0, 0);
    AttachPopupMenu(menu);
    return menu;
}

void SettingsPageBase::contextMenuEvent(QContextMenuEvent* e)
{
    if (QMenu* menu = CreatePopupMenu()) {
        // exec returns once the menu is closed, so it can be deleted at once; left to its parent,
        // each right click would add a menu that lives as long as the page.
        menu->exec(e->globalPos());
        delete menu;
    }
}
