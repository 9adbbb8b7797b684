#pragma once

// The small tool bars inside panes and dialogs. Their buttons and edit boxes send commands to
// the bar's owner (the pane), and an idle pass lets the owner enable them; while a worker
// operation runs (DisableForOp) every control but one allowed command is disabled.
//
//   CPaneToolBar       fixed single row of buttons (property pages, web panes)
//   CExPaneToolBar     wraps onto several rows, holds edit boxes and an information text
//   CExPaneToolBar2    the builder's variant (CreateToolBar), with text ids on its controls

#include "core/HarbixApi.h"
#include "ui/bars/BarLayout.h"
#include "ui/frame/CommandTarget.h"

#include <QList>
#include <QWidget>

class CExButton;
class CMaskEdit;

// What the bars share: owner routing, the idle update and tool tips.
class HARBIX_API CPaneBarBase : public QWidget, public CCommandTarget {
    Q_OBJECT
public:
    explicit CPaneBarBase(QWidget* parent = nullptr);
    ~CPaneBarBase() override;

    // Commands go to the owner: the one set here, else the first command target among the
    // bar's ancestors. Only without one does the bar handle them itself.
    void SetOwner(CCommandTarget* owner) { m_owner = owner; }
    CCommandTarget* Owner() const;
    int OnCmdMsg(unsigned id) override;

    void SetToolTipSection(int section) { m_toolTipSection = section; }
    int ToolTipSection() const { return m_toolTipSection; }
    void EnableMFCUpdateUI(int enable) { m_updateEnabled = enable; }
    int IsUpdateEnabled() const { return m_updateEnabled; }
    // While flag is set only allowedCommand stays usable (from the next update pass on).
    void DisableForOp(unsigned allowedCommand, int flag);
    int IsOpRunning() const { return m_opFlag; }
    unsigned AllowedCommand() const { return m_allowedCommand; }

    // The update pass: runs when update is enabled and the bar is visible.
    void OnUpdateCmdUI(CCommandTarget* target, int disableIfNoHandler);
    void RunIdleUpdate();
    // The tool tip a control shows (empty: none).
    virtual QString ToolTipFor(const QWidget* control) const;
    virtual QList<QWidget*> Controls() const = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void WatchToolTip(QWidget* control);
    // Text (1, section, id + 2000), or type 0 when the section is 0; empty without a section.
    QString SectionToolTip(unsigned id) const;

private:
    int m_updateEnabled = 1;
    int m_opFlag = 0;
    int m_toolTipSection = -1;
    unsigned m_allowedCommand = 0;
    CCommandTarget* m_owner = nullptr;
};

class HARBIX_API CPaneToolBar : public CPaneBarBase {
    Q_OBJECT
public:
    explicit CPaneToolBar(QWidget* parent = nullptr);
    ~CPaneToolBar() override;

    bool Create(QWidget* parent, const QRect& rect, unsigned id);
    // Appends a 23 x 22 button whose strip starts at (imageX, imageY) of the skin; position
    // is not used (callers pass the index the button gets).
    bool AddButton(int position, int imageX, int imageY, unsigned id, int check);
    // A separator after the button with that index.
    bool AddSeparator(int precedingButton);
    CExButton* GetButton(int index) const;
    int ButtonCount() const { return int(m_buttons.size()); }
    const QList<int>& Separators() const { return m_separators; }

    QList<QWidget*> Controls() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QList<CExButton*> m_buttons;
    QList<int> m_separators;
};

class HARBIX_API CExPaneToolBar : public CPaneBarBase {
    Q_OBJECT
public:
    explicit CExPaneToolBar(QWidget* parent = nullptr);
    ~CExPaneToolBar() override;

    bool Create(QWidget* parent, const QRect& rect, unsigned id);
    // A hidden, disabled 23 x 22 button; Relayout shows it.
    CExButton* AddButton(int imageX, int imageY, unsigned id, int check);
    // A plain masked edit box of the given width, 17 high; digitsOnly takes digits only. A
    // nonzero limit applies to edits that are not digits-only.
    CMaskEdit* AddEdit(int width, unsigned id, int digitsOnly, int limit, int unused = 0);
    void AddSeparator();
    // NULL for a separator or outside the range.
    QWidget* GetCtrl(int index) const;
    QWidget* GetCtrlByID(unsigned id) const;
    int CtrlCount() const { return int(m_controls.size()); }
    // Places the controls for the width and returns the height the bar needs.
    virtual int Relayout(int width);
    virtual void UpdateInfo(const QString& text);
    QString InfoText() const { return m_infoText; }
    void SetMinWidth(int width) { m_minWidth = width; }
    // The info text starts a row of its own where the rest of the row cannot hold it whole.
    void KeepInfoWhole(bool whole) { m_infoWhole = whole; }
    int ExtraRows() const { return m_extraRows; }
    int InfoX() const { return m_infoX; }
    const QList<BarMark>& SeparatorMarks() const { return m_marks; }

    QList<QWidget*> Controls() const override;
    QString ToolTipFor(const QWidget* control) const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void AppendControl(QWidget* control) { m_controls.append(control); }
    void ApplyLayout(const WrappedBarLayout& layout);
    // Whether every row carries a bottom line (the builder's bar) or only the bar's bottom.
    virtual bool LinePerRow() const { return false; }
    CMaskEdit* MakeEdit(int width, unsigned id, bool digitsOnly);

    int m_rowHeight = kPaneBarRowHeight;
    int m_minWidth = kPaneBarMinWidth;
    int m_extraRows = 0;
    int m_infoX = 0;
    bool m_infoWhole = false;
    QString m_infoText;
    QList<QWidget*> m_controls;  // nullptr: a separator
    QList<BarMark> m_marks;
};

class HARBIX_API CExPaneToolBar2 : public CExPaneToolBar {
    Q_OBJECT
public:
    explicit CExPaneToolBar2(QWidget* parent = nullptr);
    ~CExPaneToolBar2() override;

    // textId is kept on the control (TextId()).
    CExButton* AddButton(int imageX, int imageY, unsigned textId, unsigned id, int check);
    CMaskEdit* AddEdit(int width, unsigned textId, unsigned id, int limit, int digitsOnly, int, int);
    int Relayout(int width) override;
    // Lays the bar out again; when its height changes the parent lays it out anew.
    void UpdateInfo(const QString& text) override;
    QString ToolTipFor(const QWidget*) const override { return {}; }

protected:
    bool LinePerRow() const override { return true; }
};

HARBIX_API unsigned TextId(const QWidget* control);

// One control of a tool bar description: kind 0 separator, 1 button, 2 edit field (other
// kinds add nothing); entries marked expert-only are used only in expert mode.
struct tagToolDesc {
    int kind;
    int expertOnly;
    int p1, p2, p3, p4, p5, p6;
};
// Builds a builder's bar from descriptions: buttons get (p1, p2) as image, p3 text id, p5
// command id and p6 check flag; edits get p1 width, p3 text id, p5 control id, p2 limit and
// p6 digits-only. 1 on success, 0 when the bar cannot be made.
HARBIX_API int CreateToolBar(CExPaneToolBar2& bar, QWidget* parent, int count, const tagToolDesc* descs, int id,
                             int section);
