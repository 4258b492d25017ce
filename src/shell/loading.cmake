# The busy indicators: the loading mark's painter.
list(APPEND shell_sources korvane_loading_painter.h korvane_loading_painter.cpp)
