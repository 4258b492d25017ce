# The local cloud cache's measurement and the cleanup of abandoned transfer temporaries.
list(APPEND cloud_sources
    maintenance/viewer_cache_maintenance.h maintenance/viewer_cache_maintenance.cpp)
