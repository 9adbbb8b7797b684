// The value rules of a property row: typed values and their originals, options, the text
// form of a value and its parsing, and the modified mark.
#include "ui/propgrid/Property.h"

#include "core/Language.h"
#include "core/TextConvert.h"
#include "core/TextFormat.h"

#include <QCollator>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <functional>
#include <limits>

// Holds a row's typed value against its original, turns values into text and back, and decides
// which typed texts are accepted. Text comes in through OnUpdateValue, from the open editor, or
// UpdateValue, from code, and both lead to UpdateValueFromText. That method resolves a list
// choice, passes the text to TextToVar or splits it over the child rows, and then tells the grid.
// SetModifiedFlag separately compares value and original and restyles the row. SetValue keeps the
// type a row already has, and comparison, formatting and parsing all branch on that type.
QString CProperty::m_strFormatChar = QStringLiteral("%c");
// These format strings are static, so changing one alters the text of every row of that type.
QString CProperty::m_strFormatShort = QStringLiteral("%d");
QString CProperty::m_strFormatLong = QStringLiteral("%ld");
QString CProperty::m_strFormatUShort = QStringLiteral("%u");
QString CProperty::m_strFormatULong = QStringLiteral("%u");
QString CProperty::m_strFormatFloat = QStringLiteral("%f");
QString CProperty::m_strFormatDouble = QStringLiteral("%lf");

namespace {

const QString kErrorText = QStringLiteral("*** error ***");

// Used when a row has no grid to ask. FormatProperty and TextToVar must take the label from the
// same place, or a shown "True" would not parse back to true.
QString DefaultTrueLabel() { return LangText(0, 0, 5, QStringLiteral("True")); }
QString DefaultFalseLabel() { return LangText(0, 0, 4, QStringLiteral("False")); }

} // namespace

int ComparePropNames(const QString& a, const QString& b)
{
    // Built on the first call in each thread and then kept, so a later change of the default
    // locale does not reach a collator that already exists.
    thread_local QCollator collator = [] {
        // The C locale would compare code points; the root collation of the Unicode rules
        // (as English uses it) keeps accented letters beside their base letters.
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English);
        QCollator c{locale};
        // Names that differ only in case compare as equal, so a caller that needs a fixed order
        // for them must use a stable sort, as ListedOptions does.
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a, b);
}

// The same types have cases in FormatProperty and TextToVar, so a new type must be added in all
// three places. IsValueChanged reports no change for types outside this list unless several values
// were replaced.
bool CProperty::IsEditableType(VarType vt)
{
    switch (vt) {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_BSTR:
    case VT_BOOL:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

// UpdateValueFromText also compares incoming text with this one, to recognise a row of differing
// values that was left alone.
QString CProperty::MultiValueText()
{
    return LangText(0, 0, 6, QStringLiteral("Multi-Value"));
}

// An empty original takes any type; after that, a value of another type is ignored without notice.
// The modified mark is not recomputed here.
void CProperty::SetOriginalValue(const PropVariant& value)
{
    if (!m_originalValue.IsEmpty() && m_originalValue.vt() != value.vt())
        return;
    m_originalValue = value;
}

void CProperty::SetValue(const PropVariant& value)
{
    if (!m_value.IsEmpty() && m_value.vt() != value.vt())
        return;
    // Read before the edit is ended, because it decides whether the row is opened again below.
    // Closing and reopening around the assignment restarts the edit with the new value in place.
    const bool wasEditing = m_inPlaceEdit;
    if (wasEditing)
        OnEndEdit();
    m_value = value;
    Redraw();
    if (wasEditing && m_grid != nullptr)
        m_grid->EditItem(this, nullptr);
}

// The data number is the key: a second entry with the same number is refused, while two entries
// may share a text. The order list and the text map must always change together.
bool CProperty::AddOption(const QString& text, uint32_t data)
{
    if (m_optionTexts.contains(data))
        return false;
    m_optionTexts.insert(data, text);
    m_optionOrder.append(data);
    // The flags are replaced, not combined, so any other flag has to be set after the options are
    // added.
    m_flags = kPropFlagList;
    return true;
}

// The index counts entries in the order they were added. TakeOption and CurrentOption use
// positions in ListedOptions instead, which differ once the list is sorted.
QString CProperty::GetOption(int index, bool* found) const
{
    const bool ok = index >= 0 && index < m_optionOrder.size();
    if (found != nullptr)
        *found = ok;
    return ok ? m_optionTexts.value(m_optionOrder[index]) : QString();
}

QString CProperty::GetOptionByData(uint32_t data, bool* found) const
{
    const auto it = m_optionTexts.constFind(data);
    if (found != nullptr)
        *found = it != m_optionTexts.constEnd();
    return it != m_optionTexts.constEnd() ? *it : QString();
}

void CProperty::RemoveAllOptions()
{
    m_optionOrder.clear();
    m_optionTexts.clear();
    // Zero can also be the number of a real entry, so a current option of 0 does not by itself
    // mean that nothing is chosen.
    m_curOptionData = 0;
    m_flags = 0;
}

void CProperty::ResetOriginalValue()
{
    m_modified = false;
    // Taking back the replacement makes IsValueChanged compare the values again instead of
    // reporting a change outright.
    if (m_multiValue)
        m_multiValueReplaced = false;
    // Goes through SetValue, so the type check applies and an edit in progress is restarted with
    // the restored value.
    SetValue(m_originalValue);
    for (CProperty* child : m_subItems)
        child->ResetOriginalValue();
}

void CProperty::CommitModifiedValue()
{
    m_modified = false;
    m_toggleModified = false;
    // A row whose differing values were replaced becomes an ordinary one; a row left alone stays
    // multi-valued. This has to be tested before the replaced flag is cleared below.
    if (m_multiValue && m_multiValueReplaced)
        m_multiValue = false;
    m_multiValueReplaced = false;
    if (m_originalValue.IsEmpty() || m_originalValue.vt() == m_value.vt())
        m_originalValue = m_value;
    for (CProperty* child : m_subItems)
        child->CommitModifiedValue();
}

QString CProperty::FormatProperty(const PropVariant& value) const
{
    switch (value.vt()) {
    case VT_I2:
        return Fmt(m_strFormatShort, int16_t(value.ToInt64()));
    case VT_I4:
    case VT_INT:
        return Fmt(m_strFormatLong, int32_t(value.ToInt64()));
    case VT_R4:
        return Fmt(m_strFormatFloat, value.ToDouble());
    case VT_R8:
        return Fmt(m_strFormatDouble, value.ToDouble());
    case VT_BSTR:
        return value.ToString();
    case VT_BOOL:
        if (m_grid != nullptr)
            return value.ToBool() ? m_grid->GetTrueLabel() : m_grid->GetFalseLabel();
        return value.ToBool() ? DefaultTrueLabel() : DefaultFalseLabel();
    case VT_UI1: {
        const uint8_t byte = uint8_t(value.ToUInt64());
        // The byte is shown as a character: 65 gives "A", and TextToVar turns "A" back into 65.
        // Zero has no character and becomes an empty text, which parses back to 0.
        return byte == 0 ? QString() : Fmt(m_strFormatChar, QChar(char16_t(byte)));
    }
    case VT_UI2:
        return Fmt(m_strFormatUShort, uint16_t(value.ToUInt64()));
    case VT_UI4:
    case VT_UINT:
        return Fmt(m_strFormatULong, uint32_t(value.ToUInt64()));
    case VT_UI8:
        return Fmt(QStringLiteral("%I64u"), value.ToUInt64());
    default:
        return kErrorText;
    }
}

// A value list shows its children's texts instead of its own value: children holding 4 and 7 give
// "4, 7" with a comma as delimiter. The space is only for reading, since UpdateValueFromText trims
// each piece.
QString CProperty::FormatProperty() const
{
    if (!m_valueList)
        return FormatProperty(m_value);
    QStringList parts;
    for (const CProperty* child : m_subItems)
        parts.append(child->FormatProperty());
    const QChar delimiter = m_grid != nullptr ? m_grid->GetListDelimiter() : QChar(u',');
    return parts.join(QString(delimiter) + u' ');
}

// Assigns the value only when the text is accepted, and keeps its type. It neither sets the
// modified mark nor tells the grid; that is left to the callers.
bool CProperty::TextToVar(const QString& input)
{
    // Numbers are taken only as typed: a text that is no number of the row's type, or a number
    // outside the type or the spin range, is refused (the editor stays open), never cut to fit.
    const bool hasRange = m_spinMin != 0 || m_spinMax != 0;
    // Narrows the limits of the type to the spin range, whichever way round the two bounds were
    // given. A 16-bit row with a spin range of 0 to 100000 accepts 0 to 32767. Two zero bounds
    // mean no range.
    const auto inRange = [&](int64_t min, int64_t max) {
        const int64_t low = std::min(m_spinMin, m_spinMax);
        const int64_t high = std::max(m_spinMin, m_spinMax);
        return hasRange ? std::pair{std::max(min, low), std::min(max, high)} : std::pair{min, max};
    };
    const auto readSigned = [&](int64_t min, int64_t max, int64_t& value) {
        const auto [low, high] = inRange(min, max);
        return ReadWholeSigned(input, low, high, value);
    };
    const auto readUnsigned = [&](uint64_t max, uint64_t& value) {
        if (!hasRange)
            return ReadWholeUnsigned(input, max, value);
        int64_t number = 0;
        // The spin bounds are signed, so a ranged unsigned row is read as a signed number from 0
        // up. The largest 64-bit unsigned value would turn into -1 in the cast, hence the limit
        // before it.
        const auto [low, high] = inRange(0, int64_t(std::min<uint64_t>(max, uint64_t(std::numeric_limits<int64_t>::max()))));
        if (!ReadWholeSigned(input, low, high, number))
            return false;
        value = uint64_t(number);
        return true;
    };
    int64_t number = 0;
    uint64_t unsignedNumber = 0;
    double real = 0;
    switch (m_value.vt()) {
    case VT_I2:
        if (!readSigned(std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(), number))
            return false;
        m_value = PropVariant::I2(int16_t(number));
        return true;
    case VT_I4:
    case VT_INT:
        if (!readSigned(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), number))
            return false;
        // Keeps VT_I4 and VT_INT apart although both hold 32 bits: IsValueChanged sees no change
        // between values of different types.
        m_value = m_value.vt() == VT_I4 ? PropVariant::I4(int32_t(number)) : PropVariant::Int(int32_t(number));
        return true;
    case VT_R4:
        // The size is checked before narrowing, because a double beyond the float limits has no
        // defined conversion. The spin range is not applied to real numbers.
        if (!ReadWholeDouble(input, real) || std::abs(real) > double(std::numeric_limits<float>::max()))
            return false;
        m_value = PropVariant::R4(float(real));
        return true;
    case VT_R8:
        if (!ReadWholeDouble(input, real))
            return false;
        m_value = PropVariant::R8(real);
        return true;
    case VT_BSTR:
        m_value = PropVariant::Bstr(input);
        return true;
    case VT_BOOL: {
        int end = int(input.size());
        while (end > 0 && input[end - 1].isSpace())
            --end;
        const QString trueLabel = m_grid != nullptr ? m_grid->GetTrueLabel() : DefaultTrueLabel();
        // Trailing spaces are ignored. Text other than the exact true label gives false; a yes/no
        // row never refuses a text.
        m_value = PropVariant::Bool(input.left(end) == trueLabel);
        return true;
    }
    case VT_UI1:
        // Only the first character counts: "AB" is stored as 65.
        m_value = PropVariant::UI1(input.isEmpty() ? 0 : uint8_t(input[0].unicode()));
        return true;
    case VT_UI2:
        if (!readUnsigned(std::numeric_limits<uint16_t>::max(), unsignedNumber))
            return false;
        m_value = PropVariant::UI2(uint16_t(unsignedNumber));
        return true;
    case VT_UI4:
    case VT_UINT:
        if (!readUnsigned(std::numeric_limits<uint32_t>::max(), unsignedNumber))
            return false;
        m_value = m_value.vt() == VT_UI4 ? PropVariant::UI4(uint32_t(unsignedNumber))
                                         : PropVariant::UInt(uint32_t(unsignedNumber));
        return true;
    case VT_UI8:
        if (!readUnsigned(std::numeric_limits<uint64_t>::max(), unsignedNumber))
            return false;
        m_value = PropVariant::UI8(unsignedNumber);
        return true;
    default:
        return false;
    }
}

bool CProperty::IsValueChanged() const
{
    if (m_multiValue && m_multiValueReplaced)
        return true;
    // Values of different types are not compared, so a row whose original is still empty shows no
    // change.
    if (m_value.vt() != m_originalValue.vt())
        return false;
    // Strings are compared apart from the other types so that a row can ignore case: with that
    // set, "Door" and "DOOR" are no change.
    if (m_value.vt() == VT_BSTR)
        return m_value.ToString().compare(m_originalValue.ToString(),
                                          m_noCase ? Qt::CaseInsensitive : Qt::CaseSensitive) != 0;
    return IsEditableType(m_value.vt()) && !(m_value == m_originalValue);
}

bool CProperty::UseBoldFont() const
{
    return m_grid != nullptr && m_grid->IsMarkModifiedProperties() && IsModified();
}

void CProperty::SetModifiedFlag()
{
    const bool changed = IsValueChanged();
    // A value list goes on even when its own state is the same, because its children may have
    // changed.
    if (changed == m_modified && !m_valueList)
        return;
    m_modified = changed;
    // The parent is marked while at least one child is, so changing one child back does not clear
    // the mark another child still needs.
    if (m_parent != nullptr && m_parent->m_valueList) {
        bool any = changed;
        for (const CProperty* sibling : m_parent->m_subItems)
            any = any || sibling->IsModified();
        m_parent->m_modified = any;
    }
    for (CProperty* child : m_subItems)
        child->SetModifiedFlag();
    if (m_grid == nullptr || !m_grid->IsMarkModifiedProperties())
        return;
    OnPosSizeChanged(m_rect);
    if (m_editor) {
        const bool bold = IsModified();
        m_editor->SetBoldFont(bold);
        QRect edit = m_editor->GetEditRect();
        const int shift = m_grid->GetEditMargin(true) - m_grid->GetEditMargin(false);
        // Moves the edge relative to where the editor is now, so it must run once for each change
        // of the mark. The early return above keeps an unchanged single row from shifting again.
        int left = edit.left() + (bold ? -shift : shift);
        int right = RectRight(edit);
        if (HasButton()) {
            AdjustButtonRect();
            right = m_buttonRect.left();
        }
        m_editor->SetEditRect(RectLTRB(left, edit.top(), right, RectBottom(edit)));
    }
    Redraw();
}

QString CProperty::EditorText() const
{
    if (!m_editor)
        return QString();
    const QString text = m_editor->GetText();
    return m_keepSpaces ? text : text.trimmed();
}

bool CProperty::OnUpdateValue()
{
    if (!m_editor)
        return true;
    return UpdateValueFromText(EditorText(), true);
}

// Always trims, even on a row that keeps spaces in its editor, and the text limit is not applied
// on this path.
bool CProperty::UpdateValue(const QString& text)
{
    return UpdateValueFromText(text.trimmed(), false);
}

bool CProperty::UpdateValueFromText(QString text, bool fromEditor)
{
    // Several differing values stay as they are until something is typed or chosen.
    if (IsMultiValue() && (text == MultiValueText() || (fromEditor && NothingGiven())))
        return true;
    // Cut before the option lookup, so the lookup and the stored value work on the same text.
    if (fromEditor && m_textLimit > 0)
        text = LeftWhole(text, m_textLimit);
    // A typed choice is the entry its text names, shown as the entry reads; a text that names none
    // is refused (unless it is the text shown already), so that no row shows one value and
    // stores another.
    uint32_t named = m_curOptionData;
    const bool choice = TakesTypedChoice() && NamedOption(text, named);
    if (choice) {
        // The entry's own spelling replaces what was typed: "red" becomes "Red" if that is the
        // entry it names.
        text = m_optionTexts.value(named);
        if (fromEditor && m_editor && m_editor->GetText() != text)
            m_editor->SetText(text);
        m_choiceTaken = true;
    } else if (TakesTypedChoice() && text != FormatProperty()) {
        return false;
    }
    // Must be worked out before the value is assigned, since FormatProperty reads the current
    // value.
    const bool textChanged = text != FormatProperty();
    bool result = true;
    if (m_valueList) {
        // The n-th piece goes to the n-th child while text remains: "4," gives the first child only.
        const QChar delimiter = m_grid != nullptr ? m_grid->GetListDelimiter() : QChar(u',');
        QString rest = text;
        for (int i = 0; i < m_subItems.size() && !rest.isEmpty(); ++i) {
            const int end = rest.indexOf(delimiter);
            // With "4, 7" the first child gets "4" and the second "7". A piece its child refuses
            // leaves that child unchanged without failing the whole update, and pieces beyond the
            // last child are dropped.
            m_subItems[i]->TextToVar(rest.left(end < 0 ? rest.size() : end).trimmed());
            rest = end < 0 ? QString() : rest.mid(end + 1);
        }
    } else {
        // A text the row cannot take leaves the value, and the mark of several values, as they were.
        result = TextToVar(text);
        if (!result)
            return false;
        // Stored only once the text was accepted, so a refused one leaves the earlier choice
        // current.
        if (choice)
            m_curOptionData = named;
    }
    const bool newlyReplaced = IsMultiValue();
    if (newlyReplaced)
        m_multiValueReplaced = true;
    // Entering the text already shown is not reported, except on a row of several values, where it
    // replaces the differing ones.
    if (m_grid != nullptr && (newlyReplaced || (textChanged && (m_valueList || result))))
        m_grid->OnPropertyChanged(this);
    return result || newlyReplaced;
}

// ---- editing ----

QList<uint32_t> CProperty::ListedOptions() const
{
    QList<uint32_t> listed = m_optionOrder;
    if (m_sortedList) {
        // The stable sort keeps entries whose texts differ only in case in the order they were
        // added.
        std::stable_sort(listed.begin(), listed.end(), [this](uint32_t a, uint32_t b) {
            return ComparePropNames(m_optionTexts.value(a), m_optionTexts.value(b)) < 0;
        });
    }
    return listed;
}

int CProperty::FindOptionByText(const QList<uint32_t>& listed, const QString& text) const
{
    for (int i = 0; i < listed.size(); ++i) {
        if (m_optionTexts.value(listed[i]) == text)
            return i;
    }
    return -1;
}

// Gives a position in the listed order, or -1 when there is no editor, nothing was given, or the
// shown text matches no entry.
int CProperty::CurrentOption(const QList<uint32_t>& listed) const
{
    if (!m_editor || NothingGiven())
        return -1;
    // Entries alike in text: the one last chosen is the one shown.
    const QString shown = m_editor->GetText();
    const int current = int(listed.indexOf(m_curOptionData));
    if (current >= 0 && m_optionTexts.value(m_curOptionData) == shown)
        return current;
    return FindOptionByText(listed, shown);
}

// Needs an open editor and a valid position in ListedOptions; neither is checked.
void CProperty::TakeOption(int index)
{
    const uint32_t data = ListedOptions()[index];
    m_editor->SetText(m_optionTexts.value(data));
    // Set before OnUpdateValue, because NamedOption tries the current option first. That way the
    // picked one of two entries with the same text wins.
    m_curOptionData = data;
    m_choiceTaken = true;
    OnUpdateValue();
}

bool CProperty::TakesTypedChoice() const
{
    return (m_flags & kPropFlagList) && m_allowEdit && !m_valueList && !m_optionOrder.isEmpty();
}

// Tries the current option, then an exact match, then one ignoring case: with entries "Red" and
// "red", typing "red" finds the second unless "Red" is current and "red" differs from it. The data
// is written only on a match.
bool CProperty::NamedOption(const QString& text, uint32_t& data) const
{
    if (m_optionTexts.contains(m_curOptionData) && m_optionTexts.value(m_curOptionData) == text) {
        data = m_curOptionData;
        return true;
    }
    const QList<uint32_t> listed = ListedOptions();
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (uint32_t option : listed) {
            if (m_optionTexts.value(option).compare(text, cs) == 0) {
                data = option;
                return true;
            }
        }
    }
    return false;
}

bool CProperty::NothingGiven() const
{
    // The editor opened empty (blank fields for the masked kinds); text set into it since, or any
    // edit of the operator's (even one that empties it again), gives a value.
    return IsMultiValue() && m_editor && !m_choiceTaken && !m_editor->IsEdited()
           && m_editor->GetText().trimmed().isEmpty();
}

// Stores the text directly as a string, without TextToVar and without telling the grid, so the
// caller has to report the change.
void CProperty::TakePickedText(const QString& text)
{
    if (m_editor)
        m_editor->SetText(text);
    m_value = PropVariant::Bstr(text);
    // Picked for several records: the choice replaces their differing values.
    if (IsMultiValue())
        m_multiValueReplaced = true;
}
