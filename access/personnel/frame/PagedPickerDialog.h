#pragma once

// What the picker dialogs over a paged list share: the property-list dialog's layout (separator,
// OK and Cancel) with a tool bar of the picker's own buttons followed by the paging buttons, the
// picker's view in the list's place, the paging commands and the stored page size. A picker reads
// its page on the user-interface thread (Load); it starts no worker. A frame in the shadow
// colour surrounds the bar and the view.

#include "access/personnel/frame/PageSizeSetting.h"
#include "ui/dialogs/DlgBase.h"
#include "ui/frame/CommandTarget.h"

#include <initializer_list>

class CExPaneToolBar;
class QPushButton;

class PagedPickerDialog : public CDlgBase, public CCommandTarget {
    Q_OBJECT
public:
    // A button of the picker's own, before the paging buttons; a separator follows each.
    struct ToolButton {
        int picture;
        unsigned command;
    };

    ~PagedPickerDialog() override;

    // Lists the current page again (the paging commands end here).
    virtual void Load() = 0;
    void GoToPage(int page);
    int CurrentPage() const { return m_currentPage; }
    int TotalPages() const { return m_totalPages; }
    int PageSize() const { return m_pageSize; }
    CExPaneToolBar& Bar() { return *m_bar; }
    QPushButton* OkButton() const { return m_ok; }

protected:
    PagedPickerDialog(QWidget* parent, const QString& title, const record_frame::PageSizeSetting& pageSize,
                      std::initializer_list<ToolButton> buttons);

    // Puts the picker's view below the tool bar, in the list's place.
    void PlaceView(QWidget* view);
    // The page shown and the page count of a list's header record, shown on the bar.
    void ShowPage(int page, int pages);
    void OnInitDialog() override { Load(); }
    // A frame in the shadow colour around the bar and the view.
    void paintEvent(QPaintEvent* event) override;

private:
    void AskPageSize();

    const record_frame::PageSizeSetting m_pageSizeSetting;
    CExPaneToolBar* m_bar = nullptr;
    QPushButton* m_ok = nullptr;
    QRect m_frameArea;
    QRect m_viewArea;
    int m_currentPage = 1;
    int m_totalPages = 1;
    int m_pageSize = record_frame::kDefaultPageSize;
};
