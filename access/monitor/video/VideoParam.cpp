/*
 * Keeps the recorder settings: one global link, the chosen video system and the recording length.
 * They start from defaults, LoadVideoParam overlays what the profile holds, and SaveVideoParam
 * writes the link back with its password sealed. The link also carries the channel counts that the
 * adapters fill at login, so its users share one object and see changes at once.
 */
#include "access/monitor/video/VideoParam.h"

#include "core/ProgramFolder.h"
#include "core/crypto/DataProtection.h"
#include "ui/UiServices.h"
#include "core/TextConvert.h"

#include <QSettings>

namespace {

// A function, not a global text: the plug-in reads the link while the library loads, when the
// globals of this file may not have been made yet.
QString Container()
{
    return QStringLiteral("VideoParam");
}
constexpr int kDefaultRecordSeconds = 30;

int g_videoSystem = kVideoDvr;
int g_recordSeconds = kDefaultRecordSeconds;

QString Cut(const QString& text, int limit)
{
    return LeftWhole(text, limit);
}

} // namespace

QString DefaultRecorderPassword()
{
    const QSettings installed(ProgramFolder() + QStringLiteral("video.ini"), QSettings::IniFormat);
    return Cut(installed.value(QStringLiteral("Recorder/DefaultPassword")).toString(), kDvrTextLimit);
}

void SetDefaultDvrLinkParam(DvrLinkParam& link)
{
    // Starting from a fresh link also resets the port, the NoDevice flag and the channel counts.
    link = DvrLinkParam{};
    link.DVRAddress = QStringLiteral("192.168.1.64");
    link.UserName = QStringLiteral("admin");
    link.Password = DefaultRecorderPassword();
}

DvrLinkParam& GlobalDvrLink()
{
    // Made at the first call, so it is ready even for a caller that runs before this file's
    // globals exist.
    static DvrLinkParam link = [] {
        DvrLinkParam l;
        SetDefaultDvrLinkParam(l);
        return l;
    }();
    return link;
}

int VideoSystemSetting()
{
    return g_videoSystem;
}

void SetVideoSystemSetting(int value)
{
    g_videoSystem = value;
}

int NormalVideoSystem(int stored)
{
    return stored >= kVideoDvr && stored <= kVideoTvt ? stored : kVideoDvr;
}

int RecordSecondsSetting()
{
    return g_recordSeconds;
}

void LoadVideoParam(CUiProfile* profile, DvrLinkParam& link)
{
    if (!profile || profile->FindContainer(Container(), 0) <= 0)
        return;
    int system = kVideoDvr;
    profile->GetProperty(QStringLiteral("VideoSystem"), system);
    // Stored as read, even when out of range; GetVideoManage puts it through NormalVideoSystem
    // before choosing. A missing property counts as kVideoDvr.
    g_videoSystem = system;
    // Zero ends the load here, so the link and the recording length keep their values.
    if (system == 0)
        return;
    int port = 0;
    // The range test comes before the narrowing cast, which would turn 65537 into port 1. A
    // rejected or missing value leaves the link's port alone.
    if (profile->GetProperty(QStringLiteral("Port"), port) > 0 && port >= 1 && port <= 65535)
        link.Port = uint16_t(port);
    QString text;
    // A host name is kept whole: it is resolved when used.
    if (profile->GetProperty(QStringLiteral("DVRAddress"), text) > 0)
        link.DVRAddress = text.trimmed();
    if (profile->GetProperty(QStringLiteral("UserName"), text) > 0)
        link.UserName = Cut(text, kDvrTextLimit);
    if (profile->GetProperty(QStringLiteral("Password"), text) > 0) {
        QString clear;
        // A damaged or foreign value reads as no password rather than as its sealed text.
        link.Password = UnprotectSecret(text, &clear) ? Cut(clear, kDvrTextLimit) : QString();
    }
    int hasDevice = 0;
    // The profile stores the opposite sense: HasDevice 0 becomes NoDevice 1.
    if (profile->GetProperty(QStringLiteral("HasDevice"), hasDevice) > 0)
        link.NoDevice = hasDevice ? 0 : 1;
    int seconds = 0;
    // Zero or less would end a recording at once, so the former length stays.
    if (profile->GetProperty(QStringLiteral("RecordSeconds"), seconds) > 0 && seconds > 0)
        g_recordSeconds = seconds;
}

void LoadVideoParam()
{
    LoadVideoParam(UiProfile(), GlobalDvrLink());
}

int SaveVideoParam(CUiProfile* profile, const DvrLinkParam& link)
{
    if (!profile)
        return -1;
    // Sealing comes before the container is touched, so a failure leaves the stored settings
    // whole.
    const QString sealed = ProtectSecret(link.Password);
    if (sealed.isEmpty())
        return -1;
    if (profile->FindContainer(Container(), 1) <= 0)
        return -1;
    // VideoSystem and RecordSeconds, which LoadVideoParam also reads, are not written here.
    profile->SetProperty(QStringLiteral("Port"), int(link.Port));
    profile->SetProperty(QStringLiteral("DVRAddress"), link.DVRAddress);
    profile->SetProperty(QStringLiteral("UserName"), link.UserName);
    profile->SetProperty(QStringLiteral("Password"), sealed);
    profile->SetProperty(QStringLiteral("HasDevice"), link.NoDevice ? 0 : 1);
    return 0;
}
