# cmake -DCXX=<compiler> -DINCLUDES=<dir|dir...> -DPROBES=<folder> -P check-upward-include.cmake
# The control probe must compile, so the failure of the upward probe can only be its include.
string(REPLACE "|" ";" _dirs "${INCLUDES}")
set(_flags -std=c++20 -fsyntax-only)
foreach(d ${_dirs})
  list(APPEND _flags -I${d})
endforeach()

execute_process(COMMAND ${CXX} ${_flags} ${PROBES}/sky-probe.cpp RESULT_VARIABLE _rc ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "a sky header does not compile with the sky layer's include path:\n${_err}")
endif()

execute_process(COMMAND ${CXX} ${_flags} ${PROBES}/almanac-probe.cpp RESULT_VARIABLE _rc ERROR_VARIABLE _err)
if(_rc EQUAL 0)
  message(FATAL_ERROR "the sky layer's include path reaches an almanac header")
endif()
if(NOT _err MATCHES "panchang\\.hpp")
  message(FATAL_ERROR "the almanac probe failed for another reason:\n${_err}")
endif()
