# Read by project() after the compiler's defaults are set: Release builds at -O2, as
# distributions ship, not CMake's -O3, which costs noticeably more compile time for no
# measurable gain in this code. A -DCMAKE_CXX_FLAGS_RELEASE given at configure still wins.
set(CMAKE_C_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
