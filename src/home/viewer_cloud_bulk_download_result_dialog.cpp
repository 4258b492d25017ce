/*
 * Turns a finished download result into a modal dialog. The constructor hands its base class the
 * options that resultOptions makes: title and sign by success, and a body nested from the folder,
 * the counts and the failed projects. It then connects the buttons found among those options to
 * accept. showOver creates the dialog on the heap and opens it without waiting for the user.
 */
#include "home/viewer_cloud_bulk_download_result_dialog.h"

#include "cloud/screens/cloud_screen_parts.h"
#include "home/bulk_download_metric.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Material Icons glyphs of the result.
constexpr char16_t kVerifiedGlyph = 0xe8e8; // "verified_user"
constexpr char16_t kPartialResultGlyph = 0xe002; // "warning"
constexpr int kResultDialogWidth = 620;
constexpr int kHeaderGlyphSize = 22;

// `place` lends its theme; the row itself has no parent until resultBody adds it to the column.
QWidget *folderRow(const QString &folder, QWidget *place)
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(cloudGlyphLabel(cloudGlyphs::folder, 20, themeOf(place).colorScheme.primary), 0,
        Qt::AlignTop);
    QLabel *path = cloudText(folder);
    path->setObjectName(QStringLiteral("viewer-bulk-download-folder"));
    // Lets the user mark the path with the mouse and copy it.
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(path, 1);
    return holder;
}

QWidget *metricsRow(const ViewerCloudBulkDownloadResult &result, QWidget *place)
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new BulkDownloadMetric(cloudGlyphs::download, QStringLiteral("Novo preneseno"),
        result.downloadedCount(), false, place));
    row->addWidget(new BulkDownloadMetric(cloudGlyphs::cloudDone,
        QStringLiteral("Že varno shranjeno"), result.alreadyPresentCount(), false, place));
    // The flag is fixed to false for the other two metrics; here it follows the count: 0 leaves it
    // off, 2 turns it on.
    row->addWidget(new BulkDownloadMetric(cloudGlyphs::error, QStringLiteral("Ni uspelo"),
        result.failedCount(), result.failedCount() > 0, place));
    // Takes up the spare width, so the three metrics stay together at the left.
    row->addStretch(1);
    return holder;
}

QWidget *failedRow(const ViewerCloudProject &project, QWidget *place)
{
    auto *holder = new QWidget;
    // The project id at the end tells the failed rows apart when a widget is looked up by name.
    holder->setObjectName(QStringLiteral("viewer-bulk-download-failed-") + project.projectId);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(cloudGlyphLabel(cloudGlyphs::cloudOff, 20, themeOf(place).colorScheme.error), 0,
        Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *name = cloudText(project.projectName);
    // The label's own font is copied and set back, so everything but the weight stays as cloudText
    // made it.
    QFont bold = name->font();
    bold.setWeight(QFont::Bold);
    name->setFont(bold);
    texts->addWidget(name);
    texts->addWidget(
        cloudMutedText(QStringLiteral("Lokalna kopija ni bila ustvarjena ali ohranjena."), place));
    row->addLayout(texts, 1);
    return holder;
}

QWidget *resultBody(const ViewerCloudBulkDownloadResult &result, QWidget *place)
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("viewer-bulk-download-result"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(
        cloudText(QStringLiteral("Projekti so pripravljeni za uporabo na tem računalniku.")));
    column->addWidget(folderRow(result.folder, place));
    column->addWidget(metricsRow(result, place));
    // The divider and the heading would stand over an empty list without this check.
    if (result.failedCount() > 0) {
        column->addWidget(cloudDivider());
        QLabel *heading = cloudText(QStringLiteral("Ponovi prenos za:"));
        QFont font = heading->font();
        font.setWeight(QFont::Bold);
        heading->setFont(font);
        column->addWidget(heading);
        for (const ViewerCloudBulkDownloadItem &item : result.items) {
            // The rows keep the order of the result: for items saved, failed, saved, failed, the
            // second and the fourth get one.
            if (item.disposition == ViewerCloudBulkDownloadDisposition::failed) {
                column->addWidget(failedRow(item.project, place));
            }
        }
    }
    return body;
}

ViewerModalDialog::Options resultOptions(
    const ViewerCloudBulkDownloadResult &result, QWidget *parent)
{
    ViewerModalDialog::Options options;
    if (result.succeeded()) {
        options.title = QStringLiteral("Vsi projekti so varno shranjeni");
        options.icon = kVerifiedGlyph;
    } else {
        options.title = QStringLiteral("Prenos je delno končan");
        // A label made here instead of a bare glyph, so that the sign can carry the theme's error
        // colour.
        options.leading = cloudGlyphLabel(
            kPartialResultGlyph, kHeaderGlyphSize, themeOf(parent).colorScheme.error);
    }
    options.body = resultBody(result, parent);
    // The button is not connected here, because the dialog does not exist yet while its options
    // are made; the constructor does it.
    options.actions = { cloudButton(QStringLiteral("Končano"),
        QStringLiteral("viewer-bulk-download-done"), ViewerButtonKind::filled, 0, parent) };
    options.maxWidth = kResultDialogWidth;
    options.scrollable = true;
    options.showClose = false;
    options.barrierDismissible = false;
    return options;
}

} // namespace

// The base is built before m_result, so the options have to come from the parameter and not from
// the member.
ViewerCloudBulkDownloadResultDialog::ViewerCloudBulkDownloadResultDialog(
    const ViewerCloudBulkDownloadResult &result, QWidget *parent)
    : ViewerModalDialog(resultOptions(result, parent), parent)
    , m_result(result)
{
    setObjectName(QStringLiteral("viewer-bulk-download-result-dialog"));
    for (QWidget *action : options().actions) {
        // The actions are plain widgets by type; the cast finds the ones that have a click signal.
        if (auto *done = qobject_cast<QPushButton *>(action)) {
            connect(done, &QPushButton::clicked, this, &QDialog::accept);
        }
    }
}

ViewerCloudBulkDownloadResultDialog *ViewerCloudBulkDownloadResultDialog::showOver(
    QWidget *parent, const ViewerCloudBulkDownloadResult &result)
{
    auto *dialog = new ViewerCloudBulkDownloadResultDialog(result, parent);
    // accept() deletes the dialog as well under this attribute, so a caller that keeps the
    // returned pointer must expect it to go stale.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, unlike exec(), so the caller goes on while the dialog stands.
    dialog->open();
    return dialog;
}

// QDialog sends Escape and the window's close request here, so doing nothing keeps the dialog
// open. accept() does not pass through it, which is why the button still works.
void ViewerCloudBulkDownloadResultDialog::reject() { }

} // namespace korvane
