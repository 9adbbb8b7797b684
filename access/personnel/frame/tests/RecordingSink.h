#pragma once

// A walk's lines and operator-log entries as values, in order (a log entry as a line of its text
// and name).

#include "access/personnel/frame/StatusLine.h"

#include <vector>

class RecordingSink : public record_frame::StatusSink {
public:
    void toTop() override {}
    void line(const record_frame::StatusLine& line) override { lines.push_back(line); }
    void operatorLog(const record_frame::TextRef& text, const QString& name) override
    {
        logs.push_back({text, name, 0});
    }

    std::vector<record_frame::StatusLine> lines;
    std::vector<record_frame::StatusLine> logs;
};
