/*
 * Turns the page's open tabs into a strip of entries and a preview of the shown tab.
 * PageTabsView::rebuild() reads the page's tabs, view and busy status afresh and pushes them into
 * the two child widgets, which hold copies for painting. Nothing here listens to the page, so
 * rebuild() has to run after a change of any of these. The preview paints its photo when it has a
 * decoded one, and its caption otherwise.
 */
#include "shell/tabs/page_tabs_view.h"

#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_status.h"
#include "shell/tabs/strip_tab.h"
#include "shell/tabs/viewer_workspace_tabs.h"

#include <QPainter>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int kPreviewMargin = 24;

QString photoCount(qsizetype count)
{
    // Slovenian counts its nouns in four forms: 1, 2, 3–4 and the rest (by the last two digits).
    const qsizetype lastTwo = count % 100;
    // 101 leaves 1 and reads "101 fotografija", 102 leaves 2 and reads "102 fotografiji", while 11
    // and 0 fall through to "fotografij".
    const char16_t *noun = lastTwo == 1 ? u"fotografija"
        : lastTwo == 2                  ? u"fotografiji"
        : lastTwo == 3 || lastTwo == 4  ? u"fotografije"
                                        : u"fotografij";
    return QString::number(count) + u' ' + QString::fromUtf16(noun);
}

} // namespace

PageTabsView::PageTabsView(KorvaneViewerPage &page, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
{
    setObjectName(QStringLiteral("viewer-open-tabs"));
    m_strip = new ViewerWorkspaceTabs(this);
    m_preview = new PageTabPreview(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_strip);
    // The stretch of 1 gives the preview all the height that the strip's fixed height leaves over.
    layout->addWidget(m_preview, 1);
}

void PageTabsView::rebuild()
{
    const PageTabs &tabs = m_page.tabs();
    QList<ViewerWorkspaceTabs::Tab> shown;
    for (qsizetype i = 0; i < tabs.tabs().size(); ++i) {
        const PageTab &tab = *tabs.tabs().at(i);
        // The active tab's own record can lag behind the page, so an edit made just now would miss
        // its unsaved mark if the record were read here.
        shown.append(stripTabOf(tab, i == tabs.activeIndex() ? tabs.view() : tab.view));
    }
    m_strip->setTabs(shown, tabs.activeIndex());
    m_strip->setEnabled(!m_page.status().isBusy());
    m_strip->setVisible(!shown.isEmpty());

    const PageViewState &view = tabs.view();
    const bool showsTab = tabs.activeTab() && !tabs.isShowingHome();
    m_preview->setVisible(showsTab);
    // A hidden preview keeps its last content. That does no harm, as both branches below set the
    // photo and the caption anew before a tab is shown again.
    if (!showsTab) {
        return;
    }
    // A project with one of its photos open shows that photo; on its grid it shows the caption
    // even if photo bytes are still held.
    if (view.photoBytes && !view.projectGridOpen) {
        m_preview->setPhoto(*view.photoBytes);
        m_preview->setCaption(QString(), QString());
    } else {
        m_preview->clearPhoto();
        const PageTab *active = tabs.activeTab();
        // A tab with neither photo nor package counts 0 and reads "0 fotografij".
        const qsizetype count = view.package ? view.package->captures.size() : 0;
        m_preview->setCaption(active->title, photoCount(count));
    }
}

// The strip sits on the page's surface, not on the backdrop behind the page.
void PageTabsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), themeOf(this).colorScheme.surface);
}

PageTabPreview::PageTabPreview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("viewer-tab-preview"));
}

void PageTabPreview::setPhoto(const QByteArray &bytes)
{
    // Rebuilds come often with the same photo. The sharing test answers at once for the same
    // buffer; only otherwise are the bytes compared, which is still cheaper than decoding again.
    if (bytes.isSharedWith(m_photoBytes) || bytes == m_photoBytes) {
        return;
    }
    m_photoBytes = bytes;
    m_photo = QImage::fromData(bytes);
    update();
}

void PageTabPreview::clearPhoto()
{
    m_photoBytes.clear();
    m_photo = QImage();
    update();
}

void PageTabPreview::setCaption(const QString &title, const QString &detail)
{
    m_title = title;
    m_detail = detail;
    update();
}

void PageTabPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ThemeData &theme = themeOf(this);
    painter.fillRect(rect(), theme.colorScheme.surfaceContainerLow);
    const QRect area =
        rect().adjusted(kPreviewMargin, kPreviewMargin, -kPreviewMargin, -kPreviewMargin);
    if (!m_photo.isNull()) {
        // The photo is scaled up as well as down: 3000 x 1500 in an area of 600 x 400 becomes 600
        // x 300, and so does 300 x 150.
        const QSize fitted = m_photo.size().scaled(area.size(), Qt::KeepAspectRatio);
        const QRect target(area.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_photo);
        return;
    }
    const TextStyle titleStyle = theme.textTheme.headlineSmall.value_or(TextStyle{});
    const TextStyle detailStyle = theme.textTheme.bodyMedium.value_or(TextStyle{});
    painter.setPen(theme.colorScheme.onSurface);
    painter.setFont(titleStyle.font());
    // The title sits at the bottom of its box and the detail at the top of its own, so the two
    // stay close around the middle whatever their font heights.
    const QRect titleBox(area.left(), area.center().y() - 40, area.width(), 40);
    painter.drawText(titleBox, Qt::AlignHCenter | Qt::AlignBottom, m_title);
    painter.setPen(theme.colorScheme.onSurfaceVariant);
    painter.setFont(detailStyle.font());
    const QRect detailBox(area.left(), area.center().y() + 8, area.width(), 30);
    painter.drawText(detailBox, Qt::AlignHCenter | Qt::AlignTop, m_detail);
}

} // namespace korvane
