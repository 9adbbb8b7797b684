/*
 * Picks the first rectangle of a numbered pop-up and writes rectangles back as profile text, with
 * right and bottom as outside edges both ways.
 */
#include "access/monitor/live/PopupPlaces.h"

#include "core/PropertiesManager.h"
#include "core/RectLTRB.h"
#include "ui/UiServices.h"

namespace {

QString KeyOf(int k)
{
    return QStringLiteral("PopWndPos%1").arg(k);
}

} // namespace

QRect CascadePopupRect(int k)
{
    // (150 + 250k, 300 + 50k) to (558 + 250k, 620 + 50k), right and bottom outside.
    return QRect(150 + 250 * k, 300 + 50 * k, 408, 320);
}

QRect PopupStartRect(CUiProfile* profile, const QString& container, int k)
{
    QString text;
    struct RectLTRB stored;  // the struct, not the ui helper function of that name
    // The checks run left to right, so a null profile is never used; "150:300:558:620" gives a
    // pop-up of 408 by 320.
    if (profile && profile->FindContainer(container, 0) > 0 && profile->GetProperty(KeyOf(k), text) > 0
        && ProfileTextToRect(text, stored) && stored.right > stored.left && stored.bottom > stored.top)
        return QRect(stored.left, stored.top, stored.right - stored.left, stored.bottom - stored.top);
    return CascadePopupRect(k);
}

void StorePopupRects(CUiProfile* profile, const QString& container, const std::vector<std::pair<int, QRect>>& rects)
{
    if (!profile || profile->FindContainer(container, 0) <= 0)
        return;
    for (const auto& [k, r] : rects)
        profile->SetProperty(KeyOf(k), QStringLiteral("%1:%2:%3:%4")
                                            .arg(r.left())
                                            .arg(r.top())
                                            .arg(r.left() + r.width())
                                            .arg(r.top() + r.height()));
}
