/*
 * Edits a reader frame format held as one packed 32-bit value and draws the frame below the rows.
 * The dialog keeps it twice: m_layout unpacked for the rows, m_value packed for the caller, the
 * check and the drawing. A row change goes through RowChanged into m_layout, is packed by Encode,
 * and ShowLayout then writes the result to the rows and the preview. The preview is given only the
 * packed value and unpacks it at each paint.
 */
#include "access/config/dialogs/DlgReaderProtocol.h"

#include "core/Language.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"

#include <QPainter>

#include <algorithm>

using namespace reader_protocol;

namespace {

constexpr unsigned kFormatNames = 0xD0000003;   // the fixed formats' names, and "custom"
constexpr QSize kDialogSize(240, 264);
constexpr int kListSpace = 150;                 // below the rows: the drawing, the buttons
constexpr int kPreviewGap = 10;
constexpr int kMinLineHeight = 10;
constexpr int kLegendTextGap = 8;
const QColor kDataColour(0, 255, 0);
const QColor kMarkedColour(255, 0, 0);
const QColor kSpareColour(200, 200, 200);
// A little darker than kSpareColour, and without a legend line of its own.
const QColor kSpareFromFirstColour(180, 180, 180);

QColor ColourOf(BitRole role)
{
    switch (role) {
    case BitRole::Data: return kDataColour;
    case BitRole::Marked: return kMarkedColour;
    case BitRole::Spare: return kSpareColour;
    case BitRole::SpareFromFirst: return kSpareFromFirstColour;
    }
    return kSpareColour;
}

QString Text(unsigned id) { return LangText(1, CAcDlgReaderProtocol::kSection, id); }

} // namespace

// ---- the drawing ----

CReaderFramePreview::CReaderFramePreview(QWidget* parent) : QWidget(parent)
{
    setFont(UiFont());
}

void CReaderFramePreview::SetValue(uint32_t value)
{
    m_value = value;
    // repaint draws at once if the widget is visible, so DrawnTexts then already belongs to the
    // new value.
    repaint();
}

int CReaderFramePreview::LineHeight() const
{
    return std::max(fontMetrics().height(), kMinLineHeight);
}

// With a line height of 13 the boxes start at 5 * 16 = 80.
int CReaderFramePreview::FrameTop() const
{
    // Three legend lines, then the first-bit and last-bit texts.
    return 5 * (LineHeight() + 3);
}

QRect CReaderFramePreview::BoxRect(int position) const
{
    // Positions count from 1. With Left() at 13, position 3 covers x 27 to 31 and position 4
    // starts at 34, which leaves a gap of two pixels.
    return {Left() + kPitch * (position - 1), FrameTop(), kBoxWidth, kBoxHeight};
}

int CReaderFramePreview::WidthForLongestFrame() const
{
    // The last bit's text and the marks' texts start right of their boxes.
    int widest = 0;
    // Text 19 belongs to the last bit, 20 to 22 to the three marks.
    for (unsigned id = 19; id <= 22; ++id)
        widest = std::max(widest, fontMetrics().horizontalAdvance(Text(id)));
    // A text beside position p starts at Left() + 7 * p + 4 in paintEvent, so the last possible
    // position needs the most room. This sum must follow any change to the offsets there.
    return Left() + kPitch * kMaxTotal + 4 + widest + 2;
}

void CReaderFramePreview::paintEvent(QPaintEvent*)
{
    // The line lambda below appends each text it draws; without the clear the list would grow with
    // every paint.
    m_drawn.clear();
    QPainter p(this);
    const int h = LineHeight();
    const int x0 = Left();
    const QColor ink = palette().color(QPalette::WindowText);
    const auto box = [&](const QRect& r, const QColor& fill) {
        p.fillRect(r, fill);
        p.setPen(ink);
        // A one-pixel pen draws a rectangle one pixel wider and higher than given, so it is shrunk
        // to keep the outline inside the filled box.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    };
    // The text's place runs from x to the widget's right edge; both are recorded for DrawnTexts.
    const auto line = [&](int y, int x, const QString& text) {
        p.setPen(ink);
        const QRect place(x, y, width() - x, h);
        p.drawText(place, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        m_drawn.emplace_back(place, text);
    };
    // Legend.
    const std::pair<QColor, unsigned> legend[] = {{kDataColour, 23}, {kMarkedColour, 24}, {kSpareColour, 25}};
    for (int i = 0; i < 3; ++i) {
        const int y = i * (h + 3);
        box(QRect(x0, y + (h - kBoxHeight) / 2, kBoxWidth, kBoxHeight), legend[i].first);
        line(y, x0 + kBoxWidth + kLegendTextGap, Text(legend[i].second));
    }
    const Layout layout = Decode(m_value);
    const std::vector<BitRole> roles = BitRoles(m_value);
    const int total = int(roles.size());
    const int frameTop = FrameTop();
    const int frameBottom = frameTop + kBoxHeight;
    // First and last bit, each with a connector down to its box.
    const int firstY = 3 * (h + 3);
    const int lastY = 4 * (h + 3);
    line(firstY, x0 + 11, Text(18));
    p.drawLine(x0 + 2, firstY + h / 2, x0 + 9, firstY + h / 2);
    p.drawLine(x0 + 2, firstY + h / 2, x0 + 2, frameTop);
    // A frame without bits has no last box to point at.
    if (total > 0) {
        // The middle of the last box, which is five pixels wide. For 26 bits that is x0 + 177, and
        // the text starts at x0 + 186.
        const int lastX = x0 + kPitch * (total - 1) + 2;
        line(lastY, x0 + kPitch * total + 4, Text(19));
        p.drawLine(lastX, lastY + h / 2, x0 + kPitch * total + 2, lastY + h / 2);
        p.drawLine(lastX, lastY + h / 2, lastX, frameTop);
    }
    for (int k = 1; k <= total; ++k)
        box(BoxRect(k), ColourOf(roles[size_t(k - 1)]));
    // The marked positions' labels: one line lower for every other mark further right.
    for (int i = 0; i < 3; ++i) {
        const int position = layout.marked[i];
        // A mark of 0 is not set, and one beyond the frame has no box to label.
        if (position <= 0 || position > total)
            continue;
        // Labels run to the right of their marks, so the rightmost mark takes the top line and
        // those to its left go lower, clear of its connector. Marks at 1, 14 and 26 get levels 2,
        // 1 and 0. Two marks on the same position would share a line, so the one with the higher
        // index goes below.
        int level = 0;
        for (int j = 0; j < 3; ++j)
            if (j != i && layout.marked[j] > 0
                && (layout.marked[j] > position || (layout.marked[j] == position && j < i)))
                ++level;
        const int y = frameBottom + 3 + level * (h + 3);
        const int boxX = x0 + kPitch * (position - 1) + 2;
        p.setPen(ink);
        p.drawLine(boxX, frameBottom, boxX, y + h / 2);
        p.drawLine(boxX, y + h / 2, x0 + kPitch * position + 2, y + h / 2);
        line(y, x0 + kPitch * position + 4, Text(20 + unsigned(i)));
    }
}

// ---- the dialog ----

CAcDlgReaderProtocol::CAcDlgReaderProtocol(uint32_t value, QWidget* parent)
    : PropertyDialogBase(parent, {1, kSection, 0}, kDialogSize, kListSpace), m_value(value), m_layout(Decode(value))
{
    auto* formatGroup = new CProperty(Text(1), 0, false);
    auto* format = new CProperty(Text(2), PropVariant::Bstr(QString()), QString(), kFormatRow);
    for (unsigned option = 0; option < 3; ++option)
        format->AddOption(LangText(1, kFormatNames, 35 + option), option);
    format->AllowEdit(false);
    format->SetSortList(false);
    // The current option and the shown text are set together, here and for the order row in
    // ShowLayout.
    format->SetCurOptionItemData(uint32_t(m_layout.format));
    format->SetValue(PropVariant::Bstr(format->GetOptionByData(uint32_t(m_layout.format))));
    formatGroup->AddSubItem(format);

    auto* layoutGroup = new CProperty(Text(3), 0, false);
    const std::pair<int, unsigned> numbers[] = {{kTotalRow, 4}, {kDataRow, 5}, {kOrderRow, 6}, {kFirstMarkRow, 7},
                                                {kSecondMarkRow, 8}, {kThirdMarkRow, 9}};
    for (const auto& [id, label] : numbers) {
        CProperty* row = nullptr;
        // The order is a choice of two; its option data 0 and 1 are the values of Layout's
        // fromLast.
        if (id == kOrderRow) {
            row = new CProperty(Text(label), PropVariant::Bstr(QString()), QString(), uint32_t(id));
            row->AddOption(Text(10), 0);
            row->AddOption(Text(11), 1);
            row->AllowEdit(false);
            row->SetSortList(false);
            row->Show(false, false);
        } else {
            row = new CProperty(Text(label), PropVariant::UInt(0), QString(), uint32_t(id));
        }
        layoutGroup->AddSubItem(row);
    }
    AddRow(formatGroup);
    AddRow(layoutGroup);

    const QRect list = PropList().geometry();
    // Counted up from the bottom edge: 7 units of margin, 14 of button height and 6 up to the
    // separator. The drawing is fitted between the list and this height, with kPreviewGap at both
    // ends.
    const int separatorTop = height() - DluY(7) - DluY(14) - DluY(6);
    m_preview = new CReaderFramePreview(this);
    m_preview->setGeometry(list.left(), list.bottom() + kPreviewGap, list.width(),
                           separatorTop - kPreviewGap - (list.bottom() + kPreviewGap));
    // The drawing is as wide as the longest frame needs, the dialog with it.
    WidenPropListFrame(this, m_preview->WidthForLongestFrame() - m_preview->width());
    // Comes last, since it looks the rows up in the property list and ends by drawing in the
    // preview.
    ShowLayout(0);
}

CProperty* CAcDlgReaderProtocol::RowOf(int id)
{
    return PropList().FindItemByData(uint32_t(id));
}

void CAcDlgReaderProtocol::ShowLayout(int changedRow)
{
    const bool custom = m_layout.format == kCustom;
    const std::pair<int, int> numbers[] = {{kTotalRow, m_layout.total},           {kDataRow, m_layout.dataBits},
                                           {kFirstMarkRow, m_layout.marked[0]},  {kSecondMarkRow, m_layout.marked[1]},
                                           {kThirdMarkRow, m_layout.marked[2]}};
    for (const auto& [id, number] : numbers) {
        CProperty* row = RowOf(id);
        // The row being edited already shows the operator's entry and is not overwritten; the
        // others take their numbers from the new layout.
        if (id != changedRow)
            row->SetValue(PropVariant::UInt(uint32_t(number)));
        // The limits follow the current total and so are set again on each change. With a total of
        // 26, the data bits may be 1 to 26 and a mark 0 to 26, where 0 means no mark.
        if (id == kDataRow)
            row->EnableSpinControl(true, 1, m_layout.total);
        else if (id == kTotalRow)
            row->EnableSpinControl(true, 1, kMaxTotal);
        else
            row->EnableSpinControl(true, 0, m_layout.total);
        // A fixed format still shows its numbers, but they can be changed only in the custom one.
        row->Enable(custom);
    }
    CProperty* order = RowOf(kOrderRow);
    order->SetCurOptionItemData(uint32_t(m_layout.fromLast));
    order->SetValue(PropVariant::Bstr(order->GetOptionByData(uint32_t(m_layout.fromLast))));
    order->Enable(custom);
    m_preview->SetValue(m_value);
}

void CAcDlgReaderProtocol::OnRowChanged(CProperty* row)
{
    const int id = int(row->GetData());
    // The two choice rows give their option's data, the number rows their value.
    const int value = id == kFormatRow || id == kOrderRow ? int(row->GetCurOptionItemData())
                                                          : int(row->GetValue().ToInt64());
    m_layout = RowChanged(m_layout, id, value);
    m_value = Encode(m_layout);
    ShowLayout(id);
}

void CAcDlgReaderProtocol::accept()
{
    // Both faults can be present at once, so the message starts with a common text and adds one
    // for each. The dialog then stays open.
    const Check check = CheckValue(m_value);
    if (check.ok()) {
        PropertyDialogBase::accept();
        return;
    }
    QString text = Text(15);
    if (check.clash)
        text += Text(16);
    if (check.tooLong)
        text += Text(17);
    ExMessageBox(text, MB_ICONERROR);
}

#include "moc_DlgReaderProtocol.cpp"
