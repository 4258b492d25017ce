# The cloud's review gateway: the review service over the backend's review procedures and the
# narrow transport that lets only those through. Above the cloud whose transport it uses, so
# that the review records below stay free of it.
korvane_add_library(NAME review_cloud
    SOURCES cloud/review_rpc_transport.h
            cloud/viewer_review_rpc_transport.h cloud/viewer_review_rpc_transport.cpp
            cloud/review_service.h cloud/review_service.cpp
            cloud/review_notification_service.h cloud/review_notification_service.cpp
    LIBS korvane_review korvane_cloud Qt6::Core
    AUTOMOC)
