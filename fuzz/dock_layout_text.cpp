// The dock layout text stored in the profile: parsed, checked, written back.
#include "ui/dock/DockLayoutText.h"

#include <QString>

#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    DockLayoutTree tree;
    if (ParseDockLayout(text, tree) >= 0) {
        std::set<unsigned> used;
        CheckDockLayout(tree, {1, 2, 3, 4}, true, used);
        WriteDockLayout(tree);
    }
    ParseFloatPosition(text);
    return 0;
}
