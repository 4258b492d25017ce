#include "base/files.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

namespace korvane {
namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Caps the size of files this process may write, as a full disk would, and restores it.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN); // fail the write instead of the process
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }

private:
    rlimit m_saved {};
    void (*m_savedHandler)(int) = SIG_DFL;
};

// A write that runs out of room part way must fail and leave the earlier file whole, never a
// cut-off copy renamed over it.
TEST(AtomicWriteTest, WriteCutShortByTheFileSizeLimitKeepsTheOldFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("settings.json"));
    const QByteArray old("{\"kept\":true}");
    writeFileAtomically(path, old);

    const QByteArray larger(8000, 'x'); // smaller than a write buffer: lost only at the flush
    {
        FileSizeLimit limit(1024);
        EXPECT_THROW(writeFileAtomically(path, larger), FileException);
    }
    EXPECT_EQ(readAll(path), old);

    writeFileAtomically(path, larger);
    EXPECT_EQ(readAll(path), larger);
}

} // namespace
} // namespace korvane
