#include "home/welcome_panel.h"

#include "cloud/screens/cloud_screen_parts.h"
#include "home/cloud_library_section.h"
#include "home/home_notice.h"
#include "home/home_tab_order.h"
#include "home/local_library_section.h"
#include "library/viewer_card_dates.h"
#include "look/viewer_tarnel_surface.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvane {

WelcomePanel::WelcomePanel(QWidget *winterWelcome, QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("viewer-home"));
    // Tab reaches the panel as before, but a click on what takes no click (a gap, a card of a
    // missing file) leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);

    // Made inside the panel, so its parts take the theme in force where the panel stands.
    auto *canvas = new QWidget(this);
    canvas->setAutoFillBackground(false);
    // The cards' shadows stay whole between the sections' containers.
    markTarnelShadowHost(canvas);
    m_dates = ViewerCardDates::publish(canvas);
    auto *row = new QHBoxLayout(canvas);
    row->setContentsMargins(24, 24, 24, 32);
    m_column = new QWidget(canvas);
    m_column->setObjectName(QStringLiteral("viewer-home-column"));
    m_column->setMaximumWidth(kMaximumWidth);
    // The column takes the width up to its maximum; the spacers share what is left, so it stays
    // centred.
    row->addStretch(0);
    row->addWidget(m_column, 1, Qt::AlignTop);
    row->addStretch(0);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    m_winterWelcome = winterWelcome;
    if (winterWelcome) {
        column->addWidget(winterWelcome);
    }
    m_storageNotice = new HomeNotice(cloudGlyphs::info, QStringLiteral("home-cloud-session-notice"),
        HomeNotice::Tone::muted, m_column);
    column->addWidget(m_storageNotice);
    m_cloud = new CloudLibrarySection(m_column);
    column->addWidget(m_cloud);
    m_teams = new HomeTeamPanel(m_column);
    column->addWidget(m_teams);
    m_local = new LocalLibrarySection(m_column);
    column->addWidget(m_local);
    column->addStretch(1);
    setWidget(canvas);
}

void WelcomePanel::setInputs(WelcomePanelInputs inputs)
{
    m_dates->setDates(inputs.cardDates);
    m_storageNotice->setVisible(inputs.hasCloud && inputs.storageNotice.has_value());
    m_storageNotice->setText(inputs.storageNotice.value_or(QString()));
    m_cloud->setVisible(inputs.hasCloud);
    if (inputs.hasCloud) {
        m_cloud->setInputs(std::move(inputs.cloud));
    }
    m_teams->setVisible(inputs.teams.has_value());
    if (inputs.teams) {
        m_teams->setInputs(std::move(*inputs.teams));
    }
    m_local->setInputs(std::move(inputs.local));
    chainTabStops();
}

void WelcomePanel::chainTabStops()
{
    QList<QWidget *> stops;
    appendTabStops(stops, m_winterWelcome);
    appendTabStops(stops, m_storageNotice);
    stops.append(m_cloud->tabStops());
    appendTabStops(stops, m_teams);
    appendTabStops(stops, m_local);
    chainTabOrder(stops);
}

} // namespace korvane
