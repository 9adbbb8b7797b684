/*
 * Keeps both quote characters out of a property row by filtering at each overridden entry point: a
 * typed character, the open editor's text and a value given directly. Each then hands on to
 * CProperty, which sees filtered text.
 */
#include "access/personnel/frame/NameProperty.h"

namespace {

bool IsRefused(QChar c)
{
    return c == u'"' || c == u'\'';
}

} // namespace

CNameProperty::CNameProperty(const QString& name, uint32_t id, int maxLength)
    : CProperty(name, PropVariant::Bstr(QString()), QString(), id)
{
    SetLimitText(maxLength);
}

QString CNameProperty::WithoutQuotes(QString text)
{
    text.removeIf(IsRefused);
    return text;
}

bool CNameProperty::PushChar(QChar c)
{
    // A refused character does not start an edit; it is swallowed.
    return IsRefused(c) ? true : CProperty::PushChar(c);
}

bool CNameProperty::OnUpdateValue()
{
    if (IInPlaceEditor* editor = GetEditor()) {
        const QString text = editor->GetText();
        const QString clean = WithoutQuotes(text);
        // Written back only when something was removed, and before the base class handles the
        // update.
        if (clean != text)
            editor->SetText(clean);
    }
    return CProperty::OnUpdateValue();
}

bool CNameProperty::UpdateValue(const QString& text)
{
    return CProperty::UpdateValue(WithoutQuotes(text));
}
