#pragma once

// The monitors' sounds: the bell of an access event and the alarm sound, played from "bell.wav"
// and "alarm.wav" in the program folder, or as a beep.

#include <QString>
#include <memory>

class QSoundEffect;

enum class MonitorSound { Event, Alarm };

class ISoundSink {
public:
    virtual ~ISoundSink() = default;
    virtual void Play(MonitorSound sound) = 0;
};

// Plays through Qt Multimedia; with beep set (the SoundDevice option 1), beeps instead. A sound
// that starts cuts the one playing.
class SoundSink : public ISoundSink {
public:
    // folder: where the sound files lie (ending in '/'); empty: the program folder.
    explicit SoundSink(QString folder = QString());
    ~SoundSink() override;

    void SetBeep(bool beep) { m_beep = beep; }
    bool Beeps() const { return m_beep; }
    void Play(MonitorSound sound) override;
    QString FileOf(MonitorSound sound) const;

private:
    QString m_folder;
    bool m_beep = false;
    std::unique_ptr<QSoundEffect> m_effect;
};
