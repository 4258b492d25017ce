# Printing the visible view: the picture of the photo view sent to the host window's print
# channel, and the page's print operation with its statuses.
korvane_add_library(NAME workspace_printing
    SOURCES
        printing/viewer_print_service.h printing/viewer_print_service.cpp
        printing/viewport_printing.h printing/viewport_printing.cpp
        printing/workspace_viewport_print_page.h printing/workspace_viewport_print_page.cpp
    LIBS korvane_workspace korvane_canvas korvane_platform korvane_shell korvane_base
         Qt6::Widgets)
