# Library sources compiled on their own rather than in a unity batch, because a file-local
# helper of theirs shares its name with one of a neighbour's (paths from the project root).
# Giving such a helper a name of its own takes its file off this list.
set(KORVANE_UNITY_SEPARATE_SOURCES
)
