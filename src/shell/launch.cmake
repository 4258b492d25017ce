# Sources of this part: list(APPEND shell_sources ...) and list(APPEND shell_libs ...).
