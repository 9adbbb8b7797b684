/*
 * Shows a modal box while the database schema is upgraded and closes it with the outcome. The
 * constructor builds one label and arms a timer; when it fires, RunChain works through the upgrade
 * on the user-interface thread, and the step notice rewrites the label in between. A failure is
 * reported in a message box before the dialog ends.
 */
#include "shell/upgrade/DlgUpdateDatabase.h"

#include "core/Language.h"
#include "core/TextFormat.h"
#include "ui/DialogFrame.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

CDlgUpdateDatabase::CDlgUpdateDatabase(const QString& version, QWidget* parent) : QDialog(parent), m_version(version)
{
    setWindowTitle(LangText(0, 0, 0, QStringLiteral("Korvel")));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    SetBoxFrame(this);
    setModal(true);
    setFont(UiFont());
    auto* layout = new QVBoxLayout(this);
    m_progress = new QLabel(this);
    m_progress->setMinimumWidth(320);
    m_progress->setWordWrap(true);
    m_progress->setText(LangText(1, 17, 2, QStringLiteral("Upgrading the database, please wait...")));
    layout->addWidget(m_progress);

    m_upgrade.SetStepNotice([this](const SchemaUpgradeStep& step) {
        m_progress->setText(Fmt(LangText(1, 17, 3, QStringLiteral("Upgrading the database from version %s to %s...")),
                                step.from, step.to));
        FixSizeToContents(this);
        // The chain holds up the event loop until it ends, so a normal update would not be painted
        // in time; repaint draws the text at once.
        m_progress->repaint();
    });
    adjustSize();
    FixSizeToContents(this);
    QTimer::singleShot(kStartDelayMs, this, &CDlgUpdateDatabase::RunChain);
}

QString CDlgUpdateDatabase::ProgressText() const
{
    return m_progress->text();
}

void CDlgUpdateDatabase::closeEvent(QCloseEvent* e)
{
    e->ignore();
}

void CDlgUpdateDatabase::showEvent(QShowEvent* e)
{
    PrepareBoxFrame(this);
    QDialog::showEvent(e);
}

void CDlgUpdateDatabase::RunChain()
{
    SchemaUpgradeStep failed;
    // Run advances m_version with each committed step: a chain from 89 that fails in 93 to 136
    // leaves it at 93.
    const int rc = m_upgrade.Run(m_version, &failed);
    if (rc == kUpgradeStepFailed)
        ExMessageBox(Fmt(LangText(1, 17, 4, QStringLiteral("The database could not be upgraded from version %s to %s.")),
                         failed.from, failed.to),
                     MB_OK | MB_ICONERROR);
    else if (rc == kUpgradeOffChain)
        ExMessageBox(Fmt(LangText(1, 17, 5, QStringLiteral("Version %s of the database cannot be upgraded.")), m_version),
                     MB_OK | MB_ICONERROR);
    // accept() and reject() are empty here, so done() ends the dialog. A version that no step
    // starts from, the current one included, ends as Rejected.
    done(rc == 0 ? QDialog::Accepted : QDialog::Rejected);
}

#include "moc_DlgUpdateDatabase.cpp"
