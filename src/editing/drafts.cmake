# The draft journal: a tab's unpublished edits kept on disk under a lease, and their recovery
# onto a newer package.
korvane_part_sources(
    drafts/viewer_draft_scope.h drafts/viewer_draft_scope.cpp
    drafts/viewer_edit_draft.h drafts/viewer_draft_store.h drafts/viewer_draft_messages.h
    drafts/memory_viewer_draft_store.h drafts/memory_viewer_draft_store.cpp
    drafts/draft_files_p.h drafts/draft_files.cpp
    drafts/draft_folder_names_p.h drafts/draft_folder_names.cpp
    drafts/draft_payload_p.h drafts/draft_payload.cpp
    drafts/draft_reclaim_p.h drafts/draft_reclaim.cpp
    drafts/draft_sequence_p.h drafts/draft_sequence.cpp
    drafts/file_viewer_draft_store.h drafts/file_viewer_draft_store.cpp
    drafts/viewer_edit_recovery.h drafts/viewer_edit_recovery.cpp
)
