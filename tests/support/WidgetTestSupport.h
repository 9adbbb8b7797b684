#pragma once

#include "tests/support/TestPaths.h"
#include "core/Language.h"
#include "core/ProgramFolder.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

// The English texts of the built program folder, loaded once for the widget tests.
inline void LoadEnglishTexts()
{
    static const bool loaded = [] {
        SetProgramFolder(TestProgramDir() + QStringLiteral("/"));
        return g_language.Initialize() == 1;
    }();
    (void)loaded;
}

// Saves a picture of a widget under the test output folder; returns the path.
inline QString SaveWidgetPicture(QWidget& widget, const char* name)
{
    QDir().mkpath(TestOutputDir());
    const QString path = TestOutputDir() + QStringLiteral("/") + QString::fromUtf8(name);
    widget.grab().save(path);
    return path;
}

// Saves a picture of a widget as SaveWidgetPicture does and returns it (null when it could not be
// saved), so that the test can check what it shows.
inline QImage SaveAndGrabPicture(QWidget& widget, const char* name)
{
    QDir().mkpath(TestOutputDir());
    const QString path = TestOutputDir() + QStringLiteral("/") + QString::fromUtf8(name);
    const QImage picture = widget.grab().toImage();
    return picture.save(path) ? picture : QImage();
}

// The number of pixels of exactly this colour inside an area of a picture.
inline int CountPixels(const QImage& image, const QRect& area, const QColor& colour)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += image.pixelColor(x, y).rgb() == colour.rgb();
    return count;
}

// Whether the picture of `root` shows `child` at its place: that part of the picture equals a
// picture of the child alone.
inline bool PictureShowsChild(const QImage& picture, QWidget& root, QWidget& child)
{
    const QRect place(child.mapTo(&root, QPoint(0, 0)), child.size());
    const QImage alone = child.grab().toImage().convertToFormat(QImage::Format_RGB32);
    return !place.isEmpty() && picture.copy(place).convertToFormat(QImage::Format_RGB32) == alone;
}
