# Cross build for 64-bit Windows with Debian's MinGW-w64 (the POSIX threads
# variant, which std::thread and std::mutex need), every program linked
# statically so that it runs without MinGW's DLLs beside it. The tests run
# under wine64 through CTest's cross-compiling emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VLM_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VLM_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VLM_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VLM_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VLM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(VLM_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(VLM_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VLM_WINE})
endif()

# Debian has no Qt for Windows: the desktop program is not part of this build.
set(CMAKE_DISABLE_FIND_PACKAGE_Qt6 ON)
