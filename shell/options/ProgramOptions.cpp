/*
 * Gathers the dialog's starting values from the profile, the extra-field names and the service
 * parameters, and writes changes back to the same places when ApplyOptions calls the effects. The
 * effects keep no state of their own, so the order of the steps, such as storing the service
 * parameters before the restart, lies with the caller.
 */
#include "shell/options/ProgramOptions.h"

#include "controller/CommSettings.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/PropertiesManager.h"
#include "core/TextFormat.h"
#include "core/VersionControl.h"
#include "shell/antipassback/AntiPassbackService.h"
#include "shell/options/ExtraFieldNames.h"
#include "shell/upload/UploadService.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"

#include <algorithm>

OptionsValues ReadProgramOptions(const QList<tagNetInterface>& interfaces, bool& namesLoaded, QString& error)
{
    OptionsValues v;
    CPropertiesManager& profile = *GetGlobalPropMgr();
    v.schedule = ReadUploadSchedule(profile, UploadSchedule{});
    profile.FindContainer(QStringLiteral("Options"), 1);
    int cardFormat = 0;
    profile.GetProperty(QStringLiteral("CardFmt"), cardFormat);
    // A stored number other than 1 becomes 0, so the row opens on one of its two formats; a stored
    // 7 opens as 0.
    v.cardFormat = cardFormat == 1 ? 1 : 0;
    // The defaults go in before the read, because a blank stored name leaves the entry as it is.
    // Field 0 is named with 1.
    for (int n = 0; n < 4; ++n)
        v.extraFieldNames[std::size_t(n)] = Fmt(LangText(1, 16, 8), n + 1);
    const int rc = ReadExtraFieldNames(v.extraFieldNames);
    namesLoaded = rc >= 0;
    if (!namesLoaded)
        error = HarbixGetErrorMessage(rc);
    quint32 address = 0;
    quint16 port = 0;
    GetAPServiceParam(address, port);
    // An address no interface has is not shown, and OK stores what is shown.
    const bool shown = std::any_of(interfaces.begin(), interfaces.end(),
                                   [address](const tagNetInterface& i) { return i.address == address; });
    // The 0 counts as the start value, so it sets no change bit itself, but a changed port then
    // stores 0 over the old address.
    v.serviceAddress = shown ? address : 0;
    v.servicePort = port;
    return v;
}

void ProgramOptionsEffects::StoreProfile(const UploadSchedule& schedule, int cardFormat)
{
    GetVersionControl()->m_nCardFormat = cardFormat;
    CPropertiesManager& profile = *GetGlobalPropMgr();
    WriteUploadSchedule(profile, schedule);
    // SetProperty below names no container, so the right one is selected first.
    profile.FindContainer(QStringLiteral("Options"), 1);
    profile.SetProperty(QStringLiteral("CardFmt"), cardFormat);
}

int ProgramOptionsEffects::StoreExtraFieldNames(const std::array<QString, 4>& names, uint32_t changedMask,
                                                QString& error)
{
    const int rc = WriteExtraFieldNames(names, changedMask);
    if (rc < 0)
        error = HarbixGetErrorMessage(rc);
    return rc;
}

void ProgramOptionsEffects::ShowError(const QString& text)
{
    ExMessageBox(text, MB_ICONERROR);
}

void ProgramOptionsEffects::StoreServiceParams(uint32_t address, uint16_t port)
{
    SetAPServiceParam(address, port);
}

void ProgramOptionsEffects::RestartAntiPassback()
{
    StopAntiPassbackService();
    StartAntiPassbackService(true);
}

void ProgramOptionsEffects::RestartUpload()
{
    RestartUploadScheduler();
}
