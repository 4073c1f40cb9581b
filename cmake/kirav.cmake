# Shared helpers: every folder's tests are one GoogleTest binary built from tests/*-test.cpp,
# so a new test file needs no edit of any CMakeLists.txt.

set(KIRAV_SOURCE_ROOT ${CMAKE_SOURCE_DIR})
# The published coefficient files live beside the repository on development machines.
get_filename_component(KIRAV_SHARED_DATA ${CMAKE_SOURCE_DIR}/../shared/data ABSOLUTE)

function(kirav_glob_library name)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
endfunction()

# kirav_glob_tests(<target> LIBS <libs...>)
function(kirav_glob_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(NOT KIRAV_BUILD_TESTS)
    return()
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*-test.cpp)
  if(NOT _tests)
    return()
  endif()
  add_executable(${name} ${_tests})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    KIRAV_SOURCE_ROOT="${KIRAV_SOURCE_ROOT}"
    KIRAV_SHARED_DATA="${KIRAV_SHARED_DATA}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The reference sweeps append their figures to one file per build folder (printed by
  # tools/ci.d/05-figures.sh); every CTest run starts it afresh.
  set(_figures ${CMAKE_BINARY_DIR}/test-figures.txt)
  get_property(_reset GLOBAL PROPERTY KIRAV_FIGURES_RESET)
  if(NOT _reset)
    set_property(GLOBAL PROPERTY KIRAV_FIGURES_RESET ON)
    add_test(NAME KiravFigures.Reset COMMAND ${CMAKE_COMMAND} -E rm -f ${_figures})
    set_tests_properties(KiravFigures.Reset PROPERTIES FIXTURES_SETUP kirav_figures)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES
    ENVIRONMENT "KIRAV_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
    ENVIRONMENT_MODIFICATION "KIRAV_FIGURES_FILE=set:${_figures}"
    FIXTURES_REQUIRED kirav_figures)
endfunction()

# kirav_glob_benchmarks(<target> LIBS <libs...>)
function(kirav_glob_benchmarks name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(NOT KIRAV_BUILD_BENCHMARKS)
    return()
  endif()
  file(GLOB _benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*-bench.cpp)
  if(NOT _benches)
    return()
  endif()
  add_executable(${name} ${_benches})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# kirav_glob_fuzzers(LIBS <libs...>): one libFuzzer target per fuzz/*-fuzz.cpp of the folder
# (clang, KIRAV_BUILD_FUZZERS); seeds live in fuzz/corpus/<target>/, and every target can include
# the shared input reader, engine/fuzz/fuzz-input.hpp.
function(kirav_glob_fuzzers)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(NOT KIRAV_BUILD_FUZZERS)
    return()
  endif()
  file(GLOB _fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*-fuzz.cpp)
  foreach(f ${_fuzzers})
    get_filename_component(n ${f} NAME_WE)
    add_executable(${n} ${f})
    target_include_directories(${n} PRIVATE ${KIRAV_SOURCE_ROOT}/engine/fuzz)
    target_compile_options(${n} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${n} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${n} PRIVATE ${ARG_LIBS})
  endforeach()
endfunction()
