/*
 * Builds one row for a cloud project from the values handed to the constructor, and passes a click
 * on its button to the caller's callback. There is no way to update a row, so a changed project or
 * opening state needs a new card.
 */
#include "cloud/screens/viewer_cloud_project_card.h"

#include "cloud/screens/cloud_screen_parts.h"
#include "cloud/screens/viewer_cloud_texts.h"
#include "look/theme_data.h"
#include "look/viewer_text_label.h"
#include "look/viewer_theme_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

ViewerCloudProjectCard::ViewerCloudProjectCard(const ViewerCloudProject &project, bool opening,
    bool enabled, std::function<void()> onOpen, QWidget *parent)
    : QFrame(parent)
{
    // The project id in the object names tells the cards and their buttons apart in a list.
    setObjectName(QStringLiteral("viewer-cloud-project-") + project.projectId);
    setViewerCard(this);
    const ThemeData &theme = themeOf(parent);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(14);
    row->addWidget(cloudGlyphLabel(cloudGlyphs::folder, 28), 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // A theme without a bodyLarge style falls back to a default TextStyle, which still gets the
    // weight and colour below.
    const TextStyle nameStyle = theme.textTheme.bodyLarge.value_or(TextStyle{});
    texts->addWidget(new ViewerTextLabel(
        project.projectName, nameStyle.withWeight(700).withColor(theme.colorScheme.onSurface), 1));
    texts->addWidget(cloudMutedText(QStringLiteral("Zadnja kopija ")
            + formatCloudDate(project.latestBackup.createdAt) + QStringLiteral(" • ")
            + formatBytes(project.latestBackup.byteLength),
        parent));
    // The stretch gives the texts all spare width, which keeps the button at the right edge.
    row->addLayout(texts, 1);

    m_open = cloudButton(opening ? QStringLiteral("Odpiram") : QStringLiteral("Odpri"),
        QStringLiteral("viewer-cloud-open-") + project.projectId, ViewerButtonKind::filled,
        opening ? cloudGlyphs::sync : cloudGlyphs::openInNew, parent);
    // `opening` changes only the button's text and icon; whether it can be clicked depends on
    // `enabled` alone.
    m_open->setEnabled(enabled);
    connect(m_open, &QPushButton::clicked, this, [onOpen = std::move(onOpen)] {
        if (onOpen) {
            onOpen();
        }
    });
    row->addWidget(m_open, 0, Qt::AlignVCenter);
}

} // namespace korvane
