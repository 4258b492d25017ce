/*
 * Builds a collapsible section from a checkable header button and a body with the given controls.
 * Header clicks and calls from code both end in setExpanded(), which updates the header's state
 * and starts the movement. One animated progress from 0 to 1 drives the body's maximum height and
 * the chevron's turn together.
 */
#include "shell/dialogs/settings_section.h"

#include "look/lumeral_motion.h"
#include "markers/icon_widgets/tarnel_icon.h"
#include "shell/dialogs/dialog_glyphs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kHalfTurn = 0.5;

QString expandedDescription(bool expanded)
{
    return expanded ? u"razširjeno"_s : u"strnjeno"_s;
}

} // namespace

SettingsSectionHeader::SettingsSectionHeader(const QString &id, char16_t icon, const QString &title,
    const std::optional<QString> &description, QWidget *parent)
    : QPushButton(parent)
{
    setObjectName(u"viewer-settings-section-"_s + id);
    setCheckable(true);
    setFlat(true);
    setAccessibleName(title);
    setAccessibleDescription(expandedDescription(false));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(new TarnelIcon({ .glyph = MaterialIcon{ icon }, .size = 22 }), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    texts->addWidget(titleLabel);
    if (description) {
        auto *descriptionLabel = new QLabel(*description);
        descriptionLabel->setWordWrap(true);
        QFont regular = descriptionLabel->font(); // not the button's bold
        regular.setBold(false);
        regular.setPixelSize(12);
        descriptionLabel->setFont(regular);
        // Disabled just for the palette's muted text colour.
        descriptionLabel->setEnabled(false);
        texts->addWidget(descriptionLabel);
    }
    row->addLayout(texts, 1);
    m_chevron = new TarnelIcon({ .glyph = MaterialIcon{ dialogGlyphs::expandMore }, .size = 22 });
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    // The labels and icons cover the button; letting the pointer through makes a click on them a
    // click on the header. This must follow the last addWidget(), or later children would be
    // missed.
    for (QWidget *child : findChildren<QWidget *>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // A push button's own size hint counts its own text and icon, not a layout inside it, so the
    // row's height is set here.
    setMinimumHeight(row->sizeHint().height());
}

void SettingsSectionHeader::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

SettingsSection::SettingsSection(const QString &id, char16_t icon, const QString &title,
    const std::optional<QString> &description, const QList<QWidget *> &controls, QWidget *parent)
    : QWidget(parent)
    , m_id(id)
    , m_header(new SettingsSectionHeader(id, icon, title, description))
    , m_body(new QWidget)
    , m_animation(new QVariantAnimation(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    auto *bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(46, 4, 12, 12);
    bodyColumn->setSpacing(10);
    for (QWidget *control : controls) {
        bodyColumn->addWidget(control);
    }
    column->addWidget(m_body);
    m_body->setMaximumHeight(0);
    m_body->hide();
    m_animation->setDuration(kToggleMilliseconds);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // With a size hint of 200 and a progress of 0.25, the body may be 50 high and the chevron
    // stands at 0.125 turns. The hint is read anew at each step, so content that changes on the
    // way is followed.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal progress = value.toReal();
        m_body->setMaximumHeight(int(progress * m_body->sizeHint().height()));
        m_header->chevron()->setTurns(progress * kHalfTurn);
    });
    // An open body loses its height limit, so that its content can grow later. A closing body is
    // hidden here and not earlier, so that it stays visible while it shrinks.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_body->setVisible(m_expanded);
        m_body->setMaximumHeight(m_expanded ? QWIDGETSIZE_MAX : 0);
    });
    connect(m_header, &QPushButton::clicked, this, [this] { toggle(); });
}

void SettingsSection::setExpanded(bool expanded)
{
    if (expanded == m_expanded) {
        return;
    }
    m_expanded = expanded;
    // A click has already flipped the checked state, so this changes nothing then; a call from
    // code needs it. setChecked() does not emit clicked, so it cannot toggle the section again.
    m_header->setChecked(expanded);
    m_header->setAccessibleDescription(expandedDescription(expanded));
    animateTo(expanded);
}

void SettingsSection::animateTo(bool expanded)
{
    // Stopping before the end does not emit finished, so the old run cannot settle the body in its
    // outdated state.
    m_animation->stop();
    m_body->setVisible(true);
    // Without a run there is no finished signal, so the end state is set here in full.
    if (LumeralMotionSystem::reduceMotionOf(this)) {
        m_header->chevron()->setTurns(expanded ? kHalfTurn : 0);
        m_body->setVisible(expanded);
        m_body->setMaximumHeight(expanded ? QWIDGETSIZE_MAX : 0);
        return;
    }
    // The chevron's position tells how far the last run got. Reversed at 0.2 turns, the new run
    // starts from 0.4 instead of jumping to an end.
    const qreal from = m_header->chevron()->turns() / kHalfTurn;
    m_animation->setStartValue(from);
    m_animation->setEndValue(expanded ? 1.0 : 0.0);
    m_animation->start();
}

} // namespace korvane
