// Draws the login window's background picture: a dark band for the title over a light field
// for the name and password boxes.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QImage image(398, 264, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient band(0, 0, image.width(), 0);
    band.setColorAt(0, QColor(0x1F, 0x3A, 0x5C));
    band.setColorAt(1, QColor(0x3C, 0x6E, 0x9E));
    painter.fillRect(0, 0, image.width(), 64, band);
    QLinearGradient field(0, 64, 0, image.height());
    field.setColorAt(0, QColor(0xF4, 0xF7, 0xFB));
    field.setColorAt(1, QColor(0xDC, 0xE6, 0xF0));
    painter.fillRect(0, 64, image.width(), image.height() - 64, field);
    painter.setPen(QPen(QColor(0x9F, 0xB8, 0xD2), 2));
    painter.drawLine(0, 64, image.width(), 64);
    painter.end();
    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
