# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (package mingw-w64):
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NIMBREL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NIMBREL_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${NIMBREL_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${NIMBREL_MINGW_PREFIX}-windres)

# Headers and libraries of the target only; build tools still come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${NIMBREL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
