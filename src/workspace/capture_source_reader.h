#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <exception>

namespace korvane {

// The bytes of a capture's photo file, or why they could not be had.
struct CaptureSourceRead
{
    QByteArray bytes;
    std::exception_ptr failure;
};

// Makes a capture's photo file ready and reads it, off the UI thread. Never fails: a failure
// comes back in the result.
class CaptureSourceReader
{
public:
    virtual ~CaptureSourceReader();
    virtual QFuture<CaptureSourceRead> read(const QString &sourcePath) = 0;
};

// Through the process-wide ViewerSourceStore (the photo's extraction moves to the front of
// its queue), then a background read of the whole file.
class StoreCaptureSourceReader : public CaptureSourceReader
{
public:
    QFuture<CaptureSourceRead> read(const QString &sourcePath) override;
};

} // namespace korvane
