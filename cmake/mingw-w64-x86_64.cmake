# Cross build for 64-bit Windows with Debian's mingw-w64, posix thread model (std::thread,
# std::mutex). Use: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KRM_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KRM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KRM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_ASM_COMPILER ${KRM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_RC_COMPILER ${KRM_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KRM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything static: the executables need nothing but the system's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Build-time tools (the package generator, the licence converter) and the tests run under wine.
find_program(KRM_WINE NAMES wine wine64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KRM_WINE})
