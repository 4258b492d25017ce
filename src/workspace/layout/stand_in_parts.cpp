/*
 * Supplies a simple default for each replaceable part of the window. withStandIns() fills the
 * empty factories; a factory makes a part, and the part's update() builds its widget on the first
 * call, then refreshes and returns that same widget on later calls. User input goes the other way,
 * from the widget's signals to WorkspaceLayoutActions, and its result shows at the next update().
 * Parts keep plain pointers to their widgets, so a widget must not be deleted while its part is
 * still being updated.
 */
#include "look/material_icons.h"
#include "shell/page/page_empty_view.h"
#include "shell/tabs/page_tabs_view.h"
#include "workspace/layout/centre_rules.h"
#include "workspace/layout/elided_text.h"
#include "workspace/layout/workspace_parts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

// Plain stand-ins for the parts of the main window that other parts of the program make: they
// show what there is to show and call the page's operations, in plain Qt widgets.

namespace korvane {

// Both interfaces have their destructors defined here, so linking needs this file even when every
// part has a real factory.
WorkspacePart::~WorkspacePart() = default;
WorkspaceLayoutActions::~WorkspaceLayoutActions() = default;

namespace {

constexpr char16_t kGridGlyph = 0xe8f0; // view_module

// The shown photo fitted into the area.
class PhotoStandIn : public WorkspacePart
{
public:
    QWidget *update(const WorkspaceLayoutFacts &facts) override
    {
        if (!m_view) {
            m_view = new PageTabPreview;
            m_view->setObjectName(QStringLiteral("viewer-photo-area"));
        }
        // Without bytes the view is cleared, so that the previous photo does not stay on screen.
        if (facts.photoBytes) {
            m_view->setPhoto(*facts.photoBytes);
        } else {
            m_view->clearPhoto();
        }
        return m_view;
    }

private:
    PageTabPreview *m_view = nullptr;
};

// The visible captures by name; choosing one shows it.
class ProjectTreeStandIn : public WorkspacePart
{
public:
    explicit ProjectTreeStandIn(WorkspaceLayoutActions &actions)
        : m_actions(actions)
    {
    }

    QWidget *update(const WorkspaceLayoutFacts &facts) override
    {
        if (!m_list) {
            m_list = new QListWidget;
            m_list->setObjectName(QStringLiteral("viewer-project-tree"));
            m_list->setFrameShape(QFrame::NoFrame);
            m_list->setWordWrap(true);
            // Activation covers the keyboard and clicked covers a single mouse click; which mouse
            // action also activates an item depends on the platform's style. The handlers capture
            // the part itself, so it has to live as long as the list can be used.
            QObject::connect(m_list, &QListWidget::itemActivated, m_list,
                [this](QListWidgetItem *item) { choose(item); });
            QObject::connect(m_list, &QListWidget::itemClicked, m_list,
                [this](QListWidgetItem *item) { choose(item); });
        }
        const QList<ViewerCapture> captures = visibleCaptures(facts);
        // The list is refilled only when the captures differ. Clearing it on every update would
        // lose the scroll position and the current row even when just the selection changed.
        if (captures != m_captures) {
            m_captures = captures;
            m_list->clear();
            for (const ViewerCapture &capture : captures) {
                const QString name = capture.capture.displayPhotoName();
                // A capture without a display name is listed by its id, so that every row has
                // something to read and click.
                m_list->addItem(name.isEmpty() ? capture.capture.id : name);
            }
        }
        const QString selected =
            facts.selectedCapture ? facts.selectedCapture->capture.id : QString();
        // Rows and m_captures share their indexes, so the matching index is also the row. Setting
        // the row from code emits neither of the signals connected above, so an update cannot
        // trigger another selection. When nothing matches, the current row is left alone.
        for (qsizetype i = 0; i < m_captures.size(); ++i) {
            if (m_captures.at(i).capture.id == selected) {
                m_list->setCurrentRow(int(i));
            }
        }
        return m_list;
    }

private:
    void choose(QListWidgetItem *item)
    {
        // QListWidget::row() gives -1 for an item it does not hold, which the range check below
        // turns away.
        const int row = m_list->row(item);
        if (row >= 0 && row < m_captures.size()) {
            // A copy: the selection rebuilds the window, which gives this part new captures.
            const ViewerCapture chosen = m_captures.at(row);
            m_actions.selectCaptureFromTree(chosen);
        }
    }

    WorkspaceLayoutActions &m_actions;
    QListWidget *m_list = nullptr;
    QList<ViewerCapture> m_captures;
};

// An empty narrow rail.
class LayerRailStandIn : public WorkspacePart
{
public:
    QWidget *update(const WorkspaceLayoutFacts &) override
    {
        if (!m_rail) {
            m_rail = new QWidget;
            m_rail->setObjectName(QStringLiteral("viewer-layer-rail"));
            m_rail->setFixedWidth(64);
        }
        return m_rail;
    }

private:
    QWidget *m_rail = nullptr;
};

// The project's name, and the button between the grid and the photo.
class ProjectHeaderStandIn : public WorkspacePart
{
public:
    explicit ProjectHeaderStandIn(WorkspaceLayoutActions &actions)
        : m_actions(actions)
    {
    }

    QWidget *update(const WorkspaceLayoutFacts &facts) override
    {
        if (!m_header) {
            m_header = new QWidget;
            m_header->setObjectName(QStringLiteral("viewer-project-header"));
            auto *row = new QHBoxLayout(m_header);
            row->setContentsMargins(4, 0, 4, 0);
            m_title = new ElidedText;
            QFont font = m_title->font();
            font.setBold(true);
            font.setPixelSize(17);
            m_title->setFont(font);
            row->addWidget(m_title, 1);
            m_gridToggle = new QToolButton;
            m_gridToggle->setObjectName(QStringLiteral("viewer-project-grid-toggle"));
            m_gridToggle->setFont(materialIconFont(20));
            m_gridToggle->setText(QString(QChar(kGridGlyph)));
            m_gridToggle->setCheckable(true);
            m_gridToggle->setAutoRaise(true);
            // A click flips the checkable button by itself before the action runs; the next
            // update() sets it to the page's real state.
            QObject::connect(m_gridToggle, &QToolButton::clicked, m_header,
                [this] { m_actions.toggleProjectGrid(); });
            row->addWidget(m_gridToggle);
        }
        m_title->setText(facts.projectName());
        // setChecked() does not emit clicked, so showing the state here does not toggle the grid
        // again.
        m_gridToggle->setChecked(facts.projectGridShown);
        m_gridToggle->setEnabled(!facts.blockingBusy());
        return m_header;
    }

private:
    WorkspaceLayoutActions &m_actions;
    QWidget *m_header = nullptr;
    ElidedText *m_title = nullptr;
    QToolButton *m_gridToggle = nullptr;
};

// The standalone photo's file name.
class StandaloneHeaderStandIn : public WorkspacePart
{
public:
    QWidget *update(const WorkspaceLayoutFacts &facts) override
    {
        if (!m_title) {
            m_title = new ElidedText;
            m_title->setObjectName(QStringLiteral("viewer-standalone-header"));
            QFont font = m_title->font();
            font.setBold(true);
            font.setPixelSize(17);
            m_title->setFont(font);
        }
        // Only the last path component is shown: "/photos/site/a.jpg" gives "a.jpg". Without an
        // image path the title is empty.
        m_title->setText(facts.imagePath ? QFileInfo(*facts.imagePath).fileName() : QString());
        return m_title;
    }

private:
    ElidedText *m_title = nullptr;
};

// A blank widget for a part with nothing to show; the key becomes its object name, by which it can
// be found.
class EmptyStandIn : public WorkspacePart
{
public:
    explicit EmptyStandIn(const char *key)
        : m_key(QString::fromLatin1(key))
    {
    }

    QWidget *update(const WorkspaceLayoutFacts &) override
    {
        if (!m_widget) {
            m_widget = new QWidget;
            m_widget->setObjectName(m_key);
        }
        return m_widget;
    }

private:
    QString m_key;
    QWidget *m_widget = nullptr;
};

// The empty page's card with its button that opens a file.
class HomeStandIn : public WorkspacePart
{
public:
    explicit HomeStandIn(WorkspaceLayoutActions &actions)
        : m_actions(actions)
    {
    }

    QWidget *update(const WorkspaceLayoutFacts &facts) override
    {
        if (!m_home) {
            m_home = new PageEmptyView;
            m_home->setObjectName(QStringLiteral("viewer-home"));
            QObject::connect(m_home->openButton(), &QPushButton::clicked, m_home,
                [this] { m_actions.chooseFile(); });
        }
        // Opening a file is blocked by the plain busy flag, whereas the grid button in the project
        // header asks blockingBusy().
        m_home->openButton()->setEnabled(!facts.busy);
        return m_home;
    }

private:
    WorkspaceLayoutActions &m_actions;
    PageEmptyView *m_home = nullptr;
};

} // namespace

// All the factories share one signature so that they fit WorkspacePartFactory; those whose part
// calls no action leave the parameter unnamed. The parts that do take it keep a reference, so the
// actions have to outlive them.
std::unique_ptr<WorkspacePart> makePhotoStandIn(WorkspaceLayoutActions &)
{
    return std::make_unique<PhotoStandIn>();
}

std::unique_ptr<WorkspacePart> makeProjectTreeStandIn(WorkspaceLayoutActions &actions)
{
    return std::make_unique<ProjectTreeStandIn>(actions);
}

std::unique_ptr<WorkspacePart> makeLayerRailStandIn(WorkspaceLayoutActions &)
{
    return std::make_unique<LayerRailStandIn>();
}

std::unique_ptr<WorkspacePart> makeProjectHeaderStandIn(WorkspaceLayoutActions &actions)
{
    return std::make_unique<ProjectHeaderStandIn>(actions);
}

std::unique_ptr<WorkspacePart> makeStandaloneHeaderStandIn(WorkspaceLayoutActions &)
{
    return std::make_unique<StandaloneHeaderStandIn>();
}

std::unique_ptr<WorkspacePart> makeCloudInboxStandIn(WorkspaceLayoutActions &)
{
    return std::make_unique<EmptyStandIn>("viewer-cloud-inbox");
}

std::unique_ptr<WorkspacePart> makeHomeStandIn(WorkspaceLayoutActions &actions)
{
    return std::make_unique<HomeStandIn>(actions);
}

// Takes the parts by value and returns the completed set, so the caller's own copy stays as it was
// unless it was moved in.
WorkspaceLayoutParts withStandIns(WorkspaceLayoutParts parts)
{
    const auto fill = [](WorkspacePartFactory &factory, WorkspacePartFactory standIn) {
        if (!factory) {
            factory = std::move(standIn);
        }
    };
    // A new replaceable part needs its own line here, otherwise its factory stays empty when
    // nobody supplies one.
    fill(parts.photoArea, makePhotoStandIn);
    fill(parts.projectTree, makeProjectTreeStandIn);
    fill(parts.layerRail, makeLayerRailStandIn);
    fill(parts.projectHeader, makeProjectHeaderStandIn);
    fill(parts.standaloneHeader, makeStandaloneHeaderStandIn);
    fill(parts.cloudInbox, makeCloudInboxStandIn);
    fill(parts.home, makeHomeStandIn);
    return parts;
}

} // namespace korvane
