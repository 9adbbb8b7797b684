#pragma once

// The main frame's bars: the main tool bar (square skin buttons of the active subsystem and a
// logo at its right end) and the status bar.

#include "core/HarbixApi.h"
#include "ui/bars/BarLayout.h"
#include "ui/frame/CommandTarget.h"
#include "ui/frame/SubSystem.h"

#include <QImage>
#include <QList>
#include <QStatusBar>
#include <QWidget>

class QLabel;
#include "ui/bars/ExButton.h"

class HARBIX_API CExToolBar : public QWidget, public CCommandTarget, public CSubSystemToolBar {
    Q_OBJECT
public:
    explicit CExToolBar(QWidget* parent = nullptr);
    ~CExToolBar() override;

    // A child of parent, 36 pixels high, with the logo from the program folder's "logo.png"
    // (a missing file leaves no logo).
    bool Create(QWidget* parent, unsigned id);
    // Language section of the tool tips; -1 for none.
    void SetResourceID(unsigned section) override { m_textSection = section; }
    unsigned ResourceID() const { return m_textSection; }
    // A 32 x 32 button whose strip starts at (x, y) of the skin picture; hidden and disabled
    // until Relayout and the update pass.
    CExButton* AddButton(int x, int y, unsigned id, int check) override;
    void AddSeparator() override;
    QWidget* GetCtrl(int index) const;
    int CtrlCount() const { return int(m_controls.size()); }
    void ClearAll() override;
    // Places the controls; 36, or 0 without controls.
    int Relayout() override;
    int RightEnd() const { return m_rightEnd; }
    const QList<BarMark>& SeparatorMarks() const { return m_marks; }
    const QImage& Logo() const { return m_logo; }
    void SetLogo(const QImage& logo) { m_logo = logo; update(); }
    // Tool tip of a control: text (t, section, id), t = 1 unless the section is 0; a tab
    // splits it into the unchecked and the checked form.
    QString ToolTipFor(const QWidget* control) const;

    // Commands of the buttons go to the owner: the one set, else the first command target
    // among the ancestors (the frame).
    void SetOwner(CCommandTarget* owner) { m_owner = owner; }
    int OnCmdMsg(unsigned id) override;
    // While visible: buttons without update handler are disabled, check buttons enabled.
    void RunIdleUpdate();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    CCommandTarget* Target() const;

    unsigned m_textSection = 0xFFFFFFFFu;
    QList<QWidget*> m_controls;  // nullptr: a separator
    QList<BarMark> m_marks;
    QImage m_logo;
    int m_rightEnd = 0;
    CCommandTarget* m_owner = nullptr;
};

// The main frame's status bar: indicator panes after the message pane, on the button face.
class HARBIX_API CExStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CExStatusBar(QWidget* parent = nullptr);
    ~CExStatusBar() override;

    // Pane 0 is the message pane; panes 1 .. count-1 are indicators sized to their text.
    void SetIndicatorCount(int count);
    int IndicatorCount() const { return int(m_panes.size()) + 1; }
    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;
    // An indicator pane keeps at least the width of this text, also while it shows none.
    void SetPaneMinimumText(int pane, const QString& text);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QLabel* m_message = nullptr;
    QList<QLabel*> m_panes;
};
