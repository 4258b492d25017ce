// libFuzzer target over what the package reader does with a file before any photo reaches the
// disk: the zip container opened from bytes, the entry headers' rules, the manifest read within
// its limit and CRC, the manifest's rules, and each listed photo extracted within its declared
// length. A fuzzer can seldom keep a manifest's CRC right, so the same input is also decoded
// and checked as a manifest directly.

#include "model/package_archive_p.h"

#include <QFile>

#include <cstddef>
#include <cstdint>
#include <exception>

namespace {

using namespace korvane;

void readPackage(const QByteArray &bytes)
{
    ZipContainer zip = package::openArchive(bytes);
    package::validateArchiveHeaders(zip);
    const QByteArray manifest = package::extractManifest(zip);
    const package::ParsedManifest parsed = package::checkManifest(zip, manifest);
    // The photos go nowhere: only the limits and the hashing are exercised.
    QFile sink(QStringLiteral("/dev/null"));
    if (!sink.open(QIODevice::WriteOnly)) {
        return;
    }
    for (const package::ParsedCapture &capture : parsed.captures) {
        package::extractEntry(zip, *zip.find(capture.sourcePath), sink, capture.byteLength);
    }
}

// Every source path with the length its capture declares, so that the direct check gets past
// the comparison with the archive's entries.
QHash<QString, qint64> declaredEntrySizes(const Json &manifest)
{
    QHash<QString, qint64> sizes;
    const auto captures = manifest.find("captures");
    if (captures == manifest.end() || !captures->is_array()) {
        return sizes;
    }
    for (const Json &capture : *captures) {
        const auto source = capture.is_object() ? capture.find("source") : capture.end();
        if (source == capture.end() || !source->is_object()) {
            continue;
        }
        const auto path = source->find("path");
        const auto length = source->find("byteLength");
        if (path != source->end() && path->is_string() && length != source->end()
            && length->is_number_integer()) {
            sizes.insert(qStringFromJson(*path), length->get<qint64>());
        }
    }
    return sizes;
}

void checkManifestDirectly(const QByteArray &bytes)
{
    const Json manifest = package::decodeManifest(bytes);
    package::parseManifest(manifest, declaredEntrySizes(manifest));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Raw data: the readers see exactly the fuzzer's bytes, so a read past them is caught.
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        readPackage(bytes);
    } catch (const std::exception &) {
        // Refusing the input is the expected outcome for almost every one.
    }
    try {
        checkManifestDirectly(bytes);
    } catch (const std::exception &) {
    }
    return 0;
}
