#pragma once

#include "shell/options/OptionsModel.h"
#include "ui/propgrid/PropList.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPair>

class CPropList;
class CProperty;

// Platform > Options: the upload schedule, the employee extra-field names, the anti-passback
// service's interface and port and the card-number format in one property grid. OK stores what
// changed and restarts the services it concerns; the frame reads the change mask afterwards.
class CDlgOptions : public QDialog, public IPropListOwner {
    Q_OBJECT
public:
    // Without effects the program's own are used (profile, database, services).
    explicit CDlgOptions(QWidget* parent = nullptr, OptionsEffects* effects = nullptr);
    ~CDlgOptions() override;

    uint32_t ChangeMask() const { return m_model ? m_model->ChangeMask() : 0; }
    CPropList* Grid() const { return m_grid; }
    CProperty* Row(int id) const { return m_rows.value(id); }
    const OptionsModel* Model() const { return m_model.get(); }

    void accept() override;
    int OnPropertyModified(int controlId, CProperty* row) override;

private:
    void Build();
    CProperty* AddRow(CProperty* group, CProperty* row);
    CProperty* AddList(CProperty* group, const QString& caption, int id, const QList<QPair<QString, uint32_t>>& options,
                       uint32_t current);
    CProperty* AddNumber(CProperty* group, const QString& caption, int id, uint32_t value, int low, int high);
    // The option data of a list row's current text; fallback when none matches.
    uint32_t ListValue(int id, uint32_t fallback) const;
    void ShowScheduleRows();

    CPropList* m_grid = nullptr;
    std::unique_ptr<OptionsModel> m_model;
    std::unique_ptr<OptionsEffects> m_ownEffects;
    OptionsEffects* m_effects = nullptr;
    QMap<int, CProperty*> m_rows;
    QMap<int, QList<QPair<QString, uint32_t>>> m_options;
};
