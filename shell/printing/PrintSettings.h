#pragma once

#include <QString>

class CUiProfile;
struct PrintOptions;

// How lists are printed; lengths in tenths of a millimetre.
struct PrintSettings {
    // Bits of "MultiOption".
    enum Option {
        Title = 1 << 0,
        TableLayout = 1 << 1,
        FittedColumns = 1 << 2,
        GridLines = 1 << 3,
        HiddenColumns = 1 << 4,
        PageNumber = 1 << 5,
        Date = 1 << 6,
        Time = 1 << 7,
    };
    struct Font {
        QString face;
        int height = 29;
        int weight = 400;
        bool italic = false;
    };

    int top = 100, bottom = 100, left = 100, right = 100;
    unsigned options = Title | TableLayout | FittedColumns | GridLines | HiddenColumns | PageNumber;
    Font header;
    Font footer;
    Font content{QString(), 32, 400, false};
    QString leftHeader;
    QString rightHeader;

    bool Has(Option option) const { return (options & option) != 0; }
    bool HasHeaderBand() const { return !leftHeader.isEmpty() || !rightHeader.isEmpty() || Has(Title); }
    bool HasFooterBand() const { return Has(PageNumber) || Has(Date) || Has(Time); }
};

// The settings a printout uses, from the print options that the print options dialog keeps in
// profile container "PrintParam" (margins there in millimetres).
PrintSettings PrintSettingsFrom(const PrintOptions& options);
// The settings of "PrintParam" in a profile: the print options as the dialog shows and keeps them.
PrintSettings LoadPrintSettings(CUiProfile& profile, const QString& defaultFace);
// The same from the framework's profile, with the current language's default face.
PrintSettings CurrentPrintSettings();
