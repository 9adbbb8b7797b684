#pragma once

// The windows of an open property-row editor: the text, masked or date-time editor, the hidden
// drop-down list, the arrow or "..." button and the spin buttons, built from a PropEditorPlan.

#include "ui/propgrid/InplaceControls.h"
#include "ui/propgrid/Property.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

class CPropList;

// The drop-down list: never shown itself, only its pop-up.
class HARBIX_API PropComboList : public QComboBox {
public:
    PropComboList(CPropList* grid, QWidget* parent);
    void hidePopup() override;

private:
    CPropList* m_grid;
};

// Two arrow halves that step the number in the editor within the row's range.
class HARBIX_API PropSpinButtons : public QWidget {
public:
    PropSpinButtons(CPropList* grid, QLineEdit* buddy, int min, int max, QWidget* parent);
    void Step(int delta);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    CPropList* m_grid;
    QPointer<QLineEdit> m_buddy;
    int m_min;
    int m_max;
};

// A date-time picker with the optional "no date" check box in front of it. Without a date the
// picker shows its date greyed; a date typed or stepped into it ticks the box, as on the
// platform's picker.
class HARBIX_API PropDatePicker : public QWidget {
public:
    PropDatePicker(const PropEditorPlan& plan, QWidget* parent);
    CInplaceDateTime* Picker() const { return m_picker; }
    QCheckBox* CheckBox() const { return m_check; }
    bool HoldsDate() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    CInplaceDateTime* m_picker;
    QCheckBox* m_check = nullptr;
};

class HARBIX_API PropEditorWidgets : public QObject, public IInPlaceEditor {
public:
    PropEditorWidgets(CPropList* grid, CProperty& row, const PropEditorPlan& plan);
    ~PropEditorWidgets() override;

    QString GetText() const override;
    void SetText(const QString& text) override;
    void SelectAllText() override;
    void SetPlaceholder(const QString& hint) override;
    bool IsEdited() const override { return m_edited; }
    bool HoldsRefusedInput() const override;
    void ShowRefused(bool refused) override;
    QString ShownText() const override;
    bool DropCalendar() override;
    void SetBoldFont(bool bold) override;
    QRect GetEditRect() const override;
    void SetEditRect(const QRect& rect) override;
    void SetFocus() override;
    bool HasFocus() const override;
    bool GetDate(QDateTime& date) const override;
    void SetDate(const QDateTime& date) override;
    void SetNoDate() override;
    bool IsListDropped() const override;
    void DropList(const QString& selectText) override;
    void CloseList() override;
    bool GetListSelection(QString& text, uint32_t& data) const override;
    void SetButtonFocus(bool focused) override;
    void TypeChar(QChar c) override;
    void ClickAt(QPoint gridPoint) override;
    void ClickAtStart() override;

    QWidget* EditorWidget() const { return m_edit; }
    QLineEdit* LineEdit() const { return m_line; }
    PropComboList* List() const { return m_list; }
    QToolButton* Button() const { return m_button; }
    PropSpinButtons* Spin() const { return m_spin; }
    PropDatePicker* DatePicker() const { return m_date; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Watch(QWidget* w);

    CPropList* m_grid;
    CProperty& m_row;
    PropEditorPlan m_plan;
    QPointer<QWidget> m_edit;
    QPointer<QLineEdit> m_line;
    QPointer<PropDatePicker> m_date;
    QPointer<PropComboList> m_list;
    QPointer<QToolButton> m_button;
    QPointer<PropSpinButtons> m_spin;
    bool m_settingText = false;  // the text changes by SetText, not by the operator
    bool m_edited = false;       // the operator changed the text, or gave the picker a date
    bool m_refusedShown = false;
};
