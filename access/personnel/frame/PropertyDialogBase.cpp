/*
 * Sets up a dialog around a property list and tracks which rows are modified. The list reports
 * each change to this dialog as its owner, which updates the mask and then tells the derived
 * class.
 */
#include "access/personnel/frame/PropertyDialogBase.h"

#include "access/personnel/frame/RecordPaneBase.h"

PropertyDialogBase::PropertyDialogBase(QWidget* parent, const record_frame::TextRef& title, QSize size, int listSpace)
    : CDlgBase(parent)
{
    setWindowTitle(RecordPaneBase::TextOf(title));
    const QSize pixels(DluX(size.width()), DluY(size.height()));
    m_propList = BuildPropListFrame(this, pixels, pixels.height() - DluY(listSpace), m_ok);
    m_propList->SetOwner(this);
    m_propList->MarkModifiedProperties(true);
    // Comes last so that the list and buttons already exist.
    ApplyLanguageFont();
}

PropertyDialogBase::~PropertyDialogBase() = default;

void PropertyDialogBase::AddRow(CProperty* row)
{
    m_propList->AddProperty(row);
}

int PropertyDialogBase::OnPropertyModified(int, CProperty* row)
{
    if (row) {
        // Id 35 uses bit 3, so ids need different remainders by 32 to be told apart.
        const uint32_t bit = 1u << (row->GetData() % 32u);
        m_modified = row->IsModified() ? (m_modified | bit) : (m_modified & ~bit);
        OnRowChanged(row);
    }
    return 0;
}

#include "moc_PropertyDialogBase.cpp"
