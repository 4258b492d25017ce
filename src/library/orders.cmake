# The orders of project lists and photos.
list(APPEND library_sources
    viewer_project_sort.h viewer_project_sort.cpp)
