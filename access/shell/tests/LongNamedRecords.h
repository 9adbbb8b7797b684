#pragma once

// Records of long names for the texts tests of both workspaces, made through the access service:
// a controller on a loopback address, a card whose owner the service makes, that owner renamed
// and given a code, and the department renamed.

#include "access/service/AcServer.h"
#include "controller/ControllerData.h"
#include "core/db/DataBase.h"

#include <QString>
#include <gtest/gtest.h>

namespace sitetest {

// A controller of four doors at 127.0.0.1:5199, and a card with the owner the
// service makes for it.
inline void AddControllerWithCard(const QString& controllerName)
{
    CControllerData c;
    c.CtrlName = controllerName;
    c.CtrlType = 0x10144;
    c.DoorNum = 4;
    c.CommMode = 1;
    c.CommString = QStringLiteral("127.0.0.1");
    c.CommData1 = -1;
    c.CommData2 = 5199;
    c.CommAddress = 1;
    CAcServer server;
    ASSERT_EQ(server.CtrlAdd(c), 0);
    CCardData card;
    card.CardNumber = 3001;
    ASSERT_GE(server.CardAdd(card), 0);
}

inline void AddLongNamedRecords(const QString& employeeName)
{
    AddControllerWithCard(QStringLiteral("Warehouse Block East"));
    if (::testing::Test::HasFatalFailure())
        return;
    CDataBase db;
    ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
    ASSERT_GE(db.Excute(QStringLiteral("UPDATE Employee SET EmployeeName = ?, Code = ?"),
                        {employeeName, QStringLiteral("E-2026-0001")}),
              0);
    ASSERT_GE(db.Excute(QStringLiteral("UPDATE Department SET DepartmentName = ?"), {QStringLiteral("Production and Logistics")}),
              0);
}

} // namespace sitetest
