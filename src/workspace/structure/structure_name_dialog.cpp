/*
 * Builds a modal dialog around a single line edit. The public constructor first prepares the
 * options with an empty body and two buttons for the base class, then fills that body and connects
 * the signals. The static functions supply the texts, keys and length limits for folders and
 * floors, and text() gives the field's content unchanged.
 */
#include "workspace/structure/structure_name_dialog.h"

#include "look/theme_data.h"
#include "look/viewer_style.h"
#include "look/viewer_theme_scope.h"
#include "shell/dialogs/dialog_parts.h"
#include "workspace/structure/structure_glyphs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kMaxWidth = 440;

} // namespace

StructureNameDialog::Fields StructureNameDialog::folderName(const QString &title)
{
    return { title, u"Ime mape"_s, u"viewer-folder-name"_s, u"Shrani"_s,
        u"viewer-folder-name-confirm"_s, 80, structureGlyphs::folder };
}

StructureNameDialog::Fields StructureNameDialog::floorName(const QString &initialValue)
{
    // An empty initial value means a new floor, so the title asks for a new one; otherwise it
    // speaks of renaming.
    return { initialValue.isEmpty() ? u"Nova etaža"_s : u"Preimenuj etažo"_s, u"Ime etaže"_s,
        u"floor-level-name"_s, u"Potrdi"_s, u"floor-level-name-confirm"_s, 60,
        structureGlyphs::layers };
}

StructureNameDialog::StructureNameDialog(Options options, QWidget *parent)
    : ViewerModalDialog(std::move(options), parent)
{
}

StructureNameDialog::StructureNameDialog(
    const Fields &fields, const QString &initialValue, QWidget *parent)
    : StructureNameDialog(
        [&] {
            Options options;
            options.title = fields.title;
            options.icon = fields.icon;
            options.maxWidth = kMaxWidth;
            options.body = new QWidget;
            auto *cancel = new QPushButton(u"Prekliči"_s);
            setViewerButtonKind(cancel, ViewerButtonKind::text);
            // Buttons in a QDialog are auto-default, so Enter could press one of them. With both
            // switched off, Enter in the field confirms only through returnPressed.
            cancel->setAutoDefault(false);
            auto *confirm = new QPushButton(fields.confirmText);
            confirm->setObjectName(fields.confirmKey);
            setViewerButtonKind(confirm, ViewerButtonKind::filled);
            confirm->setAutoDefault(false);
            options.actions = { cancel, confirm };
            return options;
        }(),
        parent)
{
    setObjectName(fields.fieldKey + u"-dialog"_s);
    auto *form = new QVBoxLayout(options().body);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(8);
    auto *label = new QLabel(fields.label);
    form->addWidget(label);
    m_field = new QLineEdit(initialValue);
    m_field->setObjectName(fields.fieldKey);
    // This also cuts the initial text: a folder name of 90 characters opens with its first 80.
    m_field->setMaxLength(fields.maxLength);
    m_field->setAccessibleName(fields.label);
    label->setBuddy(m_field);
    const QColor iconColor = themeOf(parent).colorScheme.onSurfaceVariant;
    m_field->addAction(glyphIcon(fields.icon, iconColor), QLineEdit::LeadingPosition);
    form->addWidget(m_field);

    // The casts rely on the order given to options.actions above: cancel first, confirm second.
    auto *cancel = static_cast<QPushButton *>(options().actions[0]);
    auto *confirm = static_cast<QPushButton *>(options().actions[1]);
    confirm->setIcon(glyphIcon(structureGlyphs::check, themeOf(parent).colorScheme.onPrimary));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_field, &QLineEdit::returnPressed, this, &QDialog::accept);
    // Focus is set from the event loop, after construction; the field as context drops the call if
    // it is destroyed first.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(); });
}

QString StructureNameDialog::text() const
{
    return m_field->text();
}

} // namespace korvane
