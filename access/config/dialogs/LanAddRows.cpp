/*
 * Finds controllers on the local network, pairs them by IP address with the stored network
 * controllers, and turns a find into a new record. Scan gathers both lists and blocks while it
 * does so. MakeRows then works on those lists alone, without network or database.
 */
#include "access/config/dialogs/LanAddRows.h"

#include "access/service/DataService.h"
#include "access/service/HostAddress.h"
#include "controller/ControllerFactory.h"
#include "core/db/DataBase.h"
#include "protocol/include/Pellogen.h"

#include <algorithm>
#include <map>

namespace lan_add {
namespace {

constexpr int kMacChars = 51;

int Found(tagDeviceItem* item, void* user)
{
    if (!item || GetCtrlTypeName(uint32_t(item->type)).isEmpty())
        return 0;   // a model we do not know is left out
    FoundCtrl found;
    found.type = uint32_t(item->type);
    // The text is copied, so the found entry keeps no pointer into the item.
    found.mac = item->macText ? QString::fromUtf16(item->macText).left(kMacChars) : QString();
    found.ip = item->ipAddress;
    found.mask = item->subnetMask;
    found.gateway = item->gateway;
    static_cast<std::vector<FoundCtrl>*>(user)->push_back(found);
    return 0;
}

} // namespace

ScanResult Scan()
{
    ScanResult result;
    QV_CT_FindLocalNetController(&Found, &result.found, nullptr);
    CDataBase db;
    int r = OpenServiceDatabase(db);
    if (r >= 0)
        r = db.Query(QStringLiteral("SELECT CtrlName, CommString FROM Controller WHERE CommMode = ?"), {1});
    // r carries a failure from open, query or step alike. A failed step ends the loop, keeps the
    // rows read so far and is reported in databaseError.
    while (r >= 0 && db.HasData()) {
        result.stored.push_back({db.GetField(0).toString(), ResolveHostIP(db.GetField(1).toString())});
        r = db.MoveNext();
    }
    result.databaseError = r < 0 ? r : 0;
    return result;
}

std::vector<Row> MakeRows(std::vector<FoundCtrl> found, const std::vector<StoredCtrl>& stored)
{
    std::stable_sort(found.begin(), found.end(), [](const FoundCtrl& a, const FoundCtrl& b) { return a.ip < b.ip; });
    std::vector<Row> rows;
    std::map<uint32_t, size_t> rowOfIp;
    for (FoundCtrl& f : found) {
        rowOfIp[f.ip] = rows.size();
        rows.push_back({std::move(f), {}, true});
    }
    for (const StoredCtrl& s : stored) {
        const auto it = rowOfIp.find(s.ip);
        if (s.ip == kUnresolvedHost || it == rowOfIp.end())
            continue;
        Row& row = rows[it->second];
        row.storedName = s.name;
        row.checkable = false;
    }
    return rows;
}

QString IpText(uint32_t ip)
{
    return QStringLiteral("%1.%2.%3.%4").arg(ip >> 24).arg((ip >> 16) & 0xFF).arg((ip >> 8) & 0xFF).arg(ip & 0xFF);
}

CControllerData RecordOf(const FoundCtrl& found)
{
    CControllerData c;
    c.CtrlType = found.type;
    GetControllerDefault(found.type, &c);
    const QString ip = IpText(found.ip);
    c.CtrlName = ip + QLatin1Char('_') + QString(found.mac).remove(QLatin1Char(' '));
    c.ChangeMask = 0xFFFFFFFFu;
    c.CtrlID = -1;
    c.CommMode = 1;
    c.CommString = ip;
    return c;
}

} // namespace lan_add
