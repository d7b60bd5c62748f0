# Cross-builds the Windows half (platform layer, ReflashDll.dll, reflash-cli
# and their tests) with Debian's mingw-w64 and runs the results under Wine.
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/MingwW64.cmake
# VANTREL_WINDOWS_ARCH picks the target: x86_64 (default) or i686.
set(CMAKE_SYSTEM_NAME Windows)

if(NOT DEFINED VANTREL_WINDOWS_ARCH)
  set(VANTREL_WINDOWS_ARCH x86_64)
endif()
# try_compile projects see this file too; hand the choice on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VANTREL_WINDOWS_ARCH)
set(CMAKE_SYSTEM_PROCESSOR ${VANTREL_WINDOWS_ARCH})
set(triple ${VANTREL_WINDOWS_ARCH}-w64-mingw32)

# The -posix flavour: std::thread and std::mutex need the winpthreads model.
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything linked in: a program that needs the compiler's runtime DLLs
# does not start under Wine (exit 53) nor on a PC without them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest and gtest_discover_tests run the .exe files through Wine.
find_program(VANTREL_WINE wine PATHS /usr/bin /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(VANTREL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTREL_WINE})
endif()
