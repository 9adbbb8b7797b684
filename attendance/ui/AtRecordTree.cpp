/*
 * Turns a list's result code into its closing lines; for -53 a shared text replaces the caller's
 * failure line.
 */
#include "attendance/ui/AtRecordTree.h"

#include "core/ErrorMessage.h"
#include "core/Language.h"

std::vector<count_pane::ReportLine> ListEndLines(int result, const QString& loaded, const QString& failed)
{
    using namespace count_pane;
    if (result >= 0)
        return {{loaded, kBlack}};
    return {{HarbixGetErrorMessage(result, 0), kRed}, {result == -53 ? LangText(1, 2, 50) : failed, kRed}};
}
