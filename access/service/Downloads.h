#pragma once

// The download helpers both downloads share: progress reports, the anti-passback pushes and the
// anti-passback groups of a controller's readers.

#include "access/service/ServiceTypes.h"
#include "protocol/include/Pellogen.h"

#include <QString>
#include <atomic>

class CDataBase;

// Reports to a progress callback (none: nothing); failure reports carry the error as the second
// pointer and set the failure flag of the run.
class ProgressReport {
public:
    ProgressReport(ProgressCallback callback, void* context) : m_callback(callback), m_context(context) {}

    void Step(int code) const;
    void Step(int code, const QString& first) const;
    void Step(int code, const QString& first, const QString& second) const;
    void Failure(int code, const QString& name, int error);
    int Failed() const { return m_failures > 0 ? 1 : 0; }
    int Failures() const { return m_failures; }
    ProgressCallback Callback() const { return m_callback; }
    void* Context() const { return m_context; }
    // A progress callback whose context is a ProgressReport: it hands each report on and counts
    // the failures among them as its own, so that a member reporting to it fails the run too.
    static int Forward(void* report, int code, const char16_t* first, const char16_t* second);

private:
    ProgressCallback m_callback;
    void* m_context;
    int m_failures = 0;
};

// Sends every reader's anti-passback group of the controller (255: none; ids above 254 as 254),
// in the order of the readers' ordinals. 0, the first failure, or a query error.
int APGroupDownload(CDataBase& db, int ctrlId, CtrlHandle handle);

// The anti-passback service address to every controller with a reader in an anti-passback group;
// in incremental mode controllers waiting for a full download are left out and failures, a
// controller that cannot be opened among them, are reported (2003). 0 or a database error.
int APServiceDownload(ProgressReport& report, const std::atomic<int>* stop, bool incremental);
// The reader groups to every controller not waiting for a full download; failures, a controller
// that cannot be opened among them, are reported (2004). 0 or a database error.
int APReaderDownload(ProgressReport& report, const std::atomic<int>* stop);
