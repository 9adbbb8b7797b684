/*
 * Refuses a typed number outside the card range before the base row takes it.
 */
#include "access/personnel/card/CardNumberRow.h"

#include "access/personnel/card/CardNumber.h"

bool CPropCardNumber::OnUpdateValue()
{
    if (m_editor != nullptr && !NothingGiven() && !card_number::IsCardInRange(EditorText()))
        return false;
    return CProperty::OnUpdateValue();
}
