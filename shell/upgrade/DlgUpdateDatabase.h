#pragma once

// The schema upgrade dialog: shows which step of the upgrade chain runs and ends with the chain's
// outcome (accepted when the database reached the current version). The operator cannot close it;
// the chain starts half a second after the dialog opens, so that it is visible while it works.

#include "shell/upgrade/SchemaUpgrade.h"

#include <QDialog>

class QLabel;

class CDlgUpdateDatabase : public QDialog {
    Q_OBJECT
public:
    static constexpr int kStartDelayMs = 500;

    explicit CDlgUpdateDatabase(const QString& version, QWidget* parent = nullptr);

    // The chain this dialog runs (tests give it another step runner).
    CSchemaUpgrade& Upgrade() { return m_upgrade; }
    const QString& Version() const { return m_version; }
    QString ProgressText() const;

    // Enter, Esc and the close box do nothing: the chain ends the dialog.
    void accept() override {}
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void RunChain();

    QString m_version;
    QLabel* m_progress = nullptr;
    CSchemaUpgrade m_upgrade;
};
