# The library's sections and cards: the sort button, section header and panel, project card,
# origin badge, the card dates published over the home screen, and the guard that keeps a
# double click on a card from reaching what its first click opened.
list(APPEND library_sources
    rounded_tint.h rounded_tint.cpp
    viewer_project_sort_button.h viewer_project_sort_button.cpp
    viewer_library_section_header.h viewer_library_section_header.cpp
    viewer_library_section_panel.h viewer_library_section_panel.cpp
    viewer_card_interaction.h
    viewer_second_click_guard.h viewer_second_click_guard.cpp
    viewer_library_project_card.h viewer_library_project_card.cpp
    viewer_library_project_origin.h viewer_library_project_origin.cpp
    viewer_card_dates.h viewer_card_dates.cpp)
