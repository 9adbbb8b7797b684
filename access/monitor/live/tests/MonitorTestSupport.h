#pragma once

// The English texts of the build, loaded once for the tests that read what the operator sees.

#include "tests/support/EventWait.h"
#include "tests/support/LinkCutter.h"
#include "tests/support/MouseSequence.h"
#include "tests/support/TestPaths.h"
#include "access/service/AcServer.h"
#include "access/service/DataService.h"
#include "access/service/tests/ServiceTestSupport.h"
#include "communication/tests/CommTestSupport.h"
#include "core/Language.h"
#include "core/ProgramFolder.h"
#include "core/User.h"
#include "core/db/DataBase.h"
#include "ui/panes/ReportLog.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

namespace monitor_test {

// The bound of a wait: the tests' one hang limit.
inline constexpr int kHangMs = korvtest::kHangMs;

// Serves events until done holds; false only when it never does (a hang).
inline bool WaitFor(const std::function<bool()>& done)
{
    return korvtest::WaitUntil(done);
}

inline constexpr quint32 kTypeVN610 = 0x10222; // D family, network
inline constexpr quint32 kTypeQN610 = 0x10122; // M family, network

inline void LoadEnglish()
{
    if (g_language.GetLanguageCount() != 0)
        return;
    const QString previous = ProgramFolder();
    SetProgramFolder(TestProgramDir());
    g_language.Initialize();
    SetProgramFolder(previous);
}

// Report lines that carry a time stamp and nothing after it.
inline int BlankReportLines(const CReportLog& log)
{
    int blank = 0;
    for (int i = 0; i < log.LineCount(); ++i) {
        const QString line = log.Line(i);
        blank += !line.isEmpty() && line.section(QStringLiteral(" : "), 1).isEmpty();
    }
    return blank;
}

// The operator's rights as they were, put back when the test's scope ends.
struct KeptRights {
    QString saved = g_user.m_strRight;
    KeptRights() = default;
    KeptRights(const KeptRights&) = delete;
    KeptRights& operator=(const KeptRights&) = delete;
    ~KeptRights() { g_user.m_strRight = saved; }
};

// The stored name of a door (empty when it cannot be read).
inline QString StoredDoorName(int ctrlId, int ordinal)
{
    CDataBase db;
    if (OpenServiceDatabase(db) < 0
        || db.Query(QStringLiteral("SELECT DoorName FROM Door WHERE CtrlID = ? AND Ordinal = ?"), {ctrlId, ordinal}) < 0
        || !db.HasData())
        return QString();
    return db.GetField(0).toString();
}

// A controller reached on another TCP port from now on (a route to it): 0, or the error.
inline int StoreTcpPort(int ctrlId, uint16_t port)
{
    CDataBase db;
    const int r = OpenServiceDatabase(db);
    return r < 0 ? r : db.Excute(QStringLiteral("UPDATE Controller SET CommData2 = ? WHERE CtrlID = ?"), {port, ctrlId});
}

// The report's red lines, the newest first.
inline QStringList FailureLines(const CReportLog& log)
{
    QStringList lines;
    for (int i = 0; i < log.LineCount(); ++i)
        if (log.LineColor(i) == kReportFailure)
            lines << log.Line(i);
    return lines;
}

// The rows of a table view whose text cannot be told from its background, as the view paints
// them now: in a cell that holds text, no pixel differs from the cell's commonest colour (its
// background) by kReadableLightness in lightness.
inline constexpr int kReadableLightness = 90;
inline std::vector<int> UnreadableRows(QTableView& view)
{
    QApplication::processEvents();
    const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto lightness = [](QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; };
    std::vector<int> unreadable;
    const QAbstractItemModel* model = view.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        bool readable = true;
        for (int column = 0; column < model->columnCount() && readable; ++column) {
            const QModelIndex index = model->index(row, column);
            const QRect cell = view.visualRect(index).adjusted(2, 2, -2, -2) & shot.rect();
            if (view.isColumnHidden(column) || cell.width() < 8 || index.data().toString().isEmpty())
                continue;
            QHash<QRgb, int> counts;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    ++counts[shot.pixel(x, y)];
            QRgb background = 0;
            int most = -1;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                if (it.value() > most) {
                    most = it.value();
                    background = it.key();
                }
            int contrast = 0;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                contrast = std::max(contrast, std::abs(lightness(it.key()) - lightness(background)));
            readable = contrast >= kReadableLightness;
        }
        if (!readable)
            unreadable.push_back(row);
    }
    return unreadable;
}

// A palette of a dark desktop theme: light text on dark bases.
inline QPalette DarkPalette()
{
    QPalette dark;
    for (const auto& [role, colour] : {std::pair{QPalette::Window, QColor(0x30, 0x30, 0x30)},
                                       std::pair{QPalette::Base, QColor(0x20, 0x20, 0x20)},
                                       std::pair{QPalette::AlternateBase, QColor(0x28, 0x28, 0x28)},
                                       std::pair{QPalette::Button, QColor(0x38, 0x38, 0x38)},
                                       std::pair{QPalette::Text, QColor(0xEE, 0xEE, 0xEE)},
                                       std::pair{QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE)},
                                       std::pair{QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE)}})
        dark.setColor(role, colour);
    return dark;
}

// A shown button of a box by its text (null: none).
inline QPushButton* ButtonOf(QWidget* box, const QString& text)
{
    if (!box)
        return nullptr;
    for (QPushButton* button : box->findChildren<QPushButton*>())
        if (button->isVisible() && button->text().remove(u'&') == text)
            return button;
    return nullptr;
}

// A left click in the middle of a widget, as the mouse gives it.
inline void Click(QWidget* target)
{
    ASSERT_NE(target, nullptr);
    SendMouseSteps(target, MouseClick(Qt::LeftButton, target->rect().center()));
}

// A loopback route to a device port whose next exchange the test holds: from the first byte a
// client sends after HoldNext, nothing passes either way until LetGo.
class HeldRoute {
public:
    explicit HeldRoute(uint16_t devicePort) : m_route(devicePort) {}
    ~HeldRoute() { LetGo(); } // before the route's thread is joined
    HeldRoute(const HeldRoute&) = delete;
    HeldRoute& operator=(const HeldRoute&) = delete;

    uint16_t Port() const { return m_route.Port(); }
    void HoldNext()
    {
        {
            std::lock_guard lock(m_mutex);
            m_holding = true;
            m_held = false;
        }
        m_route.Arm(linktest::LinkCutter::Fault::Call, 0, [this] {
            std::unique_lock lock(m_mutex);
            m_held = true;
            m_free.wait(lock, [this] { return !m_holding; });
        });
    }
    // The bytes are held now.
    bool Held() const
    {
        std::lock_guard lock(m_mutex);
        return m_held && m_holding;
    }
    void LetGo()
    {
        {
            std::lock_guard lock(m_mutex);
            m_holding = false;
        }
        m_free.notify_all();
    }

private:
    linktest::LinkCutter m_route;
    mutable std::mutex m_mutex;
    std::condition_variable m_free;
    bool m_holding = false;
    bool m_held = false;
};

// The monitor's row of a stored controller, as the device list reads it (empty when it has none).
inline CMonitorDevice MonitorDeviceOf(CAcServer& server, int ctrlId)
{
    std::vector<CMonitorDevice> all;
    server.MonitorDeviceList(&access_test::CollectInto<CMonitorDevice>, &all);
    for (const CMonitorDevice& d : all)
        if (d.CtrlID == ctrlId)
            return d;
    return {};
}

} // namespace monitor_test
