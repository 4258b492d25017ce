#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::testing {

inline constexpr const char *kSamplePhotoEntry = "captures/cap-1/source.png";

// A photo with a soft gradient and a red block in its top-left corner, so that turns show.
QImage samplePhoto(int width, int height);
std::string encodedPhoto(const QImage &photo, const char *format, int quality = 90);

// A manifest with two layers: a teal horizontal line across y = 0.25 (layer colour), an orange
// dashed vertical line at x = 0.75 from y = 0.4 to 0.9 and, on a hidden layer, a line that must
// not show.
std::string sampleManifest(
    const std::string &lineVisualStyle, const std::string &photoEntry = kSamplePhotoEntry);

std::string samplePackage(const std::string &photoBytes, const std::string &manifest,
    const std::string &photoEntry = kSamplePhotoEntry, uint16_t photoMethod = 8);

struct NamedPackage
{
    std::string fileName; // names the claim the package makes
    std::string bytes;
};

// Small packages whose central directory claims sizes far beyond what the file holds (up to the
// 200 MiB photo limit), for the photo and for the manifest. Reading one must cost about its own
// size, not its claims.
std::vector<NamedPackage> overstatedSizePackages();

} // namespace korvane::testing
