# Links with LLVM's lld where the compiler can use it: it links our test programs in about a
# third of the CPU time of the default linker, and CI links every test program twice.
# -DKORVANE_FAST_LINKER=OFF keeps the compiler's default linker.
option(KORVANE_FAST_LINKER "Link with lld when it is installed" ON)
if(KORVANE_FAST_LINKER)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld KORVANE_HAS_LLD)
    if(KORVANE_HAS_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()
