#pragma once

// The floor-map dialogs: the map name, the choice of a stored map and the point editor. Their
// rules are the presenters'; the dialogs show rows and messages (a database failure with the
// error's text after the message).

#include "access/monitor/map/MapPresenters.h"
#include "ui/dialogs/DlgBase.h"

#include <memory>

class CEditEx;
class QTreeWidget;
class QTreeWidgetItem;

// What the three dialogs share: messages end with the error's text when they carry one.
class CMapDialogBase : public CDlgBase {
    Q_OBJECT
public:
    using CDlgBase::CDlgBase;
    int ShowMessage(const DlgMessage& message) override;
};

class CDlgMapName : public CMapDialogBase {
    Q_OBJECT
public:
    // The name shown first and the map whose own name is no clash (-1: none).
    CDlgMapName(const QString& name, int excludedMapId, QWidget* parent = nullptr,
                MapNamePresenter::NameCheck nameCheck = {});

    QString m_name;  // set by OK
    CEditEx& Edit() { return *m_edit; }

    void accept() override;

private:
    MapNamePresenter m_presenter;
    CEditEx* m_edit;
};

class CDlgMapSelect : public CMapDialogBase {
    Q_OBJECT
public:
    explicit CDlgMapSelect(QWidget* parent = nullptr);

    int m_mapId = -1;  // the caller's; a double click sets the map's
    QTreeWidget& List() { return *m_list; }
    // The map rows were read (else the dialog closes at once).
    bool Loaded() const { return m_loaded; }

protected:
    void OnInitDialog() override;

private:
    void OnDoubleClick(QTreeWidgetItem* item);

    MapSelectPresenter m_presenter;
    QTreeWidget* m_list;
    bool m_loaded = false;
};

class CDlgEditPoint : public CMapDialogBase {
    Q_OBJECT
public:
    CDlgEditPoint(CMapWnd& window, EditPointPresenter::Video video, QWidget* parent = nullptr);
    ~CDlgEditPoint() override;

    // Points were added or removed.
    bool Changed() const { return m_presenter.Changed(); }
    QTreeWidget& Controllers() { return *m_controllers; }
    QTreeWidget& Points() { return *m_points; }
    // Selects a controller row and fills the point list; false when the rows could not be read.
    bool SelectController(int row);
    // Reads the controllers; false after a failure (the dialog then closes).
    bool Fill();

protected:
    void OnInitDialog() override;

private:
    void OnControllerChanged();
    void OnPointChanged(QTreeWidgetItem* item, int column);
    void Fail(const DlgMessage& failure);
    // Widens a list, and the box with it, to show its columns whole; what stands to its right
    // moves along.
    void WidenToColumns(QTreeWidget& list);

    EditPointPresenter m_presenter;
    QTreeWidget* m_controllers;
    QTreeWidget* m_points;
    std::vector<PointControllerRow> m_controllerRows;
    std::vector<PointListRow> m_pointRows;
    bool m_filling = false;
    bool m_filled = false;
    bool m_failed = false;
};
