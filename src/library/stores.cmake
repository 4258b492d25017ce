# The local stores and the page's factories for them.
list(APPEND library_sources
    viewer_recent_file_json.h viewer_recent_file_json.cpp
    viewer_recent_files_store.h viewer_recent_files_store.cpp
    viewer_home_section_store.h viewer_home_section_store.cpp
    viewer_card_dates_store.h viewer_card_dates_store.cpp
    viewer_project_cover.h viewer_project_cover.cpp
    viewer_project_cover_store.h viewer_project_cover_store.cpp
    viewer_library_stores.h viewer_library_stores.cpp)
