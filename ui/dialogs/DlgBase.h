#pragma once

#include "core/HarbixApi.h"
#include "ui/dialogs/DlgMessage.h"

#include <QDialog>

class CPropList;
class QPushButton;

// The wait cursor while a command of a dialog runs on the user-interface thread.
class HARBIX_API CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// What the framework's dialogs share: sizes in dialog units, the language font, and the two
// things that ask the operator (a message box, a folder), which tests replace.
class HARBIX_API CDlgBase : public QDialog {
    Q_OBJECT
public:
    explicit CDlgBase(QWidget* parent = nullptr);

    // Cancel, Esc and the close box end the dialog with IDCANCEL (accept gives IDOK).
    void reject() override;
    // OK's click (and Enter standing for OK): the dialog's property lists first end their open
    // editors with their values; a value its row refuses keeps the dialog open on it, with the
    // refusal shown, and nothing of accept runs. Otherwise accept.
    void OnOK();
    // Ends the open editors of the dialog's property lists; false when a row refuses its value.
    bool EndGridEdits();
    // The control id of the button Enter stands for unless a push button has the focus (it
    // takes Enter itself): Enter clicks the button with that id (SetControlId); IDOK and
    // IDCANCEL accept and reject where no button carries them. 0, as at construction, leaves
    // Enter to the toolkit's default button.
    void SetDefID(int id) { m_defId = id; }
    int GetDefID() const { return m_defId; }

    // Shows the message with the framework's message box; the answer (IDOK, IDYES ...).
    virtual int ShowMessage(const DlgMessage& message);
    // Asks for a folder, first showing `start`; empty when cancelled.
    virtual QString ChooseFolder(const QString& title, const QString& start);

    // Dialog units of the templates in pixels (an 8-point dialog font).
    static int DluX(int units) { return units * 3 / 2; }
    static int DluY(int units) { return units * 13 / 8; }

protected:
    // Runs once, when the dialog is first shown: dialogs whose caller fills public inputs after
    // construction build their contents here.
    virtual void OnInitDialog() {}
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Gives every child the language font (when a language is loaded).
    void ApplyLanguageFont();

private:
    friend CPropList* BuildPropListFrame(CDlgBase* dialog, QSize size, int listBottom, QPushButton*& ok);
    // Enter reached the dialog: acts as the button the default id names.
    void PressDefault();

    bool m_initialized = false;
    int m_defId = 0;
    CPropList* m_propListFrame = nullptr;  // the list of a property-list dialog, fitted when first shown
};

// The layout of the property-list dialogs: a property list (control id 6000) from the top margin
// down to listBottom, a separator line over OK and Cancel at the bottom right; the dialog takes
// the fixed size. ok receives the OK button, whose click is OnOK.
HARBIX_API CPropList* BuildPropListFrame(CDlgBase* dialog, QSize size, int listBottom, QPushButton*& ok);
// Makes such a dialog `extra` pixels wider: what starts at the left margin (the list, the line,
// a drawing under the list) grows with it, the buttons of its right half and what starts further
// right move right.
HARBIX_API void WidenPropListFrame(CDlgBase* dialog, int extra);
// Widens such a dialog so that its title and every name of its list show whole while the values
// keep a third of the list; the dialog does so by itself when it is first shown.
HARBIX_API void FitPropListFrame(CDlgBase* dialog, CPropList& list);
