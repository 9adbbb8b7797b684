/*
 * Gives the controller list pane its menu and runs its commands against the devices on the pane's
 * worker. A command first copies the records it needs from the tree, then starts the worker with
 * those copies, so a later change of the selection does not reach a running job. Detect,
 * initialise, the two clock commands and the password adjustment of selected controllers go
 * through StartWalk, which runs one function per controller. The bus search and the password
 * changes for all controllers start a worker of their own. Results come back as status lines
 * through the sink, and each job gets the slot's stop flag.
 */
#include "access/config/controller/CtrlPane.h"

#include "access/config/controller/CommPasswordWalk.h"
#include "access/config/controller/CtrlPage.h"
#include "access/config/dialogs/DlgAddCtrl.h"
#include "access/config/dialogs/DlgChangeCommPass.h"
#include "access/config/dialogs/DlgSearchCtrl.h"
#include "access/service/AcServer.h"
#include "access/service/ControllerLink.h"
#include "controller/CommSettings.h"
#include "controller/ControllerFactory.h"
#include "core/ErrorMessage.h"
#include "core/User.h"
#include "core/VersionControl.h"
#include "ui/ExMessageBox.h"

#include <algorithm>
#include <array>

using namespace record_frame;

namespace {

constexpr int kRightPassword = 8;
constexpr int kRightAdjustTime = 24;
constexpr int kRightInit = 25;
constexpr int kAttendanceRightAdjustTime = 20;
constexpr int kAttendanceRightInit = 21;
constexpr int kDetectNothingAnswered = 1;   // a detect without an answer is no failure
constexpr uint32_t kPaneEmptyHostFlag = 0x80;
constexpr unsigned kLogPasswordAdjusted = 132;
const TextRef kAdjustPasswordStopped{1, 2, 29};

RecordPaneSpec CtrlPaneSpec(ServiceFlavour flavour)
{
    // The flavour decides two menu blocks, Download Setup and the passwords. The same flag sets
    // hasDownloadSetup, so the menu entry and the pane's support for it stay in step.
    const bool access = flavour == ServiceFlavour::Access;
    RecordPaneSpec spec;
    spec.section = CAcDockCtrlPane::kSection;
    spec.toolTipSection = int(CAcDockCtrlPane::kSection);
    spec.menuSection = CAcDockCtrlPane::kMenuSection;
    spec.helpTopic = CAcDockCtrlPane::kHelpTopic;
    spec.rootText = {1, CAcDockCtrlPane::kSection, 1};
    spec.recordImage = CAcDockCtrlPane::kCtrlImage;
    spec.newRecordText = {1, CAcDockCtrlPane::kSection, 2};
    spec.logRemoved = CAcDockCtrlPane::kLogRemoved;
    spec.deleteQuestion = {1, CAcDockCtrlPane::kSection, 16};
    spec.deleteQuestionStyle = MB_OKCANCEL;
    spec.menu = {{32785, "Select All"},
                 {32786, "Invert Select"},
                 {0, ""},
                 {RecordPaneBase::kCmdAdd, "Add Controller"},
                 {RecordPaneBase::kCmdDelete, "Delete Controller"},
                 {CAcDockCtrlPane::kCmdAutoAdd, "Auto Add Controller"},
                 {0, ""},
                 {CAcDockCtrlPane::kCmdSearch, "Search Controller"}};
    if (access)
        spec.menu.push_back({RecordPaneBase::kCmdDownloadSetup, "Download Setup"});
    spec.menu.insert(spec.menu.end(), {{0, ""},
                                       {CAcDockCtrlPane::kCmdDetect, "Detect Controller"},
                                       {CAcDockCtrlPane::kCmdInit, "Init Controller"},
                                       {CAcDockCtrlPane::kCmdAdjustTime, "Adjust Time"},
                                       {CAcDockCtrlPane::kCmdGetTime, "Get Time"}});
    // FilterMenu finds this block by kCmdChangePassword and removes the separator just before it,
    // so that command has to stay first in the block, right after the separator.
    if (access)
        spec.menu.insert(spec.menu.end(), {{0, ""},
                                           {CAcDockCtrlPane::kCmdChangePassword, "Change Communication Password"},
                                           {CAcDockCtrlPane::kCmdAdjustPassword, "Adjust Communication Password"},
                                           {CAcDockCtrlPane::kCmdAdjustAllPasswords,
                                            "Adjust All Communication Password"}});
    spec.hasDownloadSetup = access;
    spec.downloadForm = DownloadSetupForm::RemoveItem;
    return spec;
}

TextIds WalkIds(unsigned section, unsigned begin, unsigned done, unsigned anyFailed, unsigned itemFailed,
                unsigned itemDone, unsigned log = 0)
{
    // The numbers are text numbers within one section. Texts that only some commands have
    // (stopped, itemUnknown, anyUnknown) are set by the caller afterwards. Detect passes 0 for
    // itemDone because its own line function writes the result lines.
    TextIds ids;
    ids.section = section;
    ids.begin = begin;
    ids.done = done;
    ids.anyFailed = anyFailed;
    ids.itemFailed = itemFailed;
    ids.itemDone = itemDone;
    ids.logChanged = log;
    return ids;
}

// Device operations reach a network controller by its host, never by a port index.
CControllerData ForDevice(CControllerData c)
{
    // The argument is a copy, so the pane's record keeps its CommData1. A serial controller
    // (CommMode 0) passes through unchanged and still has its port.
    if (c.CommMode == 1)
        c.CommData1 = -1;
    return c;
}

// A command over the pane's copies of the selected controllers.
struct CtrlWalk : CommandWalkTarget {
    using Command = std::function<int(std::atomic<int>*, CControllerData&, int)>;
    using Line = std::function<StatusLine(int, const QString&, int, const TextIds&)>;

    int count() const override { return int(records.size()); }
    QString name(int index) const override { return records[size_t(index)].CtrlName; }
    // The command gets a reference into the walk's own list. Whatever it changes in the record
    // stays in the walk and does not reach the tree.
    int run(int index) override { return command(stop, records[size_t(index)], index); }
    StatusLine resultLine(int index, const QString& name, int result, const TextIds& ids) const override
    {
        // A walk without a line function falls back to the standard result lines built from ids.
        return line ? line(index, name, result, ids) : CommandWalkTarget::resultLine(index, name, result, ids);
    }

    std::vector<CControllerData> records;
    Command command;
    Line line;
    std::atomic<int>* stop = nullptr;
};

// Every probed address has its line, the one a stop cut short as well.
// Each address's line; the search then waits at its worker's gate while the Stop question is up.
void SearchResult(int result, tagCtrlTypeInfo* info, void* user, int address)
{
    // user is the sink that SearchRange passes to CtrlsFind as context; the cast holds only as
    // long as that call passes a StatusSink.
    static_cast<StatusSink*>(user)->line(ctrl_lines::SearchLine(address, result, info));
    WaitAtWorkerGate();
}

// Each controller's line; the change then waits at its worker's gate while the Stop question is up.
int AdjustAllProgress(void* context, int kind, const char16_t* name, const char16_t* error)
{
    // context is the sink given by AdjustAllPasswords. A null name becomes an empty string before
    // the line is built.
    static_cast<StatusSink*>(context)->line(
        ctrl_password::ProgressLine(kind, name ? QString::fromUtf16(name) : QString(), ProgressErrorCode(error)));
    WaitAtWorkerGate();
    return 0;
}

} // namespace

CAcDockCtrlPane::CAcDockCtrlPane(ServiceFlavour flavour) : RecordPane(CtrlPaneSpec(flavour)), m_flavour(flavour)
{
    // Registers the handlers in the body because it reads m_flavour, which is set only after the
    // base class has been built.
    AddControllerCommands();
}

CControllerData CAcDockCtrlPane::NewRecord(const QString& name) const
{
    // The first registered type with a model name.
    quint32 type = 0;
    // The cursor is both the position in the list of models and its end mark: it starts null, each
    // call returns the next one, and null ends the loop. If no model has a name, type stays 0 and
    // the defaults are asked for type 0.
    void* cursor = nullptr;
    do {
        _tagCtrlTypeInfo info{};
        cursor = GetControllerFactory()->EnumSupportDevice(&info, cursor, 1);
        if (cursor && !GetCtrlTypeName(info.type).isEmpty()) {
            type = info.type;
            break;
        }
    } while (cursor);
    CControllerData c;
    // The defaults go in first, so the id and name set below are not overwritten. The id -1 is
    // what IsNew tests for a record that is not stored yet.
    GetControllerDefault(type, &c);
    c.CtrlID = -1;
    c.CtrlName = name;
    return c;
}

int CAcDockCtrlPane::ListRecords(std::atomic<int>* stop, int, int, const RowFn& row)
{
    // The two paging arguments are ignored and the whole list is reported in one call. row travels
    // as the untyped context pointer, hence the const_cast.
    CDataService service(stop, m_flavour);
    return service.CtrlList(&ForwardRow<CControllerData>, const_cast<RowFn*>(&row));
}

int CAcDockCtrlPane::DeleteRecord(std::atomic<int>* stop, const CControllerData& c)
{
    CDataService service(stop, m_flavour);
    return service.CtrlDel(c.CtrlID);
}

CControllerData* CAcDockCtrlPane::AlarmController() const
{
    // The loop does not stop at the first match, so with several marked controllers the last in
    // the tree wins. The result points at the pane's own record, not at a copy, and is null
    // without a root or a marked controller.
    CControllerData* alarm = nullptr;
    if (QTreeWidgetItem* root = Root())
        for (int i = 0; i < root->childCount(); ++i)
            if (CControllerData* c = RecordOf(root->child(i)); c && c->IsAlarmCtrl)
                alarm = c;
    return alarm;
}

// ---- commands and their rules ----

void CAcDockCtrlPane::AddControllerCommands()
{
    const auto always = [](CCmdUI& ui) { ui.Enable(1); };
    const auto selected = [this](CCmdUI& ui) { ui.Enable(m_selectedCount > 0 ? 1 : 0); };
    AddCommand(kCmdAutoAdd, [this] { AutoAdd(); });
    AddUpdate(kCmdAutoAdd, always);
    AddCommand(kCmdSearch, [this] { Search(); });
    AddUpdate(kCmdSearch, always);
    AddCommand(kCmdDetect, [this] { Detect(); });
    // Detect stays enabled while the page has unsaved edits because, for one controller, it takes
    // the link from the page.
    AddUpdate(kCmdDetect, selected);
    AddCommand(kCmdInit, [this] { Initialise(); });
    // Initialise and the clock commands work on the pane's records, not on typed values. They are
    // disabled while the page has edits, so a device is not addressed with a link that differs
    // from the one on screen.
    AddUpdate(kCmdInit, [this](CCmdUI& ui) {
        ui.Enable(m_selectedCount > 0 && !PageHasEdits() && HasRight(kRightInit, kAttendanceRightInit) ? 1 : 0);
    });
    AddCommand(kCmdAdjustTime, [this] { AdjustTime(); });
    AddUpdate(kCmdAdjustTime, [this](CCmdUI& ui) {
        ui.Enable(m_selectedCount > 0 && !PageHasEdits() && HasRight(kRightAdjustTime, kAttendanceRightAdjustTime) ? 1
                                                                                                                  : 0);
    });
    AddCommand(kCmdGetTime, [this] { GetTime(); });
    AddUpdate(kCmdGetTime, [this](CCmdUI& ui) { ui.Enable(m_selectedCount > 0 && !PageHasEdits() ? 1 : 0); });
    // The attendance flavour gets neither handlers nor enable rules for the password commands.
    if (m_flavour != ServiceFlavour::Access)
        return;
    AddCommand(kCmdChangePassword, [this] { ChangePassword(); });
    AddCommand(kCmdAdjustPassword, [this] { AdjustPassword(); });
    AddCommand(kCmdAdjustAllPasswords, [this] { AdjustAllPasswords(); });
    // One rule serves the three commands, and the lambda captures the command by value to tell
    // them apart. Only the adjustment of selected controllers also needs a selection; the other
    // two do not use it.
    for (unsigned command : {kCmdChangePassword, kCmdAdjustPassword, kCmdAdjustAllPasswords})
        AddUpdate(command, [this, command](CCmdUI& ui) {
            const bool allowed = Expert() && !PageHasEdits() && g_user.HasRight(kRightPassword) != 0;
            ui.Enable(allowed && (command != kCmdAdjustPassword || m_selectedCount > 0) ? 1 : 0);
        });
}

void CAcDockCtrlPane::FilterMenu(std::vector<unsigned>& commands) const
{
    if (Expert() && m_flavour == ServiceFlavour::Access)
        return;
    // The separator has to go while kCmdChangePassword is still there to mark its place. For
    // example, Get Time, separator, and the three password commands shrink to Get Time alone. A
    // menu without the password block passes through unchanged.
    const auto first = std::find(commands.begin(), commands.end(), kCmdChangePassword);
    if (first != commands.end() && first != commands.begin() && *(first - 1) == kMenuSeparator)
        commands.erase(first - 1);
    std::erase_if(commands, [](unsigned c) {
        return c == kCmdChangePassword || c == kCmdAdjustPassword || c == kCmdAdjustAllPasswords;
    });
}

bool CAcDockCtrlPane::Expert() const
{
    const CVersionControl* version = GetVersionControl();
    return version && version->m_bExpertMode != 0;
}

bool CAcDockCtrlPane::PageHasEdits() const
{
    // A pane without a page counts as having no edits.
    return Page() && Page()->IsModified() != 0;
}

bool CAcDockCtrlPane::HasRight(int accessRight, int attendanceRight) const
{
    // The two flavours number the same right differently: adjusting the time is 24 in access and
    // 20 in attendance.
    return g_user.HasRight(m_flavour == ServiceFlavour::Access ? accessRight : attendanceRight) != 0;
}

CAcDockCtrlProp* CAcDockCtrlPane::CtrlPage() const
{
    // Null when there is no page or it is of another type, so callers have to check it.
    return dynamic_cast<CAcDockCtrlProp*>(Page());
}

std::vector<CControllerData> CAcDockCtrlPane::SelectedRecords() const
{
    std::vector<CControllerData> records;
    // Items that carry no record are skipped. The copies let the worker go on after the tree
    // changes.
    for (QTreeWidgetItem* item : Selection())
        if (const CControllerData* c = RecordOf(item))
            records.push_back(*c);
    return records;
}

void CAcDockCtrlPane::StartWalk(const TextIds& ids, std::vector<CControllerData> records, Command command,
                                ResultLine line)
{
    // The walk is shared with the worker's lambda because it has to outlive this function, which
    // returns once the worker is started. The members are all filled before that start.
    auto walk = std::make_shared<CtrlWalk>();
    // Every walk gets its records through ForDevice here, so callers pass them as stored.
    for (CControllerData& c : records)
        walk->records.push_back(ForDevice(std::move(c)));
    walk->command = std::move(command);
    walk->line = std::move(line);
    walk->stop = Slot().stopFlag();
    StartSinkWorker([walk, ids](StatusSink& sink) { runCommandWalk(ids, *walk->stop, sink, *walk); });
}

// ---- search and detect ----

void CAcDockCtrlPane::Search()
{
    CtrlSearchTarget target;
    CAcDlgSearchCtrl dialog(this, &target);
    if (dialog.exec() != IDOK)
        return;
    SearchRange(target);
}

void CAcDockCtrlPane::SearchRange(const CtrlSearchTarget& target)
{
    // All that the worker needs is worked out here and captured by value; the lambda does not
    // touch the pane.
    const CControllerData probe = ForDevice(target.link);
    const std::pair<int, int> range = ctrl_lines::OrderedRange(target.firstAddress, target.lastAddress);
    const int first = range.first, last = range.second;
    const QString link = ctrl_lines::LinkText(probe, ctrl_lines::CurrentLineTexts(false));
    std::atomic<int>* stop = Slot().stopFlag();
    const ServiceFlavour flavour = m_flavour;
    StartSinkWorker([probe, first, last, link, stop, flavour](StatusSink& sink) {
        sink.toTop();
        sink.line({{1, kSection, 44}, {}, 0, kBlack, 0, {link}});
        CDataService service(stop, flavour);
        // The captured probe is const inside the lambda, so the call works on its own copy.
        CControllerData c = probe;
        const int r = service.CtrlsFind(c, uint16_t(first), uint16_t(last), &SearchResult, &sink);
        // A failure that arrives while a stop is asked counts as a stop, so the operator sees the
        // stopped text and not an error caused by the stop itself.
        const bool stopped = r == kStopped || (r < 0 && StopAsked(*stop));
        if (r < 0) {
            // A real failure writes two lines, the error for the code and then the closing text
            // 49. A stop writes only its own text.
            if (!stopped)
                sink.line({{}, {}, r, kRed});
            sink.line(stopped ? StatusLine{kStoppedText, {}, 0, kRed} : StatusLine{{1, kSection, 49}, {}, 0, kRed});
        } else {
            sink.line({{1, kSection, 48}, {}, 0, kBlack});
        }
    });
}

void CAcDockCtrlPane::Detect()
{
    std::vector<CControllerData> records = SelectedRecords();
    // With at most one controller selected, the link typed on the page is tried, so an address can
    // be tested before it is saved. With several, the stored links are used.
    if (m_selectedCount <= 1) {
        CControllerData probe = records.empty() ? CControllerData{} : records.front();
        if (const CAcDockCtrlProp* page = CtrlPage()) {
            const CControllerData values = page->DetectValues();
            // Only the link fields and the name come from the page. The rest of the probe, such as
            // CtrlID, stays as stored.
            probe.CommMode = values.CommMode;
            probe.CommString = values.CommString;
            probe.CtrlName = values.CtrlName;
            probe.CommData1 = values.CommData1;
            probe.CommData2 = values.CommData2;
            probe.CommAddress = values.CommAddress;
        }
        // A network controller needs a host, and one made of spaces counts as empty. The check
        // runs before the worker starts, so the operator gets a message box and no walk begins.
        if (probe.CommMode == 1 && probe.CommString.trimmed().isEmpty()) {
            ExMessageBox(HarbixGetErrorMessage(kRefusedRecord, kPaneEmptyHostFlag), MB_ICONERROR);
            return;
        }
        if (!records.empty())
            records = {probe};
    }
    StartDetect(std::move(records));
}

void CAcDockCtrlPane::StartDetect(std::vector<CControllerData> records)
{
    // Per controller: the link as reported, the detect record with its name buffer, the result.
    struct Probe {
        QString link;
        int address = 0;
        tagCtrlTypeInfo info{};
        std::array<char16_t, PELLOGEN_TYPE_NAME_SIZE> model{};
        int result = 0;
    };
    const ctrl_lines::LineTexts texts = ctrl_lines::CurrentLineTexts(m_flavour != ServiceFlavour::Access);
    // The command writes a probe and the line function reads it under the same index. The vector
    // gets its full size here and is not resized later, so pointers into its elements stay valid.
    auto probes = std::make_shared<std::vector<Probe>>(records.size());
    // The links and addresses have to be read now, because records is moved into the walk below.
    for (size_t i = 0; i < records.size(); ++i) {
        (*probes)[i].link = ctrl_lines::LinkText(ForDevice(records[i]), texts);
        (*probes)[i].address = records[i].CommAddress;
    }
    const ServiceFlavour flavour = m_flavour;
    StartWalk(
        WalkIds(kSection, 39, 40, 57, 41, 0), std::move(records),
        [probes, flavour](std::atomic<int>* stop, CControllerData& c, int index) {
            Probe& probe = (*probes)[size_t(index)];
            // info holds only a pointer for the model name; the buffer is the probe's own array,
            // which lives as long as the shared vector. It has to be set before the detect call.
            probe.info.name = probe.model.data();
            CDataService service(stop, flavour);
            probe.result = service.CtrlDetect(c, &probe.info);
            // The raw result stays in the probe for the line, while the returned value is what the
            // walk counts. A silent address returns 1, so it does not make the walk a failed one.
            if (probe.result == ctrl_lines::kNoAnswer)
                return kDetectNothingAnswered;
            // A device that answered with a type without a name is returned as kUnknownModel,
            // though the probe keeps the successful result.
            if (probe.result >= 0 && GetCtrlTypeName(uint32_t(probe.info.type)).trimmed().isEmpty())
                return ctrl_lines::kUnknownModel;
            return probe.result;
        },
        [probes, texts](int index, const QString& name, int, const TextIds&) {
            // The walk's own result is left out on purpose of the line: probe.result still tells
            // silence from an answer, which the returned value has recoded.
            const Probe& probe = (*probes)[size_t(index)];
            return ctrl_lines::DetectLine(probe.link, probe.address, name, probe.result, &probe.info, texts);
        });
}

// ---- initialise and the clocks ----

void CAcDockCtrlPane::Initialise()
{
    // The question comes before the selection is copied and the worker started, so anything but OK
    // leaves the devices untouched.
    if (ExMessageBox(TextOf({1, kSection, 58}), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return;
    const ServiceFlavour flavour = m_flavour;
    TextIds ids = WalkIds(kSection, 22, 23, 56, 24, 25, 19);
    ids.itemUnknown = 68;
    ids.anyUnknown = 69;
    StartWalk(ids, SelectedRecords(),
              [flavour](std::atomic<int>* stop, CControllerData& c, int) {
                  CDataService service(stop, flavour);
                  return service.InitCtrl(c);
              });
}

void CAcDockCtrlPane::AdjustTime()
{
    const ServiceFlavour flavour = m_flavour;
    TextIds ids = WalkIds(kSection, 30, 31, 54, 32, 33, 20);
    ids.itemUnknown = 70;
    ids.anyUnknown = 71;
    StartWalk(ids, SelectedRecords(),
              [flavour](std::atomic<int>* stop, CControllerData& c, int) {
                  CDataService service(stop, flavour);
                  // The time is read for each controller just before its call. Read once for the
                  // whole walk, it would be late for the last devices by the time the earlier ones
                  // took.
                  return service.AdjustCtrlTime(c, ctrl_lines::LocalTime());
              });
}

void CAcDockCtrlPane::GetTime()
{
    const std::vector<CControllerData> records = SelectedRecords();
    // One slot per record, written by the command and read by the line function under the same
    // index.
    auto clocks = std::make_shared<std::vector<SystemTime>>(records.size());
    const ctrl_lines::LineTexts texts = ctrl_lines::CurrentLineTexts(false);
    const ServiceFlavour flavour = m_flavour;
    StartWalk(
        WalkIds(kSection, 26, 27, 53, 28, 29), records,
        [clocks, flavour](std::atomic<int>* stop, CControllerData& c, int index) {
            CDataService service(stop, flavour);
            return service.GetCtrlTime(c, (*clocks)[size_t(index)]);
        },
        [clocks, texts](int index, const QString& name, int result, const TextIds& ids) {
            // A failed read leaves no clock value to show, so it gets the standard failure line.
            if (result < 0)
                return commandResultLine(name, result, ids);
            return StatusLine{ids.text(ids.itemDone), {}, 0, kGreen, 0,
                              {name, ctrl_lines::ClockText((*clocks)[size_t(index)], texts)}};
        });
}

// ---- the communication password ----

void CAcDockCtrlPane::ChangePassword()
{
    // The default password takes part in both directions: in turning the current password into the
    // dialog's text and in turning the entered text back into a number.
    CAcDlgChangeCommPass dialog(this, comm_pass::TextOf(GetCommPassword(), GetDefaultCommPassword()));
    if (dialog.exec() != IDOK)
        return;
    ChangePasswordTo(comm_pass::PasswordOf(dialog.PasswordText(), GetDefaultCommPassword()), dialog.Apply());
}

void CAcDockCtrlPane::ChangePasswordTo(quint16 password, bool apply)
{
    // Without apply, only the setting changes: no worker starts and no controller is contacted.
    if (!apply) {
        SetCommPassword(password);
        ReportSink sink = SiteSink();
        sink.line({{1, kPasswordSection, 16}, {}, 0, kGreen});
        return;
    }
    // The current and default passwords are read before the worker starts, so the run keeps its
    // starting values even when SetCommPassword is called on the way.
    const ctrl_password::Passwords passwords{GetCommPassword(), GetDefaultCommPassword(), password};
    std::atomic<int>* stop = Slot().stopFlag();
    StartSinkWorker([this, passwords, stop](StatusSink& sink) {
        // The change runs on the worker, but the new password is set on the UI thread through
        // RunOnUiThread. The lambda holds this, which is why the pane's destructor ends the worker
        // first.
        ctrl_password::StoredControllerPasswords devices(
            stop, [this](quint16 password) { RunOnUiThread(this, [password] { SetCommPassword(password); }); });
        ctrl_password::runPasswordChange(passwords, *stop, sink, devices);
    });
}

void CAcDockCtrlPane::AdjustPassword()
{
    TextIds ids = WalkIds(kPasswordSection, 27, 19, 20, 26, 25, kLogPasswordAdjusted);
    ids.stopped = kAdjustPasswordStopped;
    ids.itemUnknown = 32;
    ids.anyUnknown = 33;
    StartWalk(ids, SelectedRecords(),
              [](std::atomic<int>* stop, CControllerData& c, int) {
                  CAcServer server(stop);
                  // The password and the candidates are read anew for each controller, on the
                  // worker.
                  return server.ChangeCtrlCommPassword(c, GetCommPassword(), CommPasswordCandidates());
              });
}

void CAcDockCtrlPane::AdjustAllPasswords()
{
    std::atomic<int>* stop = Slot().stopFlag();
    // No records are passed in, so this does not use StartWalk. The opening line, the closing line
    // and the log entry that a walk would produce are written here, with the per-controller lines
    // coming from AdjustAllProgress.
    StartSinkWorker([stop](StatusSink& sink) {
        sink.toTop();
        sink.line({{1, kPasswordSection, 27}, {}, 0, kBlack});
        CAcServer server(stop);
        const int r = server.ChangeAllCommPassword(GetCommPassword(), CommPasswordCandidates(), &AdjustAllProgress, &sink);
        if (r < 0)
            sink.line({{1, kPasswordSection, 28}, {}, r, kRed});
        if (r < 0 || r >= 2) {
            sink.line({{1, kPasswordSection, 20}, {}, 0, kUnchanged});
            sink.operatorLog({0, 3, 130}, {});
        } else {
            sink.line({{1, kPasswordSection, 19}, {}, 0, kBlack});
            sink.operatorLog({0, 3, 131}, {});
        }
    });
}

// ---- the LAN search ----

void CAcDockCtrlPane::AutoAdd()
{
    CDlgAddCtrl dialog(this);
    // The list is read again only after OK; a cancelled dialog leaves it as it is.
    if (dialog.exec() == IDOK)
        Refresh();
}
