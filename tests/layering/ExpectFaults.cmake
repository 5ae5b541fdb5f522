# Runs the layering check on each fixture tree and fails unless it fails there, naming exactly
# the faults listed (file and include, or the cycle) and none of the sound files.
cmake_minimum_required(VERSION 3.25)

function(expect_faults fixture)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FAULTS;SOUND")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURES}/${fixture}/src -DLAYERS=${FIXTURES}/${fixture}/Layers.cmake
            -P ${CHECK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(text "${out}${err}")
  if(rc EQUAL 0)
    message(SEND_ERROR "${fixture}: the check passed a broken layering:\n${text}")
    return()
  endif()
  foreach(expected ${arg_FAULTS})
    string(FIND "${text}" "${expected}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "${fixture}: the check did not say \"${expected}\":\n${text}")
    endif()
  endforeach()
  foreach(sound ${arg_SOUND})
    string(FIND "${text}" "${sound}" at)
    if(NOT at EQUAL -1)
      message(SEND_ERROR "${fixture}: the check blamed the sound ${sound}:\n${text}")
    endif()
  endforeach()
  string(REGEX MATCHALL "\nsrc/|\n[^\n]*Layers.cmake: " lines "\n${text}")
  list(LENGTH lines count)
  list(LENGTH arg_FAULTS wanted)
  if(NOT count EQUAL wanted)
    message(SEND_ERROR "${fixture}: ${count} faults reported, ${wanted} expected:\n${text}")
  endif()
  message("${fixture}: failed as it should\n${text}")
endfunction()

expect_faults(tree
  FAULTS
    "src/base/Low.cpp: includes \"top/Top.h\" of top, which base does not reach (it reaches: nothing)"
    "src/mid/Mid.cpp: includes \"side/Side.h\" of side, which mid does not reach (it reaches: base)"
    "src/base/Lower.cpp: includes \"base/plat/Window.h\" of plat, which base does not reach"
    "src/base/Screen.cpp: includes <SDL.h>, which only layers naming SDL in SYSTEM may (base does not)"
    "src/stray/Orphan.cpp: belongs to no layer"
    "the exception \"src/mid/Gone.cpp includes top/Top.h\" matches no include any more"
  SOUND src/top/Top.cpp src/base/plat/Window.cpp src/mid/Excused.cpp)

expect_faults(cycle
  FAULTS
    "the layers use each other in a cycle: a -> b -> c -> a"
    "layer d uses nowhere, which is no layer")
