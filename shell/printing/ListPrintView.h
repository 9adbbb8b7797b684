#pragma once

#include "shell/printing/PrintList.h"

#include <QWidget>
#include <functional>
#include <memory>

class QKeyEvent;
class QPrinter;
class QPrintPreviewWidget;
class QToolButton;

// Prints a list with the current print settings (profile "PrintParam") on a printer, from the
// paper's corner. The page count; 0 after telling the operator that nothing fits, or that the
// printer or file could not be opened.
int PrintListOn(QPrinter& printer, const PrintList& list);

// Print: asks for the printer, then prints. The page count, or 0 when cancelled or nothing fits.
int PrintListWithDialog(QWidget* parent, const PrintList& list);

// The print preview that the main frame shows in place of its site: the pages of the list with a
// tool bar whose captions come from the language tables. Close, Esc (and the frame's first close)
// call the close handler; Page Down and Page Up turn the pages, Home and End go to the first and
// the last. It takes the keys where the pages show. When nothing fits on a page it shows no page: it tells the operator
// and closes. Its Print button follows the main window's rule for Print (the print right among
// it): the window's command route gives the button its state, and a click prints only while the
// rule allows it.
class CLangPreviewView : public QWidget {
    Q_OBJECT
public:
    CLangPreviewView(std::shared_ptr<const PrintList> list, QWidget* parent = nullptr);
    ~CLangPreviewView() override;

    void SetCloseHandler(std::function<void()> onClose) { m_onClose = std::move(onClose); }
    QPrintPreviewWidget* Preview() const { return m_preview; }
    int PageCount() const;
    // Button captions in tool-bar order: print, next, previous, pages, zoom in, zoom out, close.
    QStringList ButtonTexts() const;
    QToolButton* PrintButton() const { return m_buttons.value(0); }
    void Close();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The preview's own keys; false for any other.
    bool PreviewKey(const QKeyEvent* e);
    void UpdatePagesButton();
    // The main window's update of its Print command; false outside a main window.
    bool PrintAllowed() const;

    std::shared_ptr<const PrintList> m_list;
    QPrintPreviewWidget* m_preview = nullptr;
    QList<QToolButton*> m_buttons;
    QToolButton* m_pagesButton = nullptr;
    std::function<void()> m_onClose;
    bool m_nothingFits = false;
};
