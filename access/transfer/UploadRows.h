#pragma once

// The result pages' columns and the texts of one uploaded record's row.

#include "access/personnel/frame/StatusLine.h"
#include "access/service/AccessRecords.h"
#include "access/transfer/TransferKinds.h"

#include <QStringList>
#include <vector>

struct UploadColumn {
    record_frame::TextRef title;
    int width;
};

// The columns of the event or alarm page (the download pane has none).
const std::vector<UploadColumn>& UploadColumns(TransferKind kind);

// A row: its number, the type's text and the record's texts in column order.
QStringList EventRowTexts(int number, const CEventRecordData& record);
// The alarm's type text is followed by the text of its result, when it has one (not -1).
QStringList AlarmRowTexts(int number, const CAlarmRecordData& record);
