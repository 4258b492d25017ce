# Failure texts: viewerErrorMessage and its two fixed message lists.
list(APPEND shell_sources
    error_message.h error_message.cpp error_message_tables_p.h error_message_tables.cpp)
