// Time and memory of turning large ASCII DXF drawings into floor-plan PNGs, against reading
// their bytes.
//
// Times, each round beside reading the same file with QFile::readAll from the page cache (the
// reference: read once untimed, then timed, so that a read from the disk never makes the
// ratios small): parsing a drawing of about 45 MB (500,000 short walls as a dense plan has,
// 50,000 arcs and circles) and one of twice the entities, within 5 times the read; parsing,
// drawing and encoding the smaller within 40 times; and the larger's whole import against the
// smaller's, within 2.5. Each row prints both times in milliseconds.
// Memory, in a process of its own per drawing: the peak of reading and parsing, over what the
// process held before, within twice the file, for a 99 MB file of one TEXT entity and a 50 MB
// single polyline. Run by hand: build/tests/floorplans/dxf_benchmark [rounds]
#include "floorplans/dxf/dxf_drawing.h"
#include "floorplans/import/dxf_rendering.h"
#include "floorplans/import/png_encoding.h"
#include "support/benchmark_main.h"
#include "support/benchmark_ratio.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

using namespace korvane;

namespace {

constexpr int kSegments = 500'000;
constexpr int kCurves = 50'000; // half arcs, half circles
constexpr double kParseGoal = 5;
constexpr double kImportGoal = 40;
constexpr double kTwiceGoal = 2.5;
constexpr double kMemoryGoal = 2;

void appendGroup(QByteArray &text, int code, double value)
{
    text += QByteArray::number(code);
    text += '\n';
    text += QByteArray::number(value, 'f', 4);
    text += '\n';
}

// Short walls on a grid of rooms, with door swings and columns among them, as a large plan has.
QByteArray plan(int scale)
{
    QByteArray text;
    text.reserve(qsizetype(50) * 1024 * 1024 * scale);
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

// One TEXT entity whose groups fill the file: nothing in it is drawn, so nothing of it is kept.
QByteArray oneText(qsizetype bytes)
{
    QByteArray text = "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n0\nTEXT\n";
    text.reserve(bytes + 64);
    while (text.size() < bytes) {
        text += "1\nwall note\n";
    }
    text += "0\nENDSEC\n0\nEOF\n";
    return text;
}

// One lightweight polyline walking through the plan.
QByteArray onePolyline(qsizetype bytes)
{
    QByteArray text = "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\nWALLS\n70\n0\n";
    text.reserve(bytes + 64);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> step(-120, 120);
    double x = 10000;
    double y = 5000;
    while (text.size() < bytes) {
        x = std::clamp(x + step(random), 0.0, 20000.0);
        y = std::clamp(y + step(random), 0.0, 10000.0);
        appendGroup(text, 10, x);
        appendGroup(text, 20, y);
    }
    text += "0\nENDSEC\n0\nEOF\n";
    return text;
}

QString writeFile(const QTemporaryDir &folder, const char *name, const QByteArray &text)
{
    const QString path = folder.filePath(QString::fromLatin1(name));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The reference: the file read from the page cache.
testing::BenchmarkWork warmRead(const QString &path)
{
    return { .run = [path] { readFile(path); }, .before = [path] { readFile(path); } };
}

void import(const QByteArray &bytes)
{
    encodePng(paintDxfDrawing(parseDxfDrawing(bytes)));
}

qint64 statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

// In the process of its own: how far reading and parsing the file lifts the peak of resident
// memory over what the process held before, in bytes.
int printPeakOfParse(const QString &path)
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) { // resets the peak
        std::printf("-1\n");
        return 0;
    }
    clear.close();
    const qint64 before = statusKilobytes("VmRSS:");
    {
        const QByteArray bytes = readFile(path);
        const DxfDrawing drawing = parseDxfDrawing(bytes);
        std::fprintf(stderr, "%zu primitives\n", drawing.primitives().size());
    }
    std::printf("%lld\n", (statusKilobytes("VmHWM:") - before) * 1024);
    return 0;
}

double peakOfParse(const QString &path)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--peak"), path });
    child.waitForFinished(-1);
    return child.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--peak") == 0) {
        return printPeakOfParse(QString::fromLocal8Bit(argv[2]));
    }
    const int rounds = testing::countArgument(argc, argv, 1, 5);
    QTemporaryDir folder;
    testing::BenchmarkGoals goals;

    const QString single = writeFile(folder, "plan.dxf", plan(1));
    const QString twice = writeFile(folder, "plan-twice.dxf", plan(2));
    const auto megabytes = [](const QString &path) {
        return std::to_string(int(std::lround(QFileInfo(path).size() / 1e6))) + " MB";
    };
    const QByteArray singleBytes = readFile(single);
    const QByteArray twiceBytes = readFile(twice);
    for (const auto &[path, bytes] :
        { std::pair(single, &singleBytes), std::pair(twice, &twiceBytes) }) {
        goals.report("parse, " + megabytes(path),
            testing::interleavedRatio(rounds, { [&] { parseDxfDrawing(*bytes); } }, warmRead(path)),
            "warm read", kParseGoal);
    }
    goals.report("parse, draw and PNG, " + megabytes(single),
        testing::interleavedRatio(rounds, { [&] { import(singleBytes); } }, warmRead(single)),
        "warm read", kImportGoal);
    goals.report("parse, draw and PNG, twice the entities",
        testing::interleavedRatio(
            rounds, { [&] { import(twiceBytes); } }, { [&] { import(singleBytes); } }),
        "the same of the plan", kTwiceGoal);

    const struct
    {
        const char *name;
        const char *file;
        QByteArray text;
    } shapes[] = { { "peak memory of the parse, 99 MB of one TEXT entity", "text.dxf",
                       oneText(99'000'000) },
        { "peak memory of the parse, 50 MB single polyline", "polyline.dxf",
            onePolyline(50'000'000) } };
    for (const auto &shape : shapes) {
        const QString path = writeFile(folder, shape.file, shape.text);
        const double peak = peakOfParse(path);
        std::printf("  %.0f MB over a file of %.0f MB\n", peak / 1e6, shape.text.size() / 1e6);
        goals.check(shape.name, peak / double(shape.text.size()), kMemoryGoal);
    }
    return goals.finish();
}
