// Face terminals: the BioDevice records, enrolment on the enrolment terminal, face features in
// BioFeature, and bringing the terminals in line with the database.
#include "access/service/AcServer.h"
#include "access/service/Downloads.h"
#include "access/service/ModifyFlag.h"
#include "access/service/RecordIds.h"
#include "access/service/ServiceStop.h"
#include "core/crypto/DataProtection.h"
#include "core/db/DataBase.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

constexpr int kFaceNotEnrolment = 2;
constexpr int kNoEnrolmentTerminal = -1;
// A terminal that keeps answering "person exists" after this many delete-and-add rounds has
// the last answer returned.
constexpr int kAddAttempts = 3;
constexpr uint32_t kFeatureRoom = 65536;

std::u16string U16(const QString& text) { return text.toStdU16String(); }

// A terminal's result as the service reports it: a request the stop flag cut short is a stop.
int FaceResult(int r)
{
    return r == FAXTREL_ERR_CANCELLED ? ServiceError::Stopped : r;
}

const int* CancelFlag(const std::atomic<int>* stop)
{
    return stop ? CancelFlagOf(stop) : nullptr;
}

// A connection for the writes that follow a device change that is done: a stop does not refuse
// them (the device and the row would part).
int OpenUnstoppable(CDataBase& db)
{
    return OpenServiceDatabase(db);
}

// A terminal's network settings, as its row and Set Address keep them.
struct NetSettings {
    QString ip, mask, gateway, dns;
};

NetSettings NetOf(const CMirovDeviceData& t)
{
    return {t.IPAddress, t.IPMask, t.IPGate, t.DNS};
}

void PutNet(CMirovDeviceData& t, const NetSettings& net)
{
    t.IPAddress = net.ip;
    t.IPMask = net.mask;
    t.IPGate = net.gateway;
    t.DNS = net.dns;
}

// The columns that keep what a change whose answer never came may have given the terminal: the
// new password (protected) and the new network settings. Older files get them when first needed.
constexpr const char* kPendingPassword = "PendingPassWord";
constexpr const char* kPendingNet[] = {"PendingIPAddress", "PendingIPMask", "PendingIPGate", "PendingDNS"};

// Whether a terminal other than `bioId` has `address` stored (that terminal answers there): 1,
// 0, or the database error.
int AddressOfAnother(CDataBase& db, const QString& address, int bioId)
{
    const int r = db.Query(QStringLiteral("SELECT 1 FROM BioDevice WHERE IPAddress = ? AND BioID <> ?"), {address, bioId});
    return r < 0 ? r : db.HasData();
}

// What the row of a terminal gives now besides a record read earlier: its stored password, then
// the one set aside (those that cannot be read are left out); its stored network settings, then
// the ones set aside, unless another terminal's row holds that address now.
struct RowChoices {
    std::vector<QString> passwords;
    std::vector<NetSettings> nets;
    bool netAside = false;   // the last of `nets` is set aside
};

RowChoices RowChoicesOf(int bioId)
{
    RowChoices row;
    CDataBase db;
    if (OpenUnstoppable(db) < 0
        || db.Query(QStringLiteral("SELECT * FROM BioDevice WHERE BioID = ?"), {bioId}) < 0 || !db.HasData())
        return row;
    const auto text = [&db](const char* column) { return db.GetField(QString::fromLatin1(column)).toString(); };
    for (const char* column : {"BioPassWord", kPendingPassword}) {
        QString clear;
        const QString stored = text(column);
        if (!stored.isEmpty() && UnprotectSecret(stored, &clear))
            row.passwords.push_back(clear);
    }
    row.nets.push_back({text("IPAddress"), text("IPMask"), text("IPGate"), text("DNS")});
    const NetSettings aside{text(kPendingNet[0]), text(kPendingNet[1]), text(kPendingNet[2]), text(kPendingNet[3])};
    if (!aside.ip.isEmpty() && AddressOfAnother(db, aside.ip, bioId) == 0) {
        row.nets.push_back(aside);
        row.netAside = true;
    }
    return row;
}

// Writes the columns that keep a change whose outcome is unknown (a null value forgets it). 0 or
// the database error; forgetting in a file that never had the columns is no error.
int SetAside(int bioId, const std::vector<std::pair<const char*, QVariant>>& values)
{
    CDataBase db;
    int r = OpenUnstoppable(db);
    if (r < 0)
        return r;
    QStringList assignments;
    QVariantList params;
    bool keeps = false;
    for (const auto& [column, value] : values) {
        assignments << QString::fromLatin1(column) + QStringLiteral(" = ?");
        params << value;
        keeps |= !value.isNull();
    }
    params << bioId;
    const QString update =
        QStringLiteral("UPDATE BioDevice SET %1 WHERE BioID = ?").arg(assignments.join(QStringLiteral(", ")));
    if ((r = db.Excute(update, params)) < 0 && keeps) {
        for (const auto& value : values)   // those the file has already are refused, and stay
            db.Excute(QStringLiteral("ALTER TABLE BioDevice ADD COLUMN %1 TEXT").arg(QString::fromLatin1(value.first)));
        r = db.Excute(update, params);
    }
    return keeps ? r : 0;
}

// Keeps `password` as the one the terminal may hold (empty: forgets it). 0 or the database error.
int SetPendingPassword(int bioId, const QString& password)
{
    const QString sealed = password.isEmpty() ? QString() : ProtectSecret(password);
    if (!password.isEmpty() && sealed.isEmpty())
        return DbError::Failed;
    return SetAside(bioId, {{kPendingPassword, sealed.isEmpty() ? QVariant() : QVariant(sealed)}});
}

// Keeps `net` as the settings the terminal may have taken (null: forgets them).
int SetPendingNet(int bioId, const std::optional<NetSettings>& net)
{
    const auto value = [&net](const QString NetSettings::*field) { return net ? QVariant((*net).*field) : QVariant(); };
    return SetAside(bioId, {{kPendingNet[0], value(&NetSettings::ip)},
                            {kPendingNet[1], value(&NetSettings::mask)},
                            {kPendingNet[2], value(&NetSettings::gateway)},
                            {kPendingNet[3], value(&NetSettings::dns)}});
}

// The terminal holds `password`: it becomes the stored one, and none is pending. `markFull`: the
// terminal is marked for a full download too, in the same statement.
int TakePassword(int bioId, const QString& password, bool markFull = false)
{
    const QString sealed = ProtectSecret(password);
    if (sealed.isEmpty())
        return DbError::Failed;
    CDataBase db;
    int r = OpenUnstoppable(db);
    if (r < 0
        || (r = db.Excute(markFull ? QStringLiteral("UPDATE BioDevice SET BioPassWord = ?, ModifyFlag = 1 WHERE BioID = ?")
                                   : QStringLiteral("UPDATE BioDevice SET BioPassWord = ? WHERE BioID = ?"),
                          {sealed, bioId}))
               < 0)
        return r;
    SetPendingPassword(bioId, QString());
    return r;
}

// The terminal has `net`: the row takes it (and the terminal's next download is a full one), and
// none is pending.
int TakeNet(int bioId, const NetSettings& net)
{
    CDataBase db;
    int r = OpenUnstoppable(db);
    if (r < 0
        || (r = db.Excute(QStringLiteral("UPDATE BioDevice SET IPAddress = ?, IPMask = ?, IPGate = ?, DNS = ?, ModifyFlag = 1 "
                                         "WHERE BioID = ?"),
                          {net.ip, net.mask, net.gateway, net.dns, bioId}))
               < 0)
        return r;
    SetPendingNet(bioId, std::nullopt);
    return r;
}

int OpenWith(const CMirovDeviceData& t, const QString& address, const QString& password, const std::atomic<int>* stop,
             CBioDevice** device)
{
    const std::u16string host = U16(address), pass = U16(password);
    const BioOpenParam param{host.c_str(), t.IPPort, pass.c_str(), pass.c_str()};
    return device ? QV_BIO_OpenEx(&param, CancelFlag(stop), device) : QV_BIO_DetectEx(&param, CancelFlag(stop));
}

int OpenWith(const CMirovDeviceData& t, const QString& password, const std::atomic<int>* stop, CBioDevice** device)
{
    return OpenWith(t, t.IPAddress, password, stop, device);
}

// Reaches a terminal with a record's address and password: opens a handle into `device`, or only
// probes it (null). A terminal that refuses the password is tried with the others its row gives now;
// one that does not answer at the address, at the other addresses its row gives (the stored one,
// then the one a Set Address whose answer never came set aside). The address and the password that
// work go into the record, and into the row where they came from aside. `givenAddress`: the
// record's address may be one the operator typed (Detect): other addresses are tried only when it
// is one the row holds, and a password of the row that works at another address stays out of the
// row (the terminal there may be another one). With a stop flag, a stop ends the wait for the
// terminal (-53).
int Reach(CMirovDeviceData& t, const std::atomic<int>* stop, CBioDevice** device, bool givenAddress = false)
{
    const int first = OpenWith(t, t.BioPassWord, stop, device);
    if ((first != FAXTREL_ERR_TERMINAL && first != FAXTREL_ERR_TRANSPORT) || t.BioID < 0)
        return FaceResult(first);
    const RowChoices row = RowChoicesOf(t.BioID);
    std::vector<QString> passwords{t.BioPassWord};
    for (const QString& password : row.passwords)
        if (std::find(passwords.begin(), passwords.end(), password) == passwords.end())
            passwords.push_back(password);
    std::vector<std::pair<NetSettings, bool>> nets{{NetOf(t), false}};   // (settings, set aside)
    const bool rowHoldsAddress =
        std::any_of(row.nets.begin(), row.nets.end(), [&t](const NetSettings& n) { return n.ip == t.IPAddress; });
    for (size_t i = 0; (rowHoldsAddress || !givenAddress) && i < row.nets.size(); ++i)
        if (std::none_of(nets.begin(), nets.end(), [&](const auto& n) { return n.first.ip == row.nets[i].ip; }))
            nets.emplace_back(row.nets[i], row.netAside && i + 1 == row.nets.size());
    bool refused = first == FAXTREL_ERR_TERMINAL;
    for (size_t a = 0; a < nets.size(); ++a) {
        for (size_t p = 0; p < passwords.size(); ++p) {
            const int r = a == 0 && p == 0 ? first : OpenWith(t, nets[a].first.ip, passwords[p], stop, device);
            if (r == FAXTREL_ERR_TERMINAL) {
                refused = true;
                continue;
            }
            if (r == FAXTREL_ERR_TRANSPORT)
                break;   // nobody answers there
            if (r >= 0) {
                // Not kept when the row cannot take them: the next open finds them again.
                if (a > 0) {
                    PutNet(t, nets[a].first);
                    if (nets[a].second)
                        TakeNet(t.BioID, nets[a].first);
                }
                if (p > 0) {
                    t.BioPassWord = passwords[p];
                    if (rowHoldsAddress || !givenAddress)
                        TakePassword(t.BioID, passwords[p]);
                }
            }
            return FaceResult(r);
        }
    }
    return refused ? FAXTREL_ERR_TERMINAL : first;
}

// A terminal handle opened from a record (Reach), closed when the object goes.
class OpenedTerminal {
public:
    int Open(CMirovDeviceData& t, const std::atomic<int>* stop = nullptr, bool givenAddress = false)
    {
        return Reach(t, stop, &m_device, givenAddress);
    }
    ~OpenedTerminal()
    {
        if (m_device)
            QV_BIO_Close(m_device);
    }
    CBioDevice* Device() const { return m_device; }

private:
    CBioDevice* m_device = nullptr;
};

// Adds a person; while the terminal says he exists, deletes and adds him again (bounded).
int AddPerson(CBioDevice* device, const PersonParam* person)
{
    int r = QV_BIO_AddEmployee(device, person);
    for (int attempt = 1; r == FAXTREL_ERR_PARAMETER && attempt < kAddAttempts; ++attempt) {
        QV_BIO_DelEmployee(device, person->id);
        r = QV_BIO_AddEmployee(device, person);
    }
    return r;
}

void TerminalFromRow(CDataBase& db, CMirovDeviceData& t)
{
    auto text = [&db](const char* name) { return db.GetField(QString::fromLatin1(name)).toString(); };
    auto number = [&db](const char* name) { return db.GetField(QString::fromLatin1(name)).toInt(); };
    t.BioID = number("BioID");
    t.BioName = text("BioName");
    t.IPAddress = text("IPAddress");
    t.IPPort = quint16(number("IPPort"));
    t.UseType = number("UseType");
    QString clear;
    t.BioPassWord = UnprotectSecret(text("BioPassWord"), &clear) ? clear : QString();
    t.IPMask = text("IPMask");
    t.IPGate = text("IPGate");
    t.DNS = text("DNS");
    t.Company = text("Company");
    t.ReaderProtocol = number("ReaderProtocol");
    t.Voice = quint8(number("Voice"));
    t.DisplayName = quint8(number("DisplayName"));
    t.Screen = number("Screen");
}

int SendConfiguration(CBioDevice* device, const CMirovDeviceData& t)
{
    const std::u16string company = U16(t.Company);
    DeviceConfigParam config{};
    config.companyName = company.c_str();
    config.identifyScores = 80;
    config.ttsModType = t.Voice ? 2 : 1;
    config.displayModType = t.DisplayName == 1 ? 1 : 100;
    config.displayModContent = t.DisplayName == 1 ? nullptr : u"请通过";
    config.comModType = t.ReaderProtocol == 2 ? 1 : 100;
    config.comModContent = t.ReaderProtocol == 2 ? nullptr : t.ReaderProtocol == 1 ? u"#34WG{idcardNum}#" : u"#WG{idcardNum}#";
    config.wg = u"#WG{idcardNum}#";
    config.recStrangerType = 1;
    config.multiplayerDetection = 1;
    config.recRank = 2;
    return QV_BIO_WigendOut(device, &config);
}

// A person as terminals keep him: id, card (none: FAXTREL_NO_CARD) and name.
struct FacePerson {
    int id = 0;
    uint64_t card = FAXTREL_NO_CARD;
    std::u16string name;
    std::u16string feature, featureKey;

    PersonParam Param() const { return {id, card, name.c_str()}; }
    FaceFeatureParam Feature()
    {
        return {id, feature.data(), uint32_t(feature.size() + 1), featureKey.data(), uint32_t(featureKey.size() + 1)};
    }
};

// The persons with a face feature in the given states (Employee, BioFeature and Card joined).
int FacePersons(CDataBase& db, const QString& condition, std::vector<FacePerson>& persons)
{
    persons.clear();
    int r = db.Query(QStringLiteral("SELECT b.EmployeeID, e.EmployeeName, c.CardLow, c.CardHigh, b.Feature, b.FeatureKey "
                                    "FROM BioFeature b LEFT JOIN Employee e ON e.EmployeeID = b.EmployeeID "
                                    "LEFT JOIN Card c ON c.EmployeeID = b.EmployeeID WHERE ")
                         + condition + QStringLiteral(" ORDER BY b.EmployeeID"));
    for (; r >= 0 && db.HasData(); r = db.MoveNext()) {
        FacePerson p;
        p.id = db.GetField(0).toInt();
        p.name = U16(db.GetField(1).toString());
        if (!db.IsNullField(2))
            p.card = uint64_t(quint32(db.GetField(3).toLongLong())) << 32 | quint32(db.GetField(2).toLongLong());
        p.feature = U16(db.GetField(4).toString());
        p.featureKey = U16(db.GetField(5).toString());
        persons.push_back(std::move(p));
    }
    return r < 0 ? r : 0;
}

// The terminal's mark (1: its next download is a full one; 0: in step).
constexpr int kFullDownload = 1;

// Marks a terminal for a full download, on a connection of its own that a stop does not refuse.
// 0 or the database error.
int MarkForFullDownload(int bioId)
{
    CDataBase db;
    const int r = OpenUnstoppable(db);
    return r < 0 ? r
                 : db.Excute(QStringLiteral("UPDATE BioDevice SET ModifyFlag = ? WHERE BioID = ?"), {kFullDownload, bioId});
}

// A statement that records what the terminals were given, whatever the stop flag.
int RecordDone(const QString& sql, const QVariantList& params)
{
    CDataBase db;
    const int r = OpenUnstoppable(db);
    return r < 0 ? r : db.Excute(sql, params);
}

// One person's request to a terminal: 0, or the terminal's refusal.
using SendPerson = std::function<int(CBioDevice*, FacePerson&)>;

// Sends every person; a person the terminal refuses is named (2006) and the others go on.
// `refused` gets the first refusal, else 0. A terminal that no longer answers refuses nobody: the
// rest would only wait in vain, so it ends here with `refused` set to that failure. -53 when
// stopped (tested before each person, and while the terminal is waited for), else 0. Before each
// person it waits at its worker's gate while the Stop question is up.
int SendEach(CBioDevice* device, std::vector<FacePerson>& persons, const SendPerson& send, ProgressReport& report,
             const std::atomic<int>* stop, int& refused)
{
    refused = 0;
    for (FacePerson& p : persons) {
        WaitAtWorkerGate();
        if (AnyStopRequested(stop))
            return ServiceError::Stopped;
        const int sent = FaceResult(send(device, p));
        if (sent == ServiceError::Stopped)
            return sent;
        if (sent == FAXTREL_ERR_TRANSPORT) {
            refused = sent;
            return 0;
        }
        if (sent < 0) {
            report.Failure(ProgressFacePersonRefused, QString::fromStdU16String(p.name), sent);
            if (refused == 0)
                refused = sent;
        }
    }
    return 0;
}

int Terminals(CDataBase& db, const QString& condition, std::vector<CMirovDeviceData>& terminals)
{
    terminals.clear();
    int r = db.Query(QStringLiteral("SELECT * FROM BioDevice") + condition + QStringLiteral(" ORDER BY BioID"));
    for (; r >= 0 && db.HasData(); r = db.MoveNext()) {
        CMirovDeviceData t;
        TerminalFromRow(db, t);
        terminals.push_back(t);
    }
    return r < 0 ? r : 0;
}

} // namespace

int CAcServer::MirovDeviceList(RecordCallback<CMirovDeviceData> callback, void* context)
{
    CDataBase db(StopFlag());
    int r = OpenDatabase(db);
    if (r < 0)
        return r;
    CMirovDeviceData t;
    return ForEachRow(db, QStringLiteral("SELECT * FROM BioDevice ORDER BY BioID"), {}, [&] {
        TerminalFromRow(db, t);
        return callback(context, t);
    });
}

int CAcServer::WriteTerminal(CMirovDeviceData& t, bool adding)
{
    t.ErrorFlags = 0;
    if (t.BioName.trimmed().isEmpty()) {
        t.ErrorFlags |= 0x01;
        return ServiceError::InvalidFields;
    }
    const QString sealed = t.BioPassWord.isEmpty() ? QStringLiteral("") : ProtectSecret(t.BioPassWord);
    if (!t.BioPassWord.isEmpty() && sealed.isEmpty())
        return DbError::Failed; // the password cannot be protected: store nothing
    int id = t.BioID;
    const int result = InTransaction([&](CDataBase& db) {
        int r = db.Query(QStringLiteral("SELECT BioID FROM BioDevice WHERE BioName = ? AND BioID <> ?"), {t.BioName, id});
        if (r < 0)
            return r;
        if (db.HasData())
            t.ErrorFlags |= 0x02;
        if ((r = db.Query(QStringLiteral("SELECT BioID FROM BioDevice WHERE IPAddress = ? AND BioID <> ?"),
                          {t.IPAddress, id}))
            < 0)
            return r;
        if (db.HasData())
            t.ErrorFlags |= 0x04;
        if (t.ErrorFlags)
            return int(ServiceError::InvalidFields);
        // At most one enrolment terminal: the one there was steps down.
        if ((adding ? t.UseType != kFaceNotEnrolment : (t.ChangeMask & 0x04) != 0)
            && (r = db.Excute(QStringLiteral("UPDATE BioDevice SET UseType = ? WHERE UseType <> ? AND BioID <> ?"),
                              {kFaceNotEnrolment, kFaceNotEnrolment, id}))
                   < 0)
            return r;
        if (adding && (r = AllocateId(id, db, IdRanges::BioDevice)) < 0)
            return r;
        if (adding)
            return db.Excute(QStringLiteral("INSERT INTO BioDevice (BioName, IPAddress, IPPort, UseType, BioPassWord, "
                                            "IPMask, IPGate, DNS, Company, ReaderProtocol, Voice, DisplayName, Screen, "
                                            "BioID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                             {t.BioName, t.IPAddress, int(t.IPPort), t.UseType, sealed, t.IPMask, t.IPGate, t.DNS,
                              t.Company, t.ReaderProtocol, int(t.Voice), int(t.DisplayName), t.Screen, id});
        // Only the columns the change mask names: the others keep what the row holds now (a walk
        // may have stored the address or the password the terminal answers to since the record
        // was read).
        const std::pair<int, std::pair<const char*, QVariant>> columns[] = {
            {1, {"BioName", t.BioName}},          {2, {"UseType", t.UseType}},
            {3, {"IPAddress", t.IPAddress}},      {4, {"IPPort", int(t.IPPort)}},
            {5, {"BioPassWord", sealed}},         {6, {"ReaderProtocol", t.ReaderProtocol}},
            {7, {"Voice", int(t.Voice)}},         {8, {"DisplayName", int(t.DisplayName)}},
            {9, {"Company", t.Company}},          {10, {"Screen", t.Screen}},
            {12, {"IPMask", t.IPMask}},           {13, {"IPGate", t.IPGate}},
            {14, {"DNS", t.DNS}},
        };
        QString assignments;
        QVariantList values;
        for (const auto& [bit, column] : columns)
            if (t.ChangeMask & (1u << bit)) {
                assignments += QString::fromLatin1(column.first) + QStringLiteral(" = ?, ");
                values << column.second;
            }
        values << id;
        return db.Excute(QStringLiteral("UPDATE BioDevice SET %1ModifyFlag = 1 WHERE BioID = ?").arg(assignments), values);
    });
    if (result >= 0)
        t.BioID = id;
    return result;
}

int CAcServer::MirovDeviceAdd(CMirovDeviceData& terminal)
{
    return WriteTerminal(terminal, true);
}

int CAcServer::MirovDeviceUpdate(CMirovDeviceData& terminal)
{
    return WriteTerminal(terminal, false);
}

int CAcServer::MirovDeviceDel(int bioId)
{
    CAcServer unstoppable;
    return unstoppable.InTransaction(
        [&](CDataBase& db) { return db.Excute(QStringLiteral("DELETE FROM BioDevice WHERE BioID = ?"), {bioId}); });
}

int CAcServer::BioDetect(CMirovDeviceData& t)
{
    // The page's address, saved or not: the row's others are tried only when it is one of them.
    int r = Reach(t, StopFlag(), nullptr, true);
    if (r < 0)
        return r;
    OpenedTerminal terminal;
    if ((r = terminal.Open(t, StopFlag(), true)) < 0)
        return r;
    const std::u16string ip = U16(t.IPAddress), gate = U16(t.IPGate), mask = U16(t.IPMask), dns = U16(t.DNS);
    const NetInfoParam net{2, ip.c_str(), gate.c_str(), mask.c_str(), dns.c_str()};
    // A push the terminal refused leaves it with its old settings: a failure, named.
    if ((r = FaceResult(QV_BIO_SetNetInfo(terminal.Device(), &net))) < 0)
        return r == ServiceError::Stopped || r == FAXTREL_ERR_TRANSPORT ? r : FaceError::NetworkRefused;
    if ((r = FaceResult(QV_BIO_SetScreenOrt(terminal.Device(), t.Screen))) < 0)
        return r == ServiceError::Stopped || r == FAXTREL_ERR_TRANSPORT ? r : FaceError::ScreenRefused;
    return 0;
}

int CAcServer::EnrolmentTerminal(CMirovDeviceData& t)
{
    CDataBase db(StopFlag());
    int r = OpenDatabase(db);
    if (r < 0)
        return r;
    if ((r = db.Query(QStringLiteral("SELECT * FROM BioDevice WHERE UseType <> ? ORDER BY BioID"), {kFaceNotEnrolment})) < 0)
        return r;
    if (!db.HasData())
        return kNoEnrolmentTerminal;
    TerminalFromRow(db, t);
    return 0;
}

int CAcServer::BioCreatePerson(const PersonParam* person)
{
    CMirovDeviceData t;
    OpenedTerminal terminal;
    int r = EnrolmentTerminal(t);
    if (r < 0 || (r = terminal.Open(t, StopFlag())) < 0)
        return r;
    r = FaceResult(AddPerson(terminal.Device(), person));
    return r == FAXTREL_ERR_BUSY || r == ServiceError::Stopped ? r : FaceResult(QV_BIO_TakeImage(terminal.Device(), person->id));
}

int CAcServer::BioFaceSave(int employeeId)
{
    CMirovDeviceData t;
    OpenedTerminal terminal;
    int r = EnrolmentTerminal(t);
    if (r < 0 || (r = terminal.Open(t, StopFlag())) < 0)
        return r;
    std::u16string feature(kFeatureRoom, u'\0'), key(kFeatureRoom, u'\0');
    FaceFeatureParam found{employeeId, feature.data(), kFeatureRoom, key.data(), kFeatureRoom};
    if ((r = FaceResult(QV_BIO_FindFace(terminal.Device(), employeeId, &found))) < 0)
        return r;
    const QString featureText = QString::fromUtf16(feature.c_str()), keyText = QString::fromUtf16(key.c_str());
    // The face taken is stored whatever the stop flag: the terminal holds it now.
    CAcServer unstoppable;
    return unstoppable.InTransaction([&](CDataBase& db) {
        db.Excute(QStringLiteral("DELETE FROM BioFeature WHERE EmployeeID = ?"), {employeeId});
        return db.Excute(QStringLiteral("INSERT INTO BioFeature (EmployeeID, Feature, FeatureKey, ModifyFlag) VALUES (?, ?, ?, 1)"),
                         {employeeId, featureText, keyText});
    });
}

int CAcServer::BioDelPerson(int employeeId)
{
    CMirovDeviceData t;
    OpenedTerminal terminal;
    int r = EnrolmentTerminal(t);
    if (r < 0 || (r = terminal.Open(t, StopFlag())) < 0)
        return r;
    return FaceResult(QV_BIO_DelEmployee(terminal.Device(), employeeId));
}

int CAcServer::BioFaceCreate(const PersonParam* person, int faceId, const QString& photoPath)
{
    {
        CMirovDeviceData t;
        OpenedTerminal terminal;
        int r = EnrolmentTerminal(t);
        if (r < 0 || (r = terminal.Open(t, StopFlag())) < 0)
            return r;
        if ((r = FaceResult(AddPerson(terminal.Device(), person))) == FAXTREL_ERR_BUSY || r == ServiceError::Stopped)
            return r;
        const std::u16string path = U16(photoPath);
        if ((r = FaceResult(QV_BIO_FaceCreate(terminal.Device(), person->id, faceId, path.c_str()))) < 0)
            return r;
    }
    return BioFaceSave(person->id);
}

int CAcServer::BioDelRegister(int employeeId)
{
    CDataBase db(StopFlag());
    const int r = OpenDatabase(db);
    return r < 0 ? r : db.Excute(QStringLiteral("UPDATE BioFeature SET ModifyFlag = 0 WHERE EmployeeID = ?"), {employeeId});
}

int CAcServer::BioDownload(CMirovDeviceData& t, ProgressCallback progress, void* context)
{
    ProgressReport report(progress, context);
    CDataBase db(StopFlag());
    int r = OpenDatabase(db);
    if (r < 0)
        return r;
    // The terminal is loaded as its row holds it now: its mark is cleared at the end only when
    // nobody wrote the row after this point.
    qint64 since = 0;
    if ((r = ModifyFlagRule::CurrentModifyStamp(db, since)) < 0
        || (r = db.Query(QStringLiteral("SELECT * FROM BioDevice WHERE BioID = ?"), {t.BioID})) < 0)
        return r;
    if (db.HasData())
        TerminalFromRow(db, t);
    bool unchanged = false;
    qint64 ownMark = 0;
    const auto everyone = [&]() -> int {
        OpenedTerminal terminal;
        int sent = terminal.Open(t, StopFlag());
        if (sent < 0)
            return sent;
        // From the clearing on, the terminal holds less than the database says until the last
        // person is in: it is marked first, so that a download cut anywhere (a kill too) leaves it
        // marked for the next one.
        CDataBase marks;
        if ((sent = OpenUnstoppable(marks)) < 0
            || (sent = ModifyFlagRule::MarkOwnRow(marks, QStringLiteral("BioDevice"), QStringLiteral("BioID"), t.BioID,
                                                  kFullDownload, since, unchanged, ownMark))
                   < 0)
            return sent;
        QV_BIO_ClearAll(terminal.Device());
        if ((sent = FaceResult(SendConfiguration(terminal.Device(), t))) < 0)
            return sent;
        std::vector<FacePerson> persons;
        if ((sent = FacePersons(db, QStringLiteral("b.ModifyFlag <> 0 AND b.Feature IS NOT NULL AND b.FeatureKey IS NOT NULL"),
                                persons))
            < 0)
            return sent;
        const SendPerson addWithFace = [](CBioDevice* device, FacePerson& p) {
            const PersonParam person = p.Param();
            FaceFeatureParam feature = p.Feature();
            const int added = AddPerson(device, &person);
            return added < 0 ? added : QV_BIO_FaceFeatureReg(device, p.id, &feature);
        };
        int refused = 0;
        sent = SendEach(terminal.Device(), persons, addWithFace, report, StopFlag(), refused);
        return sent < 0 ? sent : refused;
    };
    // A download that did not bring the terminal in line, however far it came, leaves the terminal
    // marked: the next download tries again.
    if ((r = everyone()) < 0) {
        const int marked = MarkForFullDownload(t.BioID);
        if (marked < 0)
            report.Failure(ProgressMarkNotWritten, t.BioName, marked);
        return r;
    }
    // The terminal is in step: so says its row, whatever the stop flag, unless the row was written
    // while it was loaded (what it was given may be old).
    if (!unchanged)
        return 0;
    CDataBase marks;
    if ((r = OpenUnstoppable(marks)) >= 0)
        r = marks.Excute(QStringLiteral("UPDATE BioDevice SET ModifyFlag = 0 WHERE BioID = ? AND ModifyStamp = ?"),
                         {t.BioID, ownMark});
    if (r < 0)
        report.Failure(ProgressMarkNotWritten, t.BioName, r);
    return r;
}

int CAcServer::BioAllDownload(ProgressCallback progress, void* context)
{
    ProgressReport report(progress, context);
    CDataBase db(StopFlag());
    int r = OpenDatabase(db);
    // Only the removals made before this point went to every terminal.
    qint64 since = 0;
    std::vector<CMirovDeviceData> terminals;
    if (r < 0 || (r = ModifyFlagRule::CurrentModifyStamp(db, since)) < 0 || (r = Terminals(db, QString(), terminals)) < 0)
        return r;
    int failed = 0;   // the first terminal's failure
    for (CMirovDeviceData& t : terminals) {
        if (AnyStopRequested(StopFlag()))
            return ServiceError::Stopped;
        if ((r = BioDownload(t, progress, context)) == ServiceError::Stopped)
            return r;
        if (r < 0) {
            report.Failure(ProgressFaceTerminalFailed, t.BioName, r);
            if (failed == 0)
                failed = r;
        }
    }
    // A terminal that failed is marked for its next download, which leaves the removed persons out.
    r = RecordDone(QStringLiteral("DELETE FROM BioFeature WHERE ModifyFlag = 0 AND ModifyStamp <= ?"), {since});
    return r < 0 ? r : failed;
}

int CAcServer::BioSmartDownload(ProgressCallback progress, void* context)
{
    ProgressReport report(progress, context);
    report.Step(ProgressFaceTerminals);
    CDataBase db(StopFlag());
    int r = OpenDatabase(db);
    // What each pass records is true of the rows nobody wrote after this point: a feature, or the
    // person it shows (name, card), written meanwhile keeps its mark for the next download.
    qint64 since = 0;
    if (r < 0 || (r = ModifyFlagRule::CurrentModifyStamp(db, since)) < 0)
        return r;
    std::vector<CMirovDeviceData> full;
    if ((r = Terminals(db, QStringLiteral(" WHERE ModifyFlag = 1"), full)) < 0)
        return r;
    for (CMirovDeviceData& t : full) {
        if (AnyStopRequested(StopFlag()))
            return ServiceError::Stopped;
        report.Step(ProgressFaceTerminalFull, t.BioName);
        if ((r = BioDownload(t, progress, context)) == ServiceError::Stopped)
            return r;
        if (r < 0)
            report.Failure(ProgressFaceTerminalFailed, t.BioName, r);
    }

    // New features to the terminals in step, changed persons to the terminals that show them,
    // removed persons from every terminal. A terminal that could not take every person of a pass
    // is marked for a full download, which the next download's first step gives it.
    struct Pass {
        QString condition;   // the features of the pass
        QString terminals;   // the terminals it serves
        SendPerson send;
        QString after;       // the statement that closes the pass, on the rows written up to `since` ...
        QVariantList values; // ... with its values
    };
    const QString personUnchanged = QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM Employee e WHERE e.EmployeeID = "
                                                   "BioFeature.EmployeeID AND e.ModifyStamp > ?)");
    const Pass passes[] = {
        {QStringLiteral("b.ModifyFlag = 1"), QStringLiteral(" WHERE ModifyFlag = 0"),
         [](CBioDevice* device, FacePerson& p) {
             const PersonParam person = p.Param();
             FaceFeatureParam feature = p.Feature();
             QV_BIO_DelEmployee(device, p.id);
             const int added = QV_BIO_AddEmployee(device, &person);
             const int registered = QV_BIO_FaceFeatureReg(device, p.id, &feature);
             // A face refused after its person was refused: the person's refusal is the cause.
             return registered < 0 && added < 0 ? added : registered;
         },
         QStringLiteral("UPDATE BioFeature SET ModifyFlag = 2 WHERE ModifyFlag = 1 AND ModifyStamp <= ?") + personUnchanged,
         {since, since}},
        {QStringLiteral("b.ModifyFlag = 3"), QStringLiteral(" WHERE UseType <> 0"),
         [](CBioDevice* device, FacePerson& p) {
             const PersonParam person = p.Param();
             return QV_BIO_UpdateEmployee(device, &person);
         },
         QStringLiteral("UPDATE BioFeature SET ModifyFlag = 2 WHERE ModifyFlag = 3 AND ModifyStamp <= ?") + personUnchanged,
         {since, since}},
        {QStringLiteral("b.ModifyFlag = 0"), QString(),
         [](CBioDevice* device, FacePerson& p) { return QV_BIO_DelEmployee(device, p.id); },
         QStringLiteral("DELETE FROM BioFeature WHERE ModifyFlag = 0 AND ModifyStamp <= ?"), {since}},
    };
    for (const Pass& pass : passes) {
        std::vector<FacePerson> persons;
        std::vector<CMirovDeviceData> served;
        if ((r = FacePersons(db, pass.condition, persons)) < 0 || (r = Terminals(db, pass.terminals, served)) < 0)
            return r;
        for (CMirovDeviceData& t : served) {
            if (persons.empty())
                break;
            int missed = 0;   // the open's failure or the first refusal
            {
                OpenedTerminal terminal;
                if ((missed = terminal.Open(t, StopFlag())) == ServiceError::Stopped)
                    return missed;
                if (missed >= 0 && (r = SendEach(terminal.Device(), persons, pass.send, report, StopFlag(), missed)) < 0)
                    return r;
            }
            if (missed < 0) {
                report.Failure(ProgressFaceTerminalFailed, t.BioName, missed);
                if ((r = MarkForFullDownload(t.BioID)) < 0)
                    return r;
            }
        }
        // Every terminal the pass serves has it now (or is marked): recorded whatever the stop flag.
        if ((r = RecordDone(pass.after, pass.values)) < 0)
            return r;
    }
    return r;
}

int CAcServer::ChangePassword(CMirovDeviceData& t, const QString& newPassword)
{
    int changed = 0;
    {
        // A terminal that was never given a password has none stored: it takes its first one from
        // an open that gives it as both the old and the new password.
        CMirovDeviceData opened = t;
        if (opened.BioPassWord.isEmpty())
            opened.BioPassWord = newPassword;
        // The change runs to its end (a stop in the middle would leave its outcome unknown): the
        // terminal is not given the stop flag.
        OpenedTerminal terminal;
        int r = terminal.Open(opened);
        if (r < 0)
            return r;
        // The new password is kept aside before the terminal is asked: a program that ends while
        // it waits (a crash, a power cut) leaves it for the next open to try.
        if ((r = SetPendingPassword(t.BioID, newPassword)) < 0)
            return r;
        const std::u16string address = U16(opened.IPAddress), old = U16(opened.BioPassWord), fresh = U16(newPassword);
        const BioOpenParam param{address.c_str(), t.IPPort, old.c_str(), fresh.c_str()};
        changed = QV_BIO_Detect(&param);
        // A terminal that took the request and never answered is not asked again: it would only be
        // waited for once more.
        if (changed == FAXTREL_ERR_TRANSPORT && !QV_BIO_LastUnanswered()
            && OpenWith(opened, newPassword, nullptr, nullptr) >= 0)
            changed = 0;   // the answer was lost, but the terminal takes the new password
        if (changed < 0 && changed != FAXTREL_ERR_TRANSPORT) {
            SetPendingPassword(t.BioID, QString());
            return changed;   // refused: it keeps the old one
        }
    }
    if (changed == FAXTREL_ERR_TRANSPORT) {
        // No answer: the terminal may have taken the new password, now or later. The row keeps the
        // old one and the new one set aside: the next open tries it when the old is refused.
        return FaceError::PasswordOutcomeUnknown;
    }
    // The terminal holds the new password: the row follows it, whatever the stop flag and whatever
    // the row's other columns hold (a check of those must not part the row from the terminal).
    const int r = TakePassword(t.BioID, newPassword, true);
    if (r >= 0)
        t.BioPassWord = newPassword;
    return r;
}

int CAcServer::SetIPAddress(CMirovDeviceData& t, const QString& ip, const QString& mask, const QString& gateway,
                            const QString& dns)
{
    const NetSettings fresh{ip, mask, gateway, dns};
    {
        // Another terminal answers at an address its row holds: this one must not be sent there,
        // nor take it from an answer there. (The change is not stopped: see below.)
        CDataBase db;
        int r = OpenUnstoppable(db);
        if (r < 0 || (r = AddressOfAnother(db, ip, t.BioID)) < 0)
            return r;
        if (r > 0)
            return FaceError::AddressInUse;
    }
    int sent = 0;
    {
        // A terminal that cannot be opened, or that answers with a refusal, keeps its row as it was.
        OpenedTerminal terminal;
        const int r = terminal.Open(t);
        if (r < 0)
            return r;
        // Kept aside before the terminal is asked, as the password above.
        if (const int kept = SetPendingNet(t.BioID, fresh); kept < 0)
            return kept;
        const std::u16string a = U16(ip), g = U16(gateway), m = U16(mask), d = U16(dns);
        const NetInfoParam net{2, a.c_str(), g.c_str(), m.c_str(), d.c_str()};
        sent = QV_BIO_SetNetInfo(terminal.Device(), &net);
        if (sent < 0 && sent != FAXTREL_ERR_TRANSPORT) {
            SetPendingNet(t.BioID, std::nullopt);
            return sent;
        }
        if (sent >= 0) {
            // The restart moves the terminal to its new address: what it answers next is not waited for.
            SendConfiguration(terminal.Device(), t);
            QV_BIO_RestartDevice(terminal.Device());
        }
    }
    // No answer: the terminal may have taken the settings or not. It is asked at once at the new
    // address; when it does not answer there either, the row keeps the address it answered at and
    // the new settings are kept aside, for the next open to try when that address gives no answer.
    if (sent == FAXTREL_ERR_TRANSPORT && OpenWith(t, ip, t.BioPassWord, nullptr, nullptr) >= 0)
        sent = 0;
    if (sent == FAXTREL_ERR_TRANSPORT)
        return FaceError::AddressOutcomeUnknown;
    // The terminal has the new settings: the row follows it, whatever the stop flag.
    const int r = TakeNet(t.BioID, fresh);
    if (r >= 0)
        PutNet(t, fresh);
    return r;
}

int CAcServer::AdjustBioTime(CMirovDeviceData& t, const BioSystemTime& time)
{
    OpenedTerminal terminal;
    const int r = terminal.Open(t, StopFlag());
    return r < 0 ? r : FaceResult(QV_BIO_SetTime(terminal.Device(), &time));
}

int CAcServer::FaceList(int page, int pageSize, RecordCallback<CEmployeeData> callback, void* context,
                        const CEmployeeFilter* filter)
{
    return MarkedEmployeeList(page, pageSize, callback, context, filter,
                              QStringLiteral(" LEFT JOIN BioFeature b ON b.EmployeeID = e.EmployeeID"),
                              QStringLiteral("b.ModifyFlag"), [](CDataBase& row, int first, CEmployeeData& e) {
                                  e.FaceState = row.IsNullField(first) ? 0 : row.GetField(first).toInt();
                              });
}
