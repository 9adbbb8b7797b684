#pragma once

// The employee site's page: the properties of the selected employees (one, several at once, or
// the pane's new one), the photo of the one shown, and an identity-card reader polled once a
// second that fills name, code, address, gender, birthday and photo as if typed. Saving runs on
// the list pane's worker through EmployeeAdd / EmployeeUpdate and copies a chosen photo into
// Photos/.

#include "access/personnel/employee/EmployeePageRules.h"
#include "access/personnel/employee/IdCardReader.h"
#include "access/personnel/frame/PropertyPage.h"
#include "access/service/DataService.h"

#include <QImage>
#include <QTimer>

#include <array>
#include <functional>
#include <map>
#include <memory>

class CProperty;
class EmployeePhotoStrip;

class CAcDockEmployeeProp : public PropertyPage<CEmployeeData> {
    Q_OBJECT
public:
    static constexpr unsigned kSection = 0xD0000015;
    static constexpr unsigned kSaveSection = 0xD0000014;
    static constexpr unsigned kHelpTopic = 1192;
    static constexpr unsigned kPhotoHelpTopic = 1212;
    static constexpr unsigned kCmdImportPhoto = 32837;
    static constexpr unsigned kCmdClearPhoto = 32838;
    // The photo area's menu: its language section and its items with their built-in captions.
    static constexpr unsigned kPhotoMenuSection = 0xD000177C;
    static constexpr std::array<record_frame::MenuEntry, 2> kPhotoMenu{
        {{kCmdImportPhoto, "Import Photo"}, {kCmdClearPhoto, "Clear Photo"}}};
    static constexpr int kReaderPollMs = 1000;
    static constexpr int kPhotoWidth = 96;
    static constexpr int kPhotoHeight = 128;

    explicit CAcDockEmployeeProp(ServiceFlavour flavour = ServiceFlavour::Access);
    ~CAcDockEmployeeProp() override;

    // ---- the page of the frame ----------------------------------------------------------------
    int InitPropList() override;
    void ShowRecords(const CEmployeeData& shown, uint32_t mixed, int count) override;
    CEmployeeData PageValues() const override;
    bool CheckBeforeSave(const CEmployeeData& values) override;
    void PrepareWrite(const CEmployeeData& stored, CEmployeeData& written, int count) const override;
    record_frame::SaveKind PlanSave(const CEmployeeData& stored, const CEmployeeData& written, int count) const override;
    int WriteRecord(std::atomic<int>* stop, CEmployeeData& written, record_frame::SaveKind kind,
                    uint32_t& errorFlags) override;
    int OnPropertyModified(int controlId, CProperty* row) override;
    void DisableForOp(int disable) override;

    CProperty* Row(int id) const;
    bool Busy() const { return m_busy; }
    // A department created since the page read its choices (by the import): offered at once.
    void AddDepartmentChoice(int departmentId, const QString& name);

    // ---- the photo -----------------------------------------------------------------------------
    const QString& PhotoPath() const { return m_photoPath; }
    const QString& StoredPhotoPath() const { return m_storedPhotoPath; }
    bool PhotoLoaded() const { return !m_picture.isNull(); }
    // Takes a chosen file (Import Photo after its dialog); the same file again changes nothing.
    void TakePhoto(const QString& path);
    void ClearPhoto();
    void ImportPhoto();
    // Draws the photo strip (96 x 128 with its frame) into a painter of the strip's size.
    EmployeePhotoStrip* PhotoStrip() const { return m_strip; }

    // ---- the identity-card reader --------------------------------------------------------------
    bool ReaderPolled() const { return m_readerTimer.isActive(); }
    // One poll (the timer's tick).
    void PollReader();

    // The clock of the validity question (the workstation's unless a test sets one).
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

protected:
    // The departments and, in the access build, the access groups: read once, with a red line
    // in the site's report when either cannot be read (tried again at the next selection).
    bool ReadChoices() override;
    void resizeEvent(QResizeEvent* e) override;
    // The page's help rule; a press on the photo area asks for its own topic.
    int ContextHelpTopic(const QWidget& target, const QEvent& e) const override;
    // The file chooser of Import Photo (tests answer it); empty when cancelled.
    virtual QString ChoosePhotoFile();

private:
    friend class EmployeePhotoStrip;
    bool CreateRows();
    void ReadExtNames();
    void LoadPhoto(const QString& path);
    void ApplyPhotoRule();
    void EnableDependent(int flagId, int dependentId);
    bool OneShownAndIdle() const;
    static int PickCard(QString& text, void* page);

    ServiceFlavour m_flavour;
    std::map<int, CProperty*> m_rows;
    CProperty* m_groups[3] = {};
    QString m_extNames[4];
    std::map<int, QString> m_departments;
    std::map<int, QString> m_accessGroups;
    bool m_busy = true;
    QString m_photoPath;
    QString m_storedPhotoPath;
    QImage m_picture;
    EmployeePhotoStrip* m_strip = nullptr;
    std::unique_ptr<IIdCardReader> m_reader;
    bool m_readerOpen = false;
    QTimer m_readerTimer;
    QByteArray m_lastCard;   // the record of the card lying on the reader, applied once
    std::function<QDateTime()> m_clock;
};
