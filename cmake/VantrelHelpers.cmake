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

# What every test runs with: Qt without a display, a runtime folder of the
# build's (Qt warns without one), and a per-user folder of the build's, so
# that no test reads or writes the descriptions, language files or settings
# of whoever runs it. tests/CMakeLists.txt makes the folders.
set(VANTREL_TEST_ENVIRONMENT
  QT_QPA_PLATFORM=offscreen
  XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg-runtime
  VANTREL_SETTINGS_DIR=${CMAKE_BINARY_DIR}/tests-user-folder)

# vantrel_add_test(name SOURCES... LINKS... [ENVIRONMENT VAR=value...] [PROPERTIES...])
# With VANTREL_UNITY_TESTS the sources are compiled in batches; a file whose
# own helpers share names with another's is kept apart with
# vantrel_compile_tests_apart(files...).
# A GoogleTest executable whose cases are registered one by one in CTest,
# each with the given test properties and VANTREL_TEST_ENVIRONMENT plus the
# given variables.
function(vantrel_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;ENVIRONMENT;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Tests stay out of the shipped programs' folder; they find the programs
  # and data through VANTREL_OUTPUT_DIR.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin
    UNITY_BUILD ${VANTREL_UNITY_TESTS})
  if(VANTREL_UNITY_TESTS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A fixture in a file's anonymous namespace is fine in the file itself;
    # GCC warns about it only because the unity source includes the file.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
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
  if("ENVIRONMENT" IN_LIST ARG_PROPERTIES)
    message(FATAL_ERROR "vantrel_add_test(${name}): give variables with ENVIRONMENT, not as a property")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${VANTREL_WINE_TEST_PROPERTIES} ${ARG_PROPERTIES})
  # gtest_discover_tests hands its properties on as one flat list, which cuts
  # a list-valued property such as ENVIRONMENT after its first variable. So
  # the environment is set once the cases are known, by a file that CTest
  # reads after the discovered cases (which it names in ${name}_TESTS).
  set(environment ${VANTREL_TEST_ENVIRONMENT} ${ARG_ENVIRONMENT})
  set(environment_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${environment_file}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_file})
endfunction()

# Sources of test programs compiled on their own in a unity build: their
# file-local helpers have the names of other files' helpers.
function(vantrel_compile_tests_apart)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
