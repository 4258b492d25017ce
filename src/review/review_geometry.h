#pragma once

#include "base/json.h"

#include <QHashFunctions>

namespace korvane {

// A point on a photo in fractions of its width and height, each finite and in 0..1.
class ReviewPoint
{
public:
    ReviewPoint() = default;
    ReviewPoint(double x, double y); // throws ReviewException(invalidInput)

    double x() const { return m_x; }
    double y() const { return m_y; }
    bool operator==(const ReviewPoint &) const = default;

    static ReviewPoint fromJson(const Json &value);
    Json toJson() const;

private:
    double m_x = 0;
    double m_y = 0;
};

// The line of a missing-measurement request; its two points differ.
class ReviewLineGeometry
{
public:
    ReviewLineGeometry(const ReviewPoint &start, const ReviewPoint &end);

    const ReviewPoint &start() const { return m_start; }
    const ReviewPoint &end() const { return m_end; }
    bool operator==(const ReviewLineGeometry &) const = default;

    static ReviewLineGeometry fromJson(const Json &value);
    Json toJson() const;

private:
    ReviewPoint m_start;
    ReviewPoint m_end;
};

// How an image comment is drawn: the point it refers to, its bubble's top left, a font
// size of 10 to 36 and a 32-bit ARGB colour.
class ReviewCommentPresentation
{
public:
    ReviewCommentPresentation(
        const ReviewPoint &anchor, const ReviewPoint &label, double fontSize, qint64 color);

    const ReviewPoint &anchor() const { return m_anchor; }
    const ReviewPoint &label() const { return m_label; }
    double fontSize() const { return m_fontSize; }
    quint32 color() const { return m_color; }
    bool operator==(const ReviewCommentPresentation &) const = default;

    static ReviewCommentPresentation fromJson(const Json &value);
    Json toJson() const;

private:
    ReviewPoint m_anchor;
    ReviewPoint m_label;
    double m_fontSize = 10;
    quint32 m_color = 0;
};

size_t qHash(const ReviewCommentPresentation &presentation, size_t seed = 0);

} // namespace korvane
