#pragma once

// The face site's pane: one page of the present employees with their card and whether a face is
// registered, the registration commands (live picture, photo, delete) and the download of the
// faces to every terminal. A paged list-control pane of the record frame, without a page.

#include "access/personnel/face/FaceWalks.h"
#include "access/personnel/frame/RecordPane.h"
#include "access/service/AccessRecords.h"

class CFaceCaptureDialog;

class CAcDockFacePane : public RecordPane<CEmployeeData> {
public:
    static constexpr unsigned kCmdTakeImage = 32904;
    static constexpr unsigned kCmdFromPhoto = 32905;
    static constexpr unsigned kCmdDeleteFace = 32795;
    static constexpr unsigned kCmdDownloadAll = 32903;
    static constexpr unsigned kHelpTopic = 1288;
    static constexpr unsigned kMenuSection = 0xD0001785;
    static constexpr unsigned kListSection = 0xD0000014;   // the employee pane's list lines
    static constexpr int kFaceColumn = 2;
    static constexpr int kPageSizeCap = 65535;

    CAcDockFacePane();

    QString ItemText(const CEmployeeData& e) const override { return e.EmployeeName; }
    QStringList RowTexts(const CEmployeeData& e) const override;
    bool IsNew(const CEmployeeData&) const override { return false; }
    bool PageHeader(const CEmployeeData& e, int& current, int& total) const override;
    int ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row) override;
    // Faces have no delete of rows: the command is Delete Face.
    int DeleteRecord(std::atomic<int>*, const CEmployeeData&) override { return -1; }

    void TakeImage();
    void FaceByPhoto();
    void DeleteFace();

protected:
    // Runs a capture dialog (tests answer it); its result.
    virtual int RunCaptureDialog(CFaceCaptureDialog& dialog);
    // The photo file chooser; empty when cancelled.
    virtual QString ChoosePhotoFile();

private:
    class Questions;
    enum class Walk { TakeImage, FromPhoto, DeleteFace };
    void StartFaceWalk(Walk walk);
};
