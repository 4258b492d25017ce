#include "workspace/capture_source_reader.h"

#include "base/background_work.h"
#include "base/files.h"
#include "model/viewer_source_store.h"

#include <QFile>

namespace korvane {

namespace {

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileException(FileFailure::readFailed,
            QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw FileException(FileFailure::readFailed,
            QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    }
    return bytes;
}

} // namespace

CaptureSourceReader::~CaptureSourceReader() = default;

QFuture<CaptureSourceRead> StoreCaptureSourceReader::read(const QString &sourcePath)
{
    // A continuation that takes the future runs whether the extraction failed or not, and
    // waitForFinished hands on the extraction's failure. The store finishes `ensure` on this
    // thread, where `then` is safe.
    return ViewerSourceStore::ensure(sourcePath)
        .then(backgroundPool(), [sourcePath](QFuture<void> ready) {
            CaptureSourceRead read;
            try {
                ready.waitForFinished();
                read.bytes = readWholeFile(sourcePath);
            } catch (...) {
                read.failure = std::current_exception();
            }
            return read;
        });
}

} // namespace korvane
