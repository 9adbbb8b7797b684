/*
 * Prints a list straight to a printer, after a print dialog, or into a preview widget with its own
 * tool bar and keys. Each way builds a new ListPrintJob from the settings current at that moment
 * and draws through PrintAll(). In the preview the widget asks for the pages itself, and the job's
 * result sets the flag that PageCount() reads and that leads to closing. Closing is left to the
 * handler the owner has set, and the Print button takes its state from the main window's command
 * route.
 */
#include "shell/printing/ListPrintView.h"

#include "core/Language.h"
#include "core/TextFormat.h"
#include "shell/frame/MainMenu.h"
#include "shell/printing/ListPrintJob.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/dialogs/PrintOptions.h"
#include "ui/frame/CommandTarget.h"

#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// What the operator chose to print on: the file's path, or the printer's name.
QString PrinterName(const QPrinter& printer)
{
    return printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
}

} // namespace

int PrintListOn(QPrinter& printer, const PrintList& list)
{
    // The job measures from the paper's corner; without full page mode the painter would start at
    // the printer's own margins and shift everything.
    printer.setFullPage(true);
    ListPrintJob job(list, CurrentPrintSettings(), QDateTime::currentDateTime());
    const int pages = job.PrintAll(printer);
    // kDeviceNotOpened is -1, so it has to be tested before the general test for 0 or less, or the
    // operator would be told that nothing fits.
    if (pages == ListPrintJob::kDeviceNotOpened)
        ExMessageBox(Fmt(LangText(1, 12, 2), PrinterName(printer)), MB_ICONERROR);
    else if (pages <= 0)
        ExMessageBox(LangText(1, 12, 1), MB_ICONERROR);
    // Both failures come back as 0, already reported to the operator here, so a caller needs no
    // message of its own.
    return std::max(pages, 0);
}

int PrintListWithDialog(QWidget* parent, const PrintList& list)
{
    QPrinter& printer = ApplicationPrinter();
    printer.setDocName(LangText(1, 12, 29));
    QPrintDialog dialog(&printer, parent);
    // Cancelling also gives 0, but without a message. On acceptance the dialog has put the
    // operator's choices into this same printer.
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return PrintListOn(printer, list);
}

// The view shares ownership of the list because the preview widget can ask for its pages again
// long after construction.
CLangPreviewView::CLangPreviewView(std::shared_ptr<const PrintList> list, QWidget* parent)
    : QWidget(parent), m_list(std::move(list))
{
    QPrinter& printer = ApplicationPrinter();
    printer.setDocName(LangText(1, 12, 29));
    printer.setFullPage(true);
    m_preview = new QPrintPreviewWidget(&printer, this);
    auto* bar = new QHBoxLayout;
    // Buttons join m_buttons in the order of these calls. PrintButton() takes entry 0 and
    // ButtonTexts() follows the same order, so Print has to be added first.
    const auto addButton = [&](unsigned textId, const QString& fallback, std::function<void()> action) {
        auto* button = new QToolButton(this);
        button->setText(LangText(1, 12, textId, fallback));
        connect(button, &QToolButton::clicked, this, std::move(action));
        bar->addWidget(button);
        m_buttons.append(button);
        return button;
    };
    QToolButton* print = addButton(21, QStringLiteral("Print"), [this] {
        // Asked again at the click, since the right may have changed after the last idle update
        // set the button.
        if (PrintAllowed())
            PrintListWithDialog(this, *m_list);
    });
    SetControlId(print, MainCommand::Print);
    // No range check is needed here: the preview widget ignores a page number outside its pages.
    addButton(22, QStringLiteral("Next Page"), [this] { m_preview->setCurrentPage(m_preview->currentPage() + 1); });
    addButton(23, QStringLiteral("Previous Page"),
              [this] { m_preview->setCurrentPage(m_preview->currentPage() - 1); });
    m_pagesButton = addButton(24, QStringLiteral("Two Pages"), [this] {
        m_preview->setViewMode(m_preview->viewMode() == QPrintPreviewWidget::SinglePageView
                                   ? QPrintPreviewWidget::FacingPagesView
                                   : QPrintPreviewWidget::SinglePageView);
        UpdatePagesButton();
    });
    addButton(25, QStringLiteral("Zoom In"), [this] { m_preview->zoomIn(); });
    addButton(26, QStringLiteral("Zoom Out"), [this] { m_preview->zoomOut(); });
    addButton(27, QStringLiteral("Close"), [this] { Close(); });
    bar->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(m_preview, 1);

    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        // Built anew for each request, so changed print options show at the next repaint.
        ListPrintJob job(*m_list, CurrentPrintSettings(), QDateTime::currentDateTime());
        // Set on every request, so a later one that succeeds clears an earlier refusal.
        m_nothingFits = job.PrintAll(*printer) <= 0;
        if (!m_nothingFits)
            return;
        // Nothing was drawn, so the printer still holds the pages of the last preview: none of
        // them may show. The operator is told, and the preview closes (once the preview widget,
        // which may be on its way to the screen, is done).
        ExMessageBox(LangText(1, 12, 1), MB_ICONERROR);
        // With the view as context object, the queued call is dropped if the view is destroyed
        // first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_preview->hide();
                Close();
            },
            Qt::QueuedConnection);
    });
    m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    // The pages take the keys; the preview's own go to it before the pages scroll with them.
    if (auto* pages = m_preview->findChild<QGraphicsView*>()) {
        pages->installEventFilter(this);
        setFocusProxy(pages);
    }
    UpdatePagesButton();
    // Gives the button its state before the first idle update. Outside a main window it starts
    // disabled, and the idle update can enable it later.
    print->setEnabled(PrintAllowed());
    CIdleUpdate::Register(this, [this, print] { print->setEnabled(PrintAllowed()); });
}

// Sends a temporary CCmdUI for Print along the command route. Printing needs a handler that
// answers, an enabled state and a command that has not been removed.
bool CLangPreviewView::PrintAllowed() const
{
    CCommandTarget* owner = FindCommandOwner(this);
    if (!owner)
        return false;
    CCmdUI ui(MainCommand::Print);
    return owner->OnUpdateCmdMsg(ui) && ui.Enabled() && !ui.Removed();
}

// After a refusal the widget may still count the pages of an earlier preview, so the flag decides
// first.
int CLangPreviewView::PageCount() const
{
    return m_nothingFits ? 0 : m_preview->pageCount();
}

QStringList CLangPreviewView::ButtonTexts() const
{
    QStringList texts;
    for (const QToolButton* b : m_buttons)
        texts << b->text();
    return texts;
}

void CLangPreviewView::Close()
{
    if (m_onClose)
        m_onClose();
}

bool CLangPreviewView::PreviewKey(const QKeyEvent* e)
{
    // Keys from the numeric pad carry KeypadModifier and still count. Ctrl, Shift or Alt makes the
    // key somebody else's, so Ctrl+Home is passed on.
    if ((e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    switch (e->key()) {
    case Qt::Key_PageDown: m_preview->setCurrentPage(m_preview->currentPage() + 1); return true;
    case Qt::Key_PageUp: m_preview->setCurrentPage(m_preview->currentPage() - 1); return true;
    case Qt::Key_Home: m_preview->setCurrentPage(1); return true;
    case Qt::Key_End: m_preview->setCurrentPage(m_preview->pageCount()); return true;
    case Qt::Key_Escape: Close(); return true;
    default: return false;
    }
}

void CLangPreviewView::keyPressEvent(QKeyEvent* e)
{
    if (!PreviewKey(e))
        QWidget::keyPressEvent(e);
}

bool CLangPreviewView::eventFilter(QObject* watched, QEvent* e)
{
    // Returning true stops the key here, so the pages do not scroll as well as turn.
    if (e->type() == QEvent::KeyPress && PreviewKey(static_cast<QKeyEvent*>(e)))
        return true;
    return QWidget::eventFilter(watched, e);
}

void CLangPreviewView::UpdatePagesButton()
{
    // The caption names the mode a click switches to, not the one showing: "Two Pages" while a
    // single page is in view.
    const bool single = m_preview->viewMode() == QPrintPreviewWidget::SinglePageView;
    m_pagesButton->setText(single ? LangText(1, 12, 24, QStringLiteral("Two Pages"))
                                  : LangText(1, 12, 28, QStringLiteral("One Page")));
}

CLangPreviewView::~CLangPreviewView() = default;

#include "moc_ListPrintView.cpp"
