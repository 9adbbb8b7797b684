// The masked edit's paste: any clipboard text into a few masks, with a selection of any place.
#include "FuzzInput.h"

#include "ui/maskedit/MaskEngine.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    static const struct {
        const char* mask;
        const char* input;
    } kMasks[] = {{"00:00", "__:__"}, {"", ""}, {"AAA-9999", "___-____"}, {"0000-00-00 00:00", "____-__-__ __:__"}};
    const auto& m = kMasks[in.Byte() % 4];
    CMaskEngine engine;
    engine.EnableMask(QString::fromLatin1(m.mask), QString::fromLatin1(m.input), QLatin1Char('_'));
    engine.SetLimitText(in.Byte() % 20);
    engine.SetDigitsOnly(in.Byte() & 1);
    // Both ends run from -2 to 21 and are drawn independently, so a selection can start before the
    // text, end past the longest mask (16 characters) or run backwards.
    const int start = in.Byte() % 24 - 2;
    const int end = in.Byte() % 24 - 2;
    engine.SetSelection(start, end, in.Byte() & 1);
    // Taken after the six choice bytes, so the pasted text can vary without changing the mask or
    // the selection.
    const auto rest = in.Rest();
    engine.Paste(QString::fromUtf8(reinterpret_cast<const char*>(rest.data()), qsizetype(rest.size())));
    engine.CutOrClear();
    return 0;
}
