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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT
    "KIRAV_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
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
# (clang, KIRAV_BUILD_FUZZERS); seeds live in fuzz/corpus/<target>/.
function(kirav_glob_fuzzers)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(NOT KIRAV_BUILD_FUZZERS)
    return()
  endif()
  file(GLOB _fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*-fuzz.cpp)
  foreach(f ${_fuzzers})
    get_filename_component(n ${f} NAME_WE)
    add_executable(${n} ${f})
    target_compile_options(${n} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${n} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_include_directories(${n} PRIVATE ${KIRAV_SOURCE_ROOT}/engine/fuzz)
    target_link_libraries(${n} PRIVATE ${ARG_LIBS})
  endforeach()
endfunction()
