#pragma once

// What the face tests share: the program's texts and a fresh database, the face-terminal stub on
// loopback with the enrolment terminal stored for it, employees with and without a card, and a
// sink that records the report lines and operator-log entries of a walk.

#include "access/personnel/frame/tests/RecordingSink.h"
#include "access/service/AcServer.h"
#include "access/service/tests/FaceStubRequests.h"
#include "communication/tests/CommTestSupport.h"
#include "core/ProgramFolder.h"
#include "core/crypto/DataProtection.h"
#include "core/db/DataBase.h"
#include "tools/ctrlsim/face/FaceTerminalSim.h"

#include <QDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace facetest {

constexpr const char* kTerminalPassword = "5eed1234";

// The shared recording sink with the lines' ids and colours and the log entries' ids as lists.
class WalkSink : public RecordingSink {
public:
    std::vector<unsigned> Ids() const { return StringIds(lines); }
    std::vector<uint32_t> Colours() const
    {
        std::vector<uint32_t> colours;
        for (const auto& l : lines)
            colours.push_back(l.colour);
        return colours;
    }
    std::vector<unsigned> LogIds() const { return StringIds(logs); }

private:
    static std::vector<unsigned> StringIds(const std::vector<record_frame::StatusLine>& entries)
    {
        std::vector<unsigned> ids;
        for (const auto& l : entries)
            ids.push_back(l.text.stringId);
        return ids;
    }
};

class FaceDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDataProtectionKeyFile(QDir(ProgramFolder()).filePath(QStringLiteral("datakey.bin")));
        ASSERT_TRUE(stub.Start());
        enrolment.BioName = QStringLiteral("Lobby");
        enrolment.IPAddress = QStringLiteral("127.0.0.1");
        enrolment.IPPort = stub.Port();
        enrolment.BioPassWord = QString::fromLatin1(kTerminalPassword);
        enrolment.UseType = 1;
        ASSERT_EQ(server.MirovDeviceAdd(enrolment), 0);
    }
    void TearDown() override
    {
        stub.Stop();
        SetDataProtectionKeyFile(QString());
    }

    // An employee; card 0 for none. His id.
    int Employee(const QString& name, qint64 card, const QString& code = QString())
    {
        CEmployeeData e;
        e.EmployeeName = name;
        e.Code = code;
        e.CardNumber = card > 0 ? card : -1;
        EXPECT_EQ(server.EmployeeAdd(e), 0) << name.toStdString();
        return e.EmployeeID;
    }
    static void Exec(const QString& sql, const QVariantList& params = {})
    {
        CDataBase db;
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        ASSERT_GE(db.Excute(sql, params), 0) << sql.toStdString();
    }
    // The first column of the first row, or -999 without one.
    static qint64 Int(const QString& sql, const QVariantList& params = {})
    {
        CDataBase db;
        if (db.Open(QStringLiteral("Property2.mdb"), 1, 0) < 0 || db.Query(sql, params) < 0 || !db.HasData()
            || db.IsNullField(0))
            return -999;
        return db.GetField(0).toLongLong();
    }
    static QString Text(const QString& sql, const QVariantList& params = {})
    {
        CDataBase db;
        if (db.Open(QStringLiteral("Property2.mdb"), 1, 0) < 0 || db.Query(sql, params) < 0 || !db.HasData())
            return QStringLiteral("<none>");
        return db.GetField(0).toString();
    }
    std::vector<facesim::HttpRequest> Requests(const std::string& path) const { return facetest::RequestsTo(stub, path); }
    static std::string Field(const facesim::HttpRequest& r, const std::string& name) { return facetest::FieldOf(r, name); }

    commtest::ProgramEnvironment environment;
    facesim::FaceTerminalSim stub{kTerminalPassword};
    CAcServer server;
    CMirovDeviceData enrolment;
};

} // namespace facetest
