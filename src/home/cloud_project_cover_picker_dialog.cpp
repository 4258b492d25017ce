/*
 * Builds a grid of photo tiles and ends with the photo the owner clicked, a reset, or nothing. The
 * options, with the body and its tiles, are made before the dialog's base class, and the
 * constructor then finds the tiles again to connect their clicks. Each tile starts its own loading
 * when constructed: the source is made ready first, a worker decodes it, and the picture returns
 * to the tile, which then counts as settled. A choice is stored before the dialog is accepted, and
 * showCloudProjectCoverPicker reads it from there as the outcome.
 */
#include "home/cloud_project_cover_picker_dialog.h"

#include "base/async.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "home/cloud_cover_rules.h"
#include "look/dialog_future.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "model/viewer_source_store.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace korvane {

namespace {

constexpr char16_t kPickerAutomaticGlyph = 0xe65f; // "auto_awesome"
constexpr char16_t kPickerTitleGlyph = 0xe3f4; // "image"
constexpr int kPickerMaxWidth = 760;
// Three tiles of 216 and two gaps of 14 take 676, which leaves 84 of the 760 maximum for what the
// dialog puts around the grid.
constexpr int kPickerColumns = 3;
// A tile's picture keeps the card's 16:9.
constexpr int kTilePictureWidth = 216;
// 216 × 9 / 16 is 121.5, rounded up to whole pixels.
constexpr int kTilePictureHeight = 122;
constexpr int kTileCaptionHeight = 26;
constexpr qreal kTileCornerRadius = 10;
constexpr int kTileMarkSide = 26;

// The photo decoded at about the size it is shown, turned upright, cut to fill `size`; a null
// image when it cannot be read.
QImage tilePicture(const QString &path, const QSize &size)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // When the format does not tell its size in advance, the photo is decoded in full and reduced
    // only by the scaling below.
    if (full.isValid() && !full.isEmpty()) {
        // Decoding scaled (a JPEG's own reduction) keeps memory low for large photos; the
        // reader's size is before the orientation, so the longer side is what counts.
        const QSize upright = full.width() >= full.height() ? size : size.transposed();
        // For a 216 × 122 tile, a photo of 4000 × 3000 is decoded at 216 × 162, while one of 3000
        // × 4000 is decoded at 162 × 216 and enlarged below to 216 × 288.
        reader.setScaledSize(full.scaled(upright, Qt::KeepAspectRatioByExpanding));
    }
    const QImage decoded = reader.read();
    if (decoded.isNull()) {
        return {};
    }
    const QImage scaled =
        decoded.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // Cuts equally from both sides of the overlong direction: from 216 × 162, 20 rows go at the
    // top and 20 at the bottom.
    return scaled.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2,
        size.width(), size.height());
}

// One candidate photo: its picture over the caption; the marked one checked and outlined.
class CoverTile : public QAbstractButton
{
public:
    CoverTile(const ViewerCapture &capture, const QString &caption, bool marked, QWidget *parent)
        : QAbstractButton(parent)
        , m_captureId(capture.capture.id)
        , m_marked(marked)
    {
        setObjectName(QStringLiteral("viewer-project-cover-tile-") + capture.capture.id);
        setText(caption);
        setToolTip(caption);
        setAccessibleName(caption);
        // The mark shows the choice made earlier and stays fixed while the dialog is open, so a
        // click must not toggle the tile.
        setCheckable(false);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kTilePictureWidth, kTilePictureHeight + kTileCaptionHeight);
        load(capture.sourcePath);
    }

    const QString &captureId() const { return m_captureId; }
    bool isSettled() const { return m_settled; }
    // A null picture alone is not enough, as it is also the state of a tile that is still loading.
    bool isBroken() const { return m_settled && m_picture.isNull(); }
    bool isMarked() const { return m_marked; }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // The base class presses a button with Space; Enter is added here and accepted, so that it
        // does not travel on to the dialog.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme &scheme = themeOf(this).colorScheme;
        const QRectF picture(0, 0, kTilePictureWidth, kTilePictureHeight);
        QPainterPath rounded;
        // The outline is drawn centred on this path, so the inset of 1 lets a pen 2 wide reach
        // exactly to the tile's edge.
        rounded.addRoundedRect(
            picture.adjusted(1, 1, -1, -1), kTileCornerRadius, kTileCornerRadius);
        // Painted first, so a tile that is still loading shows a plain surface; the broken-image
        // mark waits until loading has ended.
        painter.fillPath(rounded, scheme.surfaceContainerHighest);
        if (!m_picture.isNull()) {
            // The clip must end with the picture, or it would also cut the outer half of the
            // outline drawn next.
            painter.save();
            painter.setClipPath(rounded);
            painter.drawImage(picture, m_picture);
            painter.restore();
        } else if (m_settled) {
            paintMaterialIcon(
                painter, picture, materialIcons::brokenImage, 36, scheme.onSurfaceVariant);
        }
        const bool focused = hasFocus();
        if (m_marked || underMouse() || focused) {
            QPen outline(m_marked || focused ? scheme.primary : scheme.outline, m_marked ? 3 : 2);
            painter.setPen(outline);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(rounded);
        }
        if (m_marked) {
            // Sits 8 from the top and right edges: its left side is at 216 − 26 − 8 = 182.
            const QRectF mark(
                kTilePictureWidth - kTileMarkSide - 8, 8, kTileMarkSide, kTileMarkSide);
            painter.setPen(Qt::NoPen);
            painter.setBrush(scheme.primary);
            painter.drawEllipse(mark);
            paintMaterialIcon(painter, mark, materialIcons::check, 18, scheme.onPrimary);
        }
        QFont font = this->font();
        font.setWeight(m_marked ? QFont::Bold : QFont::Normal);
        painter.setFont(font);
        painter.setPen(m_marked ? scheme.primary : scheme.onSurface);
        const QRectF caption(
            4, kTilePictureHeight + 4, kTilePictureWidth - 8, kTileCaptionHeight - 4);
        painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(caption.width())));
    }

    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        // The outline depends on underMouse(), so entering and leaving each need a repaint.
        update();
    }

    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    void load(const QString &path)
    {
        // Measured in device pixels: at a ratio of 2 the picture is decoded at 432 × 244. Size and
        // ratio are taken here as values, so the worker never touches the widget.
        const QSize size = QSize(kTilePictureWidth, kTilePictureHeight) * devicePixelRatioF();
        const qreal ratio = devicePixelRatioF();
        // A photo of a package opened progressively may still wait for its extraction. The
        // store finishes `ensure` on this thread, where `then` is safe; the worker that decodes
        // the picture finishes `decoded` itself.
        auto decoded = std::make_shared<QPromise<QImage>>();
        decoded->start();
        ViewerSourceStore::ensure(path).then(
            QtFuture::Launch::Sync, [decoded, path, size](QFuture<void> ready) {
                try {
                    // Does not block, as the future has already finished; it rethrows a failure of
                    // ensure. That failure becomes a null picture, so the tile settles as broken
                    // instead of waiting forever.
                    ready.waitForFinished();
                } catch (...) {
                    decoded->addResult(QImage());
                    decoded->finish();
                    return;
                }
                (void)runInBackground([decoded, path, size] {
                    QImage picture;
                    // Whatever tilePicture throws stops here, because the promise must still
                    // receive a result and finish for the tile to settle.
                    try {
                        picture = tilePicture(path, size);
                    } catch (...) {
                        // An unreadable photo shows an empty tile.
                    }
                    decoded->addResult(std::move(picture));
                    decoded->finish();
                });
            });
        deliverTo(this, decoded->future(), [this, ratio](QImage picture) {
            picture.setDevicePixelRatio(ratio);
            m_picture = std::move(picture);
            // Set for a null picture too: settled means that loading has ended, not that it
            // succeeded.
            m_settled = true;
            update();
        });
    }

    QString m_captureId;
    bool m_marked = false;
    bool m_settled = false;
    QImage m_picture;
};

// The tiles in grid order (CoverTile has no meta-object of its own for qobject_cast).
QList<CoverTile *> tilesOf(const QWidget &dialog)
{
    QList<CoverTile *> tiles;
    for (QAbstractButton *button : dialog.findChildren<QAbstractButton *>()) {
        if (auto *tile = dynamic_cast<CoverTile *>(button)) {
            tiles.append(tile);
        }
    }
    return tiles;
}

QWidget *pickerBody(
    const QList<ViewerCapture> &candidates, const std::optional<QString> &markedCaptureId)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    QLabel *intro = cloudText(QStringLiteral(
        "Izberi eno fotografijo. Kartica jo bo prikazovala čez celoten predogled, nove "
        "revizije projekta pa izbire ne bodo spremenile."));
    intro->setObjectName(QStringLiteral("viewer-project-cover-intro"));
    column->addWidget(intro);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(14);
    for (int index = 0; index < candidates.size(); ++index) {
        const ViewerCapture &capture = candidates.at(index);
        // Captions count from 1, while the grid counts from 0. With no marked capture the
        // comparison is false for every tile.
        auto *tile = new CoverTile(capture, projectCoverCaption(capture, index + 1),
            markedCaptureId == capture.capture.id, body);
        // Fills row by row: index 4 lands in the second row, second column.
        grid->addWidget(
            tile, index / kPickerColumns, index % kPickerColumns, Qt::AlignLeft | Qt::AlignTop);
    }
    // An empty fourth column takes the spare width, which keeps the tiles together at the left.
    grid->setColumnStretch(kPickerColumns, 1);
    column->addLayout(grid);
    return body;
}

ViewerModalDialog::Options pickerOptions(const QString &projectName,
    const QList<ViewerCapture> &candidates, const std::optional<QString> &markedCaptureId,
    QWidget *parent)
{
    ViewerModalDialog::Options options;
    options.body = pickerBody(candidates, markedCaptureId);
    options.title = QStringLiteral("Projektna slika · ") + projectName;
    options.icon = kPickerTitleGlyph;
    options.maxWidth = kPickerMaxWidth;
    options.scrollable = true;
    options.actions = {
        cloudButton(QStringLiteral("Prekliči"), QStringLiteral("viewer-project-cover-cancel"),
            ViewerButtonKind::text, 0, parent),
        cloudButton(QStringLiteral("Uporabi prvo fotografijo"),
            QStringLiteral("viewer-project-cover-reset"), ViewerButtonKind::outlined,
            kPickerAutomaticGlyph, parent),
    };
    return options;
}

} // namespace

CloudProjectCoverPickerDialog::CloudProjectCoverPickerDialog(const QString &projectName,
    const QList<ViewerCapture> &candidates, const std::optional<QString> &markedCaptureId,
    QWidget *parent)
    : ViewerModalDialog(pickerOptions(projectName, candidates, markedCaptureId, parent), parent)
{
    setObjectName(QStringLiteral("viewer-project-cover-picker"));
    for (CoverTile *tile : tilesOf(*this)) {
        // The id is copied into the handler, so the choice does not depend on the candidate list,
        // which the dialog does not keep.
        connect(tile, &QAbstractButton::clicked, this, [this, id = tile->captureId()] {
            choose(ProjectCoverChoice{ id, false });
        });
    }
    for (QWidget *action : this->options().actions) {
        auto *button = qobject_cast<QPushButton *>(action);
        if (!button) {
            continue;
        }
        // Without this, Enter pressed elsewhere in the dialog could trigger one of these buttons.
        button->setAutoDefault(false);
        // The buttons are told apart by object name: renaming the reset button in pickerOptions
        // alone would make it cancel. Any other push button among the actions closes the dialog
        // without a choice.
        if (button->objectName() == u"viewer-project-cover-reset") {
            connect(button, &QPushButton::clicked, this, [this] {
                choose(ProjectCoverChoice{ std::nullopt, true });
            });
        } else {
            connect(button, &QPushButton::clicked, this, &QDialog::reject);
        }
    }
}

bool CloudProjectCoverPickerDialog::areTilesSettled() const
{
    const QList<CoverTile *> tiles = tilesOf(*this);
    // True for a dialog without tiles, as there is nothing to wait for.
    return std::all_of(
        tiles.cbegin(), tiles.cend(), [](const CoverTile *tile) { return tile->isSettled(); });
}

void CloudProjectCoverPickerDialog::choose(const ProjectCoverChoice &choice)
{
    // Must come before accept(), which announces the end of the dialog to those who then read the
    // choice. Cancelling never passes here, so the choice stays empty.
    m_choice = choice;
    accept();
}

QFuture<std::optional<ProjectCoverChoice>> showCloudProjectCoverPicker(QWidget *parent,
    const QString &projectName, const QList<ViewerCapture> &candidates,
    const std::optional<QString> &markedCaptureId)
{
    auto *dialog =
        new CloudProjectCoverPickerDialog(projectName, candidates, markedCaptureId, parent);
    return openDialogForOutcome<ProjectCoverChoice>(
        dialog, [](const CloudProjectCoverPickerDialog &picker) { return picker.choice(); });
}

} // namespace korvane
