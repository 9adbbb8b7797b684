#pragma once

// The one recorder link of the access plug-in and the setting that chooses the video adapter,
// with their load from and save to the profile container "VideoParam".

#include <QString>
#include <cstdint>

class CUiProfile;

// Adapters by the VideoSystem setting.
inline constexpr int kVideoDvr = 1;
inline constexpr int kVideoDahua = 2;
inline constexpr int kVideoTvt = 3;

struct DvrLinkParam {
    QString DVRAddress;  // IPv4 text, or a host name kept whole
    uint16_t Port = 8000;
    QString UserName;
    QString Password;
    int AnalogChannels = 0;
    int IpChannels = 0;
    int NoDevice = 1;
};

inline constexpr int kDvrTextLimit = 50;
inline constexpr int kDvrAddressLimit = 15;

// The defaults: the default device address, port 8000, "admin", the installed default password,
// no channels, no recorder.
void SetDefaultDvrLinkParam(DvrLinkParam& link);
// The recorder password a new installation starts with: key "Recorder/DefaultPassword" of
// "video.ini" in the program folder (empty when the file or key is missing).
QString DefaultRecorderPassword();

// The link every adapter uses.
DvrLinkParam& GlobalDvrLink();

// The setting that chooses the adapter, as read at load (any value; GetVideoManage mends it).
int VideoSystemSetting();
void SetVideoSystemSetting(int value);
// The setting a stored value selects: 1, 2 or 3; any other value selects 1.
int NormalVideoSystem(int stored);

// Reads "VideoParam" into link and the VideoSystem setting: nothing when the container is
// missing; the other keys only when VideoSystem is not 0; absent keys keep the defaults.
void LoadVideoParam(CUiProfile* profile, DvrLinkParam& link);
// The plug-in's load: the profile in use into the global link.
void LoadVideoParam();
// Writes the link keys (the password protected), creating the container when missing.
// Negative when the password cannot be protected (nothing is written then).
int SaveVideoParam(CUiProfile* profile, const DvrLinkParam& link);
// Seconds an event's recording runs after the channel's last event (key "RecordSeconds", 30).
int RecordSecondsSetting();
