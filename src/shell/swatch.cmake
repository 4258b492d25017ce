# The layer swatch of the layer rail: its look and tooltip as pure functions, its gestures
# and keys.
list(APPEND shell_sources swatch/viewer_layer_swatch.h swatch/viewer_layer_swatch.cpp)
