#pragma once

// The card dialogs: CAcDlgAddCard asks the card pane for a range of numbers to enter;
// CAcDlgSelCard lets the employee page pick a free card from a paged list.

#include "access/personnel/card/CardRules.h"
#include "access/personnel/frame/PropertyDialogBase.h"

class CProperty;

class CAcDlgAddCard : public PropertyDialogBase {
    Q_OBJECT
public:
    explicit CAcDlgAddCard(QWidget* parent = nullptr);
    ~CAcDlgAddCard() override;

    // After OK: 1 <= start <= end <= the last card.
    card_rules::CardRange Range() const { return m_range; }
    CProperty* Row(int id) const { return id == 1 ? m_start : m_end; }

    // Asks for the count; Cancel keeps the dialog open.
    void accept() override;
    // The confirmation, answered (tests answer it).
    virtual int Confirm(const QString& question);

protected:
    void OnRowChanged(CProperty* row) override;

private:
    void ShowRange();

    CProperty* m_start = nullptr;
    CProperty* m_end = nullptr;
    card_rules::CardRange m_range;
};
