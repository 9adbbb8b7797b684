// The plug-in's silent record upload as the program's upload scheduler binds and calls it.
#include "core/ProgramFolder.h"
#include "shell/upload/UploadScheduler.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <type_traits>

extern "C" int UploadRecordSilently(std::atomic<int>* stopFlag, void* progress, intptr_t user);

TEST(SilentUploadEntry, MeetsTheSchedulersCallAndHonoursItsStopFlag)
{
    static_assert(std::is_same_v<decltype(&UploadRecordSilently), UploadRecordSilentlyProc>);
    QTemporaryDir folder;
    const QString previous = ProgramFolder();
    SetProgramFolder(folder.path());
    std::atomic<int> stop{0};
    EXPECT_EQ(UploadRecordSilently(&stop, nullptr, 0), 0); // no controller: nothing to do
    stop = 1;
    EXPECT_EQ(UploadRecordSilently(&stop, nullptr, 0), UploadScheduler::kResultStopped);
    SetProgramFolder(previous);
}
