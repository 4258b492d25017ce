#pragma once

#include <optional>

namespace korvane {

// The hover, focus and press flags of a library card. A card without a tap callback is inert:
// all three stay false. A reported value replaces its flag; the others keep theirs.
struct ViewerCardInteraction
{
    bool hovered = false;
    bool focused = false;
    bool pressed = false;

    ViewerCardInteraction updated(bool tappable, std::optional<bool> hovered,
        std::optional<bool> focused, std::optional<bool> pressed) const
    {
        if (!tappable) {
            return {};
        }
        return { hovered.value_or(this->hovered), focused.value_or(this->focused),
            pressed.value_or(this->pressed) };
    }

    // The surface's relief strength: pressed in, lifted while hovered or focused.
    double reliefStrength() const { return pressed ? 0.72 : (hovered || focused ? 1.12 : 1.0); }

    bool operator==(const ViewerCardInteraction &) const = default;
};

} // namespace korvane
