# The library's sections and cards: the sort button, section header and panel, project card,
# origin badge and the card dates published over the home screen.
list(APPEND library_sources
    rounded_tint.h rounded_tint.cpp
    viewer_project_sort_button.h viewer_project_sort_button.cpp
    viewer_library_section_header.h viewer_library_section_header.cpp
    viewer_library_section_panel.h viewer_library_section_panel.cpp
    viewer_card_interaction.h
    viewer_library_project_card.h viewer_library_project_card.cpp
    viewer_library_project_origin.h viewer_library_project_origin.cpp
    viewer_card_dates.h viewer_card_dates.cpp)
