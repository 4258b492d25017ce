#pragma once

#include "model/package_archive_p.h"

#include <QString>

#include <atomic>
#include <future>
#include <memory>
#include <vector>

namespace korvane::package {

// One photo the full open extracts during the pass.
struct PassPhoto
{
    ZipEntry entry;
    QString target;
    qint64 limit = 0;
};

// The open's one pass over the package file. The file is read once, in order, in blocks of
// 256 KiB on a thread of its own; every block goes to the SHA-256 of the whole file and, where it
// holds a photo's data, to that photo's extraction, which inflates, hashes and writes on one of
// two threads of their own: hashing a photo and writing it take about as long as hashing the
// file, so two threads keep up with the reading one. A block is read into again once every
// photo's piece of it is done, so the pass holds and first touches only as much memory as is in
// flight, not as much as the file.
//
// The digest comes first in the open's order, so the pass starts before the open knows which
// photos to extract, and keeps the first blocks until it is told (`extract`); a metadata-only
// open says at once that no photo follows.
class PackageFilePass
{
public:
    // Starts reading at once; a file that cannot be read fails `finish`.
    PackageFilePass(const QString &path, bool photosFollow);
    // Stops the pass and waits for its threads.
    ~PackageFilePass();
    PackageFilePass(const PackageFilePass &) = delete;
    PackageFilePass &operator=(const PackageFilePass &) = delete;

    // Hands over the photos to extract; at most once.
    void extract(std::vector<PassPhoto> photos);
    // Stops early (the open failed): nothing more is read or extracted.
    void cancel();
    // Waits for the end of the pass and gives the file's SHA-256 in lower-case hex, or throws
    // what reading the file threw (FileException).
    QString finish();
    // After `finish`: the written bytes and SHA-256 of photo `index` of `extract`, or its
    // failure, as extractEntry reports them.
    ExtractedEntry outcome(size_t index) const;

private:
    class Extractions;
    struct Plan;

    QString readAndHash();

    QString m_path;
    std::unique_ptr<Plan> m_plan;
    std::future<QString> m_digest;
    bool m_finished = false;
};

} // namespace korvane::package
