#pragma once

// The card dialogs: CAcDlgAddCard asks the card pane for a range of numbers to enter;
// CAcDlgSelCard lets the employee page pick a free card from a paged list.

#include "access/personnel/card/CardRules.h"
#include "access/personnel/frame/PageSizeSetting.h"
#include "access/personnel/frame/PropertyDialogBase.h"
#include "ui/frame/CommandTarget.h"

#include <map>

class CExPaneToolBar;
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

class CAcDlgSelCard : public CDlgBase, public CCommandTarget {
    Q_OBJECT
public:
    static constexpr unsigned kCmdLoad = 11;

    // kind: the CardKind listed (free valid cards for the employee page).
    explicit CAcDlgSelCard(QWidget* parent = nullptr, quint8 kind = CardKind::FreeValid);
    ~CAcDlgSelCard() override;

    // After OK: the chosen card's text without blanks (digits only).
    const QString& SelectedCardText() const { return m_selected; }

    // Lists the current page on this thread.
    void Load();
    int CurrentPage() const { return m_currentPage; }
    int TotalPages() const { return m_totalPages; }
    QTreeWidget& List() { return *m_list; }
    CExPaneToolBar& Bar() { return *m_bar; }
    QPushButton* OkButton() const { return m_ok; }

    // Nothing selected: nothing happens.
    void accept() override;

protected:
    void OnInitDialog() override { Load(); }

private:
    void AskPageSize();
    void UpdateCommands();

    static const record_frame::PageSizeSetting kPageSizeSetting;

    quint8 m_kind;
    CExPaneToolBar* m_bar = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    int m_currentPage = 1;
    int m_totalPages = 1;
    int m_pageSize = record_frame::kDefaultPageSize;
    QString m_selected;
};
