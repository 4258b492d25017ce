# The unorganized photos grid: its marks as plain state, the tiles and the grid.
list(APPEND library_sources
    viewer_unorganized_selection.h viewer_unorganized_selection.cpp
    viewer_unorganized_tile.h viewer_unorganized_tile.cpp
    viewer_unorganized_grid.h viewer_unorganized_grid.cpp)
