/*
 * Counts live guard objects in one atomic counter, so nested boxes are covered.
 */
#include "core/MessageBoxState.h"

#include <atomic>

namespace {
std::atomic<int> g_openBoxes{0};
}

int IsMessageBoxPopup()
{
    return g_openBoxes.load() > 0 ? 1 : 0;
}

MessageBoxPopupGuard::MessageBoxPopupGuard()
{
    ++g_openBoxes;
}

MessageBoxPopupGuard::~MessageBoxPopupGuard()
{
    --g_openBoxes;
}
