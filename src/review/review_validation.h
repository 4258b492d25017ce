#pragma once

#include "base/instant.h"
#include "base/json.h"
#include "review/review_failure.h"

#include <QString>

#include <functional>

namespace korvane {

// Strict checks shared by every review record and reader. Each returns the accepted value
// or throws ReviewException (invalidInput unless said otherwise); nothing is repaired but
// lower-casing of UUIDs and digests, trimming of display texts and conversion to UTC.
namespace ReviewValidation {

// Bounds the records and snapshots share.
inline constexpr qsizetype kMaxCaptureIdLength = 160;
inline constexpr qsizetype kMaxLayerIdLength = 80;
// More pins than a project can hold are a broken package, not a large one.
inline constexpr qsizetype kMaxContexts = 5000;

[[noreturn]] void invalid(ReviewFailure failure = ReviewFailure::invalidInput);

QString string(const Json &value);
QString uuid(const QString &value);
QString uuid(const Json &value);
QString sha(const QString &value);
QString sha(const Json &value);
QString projectId(const QString &value);
QString projectId(const Json &value);
QString token(const QString &value, qsizetype maxLength);
QString token(const Json &value, qsizetype maxLength);
// Length is counted before trimming; tab, line feed and carriage return are allowed.
QString text(const QString &value, qsizetype maxLength, bool allowEmpty = false);
QString text(const Json &value, qsizetype maxLength, bool allowEmpty = false);
double coordinate(double value);
double coordinate(const Json &value);
qint64 version(qint64 value);
qint64 version(const Json &value);
Instant timestamp(const QString &value);
Instant timestamp(const Json &value);
Json object(const Json &value);
Json list(const Json &value, size_t maxLength);
bool boolean(const Json &value);

// A required key of a JSON object; a missing key reads as null.
const Json &field(const Json &object, const char *key);

// Runs a reading action: a contextPinMismatch passes unchanged, any other review failure,
// format error or JSON type error becomes invalidData.
template <typename Function>
auto decode(Function &&read) -> decltype(read())
{
    try {
        return read();
    } catch (const ReviewException &error) {
        if (error.kind() == ReviewFailure::contextPinMismatch) {
            throw;
        }
        throw ReviewException(ReviewFailure::invalidData);
    } catch (const FormatException &) {
        throw ReviewException(ReviewFailure::invalidData);
    } catch (const Json::exception &) {
        throw ReviewException(ReviewFailure::invalidData);
    }
}

} // namespace ReviewValidation

} // namespace korvane
