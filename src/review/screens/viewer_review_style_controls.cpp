/*
 * Lets the user pick the text size and colour of image comments and mirrors the controller's
 * current choice. Input goes out through setCommentStyleOf, with std::nullopt for the half that
 * stays as it is, and render() reads both values back into the label, slider and buttons. The
 * constructor renders once; nothing here connects to the controller, so the owner calls render()
 * after a change. The controller is held by reference and must outlive these controls.
 */
#include "review/screens/viewer_review_style_controls.h"

#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "look/wrap_row_layout.h"
#include "review/screens/viewer_review_controller.h"
#include "review/screens/viewer_review_screen_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// The slider counts in units of this many points of text size: position 8 is size 16.
constexpr int kSizeStep = 2;
constexpr int kColorButtonSize = 28;

// One colour: a filled circle, ringed in the theme's primary colour while chosen.
class ReviewColorButton : public QToolButton
{
public:
    explicit ReviewColorButton(qint64 color)
        : m_color(QColor::fromRgba(static_cast<QRgb>(color)))
    {
        setCheckable(true);
        setFixedSize(kColorButtonSize, kColorButtonSize);
        setToolTip(u"Barva besedila"_s);
        setAccessibleName(u"Barva besedila"_s);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // The name ends in the colour's lower-case hex digits, such as "ff302f34".
        setObjectName(u"viewer-review-color-"_s + QString::number(color, 16));
        reviewClickOnEnter(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme &scheme = themeOf(this).colorScheme;
        // Inset by 4, the circle with its outline starts 3.5 from the edge, clear of the chosen
        // ring, which covers 0.25 to 2.75.
        const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
        painter.setPen(QPen(scheme.outline, 1));
        painter.setBrush(m_color);
        painter.drawEllipse(box);
        if (isChecked()) {
            painter.setPen(QPen(scheme.primary, 2.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
        }
        if (hasFocus()) {
            painter.setPen(QPen(scheme.primary, 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }

private:
    QColor m_color;
};

} // namespace

ViewerReviewStyleControls::ViewerReviewStyleControls(
    ViewerReviewController &controller, Label label, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_label(label)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *sizeRow = new QHBoxLayout;
    m_size = new QLabel;
    m_size->setObjectName(u"viewer-review-font-size"_s);
    if (label == Label::trailing) {
        sizeRow->addWidget(new QLabel(u"Velikost besedila"_s), 1);
    }
    // With the inline label, render() writes caption and number into this one label, so it takes
    // the row's stretch itself.
    sizeRow->addWidget(m_size, label == Label::trailing ? 0 : 1);
    column->addLayout(sizeRow);

    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(u"viewer-review-font-size-slider"_s);
    m_slider->setAccessibleName(u"Velikost besedila"_s);
    m_slider->setRange(int(ViewerReviewController::minFontSize) / kSizeStep,
        int(ViewerReviewController::maxFontSize) / kSizeStep);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    m_slider->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(m_slider);
    // Connected only after setRange, which lifts the slider from 0 to its minimum; connected
    // earlier, that move could write the smallest size to the controller.
    connect(m_slider, &QSlider::valueChanged, this, [this](int step) {
        if (int(std::lround(m_controller.commentFontSize())) != step * kSizeStep) {
            m_controller.setCommentStyleOf(double(step * kSizeStep), std::nullopt);
        }
    });

    auto *colors = new QWidget;
    auto *wrap = new WrapRowLayout(8, 8, colors);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (std::size_t i = 0; i < kReviewCommentColors.size(); ++i) {
        const qint64 color = kReviewCommentColors[i];
        m_colors[i] = new ReviewColorButton(color);
        wrap->addWidget(m_colors[i]);
        connect(m_colors[i], &QToolButton::clicked, this,
            [this, color] { m_controller.setCommentStyleOf(std::nullopt, color); });
    }
    column->addWidget(colors, 0, Qt::AlignLeft);
    render();
}

void ViewerReviewStyleControls::render()
{
    const double fontSize = m_controller.commentFontSize();
    const QString rounded = QString::number(std::lround(fontSize));
    m_size->setText(m_label == Label::inline_ ? u"Velikost besedila · "_s + rounded : rounded);
    // A size between two steps shows at the nearest one: 15 gives 7.5 and so step 8, while the
    // label still reads 15.
    const int step = int(std::lround(fontSize / kSizeStep));
    if (m_slider->value() != step) {
        // Without the blocker, showing 15 at step 8 would send 16 back to the controller, so that
        // merely rendering would change the style.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(step);
    }
    for (std::size_t i = 0; i < kReviewCommentColors.size(); ++i) {
        // Each check is set anew because a click toggles its own button and no button group
        // unchecks the others.
        m_colors[i]->setChecked(kReviewCommentColors[i] == m_controller.commentColor());
        m_colors[i]->update();
    }
}

} // namespace korvane
