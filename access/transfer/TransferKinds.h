#pragma once

// The three transfer panes as one family: the download pane and the event and alarm upload
// panes differ only in the entries of this table (texts, operator log, help topics, menu).

#include "access/personnel/frame/RecordPaneBase.h"
#include "access/personnel/frame/StatusLine.h"

#include <vector>

enum class TransferKind { Download, EventUpload, AlarmUpload };

struct TransferKindSpec {
    TransferKind kind;
    unsigned section;       // the run's texts (type 1)
    unsigned begin, itemBegin, itemDone, itemFailed, done, anyFailed;
    unsigned logBegin, logFailed, logDone;   // operator log (0, 3, n), with the controller's name
    unsigned paneHelp, pageHelp;
    unsigned menuSection;
    std::vector<record_frame::MenuEntry> menu;
};

const TransferKindSpec& TransferKindOf(TransferKind kind);

// The texts of the run over the selected controllers (setup download or upload).
record_frame::TextIds RunTextIds(const TransferKindSpec& spec);

// Commands of the transfer panes besides Refresh (1), Stop (4), Select All and Invert.
constexpr unsigned kCmdRunSelected = 32790;   // setup download, or upload, of the selection
constexpr unsigned kCmdSmartDownload = 32860;
constexpr unsigned kCmdAllDownload = 32845;

// The section of the controller list's texts (root 1, listing 7, 8, 9) and of the tool tips.
constexpr unsigned kControllerListSection = 0xD0000002;
