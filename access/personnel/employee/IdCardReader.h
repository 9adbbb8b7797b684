#pragma once

// A desktop identity-card reader: opened once by the employee page, read at every poll, closed
// with the page. The program has none by default ("none": open fails, so the page never
// polls); a reader joins by setting the maker.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class IIdCardReader {
public:
    virtual ~IIdCardReader() = default;
    // 0 when the reader is ready.
    virtual int open() = 0;
    // 0 with the record of the card lying on the reader (344 bytes) and its holder's picture
    // written to photoPath; non-zero when no card was read.
    virtual int read(QByteArray& record, const QString& photoPath) = 0;
    virtual void close() = 0;
};

using IdCardReaderMaker = std::function<std::unique_ptr<IIdCardReader>()>;

// The reader a new page opens; an empty maker gives "none".
void SetIdCardReaderMaker(IdCardReaderMaker maker);
std::unique_ptr<IIdCardReader> MakeIdCardReader();
