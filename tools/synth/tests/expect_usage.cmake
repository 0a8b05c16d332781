# Runs the synthesiser with arguments it must refuse: each gets the usage text and exit status 2.
foreach(args "--no-such-option" "--check" "--jobs;0;out" "a;b")
  execute_process(COMMAND ${SYNTH} ${args} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 2 OR NOT err MATCHES "usage: barnguard-synth")
    message(FATAL_ERROR "barnguard-synth ${args}: exit ${status}, stderr '${err}'; want exit 2 and the usage")
  endif()
endforeach()
