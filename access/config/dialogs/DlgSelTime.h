#pragma once

// Asks for one moment: a date row and a time-of-day row, both starting at now. After OK the
// result holds the date of the one and the time of the other (invalid when they form none).

#include "ui/dialogs/DlgBase.h"

#include <QDateTime>

class CPropDateTime;
class CPropList;
class QPushButton;

class CDlgSelTime : public CDlgBase {
    Q_OBJECT
public:
    explicit CDlgSelTime(QWidget* parent = nullptr);

    // The moment of the two rows' values; invalid when any part cannot be read.
    static QDateTime Combine(const QDateTime& date, const QDateTime& time);

    QDateTime m_result;     // set by OK

    CPropList& PropList() { return *m_propList; }
    CPropDateTime* DateRow() const { return m_date; }
    CPropDateTime* TimeRow() const { return m_time; }

    void accept() override;

private:
    CPropList* m_propList = nullptr;
    CPropDateTime* m_date = nullptr;
    CPropDateTime* m_time = nullptr;
};
