// Build tool: writes one PNG image of the icon group MAINICON as its raw pixels, 32-bit ARGB
// words in this machine's byte order, row after row, which the program turns into its window
// icon without decoding anything.
//   icon-pixels IMAGE.png PIXELS
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fputs("usage: icon-pixels IMAGE.png PIXELS\n", stderr);
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]), "PNG");
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
    QFile pixels(QString::fromLocal8Bit(argv[2]));
    if (image.isNull() || !pixels.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "icon-pixels: cannot turn %s into %s\n", argv[1], argv[2]);
        return 1;
    }
    const qsizetype rowBytes = qsizetype(image.width()) * 4;
    for (int row = 0; row < image.height(); ++row)
        if (pixels.write(reinterpret_cast<const char*>(image.constScanLine(row)), rowBytes) != rowBytes)
            return 1;
    return pixels.flush() ? 0 : 1;
}
