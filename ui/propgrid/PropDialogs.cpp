/*
 * Gives the property rows their font, folder, file and image dialogs through one replaceable
 * provider. PropDialogs returns the provider in use and SetPropDialogs exchanges it; at first it
 * is the one built on Qt's dialogs. Each dialog call blocks until the operator answers, and its
 * in-out arguments are written only on acceptance, so after a false result the caller's values are
 * unchanged.
 */
#include "ui/propgrid/PropKinds.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QWidget>

namespace {

// The toolkit's dialogs. Fonts cross as logical fonts: height in pixels (negative = character
// height), weight 100..900.
class ToolkitPropDialogs : public IPropDialogs {
public:
    bool ChooseFont(IPropGrid* grid, LogFont& font, uint32_t& color, uint32_t flags) override
    {
        (void)flags;
        (void)color;
        QFont start(font.lfFaceName);
        // Qt takes a positive pixel size, so the sign is dropped: -16 becomes 16. A height of 0
        // leaves Qt's default size.
        if (font.lfHeight != 0)
            start.setPixelSize(std::abs(font.lfHeight));
        // A weight outside the range goes to its nearer end, so 0 becomes 100.
        start.setWeight(QFont::Weight(std::clamp(font.lfWeight, 100, 900)));
        start.setItalic(font.lfItalic != 0);
        start.setUnderline(font.lfUnderline != 0);
        start.setStrikeOut(font.lfStrikeOut != 0);
        bool ok = false;
        // A grid that is no widget casts to null, and the dialog then opens without a parent.
        const QFont chosen = QFontDialog::getFont(&ok, start, dynamic_cast<QWidget*>(grid));
        if (!ok)
            return false;
        font.lfFaceName = chosen.family();
        // The pixel size is -1 for a font set in points. Points are then converted at 96 dots per
        // inch: 12 points give 16, stored as -16.
        if (chosen.pixelSize() > 0)
            font.lfHeight = -chosen.pixelSize();
        else
            font.lfHeight = -int(chosen.pointSizeF() * 96.0 / 72.0 + 0.5);
        font.lfWeight = chosen.weight();
        font.lfItalic = chosen.italic() ? 1 : 0;
        font.lfUnderline = chosen.underline() ? 1 : 0;
        font.lfStrikeOut = chosen.strikeOut() ? 1 : 0;
        return true;
    }

    bool SelectDirectory(IPropGrid* grid, QString& folder, const QString& title) override
    {
        const QString chosen = QFileDialog::getExistingDirectory(dynamic_cast<QWidget*>(grid), title, folder);
        // An empty result is how Qt reports a cancelled folder dialog.
        if (chosen.isEmpty())
            return false;
        folder = chosen;
        return true;
    }

    bool SelectFile(IPropGrid* grid, bool openDialog, QString& path, const QString& defaultExtension, uint32_t flags,
                    const QString& filter) override
    {
        (void)flags;
        QFileDialog dialog(dynamic_cast<QWidget*>(grid), QString(), path);
        dialog.setAcceptMode(openDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        // Opening needs a file that exists, while saving must accept a new name.
        dialog.setFileMode(openDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setDefaultSuffix(defaultExtension);
        if (!filter.isEmpty())
            dialog.setNameFilters(ParseFilter(filter));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        path = dialog.selectedFiles().first();
        return true;
    }

    bool SelectImageFile(QString& path, const QString& title) override
    {
        // Qt reads the patterns from the last pair of parentheses; the earlier pair is just part
        // of the label.
        const QStringList filters = {
            QStringLiteral("All Supported Formats(*.jpg;*.bmp;*.gif;*.png;*.tif;*.emf;*.wmf;) (%1)")
                .arg(Patterns({"jpg", "bmp", "gif", "png", "tif", "emf", "wmf"})),
            QStringLiteral("JPEG Files(*.jpg) (%1)").arg(Patterns({"jpg"})),
            QStringLiteral("Bitmap Files(*.bmp) (%1)").arg(Patterns({"bmp"})),
            QStringLiteral("GIF Files(*.gif) (%1)").arg(Patterns({"gif"})),
            QStringLiteral("Portable Network Graphic Files(*.png) (%1)").arg(Patterns({"png"})),
            QStringLiteral("Tagged Image File Format(TIFF)(*.tif) (%1)").arg(Patterns({"tif"})),
            QStringLiteral("Meta Files(*.emf;*.wmf) (%1)").arg(Patterns({"emf", "wmf"})),
        };
        QFileDialog dialog(nullptr, title);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(filters);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        path = dialog.selectedFiles().first();
        return true;
    }

private:
    // File systems here tell letter case apart: offer both spellings of each extension.
    static QString Patterns(std::initializer_list<const char*> extensions)
    {
        QStringList out;
        // "jpg" gives "*.jpg *.JPG"; a mixed spelling such as "Jpg" is not covered.
        for (const char* e : extensions) {
            out << QStringLiteral("*.%1").arg(QLatin1String(e)) << QStringLiteral("*.%1").arg(QLatin1String(e).toString().toUpper());
        }
        return out.join(u' ');
    }

    // "Text|*.a;*.b|Text 2|*.c||" becomes the toolkit's "Text (*.a *.b)" entries.
    static QStringList ParseFilter(const QString& filter)
    {
        // Skipping empty parts removes the closing bars, which would otherwise count as one more
        // pair.
        const QStringList parts = filter.split(u'|', Qt::SkipEmptyParts);
        QStringList out;
        // The example above has the parts Text, *.a;*.b, Text 2 and *.c, giving "Text (*.a *.b)"
        // and "Text 2 (*.c)". A last label without patterns is dropped.
        for (int i = 0; i + 1 < parts.size(); i += 2)
            out << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(u';', u' '));
        // A text without a full pair, such as "*.txt", is handed on as it is.
        if (out.isEmpty())
            out << filter;
        return out;
    }
};

ToolkitPropDialogs g_toolkitDialogs;
// Never null, since SetPropDialogs replaces null by the toolkit's provider; PropDialogs relies on
// that.
IPropDialogs* g_dialogs = &g_toolkitDialogs;

} // namespace

IPropDialogs& PropDialogs()
{
    return *g_dialogs;
}

// Only the pointer is stored, so the caller keeps ownership and the object must outlive its use
// here. The returned provider can be passed back later to restore it.
IPropDialogs* SetPropDialogs(IPropDialogs* dialogs)
{
    IPropDialogs* previous = g_dialogs;
    g_dialogs = dialogs != nullptr ? dialogs : &g_toolkitDialogs;
    return previous;
}
