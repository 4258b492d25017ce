/*
 * Reads capture locations from JSON text and compares the outcome with an exact message, label or
 * written form. The refusals go through messageOf, so both the limits and the wording are fixed
 * here. A location built in memory skips fromJson and has to be checked with validate.
 */
#include "model/korvane_capture_location.h"

#include "record_test_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvane;
using namespace korvane::testing;

// Both ends of a range are allowed: latitude 90 and longitude -180 pass, 90.0000001 does not. With
// latitude 100 and longitude 200 both wrong, the latitude message must come first. Accuracy may be
// 0 but not negative, while altitude may be below zero.
TEST(KorvaneCaptureLocation, ChecksEachCoordinateInOrder)
{
    const struct
    {
        const char *text;
        const char *message;
    } cases[] = {
        { R"({"latitude":90,"longitude":-180,"capturedAt":"2024-05-01T08:00:00Z"})", nullptr },
        { R"({"latitude":90.0000001,"longitude":0,"capturedAt":"2024-05-01T08:00:00Z"})",
            "Capture latitude is invalid." },
        { R"({"latitude":100,"longitude":200,"capturedAt":"2024-05-01T08:00:00Z"})",
            "Capture latitude is invalid." },
        { R"({"latitude":0,"longitude":180.5,"capturedAt":"2024-05-01T08:00:00Z"})",
            "Capture longitude is invalid." },
        { R"({"latitude":0,"longitude":0,"horizontalAccuracyMeters":0,"capturedAt":"2024-05-01T08:00:00Z"})",
            nullptr },
        { R"({"latitude":0,"longitude":0,"horizontalAccuracyMeters":-0.1,"capturedAt":"2024-05-01T08:00:00Z"})",
            "Capture location accuracy is invalid." },
        { R"({"latitude":0,"longitude":0,"altitudeMeters":-12.5,"capturedAt":"2024-05-01T08:00:00Z"})",
            nullptr },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(messageOf([&] { KorvaneCaptureLocation::fromJson(json(testCase.text)); }),
            testCase.message ? testCase.message : "(no failure)");
    }
    // JSON has no way to write infinity, so this value is set directly in the struct.
    const KorvaneCaptureLocation high{ 0, 0, std::nullopt, INFINITY, {} };
    EXPECT_EQ(messageOf([&] { high.validate(); }), "Capture altitude is invalid.");
    EXPECT_TRUE(failureOf(
        [] { KorvaneCaptureLocation::fromJson(json(R"({"latitude":"46","longitude":14})")); }));
}

TEST(KorvaneCaptureLocation, LabelsRoundSixDecimals)
{
    // The seventh decimal rounds up, 46.0569466 to 46.056947, and 14.5 is padded to six places.
    EXPECT_EQ(KorvaneCaptureLocation({ 46.0569466, 14.5, {}, {}, {} }).coordinateLabel(),
        QStringLiteral("46.056947, 14.500000"));
    EXPECT_EQ(KorvaneCaptureLocation({ -33.8688, -151.2093, {}, {}, {} }).coordinateLabel(),
        QStringLiteral("-33.868800, -151.209300"));
}

TEST(KorvaneCaptureLocation, WritesOptionalValuesOnlyWhenSet)
{
    const KorvaneCaptureLocation location = KorvaneCaptureLocation::fromJson(
        json(R"({"latitude":46,"longitude":14.5,"capturedAt":"2024-05-01T10:00:00+02:00"})"));
    // 10:00 at +02:00 is written as 08:00 UTC with milliseconds, and the unset accuracy and
    // altitude leave no key, not even null.
    EXPECT_EQ(writeJson(location.toJson()),
        R"({"latitude":46.0,"longitude":14.5,"capturedAt":"2024-05-01T08:00:00.000Z"})");
    KorvaneCaptureLocation precise = location;
    precise.horizontalAccuracyMeters = 3;
    precise.altitudeMeters = 295.5;
    EXPECT_EQ(KorvaneCaptureLocation::fromJson(precise.toJson()), precise);
    EXPECT_NE(precise, location);
    EXPECT_EQ(qHash(KorvaneCaptureLocation::fromJson(precise.toJson())), qHash(precise));
}
