/*
 * Builds the card once, in the constructor: a row with the painted cloud at its top left and a
 * column of texts and button beside it, set as the child of a padded panel that fills the widget.
 * After that the stored action is the part that changes. The click handler reads it at the moment
 * of the press, so setting a new one needs no new connection.
 */
#include "home/signed_out_cloud_card.h"

#include "base/guarded_call.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_tarnel_surface.h"
#include "look/viewer_theme_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int kSymbolSize = 56;

// The round cloud symbol.
class CloudSymbol : public QWidget
{
public:
    explicit CloudSymbol(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(kSymbolSize, kSymbolSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The theme is looked up at each paint, so the next repaint after a theme change has the
        // new colours.
        const ColorScheme &colors = themeOf(this).colorScheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.primaryContainer);
        painter.drawEllipse(rect());
        // Painted after the circle, which would cover it otherwise.
        paintMaterialIcon(painter, rect(), cloudGlyphs::cloud, 30, colors.onPrimaryContainer);
    }
};

} // namespace

SignedOutCloudCard::SignedOutCloudCard(std::function<void()> onSignIn, QWidget *parent)
    : QWidget(parent)
    , m_onSignIn(std::move(onSignIn))
{
    setObjectName(QStringLiteral("viewer-tarnel-cloud-sign-in"));
    auto *panel = new ViewerTarnelPanel(this);
    panel->setPadding(QMargins(24, 20, 24, 20));
    auto *content = new QWidget(panel);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    row->addWidget(new CloudSymbol(content), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(cloudHeading(QStringLiteral("Korvane Viewer · brez prijave")));
    texts->addWidget(cloudMutedText(
        QStringLiteral("Uporabi isti Korvane račun kot na telefonu. Lokalne in prejete datoteke "
                       "ostanejo dostopne brez prijave."),
        this));
    m_signIn = cloudButton(QStringLiteral("Prijava v Korvane"),
        QStringLiteral("home-cloud-sign-in"), ViewerButtonKind::filled, cloudGlyphs::login, this);
    // A copy: the section gives the card a new action with its every update.
    connect(
        m_signIn, &QPushButton::clicked, this, [this] { guardedCallCopy(logFailure, m_onSignIn); });
    // Comes on top of the column's own spacing, so the button stands further from the text than
    // the texts from each other.
    texts->addSpacing(6);
    texts->addWidget(m_signIn, 0, Qt::AlignLeft);
    // The stretch gives the texts the width that the fixed-size symbol leaves over.
    row->addLayout(texts, 1);
    panel->setChild(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
}

} // namespace korvane
