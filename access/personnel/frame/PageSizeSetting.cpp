/*
 * Reads and writes the stored page size, and derives from page numbers which paging commands apply
 * and what the pager shows. The stored text is parsed apart from the profile access, so its bounds
 * hold for whatever the profile returns.
 */
#include "access/personnel/frame/PageSizeSetting.h"

#include "core/PropertiesManager.h"

namespace record_frame {

namespace {
const QString kPageSizeKey = QStringLiteral("PageNum");
}

int PageSizeSetting::fromStored(const std::optional<QString>& stored, int cap)
{
    if (!stored)
        return kDefaultPageSize;
    bool ok = false;
    const qlonglong value = stored->trimmed().toLongLong(&ok);
    if (!ok || value <= 0)
        return 0;
    // Compared in 64 bits before narrowing: with cap 10000, a stored 5000000000 gives 10000
    // instead of overflowing int.
    return value >= cap ? cap : int(value);
}

int PageSizeSetting::read() const
{
    CPropertiesManager* profile = GetGlobalPropMgr();
    std::optional<QString> stored;
    QString text;
    // A failure at any of these steps leaves the value absent, which gives the default of 200.
    if (profile && profile->FindContainer(container, 0) && profile->GetProperty(kPageSizeKey, text))
        stored = text;
    return fromStored(stored, cap);
}

int PageSizeSetting::write(int pageSize) const
{
    CPropertiesManager* profile = GetGlobalPropMgr();
    if (!profile || !profile->FindContainer(container, 1))
        return -1;
    return profile->SetProperty(kPageSizeKey, pageSize) ? 0 : -1;
}

PagingCommands pagingEnabled(int current, int total)
{
    return {current > 1, current < total, total > 0};
}

PagerState pagerAfterListChange(PagerState shown, int listed)
{
    if (listed > 0 && shown.total < 1)
        return {1, 1};
    // Page 1 of 1 becomes 0 of 0 once emptied, while an emptied page 3 of 5 stands.
    if (listed == 0 && shown.total <= 1)
        return {0, 0};
    return shown;
}

} // namespace record_frame
