# The program's smoke run: the data builder writes the demo data set into FOLDER, the program
# runs headless in it for FRAMES engine frames and its run report must show the whole start-up
# (1412 types, eight packages, three database waves), the frames, the game flow through the
# start-up's notices (acknowledged by the demo data set's demo pad) to the title, the end
# through the close protocol and exit code 0.
#
#   cmake -DBUILDER=<ironvale_databuild> -DPROGRAM=<ironvale> -DFOLDER=<dir> -DFRAMES=30 -P smoke_run.cmake

file(REMOVE_RECURSE "${FOLDER}")
if(DEFINED ENV{XDG_RUNTIME_DIR})
  file(MAKE_DIRECTORY "$ENV{XDG_RUNTIME_DIR}")
endif()
execute_process(COMMAND "${BUILDER}" demo "${FOLDER}" RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the data builder failed: ${built}")
endif()
execute_process(COMMAND "${PROGRAM}" --headless --run-report --frames ${FRAMES} --close-after-frames 0
  WORKING_DIRECTORY "${FOLDER}" RESULT_VARIABLE code OUTPUT_VARIABLE report ERROR_VARIABLE errors TIMEOUT 240)
message("${report}")
if(NOT code EQUAL 0)
  message(FATAL_ERROR "exit code ${code}\n${errors}")
endif()
foreach(line "types:           1412 registered" "packages:        8 opened" "loaded in 3 of 3 waves"
             "top state:       title (4)"
             "ended:           the window was closed and the frame loop ended" "exit code:       0")
  string(FIND "${report}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the run report lacks \"${line}\"\n${errors}")
  endif()
endforeach()
string(REGEX MATCH "engine frames: +([0-9]+)" frames_line "${report}")
if(NOT CMAKE_MATCH_1 OR CMAKE_MATCH_1 LESS FRAMES)
  message(FATAL_ERROR "fewer than ${FRAMES} engine frames ran")
endif()
file(REMOVE_RECURSE "${FOLDER}")
