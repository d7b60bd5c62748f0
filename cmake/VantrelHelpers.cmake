# Shared compile settings and small helpers for the project's targets.

add_library(vantrel_options INTERFACE)
if(MSVC)
  target_compile_options(vantrel_options INTERFACE /W4 /utf-8)
  if(VANTREL_WARNINGS_AS_ERRORS)
    target_compile_options(vantrel_options INTERFACE /WX)
  endif()
else()
  target_compile_options(vantrel_options INTERFACE -Wall -Wextra -Wpedantic)
  if(VANTREL_WARNINGS_AS_ERRORS)
    target_compile_options(vantrel_options INTERFACE -Werror)
  endif()
endif()
if(VANTREL_ENABLE_ASAN)
  target_compile_options(vantrel_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(vantrel_options INTERFACE -fsanitize=address,undefined)
endif()

# vantrel_add_library(name SOURCES... LINKS...)
# One static library per core module; the folder is its public include root.
function(vantrel_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE vantrel_options)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# vantrel_add_test(name SOURCES... LINKS... [PROPERTIES...])
# A GoogleTest executable whose cases are registered one by one in CTest,
# each with the given test properties.
function(vantrel_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Tests stay out of the shipped programs' folder; they find the programs
  # and data through VANTREL_OUTPUT_DIR.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main vantrel_options)
  target_compile_definitions(${name} PRIVATE
    VANTREL_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    VANTREL_DATA_SOURCE_DIR="${PROJECT_SOURCE_DIR}/data"
    VANTREL_OUTPUT_DIR="${VANTREL_OUTPUT_DIR}")
  if(TARGET vantrel_data)
    add_dependencies(${name} vantrel_data)
  endif()
  if(TARGET vantrel_wine_prefix)
    add_dependencies(${name} vantrel_wine_prefix)
  endif()
  # The per-user folder is one of the build's, so that no test reads or
  # writes the descriptions, language files or settings of whoever runs it.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${VANTREL_WINE_TEST_PROPERTIES} ${ARG_PROPERTIES}
      ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg-runtime;VANTREL_SETTINGS_DIR=${CMAKE_BINARY_DIR}/tests-user-folder")
endfunction()
