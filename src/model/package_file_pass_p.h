#pragma once

#include "model/package_archive_p.h"

#include <QString>

#include <exception>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace korvane::package {

// One photo the full open extracts during the pass.
struct PassPhoto
{
    ZipEntry entry;
    QString target;
    qint64 limit = 0;
};

// The open's one pass over the package file. One thread reads the file once, in order, in
// blocks of 256 KiB, and hands every block to a second thread that computes the SHA-256 of the
// whole file and, where it holds a photo's data, to that photo's extraction: so the digest, the
// slowest step every byte goes through in order, neither copies the bytes in nor waits for a
// write. Each photo inflates, hashes and writes its pieces in order, one piece at a time while
// it is in the cache, on whichever of a few extraction threads is free: a photo's work costs
// more than its share of the digest, so photos one after another in the file run side by side.
// The reader keeps only a few megabytes ahead of the digest, so that a block is still in the cache
// when it is hashed; a block is read into again once the digest and every photo's piece of it
// are done, and no more blocks are in flight than a bounded pool holds, so the pass touches only
// a few megabytes, however large the file.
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
    // Stops early (the open failed): nothing more is read or extracted, and every photo file
    // the pass opened is closed by the time `finish` returns.
    void cancel();
    // Waits for the end of the pass and gives the file's SHA-256 in lower-case hex, or throws
    // what reading the file threw (FileException).
    QString finish();
    // After `finish`: the written bytes and SHA-256 of photo `index` of `extract`, or its
    // failure, as extractEntry reports them.
    ExtractedEntry outcome(size_t index) const;

private:
    class Extractions;
    class BlockQueue;
    struct Plan;

    void read();
    QString hash();

    QString m_path;
    std::unique_ptr<Plan> m_plan;
    std::thread m_reader;
    std::future<QString> m_digest;
    bool m_finished = false;
};

} // namespace korvane::package
