/*
 * Shows the program options in a property grid and stores them on OK. Build reads the present
 * values into an OptionsModel and makes one row per option, registered under its id in m_rows. The
 * grid reports each modified row to OnPropertyModified, which copies the value into the model at
 * once. Nothing is stored until accept passes the model to ApplyOptions, so a cancelled dialog
 * leaves the stored options as they were.
 */
#include "shell/options/DlgOptions.h"

#include "shell/options/ProgramOptions.h"

#include "controller/LocalInterfaces.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/propgrid/PropKinds.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kExtraNameLimit = 50;
constexpr unsigned kHoursAndMinutes = 48;
// The time row needs a full QDateTime, but only its hour and minute are read back, so this date
// and the seconds have no effect on the result.
const QDate kTimeRowDate(2000, 12, 12);

} // namespace

CDlgOptions::CDlgOptions(QWidget* parent, OptionsEffects* effects) : QDialog(parent), m_effects(effects)
{
    // Only the default effects belong to the dialog; an object passed in stays the caller's and
    // must live until accept has used it.
    if (m_effects == nullptr) {
        m_ownEffects = std::make_unique<ProgramOptionsEffects>();
        m_effects = m_ownEffects.get();
    }
    setWindowTitle(LangText(1, 16, 0));
    if (const QFont* font = GetGlobalLanguage()->GetFont())
        setFont(*font);
    m_grid = new CPropList(this);
    m_grid->SetOwner(this);
    m_grid->MarkModifiedProperties(true, false);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFixedHeight(2);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(LangText(1, 2, 1), QDialogButtonBox::AcceptRole);
    buttons->addButton(LangText(1, 2, 2), QDialogButtonBox::RejectRole);
    // QDialog::accept is virtual, so the OK button reaches the override below and not the plain
    // close.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addWidget(separator);
    layout->addWidget(buttons);
    resize(420, 440);
    Build();
}

CDlgOptions::~CDlgOptions() = default;

// The row's data number doubles as its OptionsModel id. Ids must be unique, since a second row
// with the same id would replace the first in m_rows and the lookups by id would miss it.
CProperty* CDlgOptions::AddRow(CProperty* group, CProperty* row)
{
    group->AddSubItem(row);
    m_rows.insert(int(row->GetData()), row);
    return row;
}

// The row holds a text, not a number, so the option whose data equals current supplies the
// starting text. When none matches, the row starts empty. The options are kept in m_options for
// ListValue to turn the text back into data.
CProperty* CDlgOptions::AddList(CProperty* group, const QString& caption, int id,
                                const QList<QPair<QString, uint32_t>>& options, uint32_t current)
{
    QString text;
    for (const auto& [optionText, data] : options)
        if (data == current)
            text = optionText;
    auto* row = new CProperty(caption, PropVariant::Bstr(text), QString(), uint32_t(id));
    // The operator can pick but not type, which keeps the text equal to one of the option texts,
    // as ListValue needs.
    row->AllowEdit(false);
    row->SetSortList(false);
    for (const auto& [optionText, data] : options)
        row->AddOption(optionText, data);
    m_options.insert(id, options);
    return AddRow(group, row);
}

CProperty* CDlgOptions::AddNumber(CProperty* group, const QString& caption, int id, uint32_t value, int low, int high)
{
    auto* row = new CProperty(caption, PropVariant::UI4(value), QString(), uint32_t(id));
    row->EnableSpinControl(true, low, high);
    return AddRow(group, row);
}

// The model is made before the rows because ShowScheduleRows, called at the end, takes the upload
// type from it.
void CDlgOptions::Build()
{
    bool namesLoaded = false;
    QString error;
    QList<tagNetInterface> interfaces;
    GetLocalIP(interfaces);
    const OptionsValues initial = ReadProgramOptions(interfaces, namesLoaded, error);
    m_model = std::make_unique<OptionsModel>(initial);
    const UploadSchedule& s = initial.schedule;

    auto* schedule = new CProperty(LangText(1, 16, 1), 1, false);
    m_grid->AddProperty(schedule, false, false);
    QList<QPair<QString, uint32_t>> types{{LangText(1, 16, 4), 0}};
    // Types 1 to 4 take texts 21 to 24, and the number itself is the option data.
    for (unsigned t = 1; t <= 4; ++t)
        types.append({LangText(1, 16, 20 + t), t});
    AddList(schedule, LangText(1, 16, 20), OptionsModel::UploadType, types, uint32_t(s.type));
    AddNumber(schedule, LangText(1, 16, 25), OptionsModel::UploadInterval, uint32_t(s.interval),
              UploadSchedule::kMinInterval, UploadSchedule::kMaxInterval);
    AddNumber(schedule, LangText(1, 16, 26), OptionsModel::UploadDay, uint32_t(s.day), 1, 31);
    QList<QPair<QString, uint32_t>> weekdays;
    for (unsigned d = 0; d < 7; ++d)
        weekdays.append({LangText(0, 0, 5000 + d), d});
    AddList(schedule, LangText(1, 16, 27), OptionsModel::UploadDayOfWeek, weekdays, uint32_t(s.dayOfWeek));
    AddRow(schedule, new CPropDateTime(LangText(1, 16, 28), QDateTime(kTimeRowDate, QTime(s.hour, s.minute, 59)),
                                       QString(), OptionsModel::UploadTime, kHoursAndMinutes));

    auto* names = new CProperty(LangText(1, 16, 6), 2, false);
    m_grid->AddProperty(names, false, false);
    // When the names cannot be read, the error is shown and the names, service and card groups are
    // left out. The schedule can still be edited, and without rows the other values cannot be
    // changed by the operator.
    if (!namesLoaded) {
        ExMessageBox(LangText(1, 16, 9) + error, MB_ICONERROR);
    } else {
        for (int n = 0; n < 4; ++n) {
            auto* row = new CProperty(Fmt(LangText(1, 16, 7), n + 1),
                                      PropVariant::Bstr(initial.extraFieldNames[std::size_t(n)]), QString(),
                                      uint32_t(OptionsModel::ExtraField0 + n), QString(), QString(), QString(),
                                      QStringLiteral("\"'"));
            row->SetLimitText(kExtraNameLimit);
            AddRow(names, row);
        }
        auto* service = new CProperty(LangText(1, 16, 11), 3, false);
        m_grid->AddProperty(service, false, false);
        QList<QPair<QString, uint32_t>> entries;
        // The address is part of the text, so interfaces with equal descriptions stay distinct for
        // ListValue. If the saved address is no longer among them, the row starts empty and the
        // model keeps that address until another is picked.
        for (const tagNetInterface& i : interfaces)
            entries.append({QStringLiteral("[%1] - %2").arg(i.addressText, i.description), i.address});
        AddList(service, LangText(1, 16, 12), OptionsModel::ServiceInterface, entries, initial.serviceAddress);
        AddNumber(service, LangText(1, 16, 13), OptionsModel::ServicePort, initial.servicePort, 1, 65535);

        auto* card = new CProperty(LangText(1, 16, 14), 4, false);
        m_grid->AddProperty(card, false, false);
        AddList(card, LangText(1, 16, 15), OptionsModel::CardFormat, {{LangText(1, 16, 16), 0}, {LangText(1, 16, 17), 1}},
                uint32_t(initial.cardFormat));
    }
    ShowScheduleRows();
    m_grid->AdjustLayout();
}

// Reverses AddList by exact comparison of texts; the first match wins, so the texts within one
// list must differ. An id without a row also gives the fallback.
uint32_t CDlgOptions::ListValue(int id, uint32_t fallback) const
{
    const CProperty* row = m_rows.value(id);
    if (row == nullptr)
        return fallback;
    const QString text = row->GetValue().ToString();
    for (const auto& [optionText, data] : m_options.value(id))
        if (optionText == text)
            return data;
    return fallback;
}

// Takes over the one row that changed, choosing the model field by the row's id. Lists go through
// ListValue because their rows hold texts, while number rows are read directly.
int CDlgOptions::OnPropertyModified(int, CProperty* row)
{
    if (row == nullptr)
        return 0;
    OptionsValues& v = m_model->Edit();
    const int id = int(row->GetData());
    switch (id) {
    case OptionsModel::UploadType: v.schedule.type = int(ListValue(id, 0)); break;
    case OptionsModel::UploadInterval: v.schedule.interval = int(row->GetValue().ToUInt64()); break;
    case OptionsModel::UploadDay: v.schedule.day = int(row->GetValue().ToUInt64()); break;
    case OptionsModel::UploadDayOfWeek: v.schedule.dayOfWeek = int(ListValue(id, 0)); break;
    case OptionsModel::UploadTime: {
        // A row without a valid time stores -1 for hour and minute.
        const QDateTime t = row->GetValue().ToDate();
        v.schedule.hour = t.isValid() ? t.time().hour() : -1;
        v.schedule.minute = t.isValid() ? t.time().minute() : -1;
        break;
    }
    case OptionsModel::ServiceInterface: v.serviceAddress = ListValue(id, 0); break;
    case OptionsModel::ServicePort: v.servicePort = uint16_t(row->GetValue().ToUInt64()); break;
    case OptionsModel::CardFormat: v.cardFormat = int(ListValue(id, 0)); break;
    default:
        // The four name rows have consecutive ids, so ExtraField0 + 2 is stored at index 2.
        if (id >= OptionsModel::ExtraField0 && id < OptionsModel::ExtraField0 + 4)
            v.extraFieldNames[std::size_t(id - OptionsModel::ExtraField0)] = row->GetValue().ToString();
        break;
    }
    // Of all the options, only the upload type decides which rows are visible.
    if (id == OptionsModel::UploadType)
        ShowScheduleRows();
    return 0;
}

// Hiding a row does not touch its value in the model, so it is still there when the operator
// returns to the earlier type. The grid is laid out once, after all four rows are set.
void CDlgOptions::ShowScheduleRows()
{
    const int type = m_model->Current().schedule.type;
    for (int id : {OptionsModel::UploadInterval, OptionsModel::UploadDay, OptionsModel::UploadDayOfWeek,
                   OptionsModel::UploadTime})
        if (CProperty* row = m_rows.value(id))
            row->Show(OptionsModel::RowVisible(id, type), false);
    m_grid->AdjustLayout();
}

// EndEditItem has to come before ApplyOptions: a value still in the open editor reaches the model
// only when the edit ends.
void CDlgOptions::accept()
{
    // A value typed that its row refuses keeps the dialog open on it: nothing typed is dropped unseen.
    if (!m_grid->EndEditItem(true))
        return;
    // A failure to store the field names is reported from inside this call and does not keep the
    // dialog open.
    ApplyOptions(*m_model, *m_effects);
    QDialog::accept();
}

#include "moc_DlgOptions.cpp"
