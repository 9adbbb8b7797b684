#include "attendance/ui/AtPanes.h"

#include "access/shell/AcSitePane.h"
#include "access/transfer/TransferPanes.h"
#include "attendance/engine/AtServer.h"

std::unique_ptr<CDockPane> MakeAtPane(const QString& className)
{
    // The event-upload site lists and uploads through the attendance service.
    if (className == QLatin1String("CAcDockEventUploadPane"))
        return std::make_unique<CAcDockEventUploadPane>(std::make_shared<TransferServiceOf<CAtServer>>());
    return nullptr;
}

void InstallAtPaneMaker()
{
    SetAcPaneMaker(MakeAtPane);
}
