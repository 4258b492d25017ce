// Time to turn a large ASCII DXF drawing into a floor-plan PNG, against the time to read its
// bytes.
//
// Writes a drawing of about 50 MB (500,000 segments as a dense plan of short walls, 50,000
// arcs and circles) to a temporary file, reads it with QFile::readAll (the reference), then
// parses it, draws it and encodes the PNG, printing each time and its ratio to the read. The
// aims: parsing within 5 times the read; parsing, drawing and encoding together within 40
// times; twice the entities at most 2.5 times as long. Run by hand:
// build/tests/floorplans/dxf_benchmark [scale]   (scale 1 is the drawing above)
#include "floorplans/import/dxf_drawing.h"
#include "floorplans/import/dxf_rendering.h"
#include "floorplans/import/png_encoding.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryFile>

#include <cstdio>
#include <random>

using namespace korvane;

namespace {

constexpr int kSegments = 500'000;
constexpr int kCurves = 50'000; // half arcs, half circles

void appendGroup(QByteArray &text, int code, double value)
{
    text += QByteArray::number(code);
    text += '\n';
    text += QByteArray::number(value, 'f', 4);
    text += '\n';
}

// Short walls on a grid of rooms, with door swings and columns among them, as a large plan has.
QByteArray drawingText(int scale)
{
    QByteArray text;
    text.reserve(qsizetype(56) * 1024 * 1024 * scale);
    text += "0\nSECTION\n2\nENTITIES\n";
    std::mt19937 random(11);
    std::uniform_real_distribution<double> across(0, 20000);
    std::uniform_real_distribution<double> step(-120, 120);
    for (int i = 0; i < kSegments * scale; ++i) {
        const double x = across(random);
        const double y = across(random) / 2;
        text += "0\nLINE\n8\nWALLS\n";
        appendGroup(text, 10, x);
        appendGroup(text, 20, y);
        appendGroup(text, 30, 0);
        appendGroup(text, 11, x + step(random));
        appendGroup(text, 21, y + step(random));
        appendGroup(text, 31, 0);
    }
    for (int i = 0; i < kCurves * scale; ++i) {
        const bool arc = i % 2 == 0;
        text += arc ? "0\nARC\n8\nDOORS\n" : "0\nCIRCLE\n8\nCOLUMNS\n";
        appendGroup(text, 10, across(random));
        appendGroup(text, 20, across(random) / 2);
        appendGroup(text, 40, arc ? 90 : 15);
        if (arc) {
            appendGroup(text, 50, 0);
            appendGroup(text, 51, 90);
        }
    }
    text += "0\nENDSEC\n0\nEOF\n";
    return text;
}

struct Times
{
    double megabytes = 0;
    qint64 readMs = 0;
    qint64 parseMs = 0;
    qint64 drawMs = 0;
    qint64 encodeMs = 0;

    qint64 totalMs() const { return parseMs + drawMs + encodeMs; }
};

Times measure(int scale)
{
    QTemporaryFile file;
    file.open();
    file.write(drawingText(scale));
    file.flush();
    Times times;
    times.megabytes = double(file.size()) / (1024 * 1024);

    QElapsedTimer timer;
    QFile reading(file.fileName());
    reading.open(QIODevice::ReadOnly);
    timer.start();
    const QByteArray bytes = reading.readAll();
    times.readMs = std::max<qint64>(1, timer.elapsed());

    timer.restart();
    const DxfDrawing drawing = parseDxfDrawing(bytes);
    times.parseMs = timer.elapsed();
    timer.restart();
    const QImage image = paintDxfDrawing(drawing);
    times.drawMs = timer.elapsed();
    timer.restart();
    const QByteArray png = encodePng(image);
    times.encodeMs = timer.elapsed();
    std::printf("%.1f MB, %zu primitives, %dx%d, PNG %lld bytes\n", times.megabytes,
        drawing.primitives().size(), image.width(), image.height(), qlonglong(png.size()));
    return times;
}

void print(const Times &times)
{
    const double read = double(times.readMs);
    std::printf("  read %lld ms | parse %lld ms (%.1fx) | draw %lld ms | PNG %lld ms | "
                "parse+draw+PNG %lld ms (%.1fx)\n",
        qlonglong(times.readMs), qlonglong(times.parseMs), times.parseMs / read,
        qlonglong(times.drawMs), qlonglong(times.encodeMs), qlonglong(times.totalMs()),
        times.totalMs() / read);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    const Times single = measure(scale);
    print(single);
    const Times twice = measure(2 * scale);
    print(twice);
    std::printf("twice the entities: parse+draw+PNG %.2fx the time (aim: at most 2.5x)\n",
        double(twice.totalMs()) / std::max<qint64>(1, single.totalMs()));
    std::printf("aims: parse <= 5x the read, parse+draw+PNG <= 40x the read\n");
    return 0;
}
