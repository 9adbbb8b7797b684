#include "attendance/ui/AtPanes.h"

#include "access/shell/AcSitePane.h"

std::unique_ptr<CDockPane> MakeAtPane(const QString&)
{
    return nullptr;
}

void InstallAtPaneMaker()
{
    SetAcPaneMaker(MakeAtPane);
}
