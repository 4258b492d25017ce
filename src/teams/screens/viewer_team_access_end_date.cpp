/*
 * Shows an optional end date and lets the user pick or remove it. A click leads to pick or remove,
 * which only report through onChanged; the display changes when the owner calls setValue. Every
 * change of value, enabled state or palette ends in refresh, which derives both buttons from
 * m_options. Picked days are turned into instants by endOfLocalDay, and pick turns the stored
 * instant back into a local day.
 */
#include "teams/screens/viewer_team_access_end_date.h"

#include "markers/icon_widgets/tarnel_icon.h"
#include "teams/screens/date_picker.h"
#include "teams/viewer_team_presentation.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr char32_t kCalendarGlyph = 0xe935; // calendar_today
constexpr int kIconSize = 18;
constexpr int kDaysAhead = 30;
constexpr int kYearsAhead = 10;

QIcon calendarIcon(const QColor &color)
{
    // 36 by 36 device pixels at ratio 2 make an 18 by 18 logical icon, so the painting below uses
    // logical sizes and stays sharp on dense screens.
    QPixmap pixmap(kIconSize * 2, kIconSize * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintTarnelIconGlyph(painter, QRectF(0, 0, kIconSize, kIconSize),
        MaterialIcon{ kCalendarGlyph }, kIconSize, color);
    return QIcon(pixmap);
}

} // namespace

// The picker is kept by reference and must outlive this control.
ViewerTeamAccessEndDate::ViewerTeamAccessEndDate(
    ViewerTeamAccessEndDateOptions options, DatePicker &picker, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_picker(picker)
    , m_dateButton(new QPushButton(this))
    , m_removeButton(new QPushButton(QStringLiteral("Odstrani datum"), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(m_options.label, this);
    QFont semiBold = label->font();
    semiBold.setWeight(QFont::DemiBold);
    label->setFont(semiBold);
    layout->addWidget(label);

    auto *row = new QHBoxLayout();
    m_dateButton->setIconSize(QSize(kIconSize, kIconSize));
    m_removeButton->setFlat(true);
    row->addWidget(m_dateButton);
    row->addWidget(m_removeButton);
    row->addStretch();
    layout->addLayout(row);

    auto *info = new QLabel(QStringLiteral("Datum omeji ogled projektov po sprejemu. "
                                           "Izbrani dan velja do konca dneva po času tega "
                                           "računalnika."),
        this);
    info->setWordWrap(true);
    layout->addWidget(info);

    connect(m_dateButton, &QPushButton::clicked, this, [this] { pick(); });
    connect(m_removeButton, &QPushButton::clicked, this, [this] { remove(); });
    refresh();
}

void ViewerTeamAccessEndDate::changeEvent(QEvent *event)
{
    // The icon is a painted pixmap and does not follow the palette by itself. refresh sets no
    // palette, so it does not trigger this event again.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        refresh(); // the icon takes the button's text colour
    }
}

void ViewerTeamAccessEndDate::setValue(const std::optional<Instant> &value)
{
    // onChanged is not called here, so the owner can answer a change with setValue without
    // starting a loop.
    m_options.value = value;
    refresh();
}

void ViewerTeamAccessEndDate::setControlEnabled(bool enabled)
{
    m_options.enabled = enabled;
    refresh();
}

Instant ViewerTeamAccessEndDate::endOfLocalDay(QDate day)
{
    // Goes by the calendar day instead of adding 24 hours, so days of 23 or 25 hours at a clock
    // change also end correctly. A next midnight at 86400000 ms gives 86399999999 µs.
    const QDateTime nextMidnight(day.addDays(1), QTime(0, 0), Qt::LocalTime);
    return { nextMidnight.toMSecsSinceEpoch() * 1000 - 1, false };
}

QDate ViewerTeamAccessEndDate::today() const
{
    const Instant now = m_options.now ? m_options.now() : Instant::now();
    // Integer division rounds towards zero, so a negative remainder takes one more off to round
    // down: -1500 µs gives -1 - 1 = -2 ms.
    return QDateTime::fromMSecsSinceEpoch(
        now.microsecondsSinceEpoch / 1000 - (now.microsecondsSinceEpoch % 1000 < 0 ? 1 : 0),
        Qt::LocalTime)
        .date();
}

void ViewerTeamAccessEndDate::pick()
{
    if (!m_options.enabled) {
        return;
    }
    const QDate first = today();
    // With today as 10 March of year Y, the picker starts on 9 April and ends on 31 December of Y
    // + 10.
    DatePickerRequest request{ .first = first,
        .last = QDate(first.year() + kYearsAhead, 12, 31),
        .initial = first.addDays(kDaysAhead),
        .helpText = m_options.label };
    // The stored last microsecond still falls on the chosen day after division: 86399999999 µs
    // becomes 86399999 ms. A day already past keeps the default start, and one beyond the range is
    // cut to its last day.
    if (m_options.value) {
        const QDate current = QDateTime::fromMSecsSinceEpoch(
            m_options.value->microsecondsSinceEpoch / 1000, Qt::LocalTime)
                                  .date();
        if (current >= first) {
            request.initial = std::min(current, request.last);
        }
    }
    // The picker may answer after this control has been destroyed; the guarded pointer then drops
    // the answer. An invalid day is ignored too.
    QPointer<ViewerTeamAccessEndDate> alive(this);
    m_picker.pickDate(this, request, [alive](QDate day) {
        if (alive && day.isValid() && alive->m_options.onChanged) {
            alive->m_options.onChanged(endOfLocalDay(day));
        }
    });
}

void ViewerTeamAccessEndDate::remove()
{
    // Reports "no limit" only if a date is set, so an unlimited value causes no needless change.
    if (m_options.enabled && m_options.value && m_options.onChanged) {
        m_options.onChanged(std::nullopt);
    }
}

void ViewerTeamAccessEndDate::refresh()
{
    m_dateButton->setIcon(calendarIcon(palette().color(QPalette::ButtonText)));
    m_dateButton->setText(
        m_options.value ? viewerTeamDate(*m_options.value) : QStringLiteral("Brez omejitve"));
    m_dateButton->setEnabled(m_options.enabled);
    m_removeButton->setVisible(m_options.value.has_value());
    m_removeButton->setEnabled(m_options.enabled);
}

} // namespace korvane
