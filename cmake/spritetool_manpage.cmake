# Writes spritetool's man page from its template and the program's own help, so the two never
# disagree. Run with cmake -P and SPRITETOOL, TEMPLATE, OUTPUT, VERSION and DATADIR set.
execute_process(COMMAND ${SPRITETOOL} --help
  OUTPUT_VARIABLE usage
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SPRITETOOL} --help failed (${status})")
endif()
string(STRIP "${usage}" usage)
# Verbatim text for troff: backslashes doubled, hyphens as real minus signs, and lines that
# begin with a dot or an apostrophe guarded, since troff would take them for requests.
string(REPLACE "\\" "\\e" usage "${usage}")
string(REPLACE "-" "\\-" usage "${usage}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" usage "${usage}")
set(USAGE "${usage}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
