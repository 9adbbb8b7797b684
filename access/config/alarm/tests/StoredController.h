#pragma once

// A controller stored in the test's database at an address of its own (the service refuses a
// second controller at the same address); nothing needs to answer there.

#include "access/service/AcServer.h"
#include "controller/ControllerData.h"

#include <gtest/gtest.h>

inline CControllerData StoreController(const QString& name, uint32_t type, int doorNum = 2)
{
    static int next = 0;
    CControllerData c;
    c.CtrlName = name;
    c.CtrlType = type;
    c.DoorNum = doorNum;
    c.CommMode = 1;
    c.CommString = QStringLiteral("10.0.%1.%2").arg(next / 250).arg(next % 250 + 1);
    ++next;
    c.CommData1 = -1;
    c.CommData2 = 5000;
    c.CommAddress = 1;
    EXPECT_GE(CAcServer().CtrlAdd(c), 0) << name.toStdString();
    return c;
}
