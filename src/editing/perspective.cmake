# Perspective correction: geometry, alignment of lines, the photo warp and the detectors.
korvane_part_sources(
    perspective/homography.h perspective/homography.cpp
    perspective/photo_decoder.h perspective/photo_decoder.cpp
    perspective/photo_perspective_exception.h perspective/photo_perspective_exception.cpp
    perspective/viewer_perspective_edit_result.h
    perspective/bicubic_sampler.h perspective/bicubic_sampler.cpp
    perspective/photo_warp.h perspective/photo_warp.cpp
    perspective/edge_lines.h perspective/edge_lines.cpp
    perspective/vanishing_geometry.h perspective/vanishing_geometry.cpp
    perspective/perspective_analysis.h perspective/perspective_analysis.cpp
    perspective/ultra_wide_hint.h perspective/ultra_wide_hint.cpp
    perspective/edge_guide_fit.h perspective/edge_guide_fit.cpp
    perspective/photo_edge_guide.h perspective/photo_edge_guide.cpp
    perspective/perspective_line_rules.h perspective/perspective_line_rules.cpp
    perspective/photo_edge_guide_detector.h perspective/photo_edge_guide_detector.cpp
    perspective/viewer_perspective_geometry.h perspective/viewer_perspective_geometry.cpp
    perspective/photo_perspective_service.h perspective/photo_perspective_service.cpp
    perspective/photo_perspective_auto_detector.h perspective/photo_perspective_auto_detector.cpp
)
