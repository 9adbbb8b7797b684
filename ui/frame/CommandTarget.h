#pragma once

// Commands and their update pass. A command is a number; a target runs it or passes it on
// along its route (the main frame: the current site, then the frame itself). Menus and tool
// bars ask the same route whether a command is enabled, checked or removed, before a menu
// opens and on each idle pass.

#include "core/HarbixApi.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <vector>

class QObject;
class QWidget;

// The state an update handler gives a command.
class HARBIX_API CCmdUI {
public:
    explicit CCmdUI(unsigned commandId) : m_id(commandId) {}
    unsigned Id() const { return m_id; }
    void Enable(int on = 1) { m_enabled = on ? 1 : 0; }
    void SetCheck(int state = 1) { m_checked = state; m_checkSet = 1; }
    // The item leaves its menu (a tool bar control is hidden).
    void Remove() { m_removed = 1; }

    int Enabled() const { return m_enabled; }
    int Checked() const { return m_checked; }
    int CheckSet() const { return m_checkSet; }
    int Removed() const { return m_removed; }

private:
    unsigned m_id;
    int m_enabled = 1;
    int m_checked = 0;
    int m_checkSet = 0;
    int m_removed = 0;
};

class HARBIX_API CCommandTarget {
public:
    using Handler = std::function<void(unsigned id)>;
    using UpdateHandler = std::function<void(CCmdUI& ui)>;

    CCommandTarget() = default;
    virtual ~CCommandTarget();
    CCommandTarget(const CCommandTarget&) = delete;
    CCommandTarget& operator=(const CCommandTarget&) = delete;

    // Runs the command; nonzero when a handler on the route ran. Targets that pass commands on
    // override these three.
    virtual int OnCmdMsg(unsigned id);
    // Lets the update handler on the route set ui; nonzero when there was one.
    virtual int OnUpdateCmdMsg(CCmdUI& ui);
    // Nonzero when the route has a handler for the command.
    virtual int HasCmdHandler(unsigned id);

    void AddCommand(unsigned id, std::function<void()> handler);
    void AddCommandRange(unsigned first, unsigned last, Handler handler);
    void AddUpdate(unsigned id, UpdateHandler handler);
    void AddUpdateRange(unsigned first, unsigned last, UpdateHandler handler);

protected:
    // This target's own handlers, without routing.
    int OwnCommand(unsigned id);
    int OwnUpdate(CCmdUI& ui);
    int OwnHasHandler(unsigned id) const;

private:
    struct Entry {
        unsigned first;
        unsigned last;
        Handler command;
        UpdateHandler update;
    };
    std::vector<Entry> m_commands;
    std::vector<Entry> m_updates;
};

// Control ids of child windows (tool bar buttons, edit boxes, site and pane windows).
HARBIX_API void SetControlId(QWidget* control, unsigned id);
HARBIX_API unsigned ControlId(const QWidget* control);

// A child sends its command to the first command target among its ancestors (the owner, or
// the parent when it has none). Nonzero when a handler ran.
HARBIX_API CCommandTarget* FindCommandOwner(const QWidget* from);
HARBIX_API int SendCommandToOwner(const QWidget* from, unsigned id);

// How the update pass treats a control whose command has no update handler on the route.
enum class NoHandlerRule {
    Keep,                  // leave it as it is
    EnableIfCommandExists, // a button is enabled exactly when the route handles its command
    Disable,               // a button is disabled, a check button enabled
};

// The outcome of asking the route about one control.
struct HARBIX_API ControlUpdate {
    int enabled = -1;  // -1: unchanged
    int checked = -1;  // -1: unchanged
    int removed = 0;
};

// One control's state from the route. While an operation runs (opFlag) every control but
// the allowed command is disabled without asking anyone. Controls that are not buttons are
// never disabled for lack of a handler.
HARBIX_API ControlUpdate DecideControlUpdate(CCommandTarget* target, unsigned id, bool isButton, bool isCheckBox,
                                             NoHandlerRule rule, int opFlag, unsigned allowedCommand);

// Runs the update pass over a bar's controls (nullptr entries are separators).
HARBIX_API void UpdateCommandControls(const QList<QWidget*>& controls, CCommandTarget* target, NoHandlerRule rule,
                                      int opFlag, unsigned allowedCommand);

// The idle update: registered passes run on a short timer while the program is idle, and at
// once through RunNow (tests, and after a command changed state).
class HARBIX_API CIdleUpdate {
public:
    static constexpr int kIdleIntervalMs = 200;
    // The pass runs until owner is destroyed.
    static void Register(QObject* owner, std::function<void()> pass);
    static void Unregister(QObject* owner);
    static void RunNow();
};
