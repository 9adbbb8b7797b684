#pragma once

// Menus as plain data, and the two menu helpers of the framework: re-texting a menu from the
// language tables and fusing one menu into another. The Qt forms work on QMenu and QMenuBar
// (their actions carry the command id in QAction::data()) through the same model, moving the
// QAction objects themselves so that their connections stay.

#include "core/HarbixApi.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QWidget;
class CCommandTarget;

class CMenuModel;

struct HARBIX_API CMenuItem {
    enum class Kind { Command, Popup, Separator };

    Kind kind = Kind::Command;
    unsigned id = 0;  // command id; popups and separators have none
    QString text;
    std::unique_ptr<CMenuModel> sub;  // popups only
    QAction* action = nullptr;        // the Qt action the item came from, if any

    bool IsPopup() const { return kind == Kind::Popup; }
};

class HARBIX_API CMenuModel {
public:
    CMenuModel();
    ~CMenuModel();
    CMenuModel(CMenuModel&&) noexcept;
    CMenuModel& operator=(CMenuModel&&) noexcept;

    void AddCommand(unsigned id, const QString& text);
    void AddSeparator();
    // The new popup's own menu.
    CMenuModel& AddPopup(const QString& text);

    int Count() const { return int(m_items.size()); }
    CMenuItem& Item(int position) { return m_items[size_t(position)]; }
    const CMenuItem& Item(int position) const { return m_items[size_t(position)]; }
    void Insert(int position, CMenuItem item);
    CMenuItem Take(int position);
    void Remove(int position) { Take(position); }
    std::vector<CMenuItem>& Items() { return m_items; }
    const std::vector<CMenuItem>& Items() const { return m_items; }

private:
    std::vector<CMenuItem> m_items;
};

// Calls visit for every command and popup of menu, at every level, with the key of its text
// (2, section, key): a command's key is its id; the n-th popup of a level (from 1) has the key
// 0x80000000 | (n << 8·level) | idBase and its own items are visited with idBase
// (n << 8·level) | idBase one level deeper. Separators have no key and are not visited.
HARBIX_API void ForEachMenuTextKey(CMenuModel& menu, const std::function<void(CMenuItem& item, unsigned key)>& visit,
                                   unsigned idBase = 0, int level = 0);

// Gives every item its text (2, section, key) where the language has one, by the keys of
// ForEachMenuTextKey. Callers pass idBase 0 and level 0.
HARBIX_API void HarbixChangeMenu(CMenuModel* menu, unsigned section, unsigned idBase, int level);
HARBIX_API void HarbixChangeMenu(QWidget* menu, unsigned section, unsigned idBase, int level);

// Moves the items of src from first up to (count − skipLast) into dest at pos (−1: the end).
// A popup of src whose caption matches a popup of dest (ignoring case) is fused into that
// popup instead. Flags bit 0: a separator before the moved items; bit 1: one after them.
HARBIX_API void HarbixFuseMenu(CMenuModel* dest, CMenuModel* src, int pos, unsigned flags, int first, int skipLast);
HARBIX_API void HarbixFuseMenu(QWidget* dest, QWidget* src, int pos, unsigned flags, int first, int skipLast);

// The model of a QMenu or QMenuBar, and the widget rebuilt from a model (reusing the items'
// actions, creating new ones for items without).
HARBIX_API CMenuModel MenuModelFromWidget(QWidget* menu);
HARBIX_API void ApplyMenuModel(QWidget* menu, CMenuModel& model);
// A new QMenu built from a model.
HARBIX_API QMenu* BuildQMenu(CMenuModel& model, const QString& title, QWidget* parent = nullptr);

// Chosen items run their command through target; before a menu opens, its items take their
// state from target's update route (an item without update handler is enabled exactly when
// the route handles its command; a removed item is hidden).
HARBIX_API void ConnectMenuCommands(QWidget* menuOrBar, CCommandTarget* target);
HARBIX_API void UpdateMenuState(QMenu* menu, CCommandTarget* target);

// One entry of a menu description: kind nonzero is a separator; expert-only entries are
// skipped outside expert mode. The last two fields are not used.
struct tagMenuDesc {
    int kind;
    int expertOnly;
    int unused1;
    int unused2;
};
// Builds no command items: always returns nullptr (no caller relies on a menu from it).
HARBIX_API QMenu* CreateDescMenu(int count, const tagMenuDesc* descs);
