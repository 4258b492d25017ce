# The draft journal and recovery. The lease and crash tests start draft_store_child as a
# second window and kill it; they need POSIX signals and inotify.
set(draft_fixture_sources drafts/draft_fixtures.h drafts/draft_fixtures.cpp)

add_executable(draft_store_child drafts/draft_store_child.cpp ${draft_fixture_sources})
target_include_directories(draft_store_child PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(draft_store_child PRIVATE korvane_editing korvane_package_fixtures)

korvane_add_test(NAME editing_drafts_tests
    SOURCES
        ${draft_fixture_sources}
        drafts/draft_store_test_support.h
        drafts/viewer_draft_scope_test.cpp
        drafts/memory_viewer_draft_store_test.cpp
        drafts/file_viewer_draft_store_test.cpp
        drafts/draft_damage_test.cpp
        drafts/draft_lease_test.cpp
        drafts/draft_crash_test.cpp
        drafts/draft_reclaim_test.cpp
        drafts/draft_listing_test.cpp
        drafts/viewer_edit_recovery_test.cpp
    LIBS korvane_editing korvane_package_fixtures korvane_test_children)
target_compile_definitions(editing_drafts_tests
    PRIVATE KORVANE_DRAFT_STORE_CHILD="$<TARGET_FILE:draft_store_child>")
add_dependencies(editing_drafts_tests draft_store_child)

# Run by hand: saving again a draft whose photos are stored, next to one hash of the photos.
add_executable(editing_drafts_benchmark drafts/drafts_benchmark.cpp ${draft_fixture_sources})
target_include_directories(editing_drafts_benchmark PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(editing_drafts_benchmark PRIVATE korvane_editing korvane_package_fixtures)
