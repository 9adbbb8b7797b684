#include "communication/PortRates.h"

#include "communication/NetDeviceRules.h"
#include "communication/SerialChannel.h"
#include "core/CodePage.h"
#include "core/VersionControl.h"
#include "core/db/DataBase.h"

#include <Pellogen.h>

#include <QSettings>
#include <atomic>

namespace {

const QString kSystemDatabase = QStringLiteral("Property2.mdb");

// The rate in Communication's table and the protocol library; the library refuses ports from
// 20 and rates other than 9600 and 19200, which leaves its own default in place.
void HandOnRate(int port, int rate)
{
    GetSerialFactory()->SetRate(port, rate);
    QV_CT_ChangeCOMRate(uint32_t(port), uint32_t(rate));
}

void LoadDevicePaths()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("SerialDevices"));
    for (int port = 0; port < kCommPortCount; ++port) {
        const QString path = settings.value(QStringLiteral("COM%1").arg(port + 1)).toString();
        if (!path.isEmpty())
            SetSerialDevicePath(port, path);
    }
}

// The LAN searches go to the broadcast address unless the setting "LanDiscovery/Target" names
// another (a simulator on this machine).
void LoadDiscoveryTarget()
{
    QSettings settings;
    uint32_t address = 0;
    uint16_t port = 0;
    if (DiscoveryTargetOf(settings.value(QStringLiteral("LanDiscovery/Target")).toString(), address, port))
        Pellogen_SetDiscoveryTarget(address, port);
}

}  // namespace

int InitCommunication()
{
    static std::atomic<bool> done{false};
    // Set before the work: a failed load is not tried again.
    if (done.exchange(true))
        return 0;
    LoadDevicePaths();
    LoadDiscoveryTarget();
    // The texts the protocol library sends as bytes take the program's legacy code page; one the
    // library does not know leaves its own default.
    Pellogen_SetTextCodePage(MbcsCodePage().constData());
    CDataBase db;
    int r = db.Open(kSystemDatabase, 1, GetDBType());
    if (r < 0)
        return r;
    r = db.Query(QStringLiteral("SELECT PortID, Rate FROM SerialPort ORDER BY PortID"));
    if (r < 0)
        return r;
    for (; r >= 0 && db.HasData(1); r = db.MoveNext())
        HandOnRate(db.GetField(0).toInt(), db.GetField(1).toInt());
    return r;
}

int GetPortRate(int* out, int port)
{
    *out = GetSerialFactory()->RateOf(port);
    return 0;
}

int SavePortRate(int port, std::atomic<int>* stop, int rate)
{
    CDataBase db(stop);
    int r = db.Open(kSystemDatabase, 1, GetDBType());
    if (r < 0)
        return r;
    r = db.Query(QStringLiteral("SELECT Rate FROM SerialPort WHERE PortID = ?"), {port});
    if (r < 0)
        return r;
    if (db.HasData(1))
        r = db.Excute(QStringLiteral("UPDATE SerialPort SET Rate = ? WHERE PortID = ?"), {rate, port});
    else
        r = db.Excute(QStringLiteral("INSERT INTO SerialPort(PortID, Rate) VALUES(?, ?)"), {port, rate});
    if (r < 0)
        return r;
    HandOnRate(port, rate);
    return r;
}
