# Controls of the workspace chrome: the top-bar buttons, the photo arrows and navigation, and
# the preview of a hovered photo link with its connector (their geometry as pure functions).
list(APPEND shell_sources
    controls/photo_link_connector_path.h controls/photo_link_connector_path.cpp
    controls/photo_link_connector_painter.h controls/photo_link_connector_painter.cpp
    controls/photo_link_hover_card_layout.h controls/photo_link_hover_card_layout.cpp
    controls/photo_link_connector.h controls/photo_link_connector.cpp
    controls/photo_link_hover_overlay.h controls/photo_link_hover_overlay.cpp
    controls/photo_arrow_look.h controls/photo_arrow_look.cpp
    controls/photo_arrow.h controls/photo_arrow.cpp
    controls/viewer_photo_navigation.h controls/viewer_photo_navigation.cpp
    controls/viewer_topbar_action_button.h controls/viewer_topbar_action_button.cpp)
list(APPEND shell_libs korvane_model korvane_canvas)
