/*
 * Opens a zip package, checks its headers and manifest, and extracts entries while counting and
 * hashing the bytes written. The steps build on each other: `openArchive`,
 * `validateArchiveHeaders`, `extractManifest`, then `checkManifest`, which counts on the unique
 * names and capped sizes that the header check established. Whole and streamed extraction both
 * write through `LimitedOutputStream` and run inside `extractionStep`, so they share limits and
 * failure texts. `extractEntry` throws at once, whereas `StreamedExtraction` stores the exception
 * and throws it from `finish`.
 */
#include "model/package_archive_p.h"

#include "base/files.h"
#include "base/sha256.h"
#include "model/package_format.h"
#include "model/viewer_package_exception.h"

#include <QBuffer>
#include <QFile>
#include <QFileDevice>
#include <QSet>

#include <algorithm>

namespace korvane::package {

QString latin1(const char *text)
{
    return QString::fromLatin1(text);
}

void fail(ViewerPackageFailure kind, const char *message)
{
    throw ViewerPackageException(kind, latin1(message));
}

QString failureText(const std::exception &failure)
{
    // The program's own failures carry their message as a QString; for other exceptions `what()`
    // is read as UTF-8.
    if (const auto *known = dynamic_cast<const korvane::Failure *>(&failure)) {
        return known->message();
    }
    return QString::fromUtf8(failure.what());
}

namespace {

using Kind = ViewerPackageFailure;

} // namespace

// Counts and hashes what the zip reader writes for one entry, and refuses every byte past
// the limit, so an entry that expands beyond its declared size stops at once.
class LimitedOutputStream
{
public:
    // Keeps a reference to the target, which must be open before the first write and outlive the
    // stream.
    LimitedOutputStream(QIODevice &target, qint64 limit)
        : m_target(target)
        , m_limit(limit)
    {
    }

    void writeBytes(const char *data, qint64 length)
    {
        // Reserved before writing, so that no byte past the limit reaches the target. The hash
        // follows the write and thus covers only bytes the target took.
        reserve(length);
        if (m_target.write(data, length) != length) {
            throw FileException(FileFailure::writeFailed, m_target.errorString());
        }
        m_hash.addData(data, length);
    }
    // A file is flushed here, so that a full disk fails the extraction and not the close.
    void flush()
    {
        // Null for a target such as the QBuffer of `extractManifest`, which then needs no flush.
        auto *file = qobject_cast<QFileDevice *>(&m_target);
        if (file && !file->flush()) {
            throw FileException(FileFailure::writeFailed, file->errorString());
        }
    }
    qint64 written() const { return m_written; }
    QString finishDigest() { return m_hash.hexResult(); }

private:
    void reserve(qint64 length)
    {
        // Compares with the remaining room instead of adding first, which could overflow. With a
        // limit of 100 and 90 written, 10 more bytes pass and 11 throw.
        if (length < 0 || length > m_limit - m_written) {
            fail(Kind::limitsExceeded, "A package entry expanded beyond its declared size.");
        }
        m_written += length;
    }

    QIODevice &m_target;
    qint64 m_limit;
    qint64 m_written = 0;
    Sha256 m_hash;
};

namespace {

template <typename Source>
ZipContainer openContainer(const Source &source)
{
    try {
        return ZipContainer(source, kMaxEntries);
    } catch (const ZipException &failure) {
        if (failure.kind() == ZipFailure::tooManyEntries) {
            fail(Kind::limitsExceeded, "The package contains an unsupported number of entries.");
        }
        throw ViewerPackageException(Kind::invalidFile,
            latin1("The ZIP container could not be decoded: ") + failure.message());
    }
}

} // namespace

ZipContainer openArchive(const QString &path)
{
    return openContainer(path);
}

ZipContainer openArchive(const QByteArray &bytes)
{
    return openContainer(bytes);
}

void validateArchiveHeaders(const ZipContainer &zip)
{
    const auto &entries = zip.entries();
    // An empty archive is reported under the same kind and message as one with too many entries.
    if (entries.empty() || entries.size() > size_t(kMaxEntries)) {
        fail(Kind::limitsExceeded, "The package contains an unsupported number of entries.");
    }
    QSet<QString> names;
    quint64 total = 0;
    for (const ZipEntry &entry : entries) {
        if (!isSafeEntryName(entry.name) || names.contains(entry.name)) {
            fail(Kind::unsafeArchive, "The package contains an unsafe or duplicate path.");
        }
        names.insert(entry.name);
        // In the ZIP format method 0 is stored and method 8 is deflate.
        if (entry.isEncrypted() || (entry.method != 0 && entry.method != 8)) {
            fail(Kind::unsafeArchive, "Encrypted or unsupported ZIP entries are not accepted.");
        }
        if (entry.uncompressedSize > quint64(kMaxEntryBytes)) {
            fail(Kind::limitsExceeded, "A package entry exceeds the supported size limit.");
        }
        total += entry.uncompressedSize; // each at most 200 MiB, at most 501: no overflow
        if (total > quint64(kMaxTotalBytes)) {
            fail(Kind::limitsExceeded, "The package expands beyond the 2 GB safety limit.");
        }
    }
    // A second pass, because a `localName` may match an entry that comes later in the list. For
    // entries a and b, local names a and a fail as a repeat, a and c as unknown.
    QSet<QString> localNames;
    for (const ZipEntry &entry : entries) {
        if (entry.isDirectory() || entry.isSymbolicLink() || !names.contains(entry.localName)
            || localNames.contains(entry.localName)) {
            fail(Kind::unsafeArchive,
                "The package contains duplicate, directory, or symbolic-link entries.");
        }
        localNames.insert(entry.localName);
    }
}

namespace {

// Runs a step of an extraction: a ViewerPackageException passes, any other failure names the
// entry that could not be extracted.
template <typename Step>
auto extractionStep(const Step &step)
{
    try {
        return step();
    } catch (const ViewerPackageException &) {
        // Rethrown untouched to keep its kind: limitsExceeded from the output stream must not turn
        // into invalidFile below.
        throw;
    } catch (const std::exception &failure) {
        throw ViewerPackageException(Kind::invalidFile,
            latin1("A package entry could not be extracted: ") + failureText(failure));
    }
}

} // namespace

// After a failure the bytes written so far stay in `target`; nothing here removes them.
ExtractedEntry extractEntry(
    ZipContainer &zip, const ZipEntry &entry, QIODevice &target, qint64 limit, bool verifyCrc)
{
    return extractionStep([&] {
        LimitedOutputStream stream(target, limit);
        zip.extract(
            entry, limit, [&](const char *data, qint64 length) { stream.writeBytes(data, length); },
            verifyCrc);
        stream.flush();
        return ExtractedEntry{ stream.written(), stream.finishDigest() };
    });
}

// Member order matters: the stream refers to the file and the decoder's callback writes to the
// stream, so each is built after what it uses. The callback captures `this`, so a State must stay
// at one address, which holding it by pointer ensures.
struct StreamedExtraction::State
{
    QFile file;
    LimitedOutputStream stream;
    ZipEntryDecoder decoder;

    State(const ZipEntry &entry, const QString &target, qint64 limit)
        : file(target)
        , stream(file, limit)
        , decoder(entry, limit,
              [this](const char *data, qint64 length) { stream.writeBytes(data, length); })
    {
    }
};

StreamedExtraction::StreamedExtraction(const ZipEntry &entry, const QString &target, qint64 limit)
{
    // Catches everything, so a file that cannot be opened shows up in `finish` and not in the
    // constructor.
    try {
        extractionStep([&] {
            auto state = std::make_unique<State>(entry, target, limit);
            if (!state->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                // Already a ViewerPackageException, so `extractionStep` lets it pass and the
                // prefix is not added twice.
                throw ViewerPackageException(Kind::invalidFile,
                    latin1("A package entry could not be extracted: ") + state->file.errorString());
            }
            // Handed over only once the file is open: after construction either `m_state` or
            // `m_failure` is set.
            m_state = std::move(state);
        });
    } catch (...) {
        m_failure = std::current_exception();
    }
}

// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares that type.
StreamedExtraction::~StreamedExtraction() = default;

bool StreamedExtraction::isDone() const
{
    // The failure is tested first, since `m_state` is null when the constructor failed.
    return m_failure || m_state->decoder.isComplete();
}

void StreamedExtraction::feed(const char *data, qint64 length)
{
    // Also keeps the decoder call below from reaching a null `m_state`.
    if (isDone()) {
        return;
    }
    try {
        extractionStep([&] { m_state->decoder.feed(data, length); });
    } catch (...) {
        m_failure = std::current_exception();
    }
}

ExtractedEntry StreamedExtraction::finish()
{
    if (!m_failure) {
        try {
            return extractionStep([&] {
                // The decoder ends before the flush, so nothing it does can write after it, and
                // the count and digest are read last.
                m_state->decoder.finish();
                m_state->stream.flush();
                m_state->file.close();
                return ExtractedEntry{ m_state->stream.written(), m_state->stream.finishDigest() };
            });
        } catch (...) {
            m_failure = std::current_exception();
        }
    }
    // Reached only with a failure set, because success returns inside the try; rethrowing a null
    // exception_ptr would be undefined.
    std::rethrow_exception(m_failure);
}

QByteArray extractManifest(ZipContainer &zip)
{
    const ZipEntry *entry = zip.find(latin1(kManifestEntryName));
    if (!entry) {
        fail(Kind::invalidFile, "The package manifest is missing.");
    }
    // Tests the declared size before any decompression; the limit given to `extractEntry` then
    // bounds the bytes actually produced.
    if (entry->uncompressedSize > quint64(kMaxManifestBytes)) {
        fail(Kind::limitsExceeded, "The manifest exceeds the 16 MiB safety limit.");
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    extractEntry(zip, *entry, buffer, kMaxManifestBytes, true);
    return bytes;
}

ParsedManifest checkManifest(const ZipContainer &zip, const QByteArray &manifestBytes)
{
    const Json manifest = decodeManifest(manifestBytes);
    QHash<QString, qint64> entrySizes;
    for (const ZipEntry &entry : zip.entries()) {
        // The cast cannot overflow after `validateArchiveHeaders`, which caps each size at
        // `kMaxEntryBytes`.
        entrySizes.insert(entry.name, qint64(entry.uncompressedSize));
    }
    ParsedManifest parsed = parseManifest(manifest, entrySizes);

    QSet<QString> expected{ latin1(kManifestEntryName) };
    for (const ParsedCapture &capture : parsed.captures) {
        expected.insert(capture.sourcePath);
    }
    // With unique entry names, equal counts plus every expected name found means the two sets are
    // the same. A manifest with two distinct photos expects 3 entries: a fourth file breaks the
    // count, and a replaced photo breaks the lookup.
    if (expected.size() != qsizetype(zip.entries().size())
        || !std::all_of(expected.begin(), expected.end(),
            [&](const QString &name) { return entrySizes.contains(name); })) {
        fail(Kind::unsafeArchive, "The package contains missing or unlisted entries.");
    }
    return parsed;
}

} // namespace korvane::package
