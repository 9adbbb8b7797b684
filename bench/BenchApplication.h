#pragma once

// The application of a bench with windows: benches run without a display, on the offscreen
// platform unless QT_QPA_PLATFORM names another.

#include <QApplication>

namespace bench_detail {
struct OffscreenUnlessSet {
    OffscreenUnlessSet()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
};
} // namespace bench_detail

class BenchApplication : private bench_detail::OffscreenUnlessSet, public QApplication {
public:
    BenchApplication(int& argc, char** argv) : QApplication(argc, argv) {}
};
