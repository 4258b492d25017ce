/*
 * Runs one project export as a chain of callbacks, photo by photo: read the source, check it
 * against the package, draw it, then write it out or keep a PNG for a report. The service takes
 * the future from a shared run object before starting it; from then on the pending callbacks keep
 * the run alive. One index names the current photo and moves on once it is handed over. Background
 * tasks get copies and return failures as values, so they never touch the run's fields. A failing
 * step waits for a pending write, then removes the folder.
 */
#include "workspace/export/viewer_project_export_service.h"

#include "base/async.h"
#include "base/failure.h"
#include "base/files.h"
#include "base/service_failures.h"
#include "base/sha256.h"
#include "workspace/capture_source_reader.h"
#include "workspace/export/export_image_codec.h"
#include "workspace/export/export_output_folder.h"
#include "workspace/export/export_photo_sheet.h"
#include "workspace/export/project_report.h"
#include "workspace/export/viewer_export_file_names.h"
#include "workspace/export/viewer_export_name_allocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QPromise>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace korvane {

QString projectExportExtension(ViewerProjectExportMode mode)
{
    switch (mode) {
    case ViewerProjectExportMode::annotatedPngs:
        return QStringLiteral("png");
    case ViewerProjectExportMode::annotatedJpgs:
        return QStringLiteral("jpg");
    default:
        return QStringLiteral("pdf");
    }
}

namespace {

// Writes only where nothing stands: the run's folder is new, so nothing there is replaced.
const AtomicWriteOptions kNewFileOnly = [] {
    AtomicWriteOptions options;
    options.onlyIfAbsent = true;
    return options;
}();

// Group key for photos without a folder; writeFolderReports gives that group the project's name
// instead of looking up a folder.
const QString kRootGroup = QStringLiteral("__root__");

// Encodes one image-mode output and writes it into the run's own folder, off the UI thread.
// The folder is new and every name unique, so nothing there is replaced.
std::exception_ptr writeImageOutput(const QImage &image, const KorvaneCapture &capture,
    ViewerProjectExportMode mode, const QString &path)
{
    try {
        QByteArray bytes;
        if (mode == ViewerProjectExportMode::annotatedPngs) {
            bytes = encodeExportPng(image);
        } else if (mode == ViewerProjectExportMode::annotatedJpgs) {
            bytes = encodeExportJpeg(image);
        } else {
            // Only individualPdfs gets here: rendered() sends the two report modes down its other
            // branch, so the PDF is a single photo's sheet.
            bytes = renderExportPhotoSheet(image, capture, false);
        }
        // An empty result is made a failure here, since writing it would leave a zero-length file
        // that the run then lists as exported.
        if (bytes.isEmpty()) {
            throw StateFailure(QStringLiteral("Slike PNG z meritvami ni bilo mogoče pripraviti."));
        }
        writeFileAtomically(path, bytes, kNewFileOnly);
        return {};
    } catch (...) {
        return std::current_exception();
    }
}

// What the background task hands back for one report photo. The other two fields count only when
// failure is null, so rendered() tests it first.
struct ReportInput
{
    QByteArray png;
    ViewerPhotoMetadata metadata;
    std::exception_ptr failure;
};

// Has to be owned by a shared_ptr: each waiting callback holds self from shared_from_this, and the
// last one to go frees the run. Without such an owner shared_from_this throws std::bad_weak_ptr.
class ProjectExportRun : public std::enable_shared_from_this<ProjectExportRun>
{
public:
    struct Inputs
    {
        KorvaneViewerExportService exporter;
        std::shared_ptr<CaptureSourceReader> reader;
        QDateTime runTime;
        QString parentFolder;
        QList<ViewerProjectExportItem> items;
        QHash<QString, QSet<QString>> measuredAnchorIds;
        ViewerProjectExportMode mode;
        ViewerProjectExportService::Progress progress;
        ViewerProjectPackage package;
        bool showUnits = true;
    };

    explicit ProjectExportRun(Inputs inputs)
        : m_in(std::move(inputs))
    {
        m_promise.start();
    }

    QFuture<ViewerProjectExportResult> future() { return m_promise.future(); }

    // Creates the folder before computing the names; if naming throws, fail() removes the folder
    // again. m_names follows the order of m_in.items, which lets rendered() look a name up by
    // m_index.
    void start()
    {
        try {
            m_directory = createUniqueExportFolder(
                m_in.parentFolder, ViewerExportFileNames::projectStem(m_in.package), m_in.runTime);
            QList<KorvaneCapture> captures;
            for (const ViewerProjectExportItem &item : m_in.items) {
                captures.append(item.capture);
            }
            m_names = ViewerExportFileNames::photoFileNames(
                captures, projectExportExtension(m_in.mode), &m_in.package);
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        next();
    }

private:
    const ViewerProjectExportItem &item() const { return m_in.items.at(m_index); }
    QString displayName() const { return item().capture.displayPhotoName(); }

    // Starts the photo at m_index, or finishes once the index has passed the last one. With three
    // items the progress reads 1 of 3, 2 of 3 and 3 of 3 for indexes 0 to 2, and index 3 leads to
    // finish().
    void next()
    {
        if (m_index == m_in.items.size()) {
            auto self = shared_from_this();
            // The last photo may still be on its way to the disk, so finish() waits for it;
            // otherwise the result would miss that file.
            afterWrite([self] { self->finish(); });
            return;
        }
        if (m_in.progress) {
            m_in.progress({ int(m_index) + 1, int(m_in.items.size()), displayName() });
        }
        auto self = shared_from_this();
        whenFinished(qApp, m_in.reader->read(item().source.sourcePath),
            [self](QFuture<CaptureSourceRead> done) {
                CaptureSourceRead read;
                // A read that throws is turned into read.failure, which gives sourceRead a single
                // place to handle both kinds of failure.
                try {
                    read = finishedResult(done);
                } catch (...) {
                    read.failure = std::current_exception();
                }
                self->sourceRead(std::move(read));
            });
    }

    void verifySource(const QByteArray &bytes) const
    {
        const QString prefix = QStringLiteral("Fotografija ") + displayName()
            + QStringLiteral(" je bila po preverjanju paketa spremenjena.");
        if (bytes.size() != item().source.byteLength) {
            throw FormatException(prefix + QStringLiteral(" Velikost datoteke se ne ujema."));
        }
        // Only the package's hash is lower-cased, so an entry such as AB12 matches ab12 provided
        // sha256Hex yields lower-case digits.
        if (sha256Hex(bytes) != item().source.sha256.toLower()) {
            throw FormatException(prefix + QStringLiteral(" Kontrolna vsota se ne ujema."));
        }
    }

    void sourceRead(CaptureSourceRead read)
    {
        QFuture<QImage> rendered;
        try {
            if (read.failure) {
                std::rethrow_exception(read.failure);
            }
            // The same bytes are checked and then drawn, with no second read between that could
            // bring in a changed file.
            verifySource(read.bytes);
            KorvaneViewerExportService::validateSourceImage(item().capture, read.bytes);
            rendered = m_in.exporter.renderAnnotatedImage({ .capture = item().capture,
                .hiddenLineIds = item().hiddenLineIds,
                .maxOutputSide = isReportMode(m_in.mode) ? kReportMaxSide : kExportMaxSide,
                .measuredAnchorIds = m_in.measuredAnchorIds.value(item().capture.id),
                .showMeasurementUnits = m_in.showUnits,
                .sourceBytes = read.bytes,
                .linesOnly = false,
                .overlayPainter = item().overlayPainter });
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        auto self = shared_from_this();
        QByteArray source = read.bytes;
        whenFinished(qApp, rendered, [self, source](QFuture<QImage> done) {
            QImage image;
            try {
                image = finishedResult(done);
            } catch (...) {
                self->fail(std::current_exception());
                return;
            }
            self->rendered(image, source);
        });
    }

    // Hands the drawn photo on. Report modes wait for the PNG before moving to the next photo; the
    // other modes start the write and move on at once, unless an earlier write is still running.
    void rendered(const QImage &image, const QByteArray &source)
    {
        auto self = shared_from_this();
        if (isReportMode(m_in.mode)) {
            const QString mediaType = item().source.mediaType;
            QFuture<ReportInput> encoded = runInBackground([image, source, mediaType] {
                ReportInput input;
                try {
                    input.png = encodeExportPng(image);
                    input.metadata = ViewerPhotoMetadata::fromImageBytes(source, mediaType);
                    if (input.png.isEmpty()) {
                        throw StateFailure(
                            QStringLiteral("Slike PNG z meritvami ni bilo mogoče pripraviti."));
                    }
                } catch (...) {
                    input.failure = std::current_exception();
                }
                return input;
            });
            whenFinished(qApp, encoded, [self](QFuture<ReportInput> done) {
                const ReportInput input = done.result(); // the task hands failures as values
                if (input.failure) {
                    self->fail(input.failure);
                    return;
                }
                // item() follows m_index, so the photo must be stored before the index is raised.
                self->m_reportPhotos.append({ self->item(), input.png, input.metadata });
                ++self->m_index;
                self->next();
            });
            return;
        }
        // The photo is encoded and written while the next one is read, decoded and drawn; one
        // write at a time, so at most two photos' pixels are held.
        afterWrite([self, image] {
            // Path, capture and mode are copied out while m_index still points at this photo; the
            // background task must not read them through self once the index moves.
            const QString path = joinPath(self->m_directory, self->m_names.at(self->m_index));
            const KorvaneCapture capture = self->item().capture;
            const ViewerProjectExportMode mode = self->m_in.mode;
            // m_write has to be set before next(): after the last photo next() goes straight to
            // afterWrite(), which would otherwise see nothing pending and finish early.
            self->m_write = PendingWrite{ path, runInBackground([image, capture, mode, path] {
                                             return writeImageOutput(image, capture, mode, path);
                                         }) };
            ++self->m_index;
            self->next();
        });
    }

    // Runs `then` once the photo being written (if any) is on the disk and counted; a write
    // that failed fails the run instead.
    void afterWrite(std::function<void()> then)
    {
        if (!m_write) {
            then();
            return;
        }
        auto self = shared_from_this();
        // m_write is emptied before the wait so that `then` can store the next write. No other
        // step of the run is active meanwhile: the callers return right after this call.
        PendingWrite write = *std::exchange(m_write, std::nullopt);
        whenFinished(
            qApp, write.done, [self, path = write.path, then](QFuture<std::exception_ptr> done) {
                // The write hands its failure over as a value.
                const std::exception_ptr failure = done.result();
                if (failure) {
                    self->fail(failure);
                    return;
                }
                self->m_files.append(path);
                then();
            });
    }

    void writeReport(const QString &name, const QByteArray &pdf)
    {
        const QString path = joinPath(m_directory, name);
        writeFileAtomically(path, pdf, kNewFileOnly);
        m_files.append(path);
    }

    void writeFolderReports()
    {
        struct Group
        {
            QString key;
            QString label;
            QList<RenderedReportPhoto> photos;
        };
        QList<Group> groups;
        for (const RenderedReportPhoto &photo : m_reportPhotos) {
            const QString key = photo.item.capture.folderId.value_or(kRootGroup);
            auto group = std::find_if(
                groups.begin(), groups.end(), [&](const Group &g) { return g.key == key; });
            if (group == groups.end()) {
                // Stays in place for photos without a folder and for a folder id the package does
                // not list.
                QString label = m_in.package.project.name;
                for (const KorvaneFolder &folder : m_in.package.folders) {
                    if (key != kRootGroup && folder.id == key) {
                        label = folder.name;
                        break;
                    }
                }
                groups.append({ key, label, {} });
                // append may reallocate the list, so the iterator is fetched anew before use.
                group = std::prev(groups.end());
            }
            group->photos.append(photo);
        }
        // Case is ignored and the key settles ties. A folder A with id 7, a folder b and root
        // photos of a project named a come out as A, a, b, because 7 sorts before __root__.
        std::stable_sort(groups.begin(), groups.end(), [](const Group &a, const Group &b) {
            const QString left = a.label.toLower();
            const QString right = b.label.toLower();
            return left != right ? left < right : a.key < b.key;
        });
        // One allocator serves all groups, since two folders with equal labels produce the same
        // stem, and writeReport refuses a name that already exists.
        ViewerExportNameAllocator allocator;
        const QString projectStem = ViewerExportFileNames::projectStem(m_in.package);
        for (const Group &group : groups) {
            const QString stem = ViewerExportFileNames::join(
                { projectStem, ViewerExportFileNames::meaningfulLabel(group.label),
                    QStringLiteral("Meritve") },
                QStringLiteral("Poročilo"));
            writeReport(allocator.nextName(QStringLiteral("pdf"), stem),
                renderProjectReport(
                    m_in.runTime, m_in.package, group.photos, m_in.showUnits, group.label));
        }
    }

    void finish()
    {
        try {
            if (m_in.mode == ViewerProjectExportMode::projectReport) {
                writeReport(ViewerExportFileNames::projectFileName(
                                m_in.package, QStringLiteral("Poročilo"), QStringLiteral("pdf")),
                    renderProjectReport(
                        m_in.runTime, m_in.package, m_reportPhotos, m_in.showUnits));
            } else if (m_in.mode == ViewerProjectExportMode::folderReports) {
                writeFolderReports();
            }
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        m_reportPhotos.clear();
        m_promise.addResult(ViewerProjectExportResult{ m_directory, m_files, m_in.mode });
        m_promise.finish();
    }

    void fail(std::exception_ptr failure)
    {
        // A photo still being written is waited for, so that nothing is written into the
        // folder after it is removed.
        if (m_write) {
            // The second call finds m_write empty and goes on to the cleanup. The outcome of the
            // write is ignored: the failure that came first is the one reported.
            auto self = shared_from_this();
            whenFinished(qApp, std::exchange(m_write, std::nullopt)->done,
                [self, failure](QFuture<std::exception_ptr>) { self->fail(failure); });
            return;
        }
        // Only the folder this run created goes; the parent the user chose stays.
        if (!m_directory.isEmpty()) {
            // Without the check, a failure in createUniqueExportFolder would get here with an
            // empty path, which QDir takes as the current working directory.
            QDir(m_directory).removeRecursively();
        }
        m_reportPhotos.clear();
        m_promise.setException(failure);
        m_promise.finish();
    }

    // The path travels with the future because m_index already points past this photo when the
    // write ends.
    struct PendingWrite
    {
        QString path;
        QFuture<std::exception_ptr> done;
    };

    Inputs m_in;
    QPromise<ViewerProjectExportResult> m_promise;
    std::optional<PendingWrite> m_write;
    QString m_directory;
    QStringList m_names;
    qsizetype m_index = 0;
    QStringList m_files;
    QList<RenderedReportPhoto> m_reportPhotos;
};

} // namespace

ViewerProjectExportService::ViewerProjectExportService(
    KorvaneViewerExportService exporter, std::shared_ptr<CaptureSourceReader> reader, Clock clock)
    : m_exporter(std::move(exporter))
    , m_reader(reader ? std::move(reader) : std::make_shared<StoreCaptureSourceReader>())
    , m_clock(clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); })
{
}

QFuture<ViewerProjectExportResult> ViewerProjectExportService::exportCaptures(
    const QString &parentFolder, const QList<ViewerProjectExportItem> &items,
    const QHash<QString, QSet<QString>> &measuredAnchorIds, ViewerProjectExportMode mode,
    Progress progress, const ViewerProjectPackage &package, bool showMeasurementUnits) const
{
    if (items.isEmpty()) {
        return failedExportFuture<ViewerProjectExportResult>(std::make_exception_ptr(
            FormatException(QStringLiteral("Za izvoz izberi vsaj eno fotografijo."))));
    }
    // The clock is read once here, so the folder and the reports are given the same time.
    auto run = std::make_shared<ProjectExportRun>(
        ProjectExportRun::Inputs{ m_exporter, m_reader, m_clock(), parentFolder, items,
            measuredAnchorIds, mode, std::move(progress), package, showMeasurementUnits });
    // The future is taken first because start() can already fail before it returns. The local
    // pointer may go afterwards, as the waiting callbacks own the run.
    QFuture<ViewerProjectExportResult> result = run->future();
    run->start();
    return result;
}

} // namespace korvane
