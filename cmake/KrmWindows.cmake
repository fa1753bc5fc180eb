# What the Windows cross build takes from the build machine (see cmake/mingw-w64-x86_64.cmake).

# nlohmann/json is header-only: its headers alone, without the rest of the host's /usr/include.
set(krm_json_root ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${krm_json_root})
file(CREATE_LINK /usr/include/nlohmann ${krm_json_root}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${krm_json_root})

# GoogleTest built from Debian's sources with the cross compiler.
if(KRM_BUILD_TESTS)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
