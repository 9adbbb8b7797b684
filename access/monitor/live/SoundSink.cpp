/*
 * Turns a monitor sound into the application beep or into a wav file played through one effect
 * object, which is made at the first sound that needs it and then reused.
 */
#include "access/monitor/live/SoundSink.h"

#include "core/ProgramFolder.h"

#include <QApplication>
#include <QSoundEffect>
#include <QUrl>

SoundSink::SoundSink(QString folder) : m_folder(std::move(folder)) {}

SoundSink::~SoundSink() = default;

QString SoundSink::FileOf(MonitorSound sound) const
{
    QString folder = m_folder.isEmpty() ? ProgramFolder() : m_folder;
    // A folder given without its closing slash yields the same path as one given with it.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + (sound == MonitorSound::Event ? QStringLiteral("bell.wav") : QStringLiteral("alarm.wav"));
}

void SoundSink::Play(MonitorSound sound)
{
    if (m_beep) {
        QApplication::beep();
        return;
    }
    if (!m_effect)
        m_effect = std::make_unique<QSoundEffect>();
    m_effect->stop();
    m_effect->setSource(QUrl::fromLocalFile(FileOf(sound)));
    m_effect->play();
}
