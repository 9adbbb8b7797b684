#pragma once

// The fields a property page edits, as a table: each row ties a property id to a field of the
// record and says how two values compare. From it come the mixed marks of a selection, the
// record to write (the stored record with the page's modified fields) and "nothing changed".

#include "access/personnel/frame/RecordWalks.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <vector>

namespace record_frame {

enum class FieldCompare {
    Exact,      // equal values
    NoCase,     // texts equal ignoring case
    Bit,        // one bit of an integer field (the row's shift)
    Half4,      // four bits of an integer field (the row's shift: 0 or 4)
    Pair2,      // two bits of an integer field (the row's shift)
};

template <class Record>
struct FieldRow {
    int id = 0;                 // the property id; modified bit is id mod the mask's width
    FieldCompare compare = FieldCompare::Exact;
    std::function<QVariant(const Record&)> get;
    std::function<void(Record&, const QVariant&)> set;
    int shift = 0;
};

template <class Record, class Mask = uint32_t>
class FieldTable {
public:
    static_assert(sizeof(Mask) == 4 || sizeof(Mask) == 8, "32- or 64-bit masks");
    static constexpr int kBits = int(sizeof(Mask) * 8);

    explicit FieldTable(std::vector<FieldRow<Record>> rows) : m_rows(std::move(rows)) {}

    static Mask bitOf(int id) { return Mask(1) << (id % kBits); }
    const std::vector<FieldRow<Record>>& rows() const { return m_rows; }

    static bool same(const FieldRow<Record>& row, const QVariant& a, const QVariant& b)
    {
        switch (row.compare) {
        case FieldCompare::Exact:
            return a == b;
        case FieldCompare::NoCase:
            return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
        case FieldCompare::Bit:
            return ((a.toULongLong() >> row.shift) & 1U) == ((b.toULongLong() >> row.shift) & 1U);
        case FieldCompare::Half4:
            return ((a.toULongLong() >> row.shift) & 0xFU) == ((b.toULongLong() >> row.shift) & 0xFU);
        case FieldCompare::Pair2:
            return ((a.toULongLong() >> row.shift) & 0x3U) == ((b.toULongLong() >> row.shift) & 0x3U);
        }
        return false;
    }

    // The fields in which the selected records differ from the first one.
    Mask mixedMarks(const std::vector<const Record*>& selection) const
    {
        Mask mixed = 0;
        if (selection.empty())
            return mixed;
        for (const auto& row : m_rows) {
            const QVariant first = row.get(*selection.front());
            for (size_t i = 1; i < selection.size(); ++i) {
                if (!same(row, first, row.get(*selection[i]))) {
                    mixed |= bitOf(row.id);
                    break;
                }
            }
        }
        return mixed;
    }

    // The stored record with each page value whose modified bit is set.
    // Rows that share a field (bits, halves) each merge into what the earlier rows wrote.
    Record recordToWrite(const Record& stored, const Record& page, Mask modified) const
    {
        Record written = stored;
        for (const auto& row : m_rows) {
            if (!(modified & bitOf(row.id)))
                continue;
            row.set(written, merged(row, row.get(written), row.get(page)));
        }
        return written;
    }

    bool nothingChanged(const Record& stored, const Record& written) const
    {
        for (const auto& row : m_rows) {
            if (!same(row, row.get(stored), row.get(written)))
                return false;
        }
        return true;
    }

private:
    // A bit or half row writes only its own bits into the stored value.
    static QVariant merged(const FieldRow<Record>& row, const QVariant& stored, const QVariant& page)
    {
        const unsigned long long width = row.compare == FieldCompare::Bit    ? 0x1ULL
                                         : row.compare == FieldCompare::Pair2 ? 0x3ULL
                                         : row.compare == FieldCompare::Half4 ? 0xFULL
                                                                              : 0ULL;
        if (width == 0)
            return page;
        const unsigned long long part = width << row.shift;
        return QVariant::fromValue((stored.toULongLong() & ~part) | (page.toULongLong() & part));
    }

    std::vector<FieldRow<Record>> m_rows;
};

// What a save does with one selected record: a single new one is added; another is updated
// when the page's modified fields change it, else left alone.
template <class Record, class Mask>
SaveKind planSave(const FieldTable<Record, Mask>& fields, const Record& stored, const Record& written, int count,
                  bool isNew)
{
    if (count == 1 && isNew)
        return SaveKind::Add;
    return fields.nothingChanged(stored, written) ? SaveKind::Unchanged : SaveKind::Update;
}

} // namespace record_frame
