/*
 * Builds the whole block once, in the constructor: it sorts the rows, then adds either one line of
 * muted text or the installation rows. Later changes to the data need a new widget, since nothing
 * here updates the rows. After construction only the toggle acts, showing or hiding the rows after
 * the first.
 */
#include "admin/screens/viewer_user_installations.h"

#include "admin/screens/admin_screen_parts.h"
#include "cloud/screens/cloud_screen_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

namespace {

constexpr int kDesktopGlyphSize = 20;
// Taken from the right end of the id; an id of eight characters or fewer is shown whole.
constexpr qsizetype kShownIdDigits = 8;

} // namespace

ViewerUserInstallations::ViewerUserInstallations(
    QList<ViewerInstallationObservation> rows, bool loading, bool failed, QWidget *parent)
    : QWidget(parent)
    , m_rows(std::move(rows))
{
    setObjectName(QStringLiteral("viewer-user-installations"));
    // Sorted before the state is looked at, so rows() is in order even while loading or after a
    // failure. The swapped operands put the largest time first, and the stable sort keeps equal
    // times in the order they came: times 5, 9, 5 become 9, then the two fives as given.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const auto &a, const auto &b) {
        return b.lastSeenAt.microsecondsSinceEpoch < a.lastSeenAt.microsecondsSinceEpoch;
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Loading wins over failed, and both win over any rows passed in.
    if (loading) {
        column->addWidget(cloudMutedText(QStringLiteral("Preverjam različico Vovirovu …"), this));
        return;
    }
    if (failed) {
        column->addWidget(
            cloudMutedText(QStringLiteral("Podatki o različicah trenutno niso dosegljivi."), this));
        return;
    }
    if (m_rows.isEmpty()) {
        column->addWidget(cloudMutedText(QStringLiteral("Različica še ni zaznana"), this));
        return;
    }
    QLabel *heading = cloudText(QStringLiteral("Različica Vovirovu"));
    QFont bold = heading->font();
    bold.setWeight(QFont::Bold);
    heading->setFont(bold);
    column->addWidget(heading);
    column->addWidget(installationRow(m_rows.first()));
    if (m_rows.size() == 1) {
        return;
    }
    auto *toggle = new QToolButton;
    toggle->setObjectName(QStringLiteral("viewer-user-installations-others"));
    // The newest row stands above the toggle and is not counted: four rows give "(3)".
    toggle->setText(QStringLiteral("Druge namestitve (%1)").arg(m_rows.size() - 1));
    toggle->setCheckable(true);
    toggle->setAutoRaise(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setIcon(cloudGlyphIcon(adminGlyphs::expandMore, palette().color(QPalette::WindowText)));
    column->addWidget(toggle, 0, Qt::AlignLeft);
    auto *others = new QWidget;
    others->setObjectName(QStringLiteral("viewer-user-installations-other-rows"));
    auto *otherRows = new QVBoxLayout(others);
    otherRows->setContentsMargins(0, 0, 0, 0);
    otherRows->setSpacing(6);
    for (qsizetype i = 1; i < m_rows.size(); ++i) {
        otherRows->addWidget(installationRow(m_rows.at(i)));
    }
    // Hidden explicitly, so that showing the block does not show these rows with it.
    others->setVisible(false);
    column->addWidget(others);
    connect(toggle, &QToolButton::toggled, this, [this, toggle, others](bool open) {
        others->setVisible(open);
        toggle->setIcon(cloudGlyphIcon(open ? adminGlyphs::expandLess : adminGlyphs::expandMore,
            palette().color(QPalette::WindowText)));
    });
}

// Returns a row without a parent; the layout the caller adds it to gives it one.
QWidget *ViewerUserInstallations::installationRow(const ViewerInstallationObservation &row)
{
    auto *line = new QWidget;
    // The channel is part of the name, so one installation id seen in two channels gives two
    // distinct names.
    line->setObjectName(
        QStringLiteral("viewer-installation-") + row.installationId + u'-' + row.channel);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(cloudGlyphLabel(adminGlyphs::desktop, kDesktopGlyphSize), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *build = new QHBoxLayout;
    build->setSpacing(10);
    // Version "1.4.0", build 27 and channel "beta" read "1.4.0+27 · BETA".
    QLabel *version = cloudText(row.version + u'+' + QString::number(row.buildNumber)
        + QStringLiteral(" · ") + row.channel.toUpper());
    QFont semiBold = version->font();
    semiBold.setWeight(QFont::DemiBold);
    version->setFont(semiBold);
    build->addWidget(version);
    build->addWidget(cloudMutedText(
        QStringLiteral("Namestitev ") + row.installationId.right(kShownIdDigits), line));
    build->addStretch(1);
    texts->addLayout(build);
    texts->addWidget(cloudMutedText(
        QStringLiteral("Nazadnje zaznano ") + formatAdminDate(row.lastSeenAt), line));
    layout->addLayout(texts, 1);
    return line;
}

} // namespace korvane
