/*
 * Finds the lines connected to a given line and sums up their lengths, whether they close into a
 * loop and, if so, the enclosed area. Lines are joined by equal node ids, not by coordinates that
 * happen to coincide. The work runs in stages: an index from node to lines, a flood fill from the
 * given line, a tally of nodes and measured values, and last an ordered walk round the loop for
 * its area. Everything is computed afresh from the document on each call.
 */
#include "model/polyline_summary.h"

#include "model/measurement_document.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace korvane {

namespace {

using Incidence = QHash<QString, std::vector<qsizetype>>;
using NodePlaces = QHash<QString, NormalizedPoint>;

// The rest of the code dereferences both node ids unchecked, so a line has to pass this test
// before it enters the incidence index or a group.
bool takesPart(const MeasurementLine &line)
{
    return !line.isOrthogonalKorvane && line.startNodeId && line.endNodeId;
}

double distance(const NormalizedPoint &a, const NormalizedPoint &b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Needs at least one value, since an empty list has no middle element. Sorts its own copy. The
// ratios 100, 100, 160 give 100, so a single odd measurement does not shift the scale; 2, 4, 8, 10
// give (4 + 8) / 2 = 6.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Shoelace area of the closed loop, as an absolute value.
double area(const std::vector<NormalizedPoint> &points)
{
    double sum = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const NormalizedPoint &a = points[i];
        // The modulo adds the edge from the last point back to the first, so the list must not
        // repeat its start.
        const NormalizedPoint &b = points[(i + 1) % points.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum == 0 ? 0.0 : std::fabs(sum) / 2;
}

// The node places of a closed group in loop order, walking from the smallest node id and
// taking at each node the lowest-numbered unused line; nullopt when the walk cannot close.
std::optional<std::vector<NormalizedPoint>> orderedCycle(const MeasurementDocument &document,
    const std::set<qsizetype> &group, const Incidence &incidence, const NodePlaces &places)
{
    std::set<QString> nodeIds; // QString orders by UTF-16 code units
    for (qsizetype index : group) {
        nodeIds.insert(*document.lines[size_t(index)].startNodeId);
        nodeIds.insert(*document.lines[size_t(index)].endNodeId);
    }
    if (nodeIds.empty()) {
        return std::nullopt;
    }
    const QString startNode = *nodeIds.begin();
    std::vector<NormalizedPoint> points{ places.value(startNode) };
    std::set<qsizetype> used;
    QString current = startNode;
    while (true) {
        if (used.size() == group.size()) {
            // Two lines between the same two nodes count as closed but yield just two points,
            // hence no area.
            if (current == startNode && points.size() > 2) {
                return points;
            }
            return std::nullopt;
        }
        std::optional<qsizetype> candidate;
        for (qsizetype index : incidence.value(current)) {
            // Incidence covers the whole document, while the walk is limited to unused lines of
            // this group.
            if (group.count(index) && !used.count(index)) {
                candidate = candidate ? std::min(*candidate, index) : index;
            }
        }
        if (!candidate) {
            return std::nullopt;
        }
        used.insert(*candidate);
        const MeasurementLine &line = document.lines[size_t(*candidate)];
        const QString next = *line.startNodeId == current ? *line.endNodeId : *line.startNodeId;
        current = next;
        // Has to come before the test below: the last line rightly leads back to the start, which
        // at any earlier step means the loop closed too soon. For lines A-B, B-C, C-A the walk
        // collects A, B, C and adds no second A.
        if (used.size() == group.size()) {
            continue;
        }
        if (next == startNode || !places.contains(next)) {
            return std::nullopt;
        }
        points.push_back(places.value(next));
    }
}

} // namespace

std::optional<SketchPolylineSummary> polylineSummaryForLine(
    const MeasurementDocument &document, qsizetype lineIndex)
{
    const auto &lines = document.lines;
    if (lineIndex < 0 || lineIndex >= qsizetype(lines.size())
        || !takesPart(lines[size_t(lineIndex)])) {
        return std::nullopt;
    }

    Incidence incidence;
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const MeasurementLine &line = lines[size_t(i)];
        if (takesPart(line)) {
            incidence[*line.startNodeId].push_back(i);
            incidence[*line.endNodeId].push_back(i);
        }
    }

    // Flood fill with an explicit stack, so a long chain costs no recursion depth. A line can be
    // pushed more than once before it is visited; the failed insert skips the repeats.
    std::set<qsizetype> group;
    std::vector<qsizetype> stack{ lineIndex };
    while (!stack.empty()) {
        const qsizetype index = stack.back();
        stack.pop_back();
        if (!group.insert(index).second) {
            continue;
        }
        const MeasurementLine &line = lines[size_t(index)];
        for (const QString *node : { &*line.startNodeId, &*line.endNodeId }) {
            for (qsizetype neighbour : incidence.value(*node)) {
                if (!group.count(neighbour)) {
                    stack.push_back(neighbour);
                }
            }
        }
    }
    if (group.size() < 2) {
        return std::nullopt;
    }

    QHash<QString, int> degree;
    NodePlaces places;
    std::vector<double> values;
    std::vector<double> ratios;
    for (qsizetype index : group) { // ascending
        const MeasurementLine &line = lines[size_t(index)];
        ++degree[*line.startNodeId];
        ++degree[*line.endNodeId];
        // A later insert replaces an earlier one, so if lines disagree on where a shared node
        // lies, the highest-numbered line decides.
        places.insert(*line.startNodeId, line.start);
        places.insert(*line.endNodeId, line.end);
        if (line.valueMm) {
            values.push_back(*line.valueMm);
            const double length = distance(line.start, line.end);
            // A line of no length still counts as measured and adds to the total, but dividing by
            // its length would give no usable scale.
            if (length > 0) {
                ratios.push_back(*line.valueMm / length);
            }
        }
    }

    SketchPolylineSummary summary;
    summary.lineCount = int(group.size());
    summary.measuredLineCount = int(values.size());
    // The group is connected, so two line ends at every node mean one single loop. The open chain
    // A-B, B-C has three nodes for two lines and fails.
    summary.isClosed = degree.size() == qsizetype(group.size())
        && std::all_of(degree.cbegin(), degree.cend(), [](int d) { return d == 2; });
    if (!values.empty()) {
        double total = 0;
        for (double value : values) {
            total += value;
        }
        // Covers the measured lines alone; measuredLineCount below lineCount tells that the total
        // is partial.
        summary.totalLengthMm = total;
    }
    if (summary.isClosed && !ratios.empty() && values.size() == group.size()) {
        if (const auto loop = orderedCycle(document, group, incidence, places)) {
            const double scale = median(ratios);
            // The scale is per length, so an area takes it twice: a square of side 0.5 whose lines
            // measure 1000 mm has scale 2000 and area 0.25 * 2000 * 2000 = 1000000 mm².
            summary.areaMm2 = area(*loop) * scale * scale;
        }
    }
    return summary;
}

} // namespace korvane
