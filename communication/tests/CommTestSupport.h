#pragma once

// Shared pieces of the communication tests: the English texts and skin of the built program
// folder, a system database of the test's own, waits that keep events flowing, and a
// stand-in operator for message boxes.

#include "tests/support/EventWait.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestPaths.h"
#include "core/Language.h"
#include "core/ProgramFolder.h"
#include "core/db/DataBase.h"
#include "communication/SerialChannel.h"
#include "ui/ExMessageBox.h"
#include "ui/skin/Picture.h"
#include "ui/propgrid/PropList.h"
#include "ui/panes/WorkerSlot.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/frame/CommandTarget.h"

#include <Pellogen.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

namespace commtest {

// Every wait of these tests is for a state that is expected to come: it only ends a hang.
inline constexpr int kWaitMs = korvtest::kHangMs;
using korvtest::WaitUntil;

// The English language and the skin of the build; the database in a folder of the test's own.
class ProgramEnvironment {
public:
    ProgramEnvironment()
    {
        SetProgramFolder(TestProgramDir());
        EXPECT_EQ(g_language.Initialize(), 1);
        GetGlobalPicture()->Load(TestProgramDir() + QStringLiteral("/ioskin.dat"));
        SetProgramFolder(m_dir.path());
        CDataBase db;  // the first open creates the system database
        EXPECT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
    }
    ~ProgramEnvironment() { SetProgramFolder(QString()); }

private:
    QTemporaryDir m_dir;
};

// The COM port rates of the serial factory and the protocol library, process-wide: kept when a
// test begins and put back when it ends, so that the next test of the process meets the rates
// as they were.
class KeepPortRates {
public:
    static constexpr int kPorts = 32;  // the library's ports and some the factory alone keeps

    KeepPortRates()
    {
        for (int port = 0; port < kPorts; ++port)
            m_rates[port] = GetSerialFactory()->RateOf(port);
    }
    ~KeepPortRates()
    {
        for (int port = 0; port < kPorts; ++port) {
            GetSerialFactory()->SetRate(port, m_rates[port]);
            QV_CT_ChangeCOMRate(uint32_t(port), uint32_t(m_rates[port]));
        }
    }
    KeepPortRates(const KeepPortRates&) = delete;
    KeepPortRates& operator=(const KeepPortRates&) = delete;

private:
    int m_rates[kPorts] = {};
};

// Types text into the row's in-place editor and confirms it, as the operator does.
inline void TypeInRow(CPropList& grid, CProperty* row, const QString& text)
{
    grid.SetCurSel(row);
    ASSERT_TRUE(grid.EditItem(row, nullptr));
    ASSERT_NE(row->GetEditor(), nullptr);
    row->GetEditor()->SetText(text);
    grid.EndEditItem(true);
}

// Answers the next framework message box with the button at index (0 first, 1 middle, 2 last),
// once ready() holds; records the box's text and the captions of the buttons it offered.
class BoxAnswer {
public:
    explicit BoxAnswer(int button, std::function<bool()> ready = {})
        : m_answer("the message box", testsupport::IsWindowOf<CExMessageBox>,
                   [this, button, ready = std::move(ready)](QWidget* window) {
                       if (ready && !ready())
                           return false;
                       auto* box = dynamic_cast<CExMessageBox*>(window);
                       m_text = box->Text();
                       m_icon = ExMessageBoxIconOf(box->Type());
                       m_buttons.clear();
                       for (int i = 0; i < 3; ++i)
                           if (!box->Button(i)->isHidden())
                               m_buttons << box->Button(i)->text();
                       box->Button(button)->click();
                       return true;
                   })
    {
    }
    const QString& Text() const { return m_text; }
    const QStringList& Buttons() const { return m_buttons; }
    ExMessageBoxIcon Icon() const { return m_icon; }
    int Seen() const { return m_answer.Seen(); }

private:
    QString m_text;
    QStringList m_buttons;
    ExMessageBoxIcon m_icon = ExMessageBoxIcon::None;
    testsupport::ModalAnswer m_answer;
};

// The tool-bar control of a command.
inline QWidget* BarControl(CPaneBarBase& bar, unsigned command)
{
    bar.RunIdleUpdate();
    for (QWidget* control : bar.Controls())
        if (control && ControlId(control) == command)
            return control;
    return nullptr;
}

inline bool ButtonEnabled(CPaneBarBase& bar, unsigned command)
{
    QWidget* button = BarControl(bar, command);
    return button && button->isEnabled();
}

// Clicks the button of a command as the operator does; false when it is missing or disabled (the
// click does nothing).
inline bool ClickButton(CPaneBarBase& bar, unsigned command)
{
    QWidget* button = BarControl(bar, command);
    if (!button || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    return true;
}

// What a Stop question saw of the worker it holds.
template <class State>
struct HeldStop {
    bool held = false;    // the worker waited at its gate while the question was up
    bool ended = false;   // the worker ran to its end under the question
    State atQuestion{};   // state() at the first look once the question shows (the worker is held
                          // from before it shows: at most the item in hand goes on after this)
    State atGate{};       // state() once it waited there (or had ended)
    State beforeAnswer{}; // state() again just before the answer
    QString text;         // the question
};

// The looks of the answer's timer that pass, once the worker waits at its gate, before the answer.
inline constexpr int kHeldLooks = 20;

// The operator's Stop click (`click`, which returns once the question was answered) and the answer
// `button` (0 OK, 2 Cancel) given once `worker` waits at its gate or has ended, and `looks` more
// looks after that; no time counts. `state` reads what the worker moves at both points;
// `whileHeld` runs once while it waits there.
template <class State>
HeldStop<State> AnswerStopWhenHeld(const CPaneWorker& worker, int button, const std::function<State()>& state,
                                   const std::function<void()>& click, int looks = kHeldLooks,
                                   const std::function<void()>& whileHeld = {})
{
    HeldStop<State> seen;
    int after = -1;
    bool looked = false;
    BoxAnswer answer(button, [&] {
        if (!looked) {
            looked = true;
            seen.atQuestion = state();
        }
        if (after < 0) {
            seen.held = worker.WaitingAtGate();
            seen.ended = worker.HasEnded();
            if (!seen.held && !seen.ended)
                return false;
            seen.atGate = state();
            if (seen.held && whileHeld)
                whileHeld();
            after = 0;
        }
        if (after++ < looks)
            return false;
        seen.beforeAnswer = state();
        return true;
    });
    click();
    seen.text = answer.Text();
    return seen;
}

// The worker was held while its Stop question was up: the question asked, the worker waited at its
// gate (it neither ran on nor ended there) and `moved` stayed where it was until the answer.
template <class State>
void ExpectHeldUnderTheQuestion(const HeldStop<State>& seen, const char* moved)
{
    EXPECT_EQ(seen.text, LangText(1, 2, 51));
    EXPECT_TRUE(seen.held) << "the worker ran on under the question";
    EXPECT_FALSE(seen.ended) << "the worker ended under the question";
    EXPECT_EQ(seen.beforeAnswer, seen.atGate) << moved << " moved while the question was up";
}

// Presses Stop (`press`) once `ready` holds, looked at after each signal it watches (a report line,
// rows added): the look is queued while the pane takes what the worker sent, so it comes before
// the worker's next item and Stop lands while the worker is at work.
class StopWhen : public QObject {
public:
    StopWhen(std::function<bool()> ready, std::function<void()> press)
        : m_ready(std::move(ready)), m_press(std::move(press)) {}
    template <class Sender, class Signal>
    void Watch(Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, this, [this] { Look(); });
    }
    bool Pressed() const { return m_pressed; }

private:
    void Look()
    {
        QMetaObject::invokeMethod(this, [this] {
            if (m_pressed || !m_ready())
                return;
            m_pressed = true;
            m_press();
        }, Qt::QueuedConnection);
    }

    std::function<bool()> m_ready;
    std::function<void()> m_press;
    bool m_pressed = false;
};

}  // namespace commtest
