/*
 * Builds the settings dialog and keeps its controls in step with a private copy of the settings.
 * The widgets are made first, in a static builder, because the base class takes them in its
 * options; their signals are connected afterwards. User input reaches the copy through `change`,
 * and `render` then writes the copy and the sign-in state back into the controls. `save` puts the
 * copy into `m_chosen` before accepting, and `done` clears it for every other result.
 */
#include "shell/dialogs/viewer_settings_dialog.h"

#include "cloud/viewer_cloud_gateway.h"
#include "look/viewer_style.h"
#include "shell/dialogs/dialog_glyphs.h"
#include "shell/dialogs/dialog_parts.h"
#include "shell/dialogs/settings_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

constexpr int kBodyWidth = 520;
constexpr qreal kSettingsMaxWidth = 620;
// This is the order shown in the list. Selection goes by value and not by position, so the order
// can change freely, but a value left out here could not be shown as selected.
constexpr ViewerCaptureSort kCaptureSorts[] = { ViewerCaptureSort::packageOrder,
    ViewerCaptureSort::capturedNewestFirst, ViewerCaptureSort::capturedOldestFirst,
    ViewerCaptureSort::nameAscending, ViewerCaptureSort::nameDescending };
constexpr ViewerImageExportFormat kExportFormats[] = { ViewerImageExportFormat::png,
    ViewerImageExportFormat::jpg };

QLabel *note(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setEnabled(false); // the muted text colour
    return label;
}

QCheckBox *switchControl(const QString &key, const QString &text)
{
    auto *control = new QCheckBox(text);
    control->setObjectName(key);
    return control;
}

// A labelled choice.
QWidget *choice(const QString &label, QComboBox *box)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new QLabel(label));
    column->addWidget(box);
    box->setAccessibleName(label);
    return holder;
}

} // namespace

// The widgets needed after building, and the two callbacks from the request. The raw pointers own
// nothing, so deleting this struct frees no widget. `notifications` and `notificationsSignIn` are
// set together or both stay null, and `winterPreview` can be null too, so users of these must
// check.
struct ViewerSettingsDialog::Parts
{
    QWidget *body = nullptr;
    QList<SettingsSection *> sections;
    QPushButton *notifications = nullptr;
    QLabel *notificationsSignIn = nullptr;
    QCheckBox *autoPublish = nullptr;
    QComboBox *refreshInterval = nullptr;
    QPushButton *dataSync = nullptr;
    QComboBox *captureSort = nullptr;
    QCheckBox *compactTree = nullptr;
    QCheckBox *measurementUnits = nullptr;
    QComboBox *exportFormat = nullptr;
    WinterPreviewAction *winterPreview = nullptr;
    QPushButton *reset = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *save = nullptr;
    std::function<void()> showDataSync;
    std::function<void()> showNotificationSettings;
};

// Runs before the dialog object exists, so it is static and connects nothing to the dialog.
// `parent` is only handed to the winter preview lookup; no widget made here gets it as its parent.
std::unique_ptr<ViewerSettingsDialog::Parts> ViewerSettingsDialog::buildParts(
    const ViewerSettingsDialogRequest &request, const ViewerSettingsDialogExtras &extras,
    const QWidget *parent)
{
    auto parts = std::make_unique<Parts>();
    parts->showDataSync = request.showDataSync;
    parts->showNotificationSettings = request.showNotificationSettings;
    const auto add = [&](const QString &id, char16_t icon, const QString &title,
                         const std::optional<QString> &description,
                         const QList<QWidget *> &controls) {
        parts->sections.append(new SettingsSection(id, icon, title, description, controls));
    };

    QList<QWidget *> administration;
    // The preview button lives under the console entry; without the entry it has no place.
    if (extras.winterPreview && extras.adminConsoleEntry) {
        if (std::optional<ViewerWinterPreview> preview = extras.winterPreview(parent)) {
            parts->winterPreview = new WinterPreviewAction(preview);
        }
    }
    // The preview action has to be made before this call, which receives it; it is null when there
    // are no preview controls.
    if (extras.adminConsoleEntry) {
        administration.append(extras.adminConsoleEntry(request.cloudService, parts->winterPreview));
    }
    if (extras.appInvitationEntry) {
        administration.append(extras.appInvitationEntry(request.cloudService));
    }
    // An entry function can return null to show nothing, so nulls are taken out before the section
    // gets the list.
    administration.removeAll(nullptr);
    // Unlike the notification section below, this one is added even when the list is empty.
    add(u"administration"_s, dialogGlyphs::badge, u"Korvane Viewer"_s, std::nullopt,
        administration);

    // Without this callback the whole section is left out and its two pointers stay null, which
    // `connectControls` and `render` test for.
    if (request.showNotificationSettings) {
        parts->notifications = new QPushButton(u"Nastavitve obvestil"_s);
        parts->notifications->setObjectName(u"viewer-settings-notifications"_s);
        parts->notificationsSignIn = note(u"Za urejanje nastavitev se prijavi v Korvane."_s);
        add(u"notifications"_s, dialogGlyphs::notifications, u"Obvestila"_s,
            u"Način prejemanja novosti v deljenih projektih."_s,
            { parts->notifications, parts->notificationsSignIn });
    }

    parts->autoPublish =
        switchControl(u"viewer-settings-auto-publish"_s, u"Samodejno shrani spremembe v Cloud"_s);
    parts->refreshInterval = new QComboBox;
    parts->refreshInterval->setObjectName(u"viewer-settings-refresh-interval"_s);
    // The seconds travel as item data: `connectControls` stores that number and `render` looks it
    // up, while the text is only for display.
    for (const int seconds : ViewerSettings::kCloudRefreshChoices) {
        parts->refreshInterval->addItem(
            u"Vsakih "_s + QString::number(seconds) + u" sekund"_s, seconds);
    }
    parts->dataSync = new QPushButton(u"Podatki, stanje shranjevanja in koš"_s);
    parts->dataSync->setObjectName(u"viewer-settings-data-sync"_s);
    add(u"cloud"_s, dialogGlyphs::cloud, u"Korvane Cloud"_s,
        u"Osnutek se shranjuje na tem računalniku. Cloud potrdi prejem posebej; lokalni izvoz tega ne nadomesti."_s,
        { parts->autoPublish,
            note(
                u"Po kratkem premoru prenese osnutek projekta, odprtega iz Cloud. Lokalni osnutek ostane shranjen tudi brez povezave."_s),
            choice(u"Preverjanje brez sprotnih obvestil"_s, parts->refreshInterval),
            note(
                u"Ob sprotni povezavi se spremembe zaznajo takoj, varnostno preverjanje pa poteka vsako minuto. V ozadju je preverjanje redkejše."_s),
            parts->dataSync });

    parts->captureSort = new QComboBox;
    parts->captureSort->setObjectName(u"viewer-settings-capture-sort"_s);
    // Enum values are stored as `int`, so one lookup in `render` and one handler in
    // `connectControls` serve all three lists.
    for (const ViewerCaptureSort sort : kCaptureSorts) {
        parts->captureSort->addItem(viewerCaptureSortLabel(sort), int(sort));
    }
    parts->compactTree =
        switchControl(u"viewer-settings-compact-tree"_s, u"Kompaktni levi panel"_s);
    add(u"structure"_s, dialogGlyphs::accountTree, u"Projektna struktura"_s, std::nullopt,
        { choice(u"Privzeta razporeditev fotografij"_s, parts->captureSort), parts->compactTree,
            note(u"Prikaže več prostorov in fotografij brez drsenja."_s) });

    parts->measurementUnits =
        switchControl(u"viewer-settings-measurement-units"_s, u"Prikaži merske enote"_s);
    add(u"measurements"_s, dialogGlyphs::straighten, u"Prikaz meritev"_s, std::nullopt,
        { parts->measurementUnits,
            note(
                u"Ob izklopu so na fotografijah, predogledih in izvozih prikazane samo številke, npr. 367,5 namesto 367,5 cm."_s) });

    parts->exportFormat = new QComboBox;
    parts->exportFormat->setObjectName(u"viewer-settings-image-export-format"_s);
    for (const ViewerImageExportFormat format : kExportFormats) {
        parts->exportFormat->addItem(viewerImageExportFormatLabel(format), int(format));
    }
    add(u"export"_s, dialogGlyphs::share, u"Izvoz slik"_s,
        u"Izbrani format se uporabi pri kliku na ikono za izvoz in pri izvozu trenutnega približanega pogleda."_s,
        { choice(u"Privzeti format fotografije"_s, parts->exportFormat) });

    parts->body = new QWidget;
    // With a fixed width, opening or closing a section can change only the height of the body.
    parts->body->setFixedWidth(kBodyWidth);
    auto *column = new QVBoxLayout(parts->body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (SettingsSection *section : parts->sections) {
        column->addWidget(section);
    }
    // The stretch takes any spare height at the bottom, so the sections stay together at the top.
    column->addStretch(1);

    parts->reset = new QPushButton(u"Ponastavi"_s);
    parts->reset->setObjectName(u"viewer-settings-reset"_s);
    setViewerButtonKind(parts->reset, ViewerButtonKind::text);
    parts->cancel = new QPushButton(u"Prekliči"_s);
    parts->save = new QPushButton(u"Shrani"_s);
    parts->save->setObjectName(u"viewer-settings-save"_s);
    // The default button answers Enter in a `QDialog`, unless another auto-default button has the
    // focus.
    parts->save->setDefault(true);
    setViewerButtonKind(parts->save, ViewerButtonKind::filled);
    return parts;
}

ViewerModalDialog::Options ViewerSettingsDialog::optionsFor(const Parts &parts)
{
    Options options;
    options.title = u"Nastavitve"_s;
    options.subtitle = u"Prikaz in delovanje aplikacije na tem računalniku"_s;
    options.icon = dialogGlyphs::settings;
    options.body = parts.body;
    options.actions = { parts.reset, parts.cancel, parts.save };
    options.maxWidth = kSettingsMaxWidth;
    return options;
}

// Builds the widgets and then delegates, because the base class needs options that point at them
// before any member of this class exists.
ViewerSettingsDialog::ViewerSettingsDialog(const ViewerSettingsDialogRequest &request,
    const ViewerSettingsDialogExtras &extras, QWidget *parent)
    : ViewerSettingsDialog(request, extras, buildParts(request, extras, parent), parent)
{
}

// The base class is initialized before the members, so `optionsFor` reads `*parts` before
// `m_parts` takes it over. The extras were already used by `buildParts` and need no name here.
ViewerSettingsDialog::ViewerSettingsDialog(const ViewerSettingsDialogRequest &request,
    const ViewerSettingsDialogExtras &, std::unique_ptr<Parts> parts, QWidget *parent)
    : ViewerModalDialog(optionsFor(*parts), parent)
    , m_settings(request.settings)
    , m_parts(std::move(parts))
{
    setObjectName(u"viewer-settings-dialog"_s);
    refitOnBodyChange(this, m_parts->body);
    connectControls();
    // This also does the first `render`, so it must come after the settings and the parts are in
    // place.
    setCloudService(request.cloudService);
}

// Covers a dialog destroyed without passing through `done`. Qt itself would drop the connection
// only in the `QObject` destructor, after `m_parts` is gone, and a sign-in change in between would
// render into freed parts. Disconnecting twice does no harm.
ViewerSettingsDialog::~ViewerSettingsDialog()
{
    disconnect(m_signInListener);
}

void ViewerSettingsDialog::connectControls()
{
    Parts &parts = *m_parts;
    // `clicked` here and `activated` below fire on user input, not when `render` sets a value, so
    // writing the state back cannot start a loop.
    connect(parts.autoPublish, &QCheckBox::clicked, this, [this](bool on) {
        if (isSignedIn()) {
            change({ .autoPublishCloudEdits = on });
        } else {
            // The click has already flipped the box. Nothing is stored without a sign-in, so
            // rendering puts the box back to off.
            render();
        }
    });
    const auto onChoice = [this](QComboBox *box, auto apply) {
        connect(box, &QComboBox::activated, this, [this, box, apply](int index) {
            const QVariant value = box->itemData(index);
            if (value.isValid()) { // a choice without a value is ignored
                apply(value.toInt());
            }
            // When the entry had no value, this returns the list to the stored choice. After a
            // valid one it only repeats the render that `change` has done.
            render();
        });
    };
    onChoice(
        parts.refreshInterval, [this](int seconds) { change({ .cloudRefreshSeconds = seconds }); });
    onChoice(parts.captureSort,
        [this](int sort) { change({ .captureSort = ViewerCaptureSort(sort) }); });
    onChoice(parts.exportFormat,
        [this](int format) { change({ .imageExportFormat = ViewerImageExportFormat(format) }); });
    connect(parts.compactTree, &QCheckBox::clicked, this,
        [this](bool on) { change({ .compactProjectTree = on }); });
    connect(parts.measurementUnits, &QCheckBox::clicked, this,
        [this](bool on) { change({ .showMeasurementUnits = on }); });
    // The button is there even without a callback; a click then does nothing.
    connect(parts.dataSync, &QPushButton::clicked, this, [this] {
        if (m_parts->showDataSync) {
            m_parts->showDataSync();
        }
    });
    if (parts.notifications) {
        connect(parts.notifications, &QPushButton::clicked, this, [this] {
            if (m_parts->showNotificationSettings) {
                m_parts->showNotificationSettings();
            }
        });
    }
    connect(parts.reset, &QPushButton::clicked, this, [this] { reset(); });
    connect(parts.cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(parts.save, &QPushButton::clicked, this, [this] { save(); });
}

// Can be called again while the dialog is open. The old listener goes first, so only the current
// service can trigger a render. Null is allowed and counts as signed out, and the controls are
// still redrawn.
void ViewerSettingsDialog::setCloudService(ViewerCloudGateway *cloud)
{
    disconnect(m_signInListener);
    m_cloud = cloud;
    if (cloud) {
        m_signInListener =
            connect(cloud, &ViewerCloudGateway::signInChanged, this, [this] { render(); });
    }
    render();
}

QList<SettingsSection *> ViewerSettingsDialog::sections() const
{
    return m_parts->sections;
}

// Takes an id given in `buildParts`, such as `cloud`. Returns null for an unknown id, and for
// `notifications` when that section was left out.
SettingsSection *ViewerSettingsDialog::section(const QString &id) const
{
    for (SettingsSection *section : m_parts->sections) {
        if (section->id() == id) {
            return section;
        }
    }
    return nullptr;
}

// `m_cloud` is a `QPointer`, so a deleted service reads as null here. A disposed one counts as
// signed out and is not asked for its account.
bool ViewerSettingsDialog::isSignedIn() const
{
    return m_cloud && !m_cloud->isDisposed() && m_cloud->account().has_value();
}

// Callers name only the field that changed, and each call starts from the current copy, so edits
// add up. Nothing leaves the dialog here.
void ViewerSettingsDialog::change(const ViewerSettingsChanges &changes)
{
    m_settings = m_settings.copyWith(changes);
    render();
}

void ViewerSettingsDialog::reset()
{
    // Automatic publishing does not simply follow the defaults. Signed in, it becomes on. Signed
    // out, it keeps its stored value, because the switch then shows off whatever is stored: with a
    // stored `true` the user sees off, the reset keeps `true`, and the switch turns on after a
    // sign-in.
    const bool autoPublish = isSignedIn() ? true : m_settings.autoPublishCloudEdits;
    m_settings = ViewerSettings{};
    m_settings.autoPublishCloudEdits = autoPublish;
    render();
}

void ViewerSettingsDialog::save()
{
    // Has to be set before `accept`, which ends in `done` and emits `finished`; listeners read
    // `chosen()` at that point.
    m_chosen = m_settings;
    accept();
}

void ViewerSettingsDialog::done(int result)
{
    // Closing ends the sign-in subscription; closing without saving discards the copy.
    disconnect(m_signInListener);
    // Comes before the base call for the same reason: a listener must not see a choice that was
    // not saved.
    if (result != Accepted) {
        m_chosen.reset();
    }
    ViewerModalDialog::done(result);
}

void ViewerSettingsDialog::render()
{
    Parts &parts = *m_parts;
    const bool signedIn = isSignedIn();
    if (parts.notifications) {
        // There are three cases. Without a service the button is enabled and the hint hidden; with
        // a service but no sign-in the button is disabled and the hint shown; signed in, the
        // button is enabled and the hint hidden.
        parts.notifications->setEnabled(!m_cloud || signedIn);
        parts.notificationsSignIn->setVisible(m_cloud && !signedIn);
    }
    parts.autoPublish->setEnabled(signedIn);
    // Shown as off while signed out, although the copy keeps its value, so the user's choice
    // reappears on sign-in.
    parts.autoPublish->setChecked(signedIn && m_settings.autoPublishCloudEdits);
    const auto select = [](QComboBox *box, int value) {
        // `findData` gives -1 for a value that has no entry, and index -1 leaves the list without
        // a selection. The copy keeps that value until the user picks another.
        box->setCurrentIndex(box->findData(value));
    };
    select(parts.refreshInterval, m_settings.cloudRefreshSeconds);
    select(parts.captureSort, int(m_settings.captureSort));
    select(parts.exportFormat, int(m_settings.imageExportFormat));
    parts.compactTree->setChecked(m_settings.compactProjectTree);
    parts.measurementUnits->setChecked(m_settings.showMeasurementUnits);
    if (parts.winterPreview) {
        parts.winterPreview->render();
    }
}

} // namespace korvane
