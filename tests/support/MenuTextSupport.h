#pragma once

#include "core/Language.h"
#include "ui/bars/MenuModel.h"

#include <QStringList>

// The entries of a menu, at every level, whose caption is not the text (2, section, key) of the
// current language, named with their key: a menu entry without a text shows up as missing.
inline QStringList EntriesWithoutTheirText(CMenuModel& menu, unsigned section)
{
    QStringList wrong;
    ForEachMenuTextKey(menu, [&](CMenuItem& item, unsigned key) {
        QString text;
        if (!g_language.GetString(2, section, key, text) || item.text != text)
            wrong << QStringLiteral("%1 (key 0x%2)").arg(item.text).arg(key, 0, 16);
    });
    return wrong;
}
