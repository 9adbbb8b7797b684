#pragma once

#include "core/ColorRef.h"
#include "core/HarbixApi.h"
#include "ui/propgrid/Property.h"

#include <QDateTime>

// A font description with the fields of the platform's logical font, so that stored fonts
// round-trip unchanged. Heights are in device units (negative: character height).
struct LogFont {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 400;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 1;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    QString lfFaceName;

    bool operator==(const LogFont&) const = default;
};

inline constexpr uint32_t kNoColor = 0xFFFFFFFFu;

// The dialogs the button rows open. The default shows the toolkit's dialogs; tests put in their
// own answers. Every call returns true when the user confirmed.
class HARBIX_API IPropDialogs {
public:
    virtual ~IPropDialogs() = default;
    virtual bool ChooseFont(IPropGrid* grid, LogFont& font, uint32_t& color, uint32_t flags) = 0;
    virtual bool SelectDirectory(IPropGrid* grid, QString& folder, const QString& title) = 0;
    virtual bool SelectFile(IPropGrid* grid, bool openDialog, QString& path, const QString& defaultExtension,
                            uint32_t flags, const QString& filter) = 0;
    virtual bool SelectImageFile(QString& path, const QString& title) = 0;
};
HARBIX_API IPropDialogs& PropDialogs();
// Replaces the dialogs (null restores the default); returns the previous ones.
HARBIX_API IPropDialogs* SetPropDialogs(IPropDialogs* dialogs);

// Shown fields of the date-time rows.
inline constexpr unsigned kDtYear = 0x01;
inline constexpr unsigned kDtMonth = 0x02;
inline constexpr unsigned kDtDay = 0x04;
inline constexpr unsigned kDtHour = 0x10;
inline constexpr unsigned kDtMinute = 0x20;
inline constexpr unsigned kDtSecond = 0x40;
inline constexpr unsigned kDtAll = 0x77;

// The picker format of the shown fields ("yyyy-MM-dd HH:mm:ss" for all of them).
HARBIX_API QString DateTimePickerFormat(unsigned flags);
// The text of a date with the shown fields; the fields of an invalid date read -1.
HARBIX_API QString FormatDateFields(const QDateTime& date, unsigned flags);
// True when any shown field differs (invalid dates count as -1 in every field).
HARBIX_API bool DateFieldsDiffer(const QDateTime& a, const QDateTime& b, unsigned flags);

class HARBIX_API CPropDateTime : public CProperty {
public:
    CPropDateTime(const QString& name, const QDateTime& value, const QString& description, uint32_t data,
                  unsigned formatFlags);
    QDateTime GetDate() const { return m_value.ToDate(); }
    void SetDate(const QDateTime& date);
    QString GetFormat() const { return DateTimePickerFormat(m_formatFlags); }

    void ResetOriginalValue() override;
    void OnDrawValue(QPainter& painter, QRect rect) override;
    QString FormatProperty() const override;
    bool OnUpdateValue() override;
    bool CreateInPlaceEdit(PropEditorPlan& plan, bool& defaultText) override;
    void OnInPlaceEditCreated() override;
    void AdjustInPlaceEditRect(QRect& edit, QRect& spin) override;
    bool IsValueChanged() const override;
    bool OnCommand() override;

private:
    unsigned m_formatFlags;
};

class HARBIX_API CPropEnableDateTime : public CProperty {
public:
    CPropEnableDateTime(const QString& name, const QDateTime& value, const QString& description, uint32_t data,
                        unsigned formatFlags);
    // The value, invalid while the row is switched off.
    QDateTime GetDate() const;
    void SetDate(const QDateTime& date, bool enabled);
    void SetOrgDate(const QDateTime& date, bool enabled);
    bool IsDateEnabled() const { return m_dateEnabled; }
    QString GetFormat() const { return DateTimePickerFormat(m_formatFlags); }

    void ResetOriginalValue() override;
    void CommitModifiedValue() override;
    void OnDrawValue(QPainter& painter, QRect rect) override;
    QString FormatProperty() const override;
    bool OnUpdateValue() override;
    bool CreateInPlaceEdit(PropEditorPlan& plan, bool& defaultText) override;
    void OnInPlaceEditCreated() override;
    void AdjustInPlaceEditRect(QRect& edit, QRect& spin) override;
    bool IsValueChanged() const override;
    bool OnCommand() override;

    // A month-and-day-only date is stored in this (leap) year, so that 29 February stays valid.
    static constexpr int kYearForDayOnly = 2008;

private:
    bool m_dateEnabled = true;
    bool m_originalDateEnabled = true;
    unsigned m_formatFlags;
};

// Hour and minute as hour * 256 + minute.
class HARBIX_API CPropTime : public CProperty {
public:
    CPropTime(const QString& name, uint16_t time, const QString& description, uint32_t data, bool hours48);
    void Set48Hour(bool hours48) { m_hours48 = hours48; }

    void ResetOriginalValue() override;
    QString FormatProperty() const override;
    bool OnUpdateValue() override;
    bool CreateInPlaceEdit(PropEditorPlan& plan, bool& defaultText) override;
    void OnInPlaceEditCreated() override;
    // The value a masked editor's four input characters give (blanks of a field read as 0).
    static uint16_t ParseTimeInput(const QString& input, bool hours48);
    // Whether the hour and the minute lie within their limits (the row refuses them otherwise).
    static bool TimeInputFits(const QString& input, bool hours48);

private:
    bool m_hours48;
};

// An IPv4 address with the first octet in the high byte.
class HARBIX_API CPropIpAddress : public CProperty {
public:
    CPropIpAddress(const QString& name, uint32_t address, const QString& description, uint32_t data);

    void ResetOriginalValue() override;
    QString FormatProperty() const override;
    // The address as it is read, without the blanks that keep the editor's groups in place.
    QString DrawnText() const override;
    bool OnUpdateValue() override;
    bool CreateInPlaceEdit(PropEditorPlan& plan, bool& defaultText) override;
    void OnInPlaceEditCreated() override;
    static uint32_t ParseAddressInput(const QString& input);
    // Whether every part is at most 255 (the row refuses the address otherwise).
    static bool AddressInputFits(const QString& input);
};

// One digit, a point and one digit, kept as the two digit characters.
class HARBIX_API CPropDPointD : public CProperty {
public:
    CPropDPointD(const QString& name, const PropVariant& value, const QString& description, uint32_t data,
                 const QString& editMask, const QString& editTemplate, const QString& validChars,
                 const QString& invalidChars);
    QString FormatProperty() const override;
    bool OnUpdateValue() override;
};

// A value produced by the owner's function behind the "..." button.
class HARBIX_API CPropFunc : public CProperty {
public:
    using Function = int (*)(QString& text, void* param);
    CPropFunc(const QString& name, const PropVariant& value, const QString& description = QString(),
              uint32_t data = 0, const QString& editMask = QString(), const QString& editTemplate = QString(),
              const QString& validChars = QString(), const QString& invalidChars = QString());
    void SetFunction(Function function) { m_function = function; }
    void SetParam(void* param) { m_param = param; }
    void OnClickButton() override;

private:
    QString m_buffer;
    Function m_function = nullptr;
    void* m_param = nullptr;
};

class HARBIX_API CPropFont : public CProperty {
public:
    CPropFont(const QString& name, const LogFont& font, uint32_t fontDialogFlags, const QString& description,
              uint32_t data, uint32_t color = kNoColor);
    LogFont* GetLogFont() { return &m_font; }
    uint32_t GetColor() const { return m_color; }

    void ResetOriginalValue() override;
    void CommitModifiedValue() override;
    QString FormatProperty() const override;
    void OnClickButton() override;
    bool IsValueChanged() const override;

private:
    LogFont m_font;
    LogFont m_originalFont;
    uint32_t m_dialogFlags;
    uint32_t m_color;
};

// The shared half of the two path rows: a path picked with a dialog behind the "..." button.
class HARBIX_API CPropPathBase : public CProperty {
public:
    void OnClickButton() override;

protected:
    CPropPathBase(const QString& name, const QString& folder, uint32_t data, const QString& description);
    CPropPathBase(const QString& name, bool openDialog, const QString& fileName, const QString& defaultExtension,
                  uint32_t dialogFlags, const QString& filter, const QString& description, uint32_t data);
    // The kind's own picker of its folder mode.
    virtual bool PickInFolderMode(QString& text) = 0;

    bool m_folderMode;
    bool m_openDialog = true;
    uint32_t m_dialogFlags = 0;
    QString m_defaultExtension;
    QString m_filter;
};

// A folder (folder mode) or a file picked with a dialog.
class HARBIX_API CPropFile : public CPropPathBase {
public:
    CPropFile(const QString& name, const QString& folder, uint32_t data, const QString& description)
        : CPropPathBase(name, folder, data, description)
    {
    }
    CPropFile(const QString& name, bool openDialog, const QString& fileName, const QString& defaultExtension,
              uint32_t dialogFlags, const QString& filter, const QString& description, uint32_t data)
        : CPropPathBase(name, openDialog, fileName, defaultExtension, dialogFlags, filter, description, data)
    {
    }
    static bool SelectDirDlg(QString& folder, const QString& title, IPropGrid* owner);

protected:
    bool PickInFolderMode(QString& text) override;
};

// As CPropFile, but its folder mode picks an image and copies it into the program's map folder.
class HARBIX_API CPropSelectFile : public CPropPathBase {
public:
    CPropSelectFile(const QString& name, const QString& folder, uint32_t data, const QString& description)
        : CPropPathBase(name, folder, data, description)
    {
    }
    CPropSelectFile(const QString& name, bool openDialog, const QString& fileName, const QString& defaultExtension,
                    uint32_t dialogFlags, const QString& filter, const QString& description, uint32_t data)
        : CPropPathBase(name, openDialog, fileName, defaultExtension, dialogFlags, filter, description, data)
    {
    }
    // Always true; `path` becomes the chosen file (unchanged on cancel). The image is copied into
    // the map folder beside the program, replacing a file of that name.
    static bool SelectFileDlg(QString& path, const QString& title, IPropGrid* owner = nullptr);
    // The copy's folder: Maps/ under the program folder.
    static QString MapsFolder();

protected:
    bool PickInFolderMode(QString& text) override;
};
