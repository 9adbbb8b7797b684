/*
 * Keeps two yes/no requests in the profile and counts in memory how often each was asked.
 * SetAPRequests raises the counter before it writes the key, so a push that noted APRequestsAsked
 * beforehand can tell that a new request came in while it was sending.
 */
#include "access/service/APRequests.h"

#include "core/PropertiesManager.h"

#include <atomic>

namespace {
const QString kContainer = QStringLiteral("Options");
const QString kServiceKey = QStringLiteral("APCtrl");
const QString kReaderKey = QStringLiteral("APReader");
std::atomic<unsigned> g_serviceAsked{0}, g_readersAsked{0};

// A failed read counts as asked, which leads to one push too many rather than a missed one.
bool Asked(const QString& key)
{
    QString value;
    return !g_property.GetProperty(key, value) || ProfileTextToInt(value) != 0;
}

void WriteRequests(int bits, bool asked, int createContainer)
{
    if (!g_property.FindContainer(kContainer, createContainer))
        return;
    if (bits & APRequest::ServiceAddress)
        g_property.SetProperty(kServiceKey, asked ? 1 : 0);
    if (bits & APRequest::ReaderGroups)
        g_property.SetProperty(kReaderKey, asked ? 1 : 0);
    g_property.Flush();
}
} // namespace

int GetAPRequests()
{
    if (!g_property.FindContainer(kContainer, 0))
        return APRequest::ServiceAddress | APRequest::ReaderGroups;
    return (Asked(kServiceKey) ? APRequest::ServiceAddress : 0) | (Asked(kReaderKey) ? APRequest::ReaderGroups : 0);
}

void SetAPRequests(int bits, bool asked)
{
    if (asked && (bits & APRequest::ServiceAddress))
        ++g_serviceAsked;
    if (asked && (bits & APRequest::ReaderGroups))
        ++g_readersAsked;
    WriteRequests(bits, asked, 1);
}

unsigned APRequestsAsked(int bit)
{
    // Any value other than ServiceAddress, both bits together included, yields the reader counter.
    return bit == APRequest::ServiceAddress ? g_serviceAsked.load() : g_readersAsked.load();
}

void AnswerAPRequests(int bits, bool stillAsked)
{
    WriteRequests(bits, stillAsked, 0);
}
