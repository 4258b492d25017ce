/*
 * Tests the control that sets when a team member's access ends, and the calendar dialog that can
 * supply its day. The control gets its picker and its clock from outside, so most tests click its
 * buttons, let a scripted picker answer or cancel, and read the recorded requests and changes. A
 * picked local day comes back as the last microsecond of that day in UTC, which is why the time
 * zone is fixed along with the clock. The calendar dialog has its own test, and a gallery test
 * saves pictures of both in light and dark.
 */
#include "base/instant.h"
#include "local_zone.h"
#include "look/viewer_theme_scope.h"
#include "support/gallery.h"
#include "teams/screens/calendar_date_picker.h"
#include "teams/screens/date_picker.h"
#include "teams/screens/viewer_team_access_end_date.h"
#include "teams/viewer_team_presentation.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace korvane::viewer_team_access_end_date_test {

using korvane::testing::LocalZone;
using korvane::testing::saveGallery;

// Keeps every request and answers with the scripted day, or cancels without one.
class ScriptedDatePicker : public DatePicker
{
public:
    // Answers before returning, so after a click the resulting change can be checked at once
    // without running an event loop.
    void pickDate(QWidget *parent, const DatePickerRequest &request,
        std::function<void(QDate)> picked) override
    {
        Q_UNUSED(parent);
        requests.push_back(request);
        // Kept even after an answer or a cancel, so that a test can call it later, when the
        // control may already be gone.
        last = std::move(picked);
        // A default QDate is invalid, so a test that sets no answer gets a cancelled picker.
        if (answer.isValid()) {
            last(answer);
        }
    }

    QDate answer;
    std::vector<DatePickerRequest> requests;
    std::function<void(QDate)> last;
};

// The control under Europe/Ljubljana on 10 March 2026 at noon, with every change kept.
struct EndDateMachine
{
    // The change callback captures this and the control is handed the picker member, so a machine
    // has to stay where it was built.
    explicit EndDateMachine(std::optional<Instant> value = std::nullopt, bool enabled = true)
        : control(std::make_unique<ViewerTeamAccessEndDate>(
            ViewerTeamAccessEndDateOptions{ .value = value,
                .enabled = enabled,
                .onChanged = [this](std::optional<Instant> end) { changes.push_back(end); },
                .label = QStringLiteral("Veljavnost ogleda"),
                .now = [] { return *parseStrictIso8601(QStringLiteral("2026-03-10T11:00:00Z")); } },
            picker))
    {
    }

    // Members are built in this order and destroyed in reverse: the zone is in force and the
    // picker exists before the control is made, and the control goes first. Moving control up
    // would break that.
    LocalZone zone{ "Europe/Ljubljana" };
    ScriptedDatePicker picker;
    std::vector<std::optional<Instant>> changes;
    std::unique_ptr<ViewerTeamAccessEndDate> control;
};

// The parse result is dereferenced unchecked, so the text must be a valid timestamp.
Instant utc(const char *text)
{
    return *parseStrictIso8601(QString::fromLatin1(text));
}

TEST(ViewerTeamAccessEndDate, WithoutAValueOffersTheNextThirtyDaysAndHandsOverTheDaysEnd)
{
    EndDateMachine machine;
    EXPECT_EQ(machine.control->dateButton()->text(), QStringLiteral("Brez omejitve"));
    // The control is never shown, so isVisible() would be false either way; isHidden() tells
    // whether the button itself was hidden.
    EXPECT_TRUE(machine.control->removeButton()->isHidden());

    machine.picker.answer = QDate(2026, 3, 14);
    machine.control->dateButton()->click();
    ASSERT_EQ(machine.picker.requests.size(), 1u);
    const DatePickerRequest &request = machine.picker.requests.front();
    // The range runs from today to the last day of the tenth year ahead, 2026 + 10 = 2036. The
    // suggestion is 30 days on: 10 March plus 30 is 9 April.
    EXPECT_EQ(request.first, QDate(2026, 3, 10));
    EXPECT_EQ(request.last, QDate(2036, 12, 31));
    EXPECT_EQ(request.initial, QDate(2026, 4, 9));
    EXPECT_EQ(request.helpText, QStringLiteral("Veljavnost ogleda"));
    ASSERT_EQ(machine.changes.size(), 1u);
    ASSERT_TRUE(machine.changes.front().has_value());
    // The whole picked day stays usable: 14 March ends at 23:59:59.999999 local time, which is
    // 22:59:59.999999Z at UTC+1.
    EXPECT_EQ(
        formatIso8601Utc(*machine.changes.front()), QStringLiteral("2026-03-14T22:59:59.999999Z"));
    EXPECT_EQ(viewerTeamDate(*machine.changes.front()), QStringLiteral("14. 3. 2026 23:59"));
}

TEST(ViewerTeamAccessEndDate, PicksFromTheValueUnlessItHasPassed)
{
    struct Case
    {
        const char *value;
        QDate initial;
    };
    // In turn: a future end opens on its own local day (21:59Z is 23:59 in summer time); an end
    // later today has not passed and keeps today; yesterday's has passed and falls back to 30 days
    // ahead; one beyond the range is pulled back to its last day.
    const std::vector<Case> cases{
        { "2026-05-20T21:59:59.999999Z", QDate(2026, 5, 20) },
        { "2026-03-10T22:59:59.999999Z", QDate(2026, 3, 10) },
        { "2026-03-09T22:59:59.999999Z", QDate(2026, 4, 9) },
        { "2040-01-01T10:00:00Z", QDate(2036, 12, 31) },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.value);
        EndDateMachine machine(utc(row.value));
        machine.control->dateButton()->click();
        ASSERT_EQ(machine.picker.requests.size(), 1u);
        EXPECT_EQ(machine.picker.requests.front().initial, row.initial);
        EXPECT_EQ(machine.picker.requests.front().first, QDate(2026, 3, 10));
        // The picker has no answer here, so opening it and cancelling must not report a change.
        EXPECT_TRUE(machine.changes.empty()) << "cancelled";
    }
}

TEST(ViewerTeamAccessEndDate, RemovesTheDateOnlyWhileEnabled)
{
    EndDateMachine enabled(utc("2026-05-20T21:59:59.999999Z"));
    EXPECT_EQ(enabled.control->dateButton()->text(), QStringLiteral("20. 5. 2026 23:59"));
    EXPECT_FALSE(enabled.control->removeButton()->isHidden());
    enabled.control->removeButton()->click();
    ASSERT_EQ(enabled.changes.size(), 1u);
    // Removal is reported as one change holding no value, which differs from reporting nothing.
    EXPECT_FALSE(enabled.changes.front().has_value());

    EndDateMachine disabled(utc("2026-05-20T21:59:59.999999Z"), false);
    EXPECT_EQ(disabled.control->dateButton()->text(), QStringLiteral("20. 5. 2026 23:59"));
    // An answer is ready, so if the disabled button did open the picker, a change would be
    // recorded too.
    disabled.picker.answer = QDate(2026, 3, 14);
    disabled.control->dateButton()->click();
    disabled.control->removeButton()->click();
    EXPECT_TRUE(disabled.picker.requests.empty());
    EXPECT_TRUE(disabled.changes.empty());

    // Enabling and clearing work on the existing control: the text and the remove button follow
    // without rebuilding it.
    disabled.control->setControlEnabled(true);
    disabled.control->setValue(std::nullopt);
    EXPECT_EQ(disabled.control->dateButton()->text(), QStringLiteral("Brez omejitve"));
    EXPECT_TRUE(disabled.control->removeButton()->isHidden());
}

TEST(ViewerTeamAccessEndDate, ADayPickedAfterTheControlWentChangesNothing)
{
    EndDateMachine machine;
    machine.control->dateButton()->click();
    ASSERT_TRUE(machine.picker.last);
    // Destroys the control while its request is still open. The machine and its changes list live
    // on, so a change that got through would be seen below.
    machine.control.reset();
    machine.picker.last(QDate(2026, 3, 14));
    EXPECT_TRUE(machine.changes.empty());
}

TEST(CalendarDatePicker, OffersTheRequestedDaysInSlovenianAndAnswersOnlyWhenAccepted)
{
    QWidget parent;
    CalendarDatePicker picker;
    const DatePickerRequest request{ .first = QDate(2026, 3, 10),
        .last = QDate(2036, 12, 31),
        .initial = QDate(2026, 4, 9),
        .helpText = QStringLiteral("Konec dostopa do projektov") };
    std::vector<QDate> picked;
    // The cancelled round comes first; the single date expected at the end therefore proves that
    // rejecting passes nothing on.
    for (const bool accept : { false, true }) {
        picker.pickDate(&parent, request, [&picked](QDate day) { picked.push_back(day); });
        // pickDate returns while the dialog is still open, and the dialog is reachable as a child
        // of the given parent.
        auto *dialog = parent.findChild<QDialog *>();
        ASSERT_NE(dialog, nullptr);
        auto *calendar = dialog->findChild<QCalendarWidget *>();
        ASSERT_NE(calendar, nullptr);
        EXPECT_EQ(calendar->minimumDate(), request.first);
        EXPECT_EQ(calendar->maximumDate(), request.last);
        EXPECT_EQ(calendar->selectedDate(), request.initial);
        EXPECT_EQ(calendar->locale().language(), QLocale::Slovenian);
        // 1 March lies before the minimum, so the selection is held at 10 March.
        calendar->setSelectedDate(QDate(2026, 3, 1));
        EXPECT_EQ(calendar->selectedDate(), request.first) << "never before the first day";
        calendar->setSelectedDate(QDate(2026, 6, 1));
        if (accept) {
            dialog->accept();
        } else {
            dialog->reject();
        }
        // Removed before the next round, otherwise findChild could return the old dialog instead
        // of the new one.
        delete dialog;
    }
    EXPECT_EQ(picked, std::vector<QDate>{ QDate(2026, 6, 1) });
}

TEST(ViewerTeamAccessEndDate, Gallery)
{
    const LocalZone zone("Europe/Ljubljana");
    // Both pickers are declared outside the loop so that they outlive the controls, which are
    // destroyed with each round's sheet.
    ScriptedDatePicker scripted;
    CalendarDatePicker calendar;
    // A fixed clock keeps the pictures the same on whatever day the test runs.
    const auto now = [] { return utc("2026-03-10T11:00:00Z"); };
    for (const Brightness brightness : { Brightness::light, Brightness::dark }) {
        QWidget sheet;
        sheet.setAutoFillBackground(true);
        sheet.resize(420, 420);
        auto *column = new QVBoxLayout(&sheet);
        column->addWidget(new ViewerTeamAccessEndDate(
            { .label = QStringLiteral("Konec dostopa do projektov"), .now = now }, scripted));
        column->addWidget(
            new ViewerTeamAccessEndDate({ .value = utc("2026-05-20T21:59:59.999999Z"),
                                            .label = QStringLiteral("Veljavnost ogleda"),
                                            .now = now },
                scripted));
        // This one gets the real calendar picker, because it is enabled after the first picture
        // and clicked to open the dialog for the second.
        auto *disabled =
            new ViewerTeamAccessEndDate({ .value = utc("2026-05-20T21:59:59.999999Z"),
                                            .enabled = false,
                                            .label = QStringLiteral("Veljavnost ogleda"),
                                            .now = now },
                calendar);
        column->addWidget(disabled);
        column->addStretch();
        setThemeBrightness(&sheet, brightness);
        const QString suffix = brightness == Brightness::light ? u"light"_qs : u"dark"_qs;
        saveGallery(sheet, QStringLiteral("access-end-date-") + suffix, QStringLiteral("teams"));

        disabled->setControlEnabled(true);
        disabled->dateButton()->click();
        auto *dialog = sheet.findChild<QDialog *>();
        ASSERT_NE(dialog, nullptr);
        // The dialog did not exist when the sheet got its brightness, so it is set here before the
        // picture is taken.
        setThemeBrightness(dialog, brightness);
        saveGallery(
            *dialog, QStringLiteral("access-end-date-picker-") + suffix, QStringLiteral("teams"));
        delete dialog;
    }
}

} // namespace korvane::viewer_team_access_end_date_test
