# The review of packages opened from disk: the local guest store on files and the local review
# gateway over it. Above the review records and the platform's locks and durable writes; no
# widgets, no cloud.
korvane_add_library(NAME review_local
    SOURCES local/local_review_document.h local/local_review_document.cpp
            local/local_review_binding.h local/local_review_binding.cpp
            local/local_review_store.h
            local/local_review_lock_queue.h local/local_review_lock_queue.cpp
            local/viewer_file_local_review_store.h local/viewer_file_local_review_store.cpp
            local/local_review_gateway.h local/local_review_gateway.cpp
            local/viewer_local_review_gateway.h local/viewer_local_review_gateway.cpp
    LIBS korvane_review korvane_platform korvane_model korvane_base Qt6::Core Qt6::Concurrent
    AUTOMOC)
