#pragma once

// A settings page alone in its site (e-mail notification, global attendance rule, employee care):
// one record in a property grid, a modified mask of its property ids, its own worker slot (the
// site is disabled while it runs), report lines to the site's report pane and help topics on
// mouse presses.

#include "access/personnel/frame/StatusLine.h"
#include "access/shell/AcSitePane.h"
#include "ui/panes/WorkerSlot.h"
#include "ui/propgrid/DockPropPane.h"

#include <functional>
#include <utility>
#include <vector>

class QMenu;

class SettingsPageBase : public CDockPropPane, public IAcSitePane {
public:
    // The first line of a save (1, kSavingSection, kSavingText).
    static constexpr unsigned kSavingSection = 0xD0010001;
    static constexpr unsigned kSavingText = 110;

    explicit SettingsPageBase(unsigned helpTopic);
    ~SettingsPageBase() override;

    // The site's view.
    void OnPaneCreated() override;
    int WorkerRunning() const override { return m_slot.busy() ? 1 : 0; }
    int StopValue() const override { return m_slot.worker().StopValue(); }
    void SetStop(int value) override { m_slot.worker().SetStop(value); }
    void WaitWorker() override { m_slot.waitForEnd(); }
    void EndWorkers() override { m_slot.endNow(); }
    int FirstLoadPending() const override { return 0; }
    int IsModified() const override { return m_modifiedMask != 0 ? 1 : 0; }
    void Save() override { OnSave(); }
    void ClearModify() override;
    void OnContextHelp(uint32_t propId) override;

    uint32_t ModifiedMask() const { return m_modifiedMask; }
    // The page's context menu (caller owns it); null when the page has none.
    QMenu* CreatePopupMenu();
    WorkerSlot& Slot() { return m_slot; }
    const WorkerSlot& Slot() const { return m_slot; }
    virtual bool SaveEnabled() const { return m_modifiedMask != 0 && !m_slot.busy(); }

protected:
    // The page's own commands, registered before the base's (the first handler decides).
    virtual void AddPageCommands() {}
    // A context menu of commands with their built-in captions, re-texted from menuSection.
    void SetContextMenu(unsigned menuSection, std::vector<std::pair<unsigned, QString>> items);
    void contextMenuEvent(QContextMenuEvent* e) override;
    // The help topic of a property id (the page's topic by default).
    virtual unsigned RowHelpTopic(uint32_t) const { return m_helpTopic; }
    // A line in the site's report pane.
    void Report(const QString& text, uint32_t colour) const;
    // Runs body on the page's worker with the site's report pane as its sink; when it cannot
    // start, reports (0, 0, 7) in red. 0 or -1.
    int StartWorker(std::function<void(record_frame::StatusSink&)> body);
    // The steps of a settings Save over what is stored now.
    template <class Record>
    struct SettingsSave {
        std::function<int(Record&)> read;    // the stored record (worker thread)
        // Lays the fields the operator changed (bits of the modified mask) from the page's values
        // over the stored record.
        std::function<void(Record& stored, const Record& page, uint32_t changed)> layChanges;
        std::function<int(Record&)> write;   // worker thread
        unsigned section = 0;                // the saved (green) and failed (red) lines
        unsigned savedText = 0;
        unsigned failedText = 0;
        std::function<void(record_frame::StatusSink&)> afterWrite;   // worker thread, may be empty
        std::function<void(const Record&)> saved;   // UI thread: the record as written
    };
    // A row of a page and the member of its record it edits.
    template <class Record, class Member>
    struct SettingsRow {
        SettingsRow(uint32_t rowId, Member Record::*edited) : id(rowId), member(edited) {}
        uint32_t id;
        Member Record::*member;
    };
    // The layChanges of a page whose rows each edit one member: the member of each row whose bit
    // is set in `changed` is taken from the page.
    template <class Record, class... Members>
    static void LayChangedRows(Record& stored, const Record& page, uint32_t changed,
                               SettingsRow<Record, Members>... rows)
    {
        ((void)(((changed >> rows.id) & 1u) ? (stored.*rows.member = page.*rows.member, 0) : 0), ...);
    }
    // A Save that writes what the operator changed over what is stored now, not a whole copy of
    // the record read when the page opened (another program, or a walk, may have changed the other
    // fields since): on the page's worker the stored record is read, the changed fields are laid
    // over it and the result is written. A failed read writes nothing. 0 or -1 (StartWorker).
    template <class Record>
    int StartSettingsSave(const Record& page, SettingsSave<Record> steps)
    {
        const uint32_t changed = m_modifiedMask;
        return StartWorker([this, page, changed, steps = std::move(steps)](record_frame::StatusSink& sink) {
            sink.line({{1, kSavingSection, kSavingText}, {}, 0, record_frame::kBlack});
            Record written;
            int r = steps.read(written);
            if (r >= 0) {
                steps.layChanges(written, page, changed);
                r = steps.write(written);
            }
            if (r < 0) {
                sink.line({{1, steps.section, steps.failedText}, {}, r, record_frame::kRed});
                return;
            }
            sink.line({{1, steps.section, steps.savedText}, {}, 0, record_frame::kGreen});
            if (steps.afterWrite)
                steps.afterWrite(sink);
            RunOnUiThread(this, [this, &written, &steps] {
                steps.saved(written);
                ClearModify();
            });
        });
    }

    // A list row of fixed options (no typing, kept in the given order).
    static void AddOptions(CProperty* row, const std::vector<std::pair<QString, uint32_t>>& options);
    // Shows a list row's option of a value.
    static void ShowOption(CProperty* row, uint32_t value);

    // The page's help rule with its topic (CDockPropPane::PageHelpTopic).
    int ContextHelpTopic(const QWidget& target, const QEvent& e) const override;

    uint32_t m_modifiedMask = 0;

private:
    unsigned m_helpTopic;
    unsigned m_menuSection = 0;
    std::vector<std::pair<unsigned, QString>> m_menu;
    WorkerSlot m_slot;
};
