#pragma once

// The video settings of the access plug-in and the adapter they select. The recorder adapters
// belong to the monitoring part; until they are built every selection is an adapter without a
// recorder, whose start-up and shut-down do nothing.

// Adapters by the VideoSystem setting.
inline constexpr int kVideoDvr = 1;
inline constexpr int kVideoDahua = 2;
inline constexpr int kVideoTvt = 3;

// The setting a stored value selects: 1, 2 or 3; any other value selects 1.
int NormalVideoSystem(int stored);

class CVideoManage {
public:
    virtual ~CVideoManage() = default;
    // Starts the recorder kit and logs in, once; later calls do nothing.
    virtual int Init() { return 0; }
    // Stops playback and live video, logs out and releases the kit.
    virtual void Shutdown() {}
};

// Reads the container "VideoParam" of the profile (once, when the plug-in loads).
void LoadVideoParam();
// The VideoSystem setting as held now.
int VideoSystemSetting();
void SetVideoSystemSetting(int value);
// The adapter the setting selects; a value out of range is set to 1 first.
CVideoManage* GetVideoManage();
