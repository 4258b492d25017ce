#pragma once

#include <QObject>

#include <optional>

namespace korvane {

// The platform's accessibility flags that change how the app moves.
struct AccessibilityFlags
{
    bool disableAnimations = false;
    bool accessibleNavigation = false;

    bool operator==(const AccessibilityFlags &) const = default;
};

// The one place that knows the accessibility flags in force. On Windows they come from the
// system settings; elsewhere from a setting the shell (or a test) hands in with `setFlags`.
// A value set with `setFlags` wins over the system's. Lives on the UI thread.
class AccessibilitySettings : public QObject
{
    Q_OBJECT

public:
    static AccessibilitySettings *instance();

    // The flags in force, or none when no platform settings are available.
    std::optional<AccessibilityFlags> flags() const;
    void setFlags(std::optional<AccessibilityFlags> flags);

Q_SIGNALS:
    void changed();

private:
    AccessibilitySettings() = default;
    std::optional<AccessibilityFlags> m_override;
};

// The system's own flags; none where the platform has no such settings.
std::optional<AccessibilityFlags> systemAccessibilityFlags();

} // namespace korvane
