/*
 * Draws the photo information sections as tiles that fold open and shut, in a scrolling panel or a
 * modal dialog around it. PhotoInfoPanel makes one PhotoInfoSection for each data section; its
 * header is a checkable button whose checked state is the expanded state. A toggle runs
 * setExpanded, which shows or hides the rows and notes the storage key in a set shared by all
 * tiles, so a panel rebuilt with the same set opens the same tiles. Annotation rows hand presses
 * to the callbacks in PhotoInfoActions, which may be empty.
 */
#include "workspace/editor/photo_info_view.h"

#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_tarnel_surface.h"
#include "look/viewer_theme_scope.h"
#include "workspace/editor/editor_glyphs.h"
#include "workspace/editor/editor_labels.h"
#include "workspace/editor/editor_tool_button.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// The tile's header: icon, bold title and a summary of at most two lines.
class SectionHeader : public QAbstractButton
{
public:
    SectionHeader(const PhotoInfoSectionData &data)
        : m_data(data)
    {
        setCursor(Qt::PointingHandCursor);
        setCheckable(true);
        setAccessibleName(data.title);
        setMinimumHeight(72);
    }
    QSize sizeHint() const override { return { 300, 76 }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &scheme = themeOf(this).colorScheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The right margin of 40 px keeps the texts clear of the arrow, which starts 36 px from
        // the edge and is 24 px wide.
        const QRectF box = QRectF(rect()).adjusted(14, 10, -40, -8);
        paintMaterialIcon(
            painter, QRectF(box.left(), box.top(), 18, 18), m_data.glyph, 18, scheme.primary);
        QFont title = font();
        title.setPixelSize(14);
        title.setWeight(QFont::Bold);
        painter.setFont(title);
        painter.setPen(scheme.onSurface);
        painter.drawText(QRectF(box.left(), box.top() + 20, box.width(), 20),
            Qt::AlignLeft | Qt::AlignVCenter, m_data.title);
        QFont summary = font();
        summary.setPixelSize(12);
        painter.setFont(summary);
        painter.setPen(scheme.onSurfaceVariant);
        const QFontMetricsF metrics(summary);
        // The summary is cut to the length of two lines, less two average characters for the space
        // that word wrapping leaves at a line's end. For a header 300 px wide the box is 246 px,
        // so the limit is 492 px minus that reserve.
        const QString shown = metrics.elidedText(
            m_data.summary, Qt::ElideRight, box.width() * 2 - metrics.averageCharWidth() * 2);
        painter.drawText(QRectF(box.left(), box.top() + 40, box.width(), metrics.height() * 2),
            Qt::AlignLeft | Qt::TextWordWrap, shown);
        paintMaterialIcon(painter, QRectF(width() - 36, (height() - 24) / 2.0, 24, 24),
            isChecked() ? char16_t(0xe5ce) : editorGlyphs::expandMore, 22, scheme.onSurfaceVariant);
    }

private:
    PhotoInfoSectionData m_data;
};

// A text note or marker: icon, title and subtitle; pressing focuses its element.
class AnnotationRow : public QAbstractButton
{
public:
    AnnotationRow(const PhotoInfoRowData &row, const PhotoInfoActions &actions)
        : m_row(row)
    {
        setObjectName(row.key);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(row.label);
        const ColorScheme &scheme = themeOf(this).colorScheme;
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 6, 4, 6);
        auto *icon = new QLabel;
        icon->setPixmap(editorGlyphIcon(row.glyph, scheme.primary, 20).pixmap(20, 20));
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(icon, 0, Qt::AlignTop);
        auto *words = new QVBoxLayout;
        words->setSpacing(1);
        QLabel *title = editorTextLabel(row.label, 13, QFont::DemiBold, scheme.onSurface);
        QLabel *subtitle = editorTextLabel(row.value, 12, QFont::Normal, scheme.onSurfaceVariant);
        // Room for three lines and 2 px more; with a line spacing of 15 px that is 47 px, and
        // longer text is clipped.
        subtitle->setMaximumHeight(subtitle->fontMetrics().lineSpacing() * 3 + 2);
        // The labels cover most of the row, so they let mouse events through and a press on the
        // words reaches the button beneath.
        for (QLabel *label : { title, subtitle }) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            words->addWidget(label);
        }
        layout->addLayout(words, 1);
        // The link button appears only when there is both a target and a callback. Both are copied
        // into the lambda because the row and the actions passed in may be gone by the time it is
        // pressed.
        if (row.linkedCaptureId && actions.openPhotoLink) {
            const QString target = *row.linkedCaptureId;
            auto open = actions.openPhotoLink;
            layout->addWidget(new EditorToolButton(u"Odpri povezano fotografijo"_s,
                editorGlyphs::openInNew, false, [open, target] { open(target); }));
        }
        // Without a focus or a callback nothing is connected, and a press on the row has no
        // effect.
        if (row.focus && actions.focusAnnotation) {
            const SketchSelection focus = *row.focus;
            auto focusAnnotation = actions.focusAnnotation;
            connect(this, &QAbstractButton::clicked, this,
                [focusAnnotation, focus] { focusAnnotation(focus); });
        }
    }
    // Relies on the layout that the constructor installs; the row is as large as its icon and
    // texts ask for.
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    // Paints just the rounded hover tint; the icon and words are child widgets that draw
    // themselves on top.
    void paintEvent(QPaintEvent *) override
    {
        if (underMouse()) {
            QPainter painter(this);
            QColor hover = themeOf(this).colorScheme.onSurface;
            hover.setAlphaF(0.05);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(hover);
            painter.drawRoundedRect(rect(), 8, 8);
        }
    }

private:
    PhotoInfoRowData m_row;
};

} // namespace

PhotoInfoRow::PhotoInfoRow(
    const QString &label, const QString &value, bool monospace, QWidget *parent)
    : QWidget(parent)
{
    const ColorScheme &scheme = themeOf(this).colorScheme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 3, 0, 3);
    column->setSpacing(1);
    column->addWidget(editorTextLabel(label, 11, QFont::Medium, scheme.onSurfaceVariant));
    QLabel *shown = editorTextLabel(value, 13, QFont::Normal, scheme.onSurface);
    // Replaces the font the label was made with by the system's fixed-width one, then sets the
    // value again exactly as it was passed in.
    if (monospace) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(12);
        shown->setFont(font);
        shown->setWordWrap(true);
        shown->setText(value);
    }
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shown->setObjectName(u"photo-info-value"_s);
    column->addWidget(shown);
}

PhotoInfoSection::PhotoInfoSection(const PhotoInfoSectionData &data,
    std::shared_ptr<QSet<QString>> expanded, const PhotoInfoActions &actions, QWidget *parent)
    : QWidget(parent)
    , m_storageKey(data.storageKey)
    , m_expanded(std::move(expanded))
{
    setObjectName(u"photo-info-section-"_s + data.storageKey);
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new SectionHeader(data);
    column->addWidget(m_header);

    m_content = new QWidget;
    auto *rows = new QVBoxLayout(m_content);
    rows->setContentsMargins(14, 0, 14, 12);
    rows->setSpacing(2);
    const ColorScheme &scheme = themeOf(this).colorScheme;
    for (const PhotoInfoRowData &row : data.rows) {
        QWidget *shown = nullptr;
        // Every kind must create a widget here, because the code after the switch uses the pointer
        // without a test. A new kind needs its own case.
        switch (row.kind) {
        case PhotoInfoRowData::Kind::field:
            shown = new PhotoInfoRow(row.label, row.value, row.monospace);
            break;
        case PhotoInfoRowData::Kind::note:
            shown = editorTextLabel(row.value, 12, QFont::Normal, scheme.onSurfaceVariant);
            break;
        case PhotoInfoRowData::Kind::annotation:
            shown = new AnnotationRow(row, actions);
            break;
        }
        // A row without a key keeps the name it has, so an empty key does not wipe it out.
        if (!row.key.isEmpty()) {
            shown->setObjectName(row.key);
        }
        rows->addWidget(shown);
    }
    column->addWidget(m_content);

    auto *surface = new ViewerTarnelSurface;
    surface->setElevation(ViewerTarnelElevation::relief);
    surface->setRadius(12);
    surface->setPadding(QMargins());
    surface->setChild(inner);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface);

    connect(m_header, &QAbstractButton::toggled, this, [this](bool on) { setExpanded(on); });
    // Called for the collapsed state as well, since the content would otherwise be visible under
    // an unchecked header. It needs the header and the content to exist already.
    setExpanded(m_expanded && m_expanded->contains(m_storageKey));
}

bool PhotoInfoSection::isExpanded() const
{
    return m_header->isChecked();
}

void PhotoInfoSection::setExpanded(bool expanded)
{
    // A changed state makes the header emit toggled, which calls this method again. The nested
    // call finds the header already set, emits nothing and does the work, and the outer call then
    // repeats it with the same result, so the recursion ends after one step.
    m_header->setChecked(expanded);
    m_content->setVisible(expanded);
    // The set is optional; without one the tile still folds but its state is not remembered.
    if (m_expanded) {
        if (expanded) {
            m_expanded->insert(m_storageKey);
        } else {
            m_expanded->remove(m_storageKey);
        }
    }
}

PhotoInfoPanel::PhotoInfoPanel(const QList<PhotoInfoSectionData> &sections,
    std::shared_ptr<QSet<QString>> expanded, const PhotoInfoActions &actions, QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(u"photo-info-panel"_s);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // With a resizable widget the content follows the viewport's width, so no sideways scrolling
    // is offered.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(6);
    if (sections.isEmpty()) {
        QLabel *none = editorTextLabel(u"Nobena fotografija ni izbrana"_s, 14, QFont::Normal,
            themeOf(this).colorScheme.onSurfaceVariant);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none, 1);
    }
    for (const PhotoInfoSectionData &section : sections) {
        // The set is passed on by copying the shared pointer, not by moving it, because the
        // following tiles need it too.
        auto *tile = new PhotoInfoSection(section, expanded, actions);
        m_sections.append(tile);
        column->addWidget(tile);
    }
    // The stretch takes the spare height, so collapsed tiles stay together at the top.
    column->addStretch(1);
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    setWidget(content);
}

QWidget *showPhotoInformationDialog(
    QWidget *context, const QList<PhotoInfoSectionData> &sections, const PhotoInfoActions &actions)
{
    const QWidget *window = context ? context->window() : nullptr;
    const int windowHeight = window ? window->height() : 720;
    auto *body = new QWidget;
    // The body takes 65 % of the window's height within 160 to 650 px. Without a context the
    // assumed 720 px give 468; a window of 1200 px would give 780 and is held to 650, one of 200
    // px would give 130 and is raised to 160.
    body->setFixedHeight(std::clamp(int(windowHeight * 0.65), 160, 650));
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    // A new set for each dialog means that all sections start collapsed and that what was opened
    // is forgotten with the dialog.
    bodyLayout->addWidget(new PhotoInfoPanel(sections, std::make_shared<QSet<QString>>(), actions));
    ViewerModalDialog::Options options;
    options.title = u"Informacije o fotografiji"_s;
    options.icon = editorGlyphs::info;
    options.body = body;
    options.maxWidth = 650;
    options.scrollable = false; // the content scrolls by itself
    auto *dialog = new ViewerModalDialog(options, const_cast<QWidget *>(context));
    dialog->setObjectName(u"viewer-photo-info-dialog"_s);
    // The dialog deletes itself on closing, so a caller may use the returned pointer only while it
    // is open.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace korvane
