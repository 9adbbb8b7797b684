#pragma once

#include "ui/dialogs/DlgBase.h"

#include <QList>
#include <QPair>
#include <QString>

class QLabel;

// Help > About: the product's title and version, a web link, and the framework's version
// followed by each loaded subsystem's name and version, in load order.
class CDlgAbout : public CDlgBase {
    Q_OBJECT
public:
    // Each subsystem as (name, version text).
    explicit CDlgAbout(const QList<QPair<QString, QString>>& subsystems, QWidget* parent = nullptr);

    QString VersionList() const;
    QLabel* Link() const { return m_link; }
    // The link's target, opened only when it is a web address.
    static bool OpenLink(const QString& target);

private:
    QLabel* m_link = nullptr;
    QLabel* m_versions = nullptr;
};
