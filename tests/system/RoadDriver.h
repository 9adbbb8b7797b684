#pragma once

// The operator's hands for the road test: a copy of the program folder, the simulated devices,
// the program started as main() starts it, answers to the modal windows that come up, and small
// helpers that open sites and work their panes, pages and commands through the framework's own
// classes (the plug-ins keep theirs to themselves, as they do for the shell).

#include "tests/support/ModalAnswer.h"
#include "tests/support/TestPaths.h"
#include "communication/tests/CommTestSupport.h"

#include "shell/app/KorvelApp.h"
#include "shell/app/ShellRuntime.h"
#include "shell/frame/KorvelFrame.h"

#include "core/ProgramFolder.h"
#include "ui/FrameworkMessages.h"
#include "ui/dock/DockPane.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/frame/SubSystem.h"
#include "ui/panes/ListPaneShell.h"
#include "ui/panes/MultiTree.h"
#include "ui/propgrid/PropList.h"
#include "ui/propgrid/Property.h"

#include "tools/ctrlsim/controller/ControllerSim.h"
#include "tools/ctrlsim/controller/DiscoverySim.h"
#include "tools/ctrlsim/face/FaceTerminalSim.h"
#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace road {

// Long enough for any worker of the road on a loaded machine; every wait ends as soon as its
// condition holds.
inline constexpr int kWaitMs = korvtest::kHangMs;

inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs)
{
    return commtest::WaitUntil(done, timeoutMs);
}

// A copy of the built program folder (programs, libraries, plug-ins, language files, pictures),
// without what a run leaves there; the program's folder while it lives.
class ProgramCopy {
public:
    ProgramCopy();
    ~ProgramCopy();
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;

    bool IsValid() const { return m_valid; }
    QString Path() const { return m_dir.path(); }
    QString File(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
    bool m_valid = false;
};

// Hands each modal window to the answer queued for its class; a window nobody expects is noted
// and closed. An answer returns false while the window is not ready yet (it is asked again).
class ModalAnswers {
public:
    using Answer = std::function<bool(QWidget* modal)>;
    ModalAnswers();
    // Queues an answer for the next window of that class (metaObject()->className()).
    void Expect(const char* className, Answer answer);
    // Answers still waiting for their window, and the windows nobody expected.
    QStringList Pending() const;
    QStringList unexpected;

private:
    bool Hand(QWidget* modal);

    std::multimap<QString, Answer> m_answers;
    testsupport::ModalAnswer m_windows;
};

// Chooses `path` in an open or save file dialog; true once the dialog has closed.
using testsupport::ChooseFile;

// The program as main() runs it, with both plug-ins of its folder (the program's folder).
class ProgramRun {
public:
    explicit ProgramRun(const QString& folder);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    CKorvelApp& App() { return *m_app; }
    CKorvelFrame* Frame() const { return m_app->Frame(); }
    // Closes the main window and shuts the program down.
    void ShutDown();

private:
    CShellRuntime m_runtime;
    std::unique_ptr<CKorvelApp> m_app;
    bool m_down = false;
};

// The operator at the frame.
class Operator {
public:
    explicit Operator(ProgramRun& run) : m_run(run) {}

    // Makes the subsystem active (its command, as the Module menu does).
    void Switch(int subsystemId);
    // Opens a site of the active subsystem by its command; the site, after its first load.
    CDockSiteBase* Open(int site);
    CDockSiteBase* Site() const;
    CListPaneShell* List() const;
    CListPageShell* Page() const;
    template <class T>
    T* PaneOf() const
    {
        if (CDockSiteBase* site = Site())
            for (CDockPane* pane : site->Panes())
                if (auto* found = dynamic_cast<T*>(pane))
                    return found;
        return nullptr;
    }
    // A pane whose class name is given.
    CDockPane* PaneNamed(const char* className) const;

    // Runs a command on a target as its button does, when the button is enabled; false otherwise.
    static bool Command(CCommandTarget* target, unsigned id);
    // The list pane's command, then a wait until its worker is done.
    bool ListCommand(unsigned id);
    bool WaitIdle() const;

    // Selects the list's items with these texts in a column (all others cleared), as clicks do.
    void Select(const QStringList& names, int column = 0);
    QStringList ItemTexts() const;
    // Page rows: typed text, a chosen option, a check.
    void Type(int rowId, const QString& text);
    void Choose(int rowId, uint32_t data);
    CProperty* Row(int rowId) const;
    // Saves the page (its Save button) and waits for the worker.
    bool Save();
    // The report pane's lines.
    QStringList ReportLines() const;

    // Renders the frame to build/test-output/road/name and returns the picture.
    QImage Shot(const QString& name) const;

private:
    ProgramRun& m_run;
};

// How many colours a picture uses (a blank or one-colour picture has one or two).
int ColourCount(const QImage& picture);

// Chooses an option of a page's row as its list does, and tells the page: a list's page, or a
// settings page alone in its site.
void ChooseOption(CDockPropPane& page, int rowId, uint32_t data);

} // namespace road
