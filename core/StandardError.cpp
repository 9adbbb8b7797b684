/*
 * Writes one prefixed line to standard error and flushes it.
 */
#include "core/StandardError.h"

#include <cstdio>
#include <mutex>

void ReportOnStandardError(const QString& line)
{
    static std::mutex lock;
    QString text = line;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray bytes = QStringLiteral("Korvel: %1\n").arg(text.trimmed()).toLocal8Bit();
    // Held over write and flush so that lines do not mix.
    std::lock_guard guard(lock);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}
