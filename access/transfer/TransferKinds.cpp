/*
 * Keeps the constant table in which the transfer panes differ, hands out a pane's row by its kind,
 * and copies from a row the text numbers that a run over controllers needs.
 */
#include "access/transfer/TransferKinds.h"

namespace {

constexpr unsigned kSelectAll = 32785;
constexpr unsigned kInvert = 32786;

// Rows stand in the order of TransferKind, because the lookup uses the enum value as index:
// AlarmUpload is 2 and takes the third row. A new kind needs its row at the same place.
const TransferKindSpec kKinds[] = {
    {TransferKind::Download, 0xD0000017, 1, 4, 5, 6, 2, 3, 53, 54, 55, 221, 221, 0xD000177D,
     {{kSelectAll, "Select All"}, {kInvert, "Invert Select"}, {0, ""}, {kCmdSmartDownload, "Download Changes"},
      {kCmdAllDownload, "Download All"}, {kCmdRunSelected, "Download Setup"}}},
    {TransferKind::EventUpload, 0xD0000018, 60, 61, 62, 63, 64, 65, 56, 57, 58, 1231, 1232, 0xD000177E,
     {{kSelectAll, "Select All"}, {kInvert, "Invert Select"}, {0, ""}, {kCmdRunSelected, "Upload"}}},
    {TransferKind::AlarmUpload, 0xD0000019, 20, 21, 22, 26, 23, 24, 59, 60, 61, 241, 242, 0xD000177E,
     {{kSelectAll, "Select All"}, {kInvert, "Invert Select"}, {0, ""}, {kCmdRunSelected, "Upload"}}},
};

} // namespace

const TransferKindSpec& TransferKindOf(TransferKind kind)
{
    return kKinds[int(kind)];
}

record_frame::TextIds RunTextIds(const TransferKindSpec& spec)
{
    record_frame::TextIds ids;
    ids.section = spec.section;
    ids.begin = spec.begin;
    ids.itemDone = spec.itemDone;
    ids.itemFailed = spec.itemFailed;
    ids.done = spec.done;
    ids.anyFailed = spec.anyFailed;
    // Of the three operator log numbers only logDone goes into the run's texts.
    ids.logChanged = spec.logDone;
    return ids;
}
