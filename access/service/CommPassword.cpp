// The communication password of the controllers: giving them a new one. The password is a
// secret: it goes to the controllers only and is never logged or reported.
#include "access/service/AcServer.h"
#include "access/service/ControllerLink.h"
#include "controller/CommSettings.h"
#include "controller/ControllerData.h"
#include "core/db/DataBase.h"

#include <vector>

// Opens with the communication password in force alone, so a controller that holds another one
// answers with a refusal and keeps it.
int CAcServer::ChangeCtrlCommPassword(CControllerData& controller, quint16 newPassword)
{
    return ChangeCtrlCommPassword(controller, newPassword, {GetCommPassword()});
}

// Tries the passwords of openWith in order until one is not refused. The order matters, since each
// wrong guess costs an exchange with the controller. An empty list touches no controller and
// returns kCommPasswordRefused.
int CAcServer::ChangeCtrlCommPassword(CControllerData& controller, quint16 newPassword,
                                      const std::vector<quint16>& openWith)
{
    {
        // A database that cannot be opened fails the change before any controller is touched.
        CDataBase db(StopFlag());
        const int r = OpenDatabase(db);
        if (r < 0)
            return r;
    }
    int r = kCommPasswordRefused;
    for (quint16 password : openWith) {
        // Made anew for each password, so the handle of a refused attempt is closed before the
        // next open.
        OpenedController device;
        r = device.Open(controller, StopFlag(), password);
        if (r >= 0)
            r = QV_CT_ChangeCommPass(device.Handle(), newPassword);
        // Only a refusal is worth another password; success and any other error, such as a failed
        // open, end the loop.
        if (r != kCommPasswordRefused)
            break;
    }
    return r;
}

int CAcServer::ChangeAllCommPassword(quint16 newPassword, ProgressCallback progress, void* context)
{
    return ChangeAllCommPassword(newPassword, {GetCommPassword()}, progress, context);
}

int CAcServer::ChangeAllCommPassword(quint16 newPassword, const std::vector<quint16>& openWith,
                                     ProgressCallback progress, void* context)
{
    // The rows are copied first, so that no connection stays open during the slow exchanges with
    // the controllers.
    std::vector<CControllerData> controllers;
    {
        CDataBase db(StopFlag());
        int r = OpenDatabase(db);
        if (r < 0)
            return r;
        r = ForEachRow(db, QStringLiteral("SELECT * FROM Controller ORDER BY CtrlID"), {}, [&] {
            controllers.emplace_back();
            ControllerFromRow(db, controllers.back());
            return 0;
        });
        if (r < 0)
            return r;
    }
    if (controllers.empty())
        return 0;
    const int setCode = newPassword == GetDefaultCommPassword() ? CommPasswordDefaultSet : CommPasswordNewSet;
    // Starts at 1 and grows by one per failure, which leaves 0 for an empty table: three
    // controllers with one failure return 2.
    int result = 1;
    for (CControllerData& c : controllers) {
        // Controllers changed before the stop keep the new password; nothing is taken back.
        if (Stopped())
            return ServiceError::Stopped;
        const int r = ChangeCtrlCommPassword(c, newPassword, openWith);
        const int failed = r < 0 ? 1 : 0;
        result += failed;
        if (progress) {
            // Held in a local, because the callback gets a bare pointer into it.
            const std::u16string name = c.CtrlName.toStdU16String();
            progress(context, setCode + 2 * failed, name.c_str(), failed ? ProgressErrorText(r) : nullptr);
        }
    }
    return result;
}
