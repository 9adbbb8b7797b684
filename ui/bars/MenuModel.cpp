/*
 * Keeps menus as plain trees of commands, separators and popups, so that retexting and fusing work
 * on data instead of live widgets. The widget overloads read a QMenu or QMenuBar into such a tree,
 * change the tree and write it back, reusing the actions the items remember. Separately, menus are
 * routed to a command target, which receives the chosen ids and decides before a popup opens which
 * commands are enabled, visible or checked.
 */
#include "ui/UiServices.h"
#include "ui/bars/MenuModel.h"

#include "ui/frame/CommandTarget.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

namespace {

constexpr unsigned kPopupKeyFlag = 0x80000000u;
constexpr int kMenuTextType = 2;
constexpr int kMaxMenuLevel = 4;  // a level's popup number takes 8 bits of a 32-bit key

// The popup of dest whose caption equals text ignoring case, or -1.
int FindPopup(const CMenuModel& dest, const QString& text)
{
    for (int i = 0; i < dest.Count(); ++i) {
        const CMenuItem& item = dest.Item(i);
        // The whole caption counts, including an ampersand for the shortcut letter, so "&File"
        // does not match "File". Of several equal popups the first is taken.
        if (item.IsPopup() && item.text.compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

CMenuItem Separator()
{
    CMenuItem item;
    item.kind = CMenuItem::Kind::Separator;
    return item;
}

}  // namespace

CMenuModel::CMenuModel() = default;
CMenuModel::~CMenuModel() = default;
CMenuModel::CMenuModel(CMenuModel&&) noexcept = default;
CMenuModel& CMenuModel::operator=(CMenuModel&&) noexcept = default;

void CMenuModel::AddCommand(unsigned id, const QString& text)
{
    CMenuItem item;
    item.id = id;
    item.text = text;
    m_items.push_back(std::move(item));
}

void CMenuModel::AddSeparator()
{
    m_items.push_back(Separator());
}

CMenuModel& CMenuModel::AddPopup(const QString& text)
{
    CMenuItem item;
    item.kind = CMenuItem::Kind::Popup;
    item.text = text;
    item.sub = std::make_unique<CMenuModel>();
    m_items.push_back(std::move(item));
    // The submenu lives on the heap, so the reference stays good while m_items grows, but it ends
    // with its item.
    return *m_items.back().sub;
}

void CMenuModel::Insert(int position, CMenuItem item)
{
    position = std::clamp(position, 0, Count());
    m_items.insert(m_items.begin() + position, std::move(item));
}

CMenuItem CMenuModel::Take(int position)
{
    // The position must be valid, as it is not checked; later items move up by one.
    CMenuItem item = std::move(m_items[size_t(position)]);
    m_items.erase(m_items.begin() + position);
    return item;
}

// A command's key is its id, while a popup's key is built from its position on each level.
// Submenus are visited before the popup that holds them.
void ForEachMenuTextKey(CMenuModel& menu, const std::function<void(CMenuItem& item, unsigned key)>& visit,
                        unsigned idBase, int level)
{
    // At level 4 the shift below would be 32 bits, which is undefined for a 32-bit value.
    if (level >= kMaxMenuLevel)
        return;
    unsigned popupNumber = 1;
    for (CMenuItem& item : menu.Items()) {
        // A separator has no text to take; giving it one would turn it into an item.
        if (item.kind == CMenuItem::Kind::Separator)
            continue;
        unsigned key = item.id;
        if (item.IsPopup()) {
            // Popups are numbered from 1, without counting commands or separators. With idBase 0,
            // the second popup of the top level gets 0x80000002, and the third popup inside it
            // adds 3 << 8 for 0x80000302. A number above 255 would run into the bits of the next
            // level.
            const unsigned levelBits = popupNumber << (8 * level);
            key = kPopupKeyFlag | levelBits | idBase;
            if (item.sub)
                ForEachMenuTextKey(*item.sub, visit, levelBits | idBase, level + 1);
            ++popupNumber;
        }
        visit(item, key);
    }
}

void HarbixChangeMenu(CMenuModel* menu, unsigned section, unsigned idBase, int level)
{
    if (!menu)
        return;
    ForEachMenuTextKey(
        *menu,
        [section](CMenuItem& item, unsigned key) {
            QString text;
            // Items without a text in the section keep the one they have.
            if (UiGetString(kMenuTextType, section, key, text))
                item.text = text;
        },
        idBase, level);
}

// Moves the items of src from first up to the last skipLast ones into dest. Popups whose caption
// dest already has are merged into that popup; the rest are inserted at pos. Bit 1 of flags puts a
// separator before the inserted items and bit 2 one after them.
void HarbixFuseMenu(CMenuModel* dest, CMenuModel* src, int pos, unsigned flags, int first, int skipLast)
{
    if (!dest || !src)
        return;
    first = std::max(first, 0);
    for (int i = first; i < src->Count() - skipLast;) {
        CMenuItem& item = src->Item(i);
        const int match = item.IsPopup() && !item.text.isEmpty() ? FindPopup(*dest, item.text) : -1;
        if (match < 0) {
            ++i;
            continue;
        }
        // The merge appends all of the popup's items after a separator. Then the emptied popup
        // leaves src, and i stays because the next item has moved into its place.
        HarbixFuseMenu(dest->Item(match).sub.get(), item.sub.get(), -1, 1, 0, 0);
        src->Remove(i);
    }
    // A negative or too large pos means the end of dest.
    int insert = pos < 0 ? dest->Count() : std::min(pos, dest->Count());
    if (flags & 1)
        dest->Insert(insert++, Separator());
    // Each Take shortens src, so first stays put while the end comes closer. With 5 items, first 1
    // and skipLast 1, three items move and the old items 0 and 4 remain.
    while (first < src->Count() - skipLast)
        dest->Insert(insert++, src->Take(first));
    if (flags & 2)
        dest->Insert(insert, Separator());
}

CMenuModel MenuModelFromWidget(QWidget* menu)
{
    CMenuModel model;
    if (!menu)
        return model;
    for (QAction* a : menu->actions()) {
        CMenuItem item;
        // Remembering the action lets ApplyMenuModel put back the same object, with its
        // connections, instead of a new one.
        item.action = a;
        item.text = a->text();
        if (a->isSeparator()) {
            item.kind = CMenuItem::Kind::Separator;
        } else if (a->menu()) {
            item.kind = CMenuItem::Kind::Popup;
            item.sub = std::make_unique<CMenuModel>(MenuModelFromWidget(a->menu()));
        } else {
            // Data that is missing or not a number gives id 0.
            item.id = a->data().toUInt();
        }
        model.Items().push_back(std::move(item));
    }
    return model;
}

void ApplyMenuModel(QWidget* menu, CMenuModel& model)
{
    if (!menu)
        return;
    for (QAction* a : menu->actions())
        menu->removeAction(a);
    for (CMenuItem& item : model.Items()) {
        QAction* a = item.action;
        if (!a) {
            a = new QAction(item.text, menu);
            if (item.kind == CMenuItem::Kind::Separator)
                a->setSeparator(true);
            else if (item.kind == CMenuItem::Kind::Command)
                a->setData(item.id);
            item.action = a;
        }
        if (item.IsPopup()) {
            QMenu* sub = a->menu();
            if (!sub) {
                sub = new QMenu(item.text, menu);
                a->setMenu(sub);
            }
            // A popup item must have a submodel here, as the pointer is not checked.
            ApplyMenuModel(sub, *item.sub);
            // The popup now lives in this menu: it must not die with the menu it came from.
            if (sub->parent() != menu)
                sub->setParent(menu, sub->windowFlags());
        }
        // A popup's own menu action belongs to that popup and moves with it, so only other actions
        // get the new parent.
        if (a->parent() != menu && !(a->menu() && a == a->menu()->menuAction()))
            a->setParent(menu);
        if (!a->isSeparator() && a->text() != item.text)
            a->setText(item.text);
        menu->addAction(a);
    }
}

QMenu* BuildQMenu(CMenuModel& model, const QString& title, QWidget* parent)
{
    auto* menu = new QMenu(title, parent);
    ApplyMenuModel(menu, model);
    return menu;
}

void HarbixChangeMenu(QWidget* menu, unsigned section, unsigned idBase, int level)
{
    if (!menu)
        return;
    CMenuModel model = MenuModelFromWidget(menu);
    HarbixChangeMenu(&model, section, idBase, level);
    ApplyMenuModel(menu, model);
}

void HarbixFuseMenu(QWidget* dest, QWidget* src, int pos, unsigned flags, int first, int skipLast)
{
    if (!dest || !src)
        return;
    // Both trees are read before either widget changes. The moved items join dest first, and src
    // is then rebuilt from what its model has left.
    CMenuModel destModel = MenuModelFromWidget(dest);
    CMenuModel srcModel = MenuModelFromWidget(src);
    HarbixFuseMenu(&destModel, &srcModel, pos, flags, first, skipLast);
    ApplyMenuModel(dest, destModel);
    ApplyMenuModel(src, srcModel);
}

// The first target stays: a later call with another one changes nothing. The target is kept as a
// plain pointer and must outlive the menu's use.
void ConnectMenuCommands(QWidget* menuOrBar, CCommandTarget* target)
{
    // A menu rebuilt and routed again must not run its commands twice.
    if (!menuOrBar || !target || menuOrBar->property("korvelMenuRouted").toBool())
        return;
    menuOrBar->setProperty("korvelMenuRouted", true);
    auto run = [target](QAction* a) {
        if (a && !a->isSeparator() && !a->menu() && a->data().isValid())
            target->OnCmdMsg(a->data().toUInt());
    };
    if (auto* bar = qobject_cast<QMenuBar*>(menuOrBar)) {
        // QMenuBar, like QMenu, also reports actions triggered in its submenus, so one connection
        // at the top is enough.
        QObject::connect(bar, &QMenuBar::triggered, bar, run);
        // Popups added later are updated too: each is found when the bar opens it.
        QObject::connect(bar, &QMenuBar::hovered, bar, [target](QAction* a) {
            if (a && a->menu())
                UpdateMenuState(a->menu(), target);
        });
        // Popups that exist now are also refreshed whenever they are about to show, however they
        // were opened.
        for (QAction* a : bar->actions()) {
            if (a->menu())
                QObject::connect(a->menu(), &QMenu::aboutToShow, a->menu(),
                                 [m = a->menu(), target] { UpdateMenuState(m, target); });
        }
    } else if (auto* menu = qobject_cast<QMenu*>(menuOrBar)) {
        QObject::connect(menu, &QMenu::triggered, menu, run);
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, target] { UpdateMenuState(menu, target); });
    }
}

void UpdateMenuState(QMenu* menu, CCommandTarget* target)
{
    if (!menu || !target)
        return;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (QMenu* sub = a->menu()) {
            // Only the contents of a popup are updated; its own entry keeps its state.
            UpdateMenuState(sub, target);
            continue;
        }
        // An action without data carries no command id and is left as it is.
        if (!a->data().isValid())
            continue;
        const unsigned id = a->data().toUInt();
        CCmdUI ui(id);
        if (target->OnUpdateCmdMsg(ui)) {
            a->setVisible(!ui.Removed());
            a->setEnabled(ui.Enabled() != 0);
            // Only a handler that set a check makes the action checkable, so plain commands do not
            // become toggles.
            if (ui.CheckSet()) {
                a->setCheckable(true);
                a->setChecked(ui.Checked() != 0);
            }
        } else {
            // Without an update handler, the command is enabled exactly when the target can carry
            // it out; visibility and check stay unchanged.
            a->setEnabled(target->HasCmdHandler(id) != 0);
        }
    }
}

QMenu* CreateDescMenu(int, const tagMenuDesc*)
{
    return nullptr;
}
