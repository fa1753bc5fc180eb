# Shared compile settings for the project's own targets.

find_program(KRM_CCACHE ccache)
if(KRM_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${KRM_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${KRM_CCACHE})
endif()

if(KRM_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(KRM_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT KRM_SANITIZE STREQUAL "")
    message(FATAL_ERROR "KRM_SANITIZE must be '', 'address' or 'thread'")
endif()

# Fuzz builds instrument every library for coverage; the fuzz targets add the libFuzzer main.
if(KRM_BUILD_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Warnings are errors in our own code; third-party headers come in as SYSTEM.
function(krm_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion -Werror)
endfunction()

# A library of one folder: krm_library(name SOURCES ... DEPENDS ...)
# krm_library(name SOURCES ... DEPENDS ... [UNITY]): UNITY compiles four files to a unit, for the
# libraries whose files each parse the same large headers (Qt, nlohmann/json). clang-tidy reads
# the core's files one by one, so the core's libraries stay file by file.
function(krm_library name)
    cmake_parse_arguments(ARG "UNITY" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    krm_target_defaults(${name})
    if(ARG_UNITY)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 4)
    endif()
endfunction()

# What differs by operating system lives in a folder's linux/ or win/; the build takes the folder's
# own files and its system's folder, never a list of file names.
if(WIN32)
    set(KRM_SYSTEM_FOLDER win)
else()
    set(KRM_SYSTEM_FOLDER linux)
endif()

# krm_system_sources(out PATTERN FOLDER...): files matching PATTERN in each FOLDER (relative to the
# current source folder, "." for itself) and in its linux/ or win/.
function(krm_system_sources out pattern)
    set(found "")
    foreach(folder ${ARGN})
        get_filename_component(base ${CMAKE_CURRENT_SOURCE_DIR}/${folder} ABSOLUTE)
        file(GLOB common CONFIGURE_DEPENDS ${base}/${pattern})
        file(GLOB system CONFIGURE_DEPENDS ${base}/${KRM_SYSTEM_FOLDER}/${pattern})
        list(APPEND found ${common} ${system})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()
