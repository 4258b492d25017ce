# The cloud's side of reviews: the narrow transport that lets only the backend's review
# procedures through. Above the cloud whose transport it uses, so that the review records
# below stay free of it.
korvane_add_library(NAME review_cloud
    SOURCES cloud/review_rpc_transport.h
            cloud/viewer_review_rpc_transport.h cloud/viewer_review_rpc_transport.cpp
    LIBS korvane_review korvane_cloud Qt6::Core)
