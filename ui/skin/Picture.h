#pragma once

// One image loaded from a file that draws any rectangle of itself, stretched, through the
// painter set in it. The global instance holds the skin picture "ioskin.dat".

#include "core/HarbixApi.h"

#include <QImage>
#include <QString>

class QPainter;
class QPalette;
class QRect;
struct HARBIX_API PictureRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class HARBIX_API CPicture {
public:
    // Larger metafiles would only be read up to this many bytes.
    static constexpr qint64 kMaxMetafileBytes = 0x6400000;

    CPicture() = default;
    virtual ~CPicture();

    // 1 when the image was decoded, 0 otherwise (the holder then holds no image). Metafiles
    // (".emf", ".wmf") cannot be read here and give 0.
    int Load(const QString& path);
    void Unload();
    int HasLoad() const { return m_image.isNull() ? 0 : 1; }
    unsigned GetWidth() const { return m_width; }
    unsigned GetHeight() const { return m_height; }
    const QImage& Image() const { return m_image; }

    int SetDC(QPainter* painter);
    QPainter* GetDC() const { return m_dc; }
    void ReleaseDC() { m_dc = nullptr; }

    int Render(int x, int y, int cx, int cy, int sx, int sy, int sw, int sh);
    int Render(const PictureRect& dest, const PictureRect* source);
    int Render(int x, int y, int cx, int cy, int sx, int sy);
    int Render(const PictureRect& dest, int sx, int sy);

private:
    QImage m_image;
    unsigned m_width = 0;
    unsigned m_height = 0;
    QPainter* m_dc = nullptr;
};

HARBIX_API extern CPicture g_picture;
HARBIX_API CPicture* GetGlobalPicture();

// A photo area: the picture stretched over the area or, without one, the text centred in the
// language font on the window colour.
HARBIX_API void DrawPictureOrText(QPainter& painter, const QRect& area, const QImage& picture, const QString& text,
                                  const QPalette& colours);

// Whether a path names a metafile (".emf" or ".wmf", any case).
HARBIX_API bool IsMetafilePath(const QString& path);
