/*
 * Shows one recent file as a card: picture, name, star, origin chip and a last line with the time
 * or a note that the file is gone. The constructor builds the widgets once, and refresh fills them
 * from m_inputs; setInputs replaces the inputs and runs refresh again. Thumbnails are decoded in
 * the background and reach the picture box later. Taps and star clicks read m_inputs when they
 * happen, so they act on the current file.
 */
#include "home/recent_file_card.h"

#include "base/async.h"
#include "base/guarded_call.h"
#include "canvas/viewer_source_image.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "home/card_hover_tooltip.h"
#include "home/home_glyphs.h"
#include "home/library_origin_chip.h"
#include "home/local_library_section_inputs.h"
#include "library/viewer_card_dates.h"
#include "library/viewer_card_dates_store.h"
#include "library/viewer_library_project_card.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_text_label.h"
#include "look/viewer_theme_scope.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int kPictureHeight = 96;
constexpr qreal kPictureRadius = 12;
constexpr int kStarSize = 28;

// The card's picture: the thumbnail filling the box, cut to cover it, or a neutral box with
// the photo sign (the file is there) or the broken-link sign (it is gone).
class RecentThumbnail : public QWidget
{
public:
    explicit RecentThumbnail(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(kPictureHeight);
    }

    // The thumbnail to show, none for the sign; decoded once per file.
    void showPicture(const std::optional<QString> &thumbnail, bool fileExists)
    {
        m_fileExists = fileExists;
        // refresh calls this each time, so an unchanged path keeps the decoded picture. A new file
        // behind the same path is not noticed.
        if (thumbnail != m_thumbnail) {
            m_thumbnail = thumbnail;
            m_picture = {};
            // Raised on each change, also to none, so that a late decode is recognised. If A is
            // asked for with ticket 1 and B with ticket 2, A's picture arriving last finds 2 in
            // m_ticket and is dropped.
            const quint64 ticket = ++m_ticket;
            if (thumbnail) {
                deliverTo(this, runInBackground([path = *thumbnail] {
                    return decodeImageAtWidth(path, RecentFileCard::kThumbnailDecodeWidth);
                }),
                    [this, ticket](QImage picture) {
                        if (ticket == m_ticket) {
                            m_picture = std::move(picture);
                            update();
                        }
                    });
            }
        }
        // Needed even when the thumbnail is the same, as the sign depends on fileExists, which can
        // change alone.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const ColorScheme &scheme = themeOf(this).colorScheme;
        const QRectF area(rect());
        QPainterPath rounded;
        rounded.addRoundedRect(area, kPictureRadius, kPictureRadius);
        painter.fillPath(rounded, scheme.surfaceContainerHighest);
        // While a decode runs, or when it gave no image, neither branch draws and the plain box
        // stays. The signs are only for a card without a thumbnail.
        if (m_thumbnail && !m_picture.isNull()) {
            painter.setClipPath(rounded);
            // Scaled until both sides cover the box, then centred, with the overhang clipped. For
            // a box of 200 by 96, a picture of 400 by 300 becomes 200 by 150 and starts 27 above
            // the top edge.
            const QSizeF scaled =
                QSizeF(m_picture.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(
                QRectF(area.center().x() - scaled.width() / 2,
                    area.center().y() - scaled.height() / 2, scaled.width(), scaled.height()),
                m_picture);
            return;
        }
        if (!m_thumbnail) {
            paintMaterialIcon(painter, area,
                m_fileExists ? homeGlyphs::photo : homeGlyphs::brokenLink, 32,
                scheme.onSurfaceVariant);
        }
    }

private:
    std::optional<QString> m_thumbnail;
    bool m_fileExists = true;
    QImage m_picture;
    quint64 m_ticket = 0;
};

} // namespace

RecentFileCard::RecentFileCard(RecentFileCardInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setFixedSize(kWidth, kHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The path is read when the text is asked for, so the tooltip follows later inputs.
    m_tooltip = new CardHoverTooltip(this, [this] {
        return ViewerCardDates::tooltip(this, ViewerCardDatesStore::localKey(m_inputs.file.path));
    });
    // Must precede refresh, which writes into the widgets made here.
    build();
    refresh();
}

void RecentFileCard::build()
{
    const ThemeData &theme = themeOf(this);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_picture = new RecentThumbnail(body);
    column->addWidget(m_picture);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(2);
    m_name = new ViewerTextLabel(m_inputs.file.displayName,
        theme.textTheme.titleSmall.value_or(TextStyle{})
            .withWeight(700)
            .withColor(theme.colorScheme.onSurface),
        1, body);
    nameRow->addWidget(m_name, 1, Qt::AlignVCenter);
    m_star = new QToolButton(body);
    m_star->setFont(materialIconFont(20));
    m_star->setAutoRaise(true);
    m_star->setFixedSize(kStarSize, kStarSize);
    // Copies of the action and the path: the toggle gives the card new inputs.
    connect(m_star, &QToolButton::clicked, this,
        [this] { guardedCallCopy(logFailure, m_inputs.toggleFavorite, m_inputs.file.path); });
    nameRow->addWidget(m_star, 0, Qt::AlignVCenter);
    column->addLayout(nameRow);
    // A row of its own lets refresh replace the chip without disturbing the other widgets in the
    // column.
    m_chipRow = new QHBoxLayout;
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_chipRow);
    m_last = cloudMutedText(QString(), this);
    m_last->setWordWrap(false);
    column->addWidget(m_last);
    column->addStretch(1);

    ViewerLibraryProjectCardInputs card;
    card.key = QStringLiteral("recent-file-") + m_inputs.file.path;
    card.body = body;
    m_card = new ViewerLibraryProjectCard(std::move(card), this);
    layout()->addWidget(m_card);
}

// Keeps the widgets and only refills them, so a decoded thumbnail survives a change of the star
// alone.
void RecentFileCard::setInputs(RecentFileCardInputs inputs)
{
    m_inputs = std::move(inputs);
    refresh();
}

QString RecentFileCard::lastLine() const
{
    return m_last->text();
}

void RecentFileCard::refresh()
{
    const ViewerRecentFile &file = m_inputs.file;
    setObjectName(QStringLiteral("recent-file-card-") + file.path);
    // The disk is asked only here. A file removed afterwards keeps its time and its tap until the
    // next refresh.
    m_exists = QFileInfo::exists(file.path);
    // A recorded thumbnail whose file is missing counts as none, so the card shows a sign and not
    // an empty box.
    m_thumbnailShown = file.thumbnailPath && QFileInfo::exists(*file.thumbnailPath);
    // The cast holds because build puts a RecentThumbnail, a type local to this source, into
    // m_picture.
    static_cast<RecentThumbnail *>(m_picture)->showPicture(
        m_thumbnailShown ? file.thumbnailPath : std::nullopt, m_exists);
    m_name->setText(file.displayName);
    m_star->setObjectName(QStringLiteral("recent-favorite-") + file.path);
    m_star->setText(QString(QChar(file.isFavorite ? homeGlyphs::star : homeGlyphs::starBorder)));
    const QString starTip = file.isFavorite ? QStringLiteral("Odstrani iz priljubljenih")
                                            : QStringLiteral("Dodaj med priljubljene");
    m_star->setToolTip(starTip);
    m_star->setAccessibleName(starTip);
    const bool cloud = file.origin == ViewerRecentFileOrigin::korvaneCloud;
    // The chip's highlight doubles as the record of the origin it was made for, so it is rebuilt
    // only when that changes or on the first run.
    if (!m_chip || m_chip->isHighlighted() != cloud) {
        delete m_chip;
        m_chip = new LibraryOriginChip(
            cloud ? QStringLiteral("CLOUD KOPIJA") : QStringLiteral("LOKALNO"),
            cloud ? cloudGlyphs::cloud : homeGlyphs::computer, cloud, m_name->parentWidget());
        m_chipRow->addWidget(m_chip, 0, Qt::AlignLeft);
    }
    m_last->setText(
        m_exists ? formatTimestamp(file.lastOpenedAt) : QStringLiteral("Datoteka ni več na voljo"));
    setAccessibleName(file.displayName);
    if (m_exists) {
        m_card->setOnTap(
            [this] { guardedCallCopy(logFailure, m_inputs.openPath, m_inputs.file.path); });
    } else {
        // An empty action takes away the tap set by an earlier refresh, when the file still
        // existed.
        m_card->setOnTap({});
    }
}

} // namespace korvane
