/*
 * Shows the floor levels as rows of buttons and turns each click into a change of the working
 * list, after which the rows and the error text are built anew from it. Adding and renaming first
 * ask for a name through a replaceable question function and continue in a callback once it is
 * answered; moving and removing act at once. The row buttons remember positions, so a change of
 * the list must be followed by showList(). Nothing is stored from here: accepting only lets the
 * caller read the renumbered list.
 */
#include "workspace/structure/floor_level_manager_dialog.h"

#include "base/text.h"
#include "look/theme_data.h"
#include "look/viewer_style.h"
#include "look/viewer_theme_scope.h"
#include "shell/dialogs/dialog_parts.h"
#include "workspace/structure/structure_glyphs.h"
#include "workspace/structure/structure_name_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// The frame's width and the body's least size; a long list scrolls.
constexpr qreal kManagerMaxWidth = 568;
constexpr int kManagerBodyWidth = 520;
constexpr int kManagerBodyHeight = 320;

// The button shows only a glyph, so the tooltip also serves as its name for screen readers.
QToolButton *rowButton(char16_t glyph, const QString &tooltip, const QColor &color)
{
    auto *button = new QToolButton;
    button->setIcon(glyphIcon(glyph, color, 20));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus); // reached with Tab like the dialog's buttons
    return button;
}

} // namespace

// Lets the public constructor delegate with finished options; the list stays empty until that
// constructor assigns the real one.
FloorLevelManagerDialog::FloorLevelManagerDialog(Options options, QWidget *parent)
    : ViewerModalDialog(std::move(options), parent)
    , m_list({}, {})
{
}

FloorLevelManagerDialog::FloorLevelManagerDialog(const QList<KorvaneFloorLevel> &levels,
    const QSet<QString> &usedIds, QWidget *parent, FloorLevelList::Clock clock)
    : FloorLevelManagerDialog(
        [] {
            Options options;
            options.title = u"Etaže projekta"_s;
            options.icon = structureGlyphs::layers;
            options.maxWidth = kManagerMaxWidth;
            options.body = new QWidget;
            auto *cancel = new QPushButton(u"Prekliči"_s);
            setViewerButtonKind(cancel, ViewerButtonKind::text);
            // Without this, Qt may let Enter in the dialog press the button.
            cancel->setAutoDefault(false);
            auto *save = new QPushButton(u"Shrani v Cloud"_s);
            save->setObjectName(u"floor-level-save"_s);
            setViewerButtonKind(save, ViewerButtonKind::filled);
            save->setAutoDefault(false);
            options.actions = { cancel, save };
            return options;
        }(),
        parent)
{
    // A delegating constructor cannot initialise members itself, so the list is assigned here, and
    // it must be in place before showList() runs at the end.
    m_list = FloorLevelList(levels, usedIds, std::move(clock));
    setObjectName(u"floor-level-manager"_s);
    const ThemeData &theme = themeOf(parent);
    QWidget *body = this->options().body;
    body->setMinimumSize(kManagerBodyWidth, kManagerBodyHeight);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *intro = new QLabel(u"Etaže so skupne Viewerju in mobilni aplikaciji. Etaže z vsebino ni "
                             "mogoče izbrisati."_s);
    intro->setWordWrap(true);
    column->addWidget(intro);
    m_error = new QLabel;
    m_error->setObjectName(u"floor-level-error"_s);
    m_error->setWordWrap(true);
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, theme.colorScheme.error);
    m_error->setPalette(errorPalette);
    column->addWidget(m_error);
    // The rows get a layout of their own, so showList() can empty it without touching the
    // introduction, the error label or the add button.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(4);
    column->addLayout(m_rows);
    auto *addButton = new QPushButton(u"Dodaj etažo"_s);
    addButton->setObjectName(u"floor-level-add"_s);
    addButton->setIcon(glyphIcon(structureGlyphs::add, theme.colorScheme.primary));
    setViewerButtonKind(addButton, ViewerButtonKind::outlined);
    addButton->setAutoDefault(false);
    connect(addButton, &QPushButton::clicked, this, [this] { add(); });
    auto *addRow = new QHBoxLayout;
    addRow->addWidget(addButton);
    addRow->addStretch();
    column->addLayout(addRow);
    column->addStretch();

    // The positions follow the order in which the options listed the actions: cancel first, save
    // second.
    auto *cancel = static_cast<QPushButton *>(this->options().actions[0]);
    auto *save = static_cast<QPushButton *>(this->options().actions[1]);
    save->setIcon(glyphIcon(structureGlyphs::cloudUpload, theme.colorScheme.onPrimary));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);

    // The standard question opens a name dialog without blocking and answers from its finished
    // signal, while the dialog can still be read. A cancelled dialog and an accepted but blank
    // name both answer with none.
    m_askName = [this](const QString &initialValue,
                    std::function<void(std::optional<QString>)> answered) {
        auto *dialog = new StructureNameDialog(
            StructureNameDialog::floorName(initialValue), initialValue, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::finished, dialog, [dialog, answered](int result) {
            const QString name = trimmedText(dialog->text());
            answered(result == QDialog::Accepted && !name.isEmpty() ? std::optional(name)
                                                                    : std::nullopt);
        });
        dialog->open();
    };
    showList();
}

// Runs `named` only with a trimmed name that is not blank. Both are ensured again here because
// setAskName() may install a function that does neither.
void FloorLevelManagerDialog::askName(
    const QString &initialValue, std::function<void(QString)> named)
{
    QPointer<FloorLevelManagerDialog> self(this);
    m_askName(initialValue, [self, named](const std::optional<QString> &name) {
        // Nothing happens once the manager itself has gone.
        if (self && name && !trimmedText(*name).isEmpty()) {
            named(trimmedText(*name));
        }
    });
}

void FloorLevelManagerDialog::add()
{
    // A full list is refused before asking, so the user does not type a name in vain; with 40
    // levels the limit text appears instead.
    if (!m_list.canAdd()) {
        showList();
        return;
    }
    askName(QString(), [this](const QString &name) {
        // The result is not needed: a taken name leaves its text in the list, and showList()
        // displays it.
        m_list.add(name);
        showList();
    });
}

void FloorLevelManagerDialog::rename(const QString &levelId)
{
    QString current;
    for (const KorvaneFloorLevel &level : m_list.levels()) {
        if (level.id == levelId) {
            current = level.name;
        }
    }
    // The id is kept instead of the position, because the answer comes later and an id still finds
    // the level after a reorder.
    askName(current, [this, levelId](const QString &name) {
        m_list.rename(levelId, name);
        showList();
    });
}

void FloorLevelManagerDialog::move(qsizetype index, int step)
{
    m_list.move(index, step);
    showList();
}

void FloorLevelManagerDialog::remove(qsizetype index)
{
    // The list itself refuses a level that captures use, so a direct call cannot delete one
    // either, although no button is pressed.
    m_list.remove(index);
    showList();
}

void FloorLevelManagerDialog::showList()
{
    m_error->setText(m_list.error().value_or(QString()));
    m_error->setVisible(m_list.error().has_value());
    // A button pressed inside a row may be what asked for this, so old rows go later.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Once out of the layout, the row would stay visible at its old place until the event
            // loop deletes it.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() passes ownership of the item to the caller, and deleting the item does not
        // delete its widget.
        delete item;
    }
    if (m_list.levels().isEmpty()) {
        auto *empty = new QLabel(u"Projekt še nima etaž."_s);
        empty->setObjectName(u"floor-level-empty"_s);
        m_rows->addWidget(empty);
    }
    for (qsizetype index = 0; index < m_list.levels().size(); ++index) {
        m_rows->addWidget(rowOf(m_list.levels()[index], index));
    }
}

QWidget *FloorLevelManagerDialog::rowOf(const KorvaneFloorLevel &level, qsizetype index)
{
    const ThemeData &theme = themeOf(this);
    const QColor iconColor = theme.colorScheme.onSurfaceVariant;
    auto *row = new QFrame;
    row->setObjectName(u"floor-level-"_s + level.id);
    setViewerCard(row);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 6, 6);
    line->setSpacing(10);
    auto *icon = new QLabel;
    icon->setPixmap(
        glyphIcon(structureGlyphs::layers, theme.colorScheme.primary, 22).pixmap(22, 22));
    line->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *title = new QLabel(level.name);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    texts->addWidget(title);
    const bool used = m_list.isUsed(level);
    if (used) {
        auto *subtitle = new QLabel(u"Vsebuje zajeme"_s);
        QPalette palette = subtitle->palette();
        palette.setColor(QPalette::WindowText, iconColor);
        subtitle->setPalette(palette);
        texts->addWidget(subtitle);
    }
    // The stretch gives the texts the spare width and pushes the buttons to the far edge.
    line->addLayout(texts, 1);

    const qsizetype count = m_list.levels().size();
    auto *up = rowButton(structureGlyphs::arrowUp, u"Premakni navzgor"_s, iconColor);
    up->setEnabled(index > 0);
    connect(up, &QToolButton::clicked, this, [this, index] { move(index, -1); });
    auto *down = rowButton(structureGlyphs::arrowDown, u"Premakni navzdol"_s, iconColor);
    // With three rows, index 2 tests 3 < 3, so the last row cannot move down.
    down->setEnabled(index + 1 < count);
    connect(down, &QToolButton::clicked, this, [this, index] { move(index, 1); });
    auto *renameButton = rowButton(structureGlyphs::edit, u"Preimenuj"_s, iconColor);
    // Copies the id, since `level` refers to a list entry that later changes may move or remove.
    connect(renameButton, &QToolButton::clicked, this, [this, id = level.id] { rename(id); });
    auto *removeButton = rowButton(structureGlyphs::deleteForever,
        used ? u"Etaža vsebuje zajeme"_s : u"Izbriši etažo"_s, theme.colorScheme.error);
    removeButton->setEnabled(!used);
    connect(removeButton, &QToolButton::clicked, this, [this, index] { remove(index); });
    for (QToolButton *button : { up, down, renameButton, removeButton }) {
        line->addWidget(button);
    }
    return row;
}

} // namespace korvane
