/*
 * Keeps each target's command and update handlers as id ranges and finds the one for a given
 * number by scanning them in order of registration. The base virtuals look only at the target's
 * own lists; a target with a route overrides them and falls back on the Own functions.
 * UpdateCommandControls reads the id stored on each control, lets DecideControlUpdate ask the
 * target, and applies the enabled and checked parts of the answer. A shared list of idle passes is
 * run by one timer on the application object, and by direct calls of RunNow.
 */
#include "ui/frame/CommandTarget.h"

#include "ui/bars/ExButton.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {

const char* const kControlIdProperty = "controlId";  // the docking engine tags site windows so too

}  // namespace

CCommandTarget::~CCommandTarget() = default;

int CCommandTarget::OnCmdMsg(unsigned id)
{
    return OwnCommand(id);
}

int CCommandTarget::OnUpdateCmdMsg(CCmdUI& ui)
{
    return OwnUpdate(ui);
}

int CCommandTarget::HasCmdHandler(unsigned id)
{
    return OwnHasHandler(id);
}

void CCommandTarget::AddCommand(unsigned id, std::function<void()> handler)
{
    m_commands.push_back({id, id, [h = std::move(handler)](unsigned) { h(); }, {}});
}

void CCommandTarget::AddCommandRange(unsigned first, unsigned last, Handler handler)
{
    m_commands.push_back({first, last, std::move(handler), {}});
}

void CCommandTarget::AddUpdate(unsigned id, UpdateHandler handler)
{
    m_updates.push_back({id, id, {}, std::move(handler)});
}

void CCommandTarget::AddUpdateRange(unsigned first, unsigned last, UpdateHandler handler)
{
    m_updates.push_back({first, last, {}, std::move(handler)});
}

int CCommandTarget::OwnCommand(unsigned id)
{
    // The first matching entry wins: with 100 to 200 registered before 150, command 150 runs the
    // range's handler and the later entry is not reached.
    for (const Entry& e : m_commands) {
        if (id >= e.first && id <= e.last) {
            // A copy: the handler may add or remove handlers of this target.
            const Handler h = e.command;
            h(id);
            // Leaving at once matters: the handler may have grown the list, and then the loop's
            // iterators are no longer valid.
            return 1;
        }
    }
    return 0;
}

int CCommandTarget::OwnUpdate(CCmdUI& ui)
{
    for (const Entry& e : m_updates) {
        if (ui.Id() >= e.first && ui.Id() <= e.last) {
            const UpdateHandler h = e.update;
            h(ui);
            return 1;
        }
    }
    return 0;
}

int CCommandTarget::OwnHasHandler(unsigned id) const
{
    // Only command entries count; an update handler alone does not make a command exist.
    return std::any_of(m_commands.begin(), m_commands.end(),
                       [id](const Entry& e) { return id >= e.first && id <= e.last; })
        ? 1
        : 0;
}

void SetControlId(QWidget* control, unsigned id)
{
    if (control)
        control->setProperty(kControlIdProperty, id);
}

unsigned ControlId(const QWidget* control)
{
    return control ? control->property(kControlIdProperty).toUInt() : 0;
}

CCommandTarget* FindCommandOwner(const QWidget* from)
{
    // The search begins at the parent, so a widget that is itself a target does not find itself.
    // CCommandTarget is no QObject, hence dynamic_cast.
    for (QWidget* w = from ? from->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* target = dynamic_cast<CCommandTarget*>(w))
            return target;
    }
    return nullptr;
}

int SendCommandToOwner(const QWidget* from, unsigned id)
{
    CCommandTarget* owner = FindCommandOwner(from);
    return owner ? owner->OnCmdMsg(id) : 0;
}

ControlUpdate DecideControlUpdate(CCommandTarget* target, unsigned id, bool isButton, bool isCheckBox,
                                  NoHandlerRule rule, int opFlag, unsigned allowedCommand)
{
    ControlUpdate out;
    if (opFlag && id != allowedCommand) {
        out.enabled = 0;
        return out;
    }
    CCmdUI ui(id);
    // A handler that ran counts as an answer even if it set nothing: CCmdUI starts enabled, so the
    // control becomes enabled. checked stays -1 unless SetCheck was called.
    if (target && target->OnUpdateCmdMsg(ui)) {
        out.enabled = ui.Enabled();
        if (ui.CheckSet())
            out.checked = ui.Checked();
        out.removed = ui.Removed();
        return out;
    }
    if (!isButton)
        return out;
    switch (rule) {
    case NoHandlerRule::Keep: break;
    case NoHandlerRule::EnableIfCommandExists: out.enabled = target && target->HasCmdHandler(id) ? 1 : 0; break;
    case NoHandlerRule::Disable:
        // Check buttons stay usable: their state is their own.
        out.enabled = isCheckBox ? 1 : 0;
        break;
    }
    return out;
}

void UpdateCommandControls(const QList<QWidget*>& controls, CCommandTarget* target, NoHandlerRule rule, int opFlag,
                           unsigned allowedCommand)
{
    for (QWidget* w : controls) {
        if (!w)
            continue;
        auto* exButton = qobject_cast<CExButton*>(w);
        auto* button = qobject_cast<QAbstractButton*>(w);
        const bool isButton = exButton || button;
        const bool isCheckBox = (button && button->isCheckable()) || (exButton && exButton->IsCheckButton());
        const ControlUpdate u =
            DecideControlUpdate(target, ControlId(w), isButton, isCheckBox, rule, opFlag, allowedCommand);
        if (u.enabled >= 0 && w->isEnabled() != (u.enabled != 0))
            w->setEnabled(u.enabled != 0);
        if (u.checked >= 0) {
            // SetCheck receives the number as given, so a state of 2 is passed on as 2; a plain
            // button knows only on and off.
            if (exButton)
                exButton->SetCheck(u.checked);
            else if (button && button->isCheckable())
                button->setChecked(u.checked != 0);
        }
    }
}

namespace {

struct IdlePass {
    QPointer<QObject> owner;
    std::function<void()> pass;
};

std::vector<IdlePass>& IdlePasses()
{
    static std::vector<IdlePass> passes;
    return passes;
}

void EnsureIdleTimer()
{
    static QPointer<QTimer> timer;
    // Without an application object no timer can start; the next Register tries again. The timer
    // dies with the application, which clears the guarded pointer.
    if (timer || !QCoreApplication::instance())
        return;
    timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(CIdleUpdate::kIdleIntervalMs);
    QObject::connect(timer, &QTimer::timeout, [] { CIdleUpdate::RunNow(); });
    timer->start();
}

}  // namespace

void CIdleUpdate::Register(QObject* owner, std::function<void()> pass)
{
    if (!owner)
        return;
    // One pass per owner: registering again replaces the earlier one.
    Unregister(owner);
    IdlePasses().push_back({owner, std::move(pass)});
    QObject::connect(owner, &QObject::destroyed, [owner] { Unregister(owner); });
    EnsureIdleTimer();
}

void CIdleUpdate::Unregister(QObject* owner)
{
    auto& passes = IdlePasses();
    // When destroyed is emitted the guarded pointers to the owner are already null, so the isNull
    // test is what removes its entry.
    passes.erase(std::remove_if(passes.begin(), passes.end(),
                                [owner](const IdlePass& p) { return p.owner.isNull() || p.owner == owner; }),
                 passes.end());
}

void CIdleUpdate::RunNow()
{
    // A pass may create or destroy bars: run over a copy of the owners still alive.
    const std::vector<IdlePass> passes = IdlePasses();
    for (const IdlePass& p : passes) {
        if (p.owner)
            p.pass();
    }
}
