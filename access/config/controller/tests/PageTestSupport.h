#pragma once

// Shared pieces of the configuration site tests: the profile a site reads while it is open, and
// a row given a value as the property grid gives it.
// The profile first: the property grid's headers hide the name of its rectangle type.
#include "core/PropertiesManager.h"

#include "ui/UiServices.h"
#include "ui/propgrid/PropList.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ctrl_test {

// The user-interface profile and the program's profile file, for as long as it lives (declare it
// before the site fixture, so that the site closes first).
class SiteProfile {
public:
    SiteProfile()
    {
        SetUiProfile(&m_profile);
        EXPECT_TRUE(m_dir.isValid());
        g_property.Initialize(m_dir.filePath(QStringLiteral("profile.xml")));
    }
    ~SiteProfile()
    {
        g_property.Uninitialize();
        SetUiProfile(nullptr);
    }

private:
    CMemoryProfile m_profile;
    QTemporaryDir m_dir;
};

// An option row takes one of its options (a mixed row stops being mixed) and the grid reports it.
inline void ChooseOption(CPropList& grid, CProperty* row, uint32_t data)
{
    ASSERT_TRUE(row);
    ASSERT_FALSE(row->GetOptionByData(data).isEmpty()) << "row " << row->GetData() << " offers " << data;
    row->SetValue(PropVariant::Bstr(row->GetOptionByData(data)));
    row->SetCurOptionItemData(data);
    if (row->IsMultiValue())
        row->ClearMultiValue();
    grid.OnPropertyChanged(row);
}

} // namespace ctrl_test
