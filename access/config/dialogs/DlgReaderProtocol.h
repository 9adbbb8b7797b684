#pragma once

// The reader-format dialog: one of the two fixed Wiegand formats, or a custom frame laid out bit
// by bit, with a drawing of the frame under the rows. OK refuses clashing marked positions and a
// frame too short for its data and marked bits.

#include "access/config/dialogs/ReaderProtocol.h"
#include "access/personnel/frame/PropertyDialogBase.h"

#include <QWidget>

#include <utility>
#include <vector>

// The drawing of a frame: the legend, the first and last bit, the boxes, the marked positions.
class CReaderFramePreview : public QWidget {
public:
    static constexpr int kPitch = 7;
    static constexpr int kBoxWidth = 5;
    static constexpr int kBoxHeight = 10;

    explicit CReaderFramePreview(QWidget* parent);
    void SetValue(uint32_t value);
    // The box of position 1..total, in the preview's coordinates.
    QRect BoxRect(int position) const;
    // The width that shows the longest frame (40 bits) with its texts whole.
    int WidthForLongestFrame() const;
    // The texts the last paint drew, each with the rectangle it had.
    const std::vector<std::pair<QRect, QString>>& DrawnTexts() const { return m_drawn; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int LineHeight() const;
    int Left() const { return LineHeight(); }
    int FrameTop() const;

    uint32_t m_value = 0;
    std::vector<std::pair<QRect, QString>> m_drawn;
};

class CAcDlgReaderProtocol : public PropertyDialogBase {
    Q_OBJECT
public:
    static constexpr unsigned kSection = 0xD0000025;

    explicit CAcDlgReaderProtocol(uint32_t value, QWidget* parent = nullptr);

    uint32_t Value() const { return m_value; }
    CProperty* RowOf(int id);
    CReaderFramePreview& Preview() const { return *m_preview; }
    void accept() override;

protected:
    void OnRowChanged(CProperty* row) override;

private:
    void ShowLayout(int changedRow);

    uint32_t m_value;
    reader_protocol::Layout m_layout;
    CReaderFramePreview* m_preview = nullptr;
};
