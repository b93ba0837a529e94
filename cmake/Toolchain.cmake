# Compiler settings shared by every component.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_compile_options(-Wall -Wextra -Werror)

# GCC 12 reports impossible overlaps in std::string's inlined copies at -O2 and
# above (GCC bug 105329); the warning says nothing about our code there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()

# Every build keeps its frame pointers: the call stacks that named exceptions keep, and the crash capture
# where call-frame information runs out, follow the chain of frames, which code without them cuts short.
#
# The sanitizer build keeps line tables only (-g1): all that its reports and the crash kit's checks read
# (functions, files and lines), at three quarters of the compile time of full debugging information.
if(ZORVIK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=address,undefined)
else()
  add_compile_options(-fno-omit-frame-pointer)
endif()

# Every program and library carries a GNU build-id: the kits name images by it.
add_link_options(-Wl,--build-id=sha1)

# Libraries and programs find their shared siblings from the build tree.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
