#pragma once

// The card dialogs: CAcDlgAddCard asks the card pane for a range of numbers to enter;
// CAcDlgSelCard lets the employee page pick a free card from a paged list.

#include "access/personnel/card/CardRules.h"
#include "access/personnel/frame/PagedPickerDialog.h"
#include "access/personnel/frame/PropertyDialogBase.h"

#include <map>

class CProperty;
class QTreeWidget;
class QTreeWidgetItem;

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

class CAcDlgSelCard : public PagedPickerDialog {
    Q_OBJECT
public:
    static constexpr unsigned kCmdLoad = 11;

    // kind: the CardKind listed (free valid cards for the employee page).
    explicit CAcDlgSelCard(QWidget* parent = nullptr, quint8 kind = CardKind::FreeValid);
    ~CAcDlgSelCard() override;

    // After OK: the chosen card's text without blanks (digits only).
    const QString& SelectedCardText() const { return m_selected; }

    // Lists the current page on this thread.
    void Load() override;
    QTreeWidget& List() { return *m_list; }

    // Nothing selected: nothing happens.
    void accept() override;

private:
    void UpdateCommands();

    static const record_frame::PageSizeSetting kPageSizeSetting;

    quint8 m_kind;
    QTreeWidget* m_list = nullptr;
    QString m_selected;
};
