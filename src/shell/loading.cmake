# The busy indicators: the loading mark's painter, the animated canvas and its two wrappers; and
# the animated side panel, the workspace's other moving building block.
list(APPEND shell_sources
    korvane_loading_painter.h korvane_loading_painter.cpp
    viewer_loading_canvas.h viewer_loading_canvas.cpp
    viewer_loading_indicator.h viewer_loading_indicator.cpp
    viewer_loading_bar.h viewer_loading_bar.cpp
    viewer_animated_side_panel.h viewer_animated_side_panel.cpp)
