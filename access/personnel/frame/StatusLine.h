#pragma once

// Status lines of the record panes as values: a language text by its ids, the record's name it
// is formatted with, and an error code whose text follows after "----". Workers build them; the
// user-interface thread turns them into text for the site's report pane.

#include <QString>
#include <QStringList>
#include <QVariantList>

#include "core/TextFormat.h"
#include "core/WorkerGate.h"

#include <atomic>
#include <cstdint>

namespace record_frame {

// Report colours (0x00BBGGRR).
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kGreen = 0x008000;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kUnchanged = 0x0064C8;   // skipped because nothing changed, or nothing answered

constexpr int kStopped = -53;
constexpr int kRefusedRecord = -3502;       // the record's error flags tell why
constexpr int kOutcomeUnknown = -118;       // a command went out unanswered: whether it acted is not known

struct TextRef {
    int type = -1;          // -1: no language text (the line is its error text alone)
    unsigned mainId = 0;
    unsigned stringId = 0;
    bool operator==(const TextRef&) const = default;
};

inline const TextRef kStoppedText{1, 2, 50};

struct StatusLine {
    TextRef text;
    QString name;           // argument of the text; empty when the text takes none
    int error = 0;          // nonzero: "----" and the error's text follow
    uint32_t colour = kBlack;
    int number = 0;         // nonzero: a second argument of the text (a count)
    QVariantList args = {}; // not empty: every argument of the text, in place of name and number
    QString second = {};    // non-empty: a second text argument, after name
    uint32_t errorMask = 0; // the record's error flags of a refusal (-3502): the fields it names follow
    bool operator==(const StatusLine&) const = default;
};

// The text ids of one walk of a pane: its section S of type 1 and the string ids in it.
struct TextIds {
    unsigned section = 0;
    unsigned begin = 0;       // black, before the first record
    unsigned done = 0;        // black final line: all went well
    unsigned anyFailed = 0;   // red final line: a record failed
    unsigned itemDone = 0;    // green, with the record's name
    unsigned itemFailed = 0;  // red, with the record's name, "----" and the error text
    unsigned unchanged = 0;   // 0x0064C8, with the record's name: nothing to write
    unsigned logAdded = 0;    // operator log (0, 3, n) of an added record
    unsigned logChanged = 0;  // operator log (0, 3, n) of a changed or removed record
    TextRef stopped = kStoppedText;   // red final line: the walk was stopped
    unsigned itemUnknown = 0; // red, with the record's name: whether its command acted is not known (-118)
    unsigned anyUnknown = 0;  // red final line: no record failed, but the outcome of one is not known

    TextRef text(unsigned id) const { return {1, section, id}; }
};

// The walks of the panes whose texts sit at the usual places of their section.
TextIds ListTextIds(unsigned section);
TextIds DeleteTextIds(unsigned section, unsigned logRemoved);
// A save's record that needs no write gets `unchanged` (13, or the failure text 14 where one
// text says "not saved" for both).
TextIds SaveTextIds(unsigned section, unsigned logAdded, unsigned logChanged, unsigned unchanged = 13);
inline constexpr unsigned kNotSavedText = 14;

inline const TextRef kWorkerNotStartedText{0, 0, 7};

// The last line of a walk: its "stopped" line when stopped (or the last failure was the stop),
// any failure in red (anyUnknown where the only failures were outcomes not known and the walk has
// that text), else the black "done".
StatusLine finalLine(bool stopped, bool failed, int lastError, const TextIds& ids, bool onlyUnknown = false);

// The arguments of a line's text: texts stay texts, numbers stay numbers.
std::vector<FormatArg> FormatArgs(const QVariantList& values);

// The text of a line in the current language.
QString StatusLineText(const StatusLine& line);
// The same with the line's text given as `format`.
QString FormatStatusLine(const QString& format, const StatusLine& line);

// Where a walk's lines and operator-log entries go. The walks call it on the worker thread.
class StatusSink {
public:
    virtual ~StatusSink() = default;
    virtual void toTop() = 0;                                  // report back to the top
    virtual void line(const StatusLine& line) = 0;
    // Several lines, in order (a batch of records).
    virtual void lines(const std::vector<StatusLine>& lines)
    {
        for (const StatusLine& l : lines)
            line(l);
    }
    virtual void operatorLog(const TextRef& text, const QString& name) = 0;
    // An entry of the same text for each name, in order (a batch of records).
    virtual void operatorLogs(const TextRef& text, const QStringList& names)
    {
        for (const QString& name : names)
            operatorLog(text, name);
    }
};

// A walk's look before its next item: it waits while its worker is held (the Stop question is
// up), then tells whether a stop was asked.
inline bool StopAsked(const std::atomic<int>& stop)
{
    WaitAtWorkerGate();
    return stop.load() != 0;
}

// Whether a walk that does several records in one step may go on to the next one inside it: no
// stop was asked and the worker is not held (the Stop question is up), so that it ends the step
// and waits at StopAsked before its next record.
inline bool MayGoOn(const std::atomic<int>& stop)
{
    return stop.load() == 0 && !WorkerGateHeld();
}

} // namespace record_frame
