/*
 * Holds one maker for card readers, empty until one is set; with no maker, or when the maker gives
 * null, callers get a reader whose open and read fail with -1, never a null pointer.
 */
#include "access/personnel/employee/IdCardReader.h"

namespace {

class NoIdCardReader : public IIdCardReader {
public:
    int open() override { return -1; }
    int read(QByteArray&, const QString&) override { return -1; }
    void close() override {}
};

IdCardReaderMaker& Maker()
{
    static IdCardReaderMaker maker;
    return maker;
}

} // namespace

void SetIdCardReaderMaker(IdCardReaderMaker maker)
{
    Maker() = std::move(maker);
}

std::unique_ptr<IIdCardReader> MakeIdCardReader()
{
    if (Maker())
        if (std::unique_ptr<IIdCardReader> reader = Maker()())
            return reader;
    return std::make_unique<NoIdCardReader>();
}
