#pragma once

// The schema upgrade chain of the system database: fixed steps from each older schema version to
// the current one. Each step runs on its own connection in one transaction and ends by storing its
// target version, so a failed step leaves the file at the last version that committed.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

inline const QString kCurrentSchemaVersion = QStringLiteral("229");

struct SchemaUpgradeStep {
    QString from;
    QString to;
};

// The steps in the order they run; the last one ends at kCurrentSchemaVersion.
const QList<SchemaUpgradeStep>& SchemaUpgradeChain();

// Runs one step of the chain on a connection of its own: 0, or a negative code (nothing of the
// step stays). A step outside the chain gives kUpgradeStepUnknown.
int RunSchemaUpgradeStep(const SchemaUpgradeStep& step);

inline constexpr int kUpgradeStepFailed = -1;  // a step could not run or was rolled back
inline constexpr int kUpgradeOffChain = -2;    // the version is on no step of the chain
inline constexpr int kUpgradeStepUnknown = -3;

// Brings the database from version to kCurrentSchemaVersion. version advances with each step
// that committed. 0 when the last step committed; kUpgradeStepFailed with failed set to the step;
// kUpgradeOffChain when version is on no step (the file is not touched).
class CSchemaUpgrade {
public:
    using StepNotice = std::function<void(const SchemaUpgradeStep&)>;
    using StepRunner = std::function<int(const SchemaUpgradeStep&)>;

    // Told before each step runs.
    void SetStepNotice(StepNotice notice) { m_notice = std::move(notice); }
    // The step runner; RunSchemaUpgradeStep unless a test sets another.
    void SetStepRunner(StepRunner runner) { m_runner = std::move(runner); }

    int Run(QString& version, SchemaUpgradeStep* failed = nullptr) const;

private:
    StepNotice m_notice;
    StepRunner m_runner = RunSchemaUpgradeStep;
};
