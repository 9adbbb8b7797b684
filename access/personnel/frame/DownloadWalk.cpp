#include "access/personnel/frame/DownloadWalk.h"

namespace record_frame {

namespace {
constexpr int kFirstItemCode = 100;
constexpr int kFirstFailureCode = 2000;
}

StatusLine downloadProgressLine(int code, const QString& itemName, int error)
{
    if (code >= kFirstFailureCode)
        return {{1, kDownloadSection, unsigned(code)}, itemName, error < 0 ? error : 0, kUnchanged};
    if (code < kFirstItemCode)
        return {{1, kDownloadSection, unsigned(code + 7)}, {}, 0, kBlack};
    return {{1, kDownloadSection, unsigned(code)}, itemName, 0, kBlue, error};
}

int runDownloadWalk(StatusSink& sink, const std::function<int(const DownloadProgress&)>& download)
{
    sink.toTop();
    sink.line({{0, 0, 103}, {}, 0, kBlack});
    const int result = download([&sink](int code, const QString& itemName, int error) {
        sink.line(downloadProgressLine(code, itemName, error));
    });
    if (result == 0)
        sink.line({{0, 0, 104}, {}, 0, kGreen});
    else if (result == 1)
        sink.line({{0, 0, 107}, {}, 0, kRed});
    else if (result == kStopped)
        sink.line({{0, 0, 106}, {}, 0, kRed});
    else
        sink.line({{0, 0, 105}, {}, result, kRed});
    sink.operatorLog({0, 3, result == 0 ? 122u : 123u}, {});
    return result;
}

} // namespace record_frame
