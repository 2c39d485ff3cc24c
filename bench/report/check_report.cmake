# Runs vrek_report --quick on a tiny case list (two a plot) and checks that it wrote
# every output, with a row for each case and library, and a progress line.
file(REMOVE_RECURSE ${OUT})
execute_process(
  COMMAND ${REPORT} --suite quick --filter "^c16$,^c256$,^r64$,^r1024$,^c64#,^c1000#" --min-time 0.0005 --samples 2 --out ${OUT}
  RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "vrek_report failed (${status}):\n${err}")
endif()
if(NOT err MATCHES "\\[6/6\\] c1000#64")
  message(FATAL_ERROR "no progress line for the last case:\n${err}")
endif()
foreach(f results.csv results.json report.md plots.gp plot-complex-pow2.dat plot-real-pow2.dat plot-batch.dat)
  if(NOT EXISTS ${OUT}/${f})
    message(FATAL_ERROR "missing ${f}")
  endif()
endforeach()
file(STRINGS ${OUT}/results.csv rows)
list(LENGTH rows nrows)
# header, 2 vrek rows for each single case, 4 for each batch: vrek alone is 17
if(nrows LESS 17)
  message(FATAL_ERROR "results.csv has ${nrows} lines:\n${rows}")
endif()
file(READ ${OUT}/report.md md)
if(md MATCHES "CHECK FAILED")
  message(FATAL_ERROR "an entry failed the tone check:\n${md}")
endif()
foreach(want "complex 16 " "real 64 " "64 x complex 64" "FMA peak measured" "batched / single" "Checked: every entry")
  string(FIND "${md}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "report.md lacks '${want}':\n${md}")
  endif()
endforeach()
find_program(GNUPLOT gnuplot)
if(GNUPLOT)
  foreach(f plot-complex-pow2.png plot-complex-pow2.svg plot-batch.png)
    if(NOT EXISTS ${OUT}/${f})
      message(FATAL_ERROR "gnuplot is installed but ${f} is missing:\n${err}")
    endif()
  endforeach()
endif()

# The threads suite: each count in its own child process, with its memory.
execute_process(
  COMMAND ${REPORT} --suite threads --filter "^r64$,^c64$" --threads 1,2 --min-time 0.0005 --samples 2
          --out ${OUT}/threads
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "threads suite failed (${status}):\n${err}")
endif()
file(READ ${OUT}/threads/report.md md)
if(NOT md MATCHES "\\| real 64 \\| [0-9.]+ \\([0-9]+%\\) \\| [0-9.]+ \\| [0-9.]+ \\| [0-9.]+ \\|")
  message(FATAL_ERROR "threads table lacks a row for real 64 with speed-up and memory:\n${md}")
endif()

# Usage errors exit with 1 and write nothing.
foreach(args "--suite;nosuch" "--filter;^nosuch$" "--samples;0" "--placements;0" "--peers;nosuchlib")
  execute_process(COMMAND ${REPORT} ${args} --out ${OUT}/refused RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 1 OR EXISTS ${OUT}/refused)
    message(FATAL_ERROR "'${args}' gave status ${status}, expected 1 and no output folder")
  endif()
endforeach()
