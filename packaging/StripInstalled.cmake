# Run by cpack before it packs: strips the installed rwatch of its symbols and of the sections
# the program never reads (Debian's dh_strip does the same).
find_program(strip NAMES strip REQUIRED)
file(GLOB_RECURSE binaries "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/rwatch")
if(NOT binaries)
  message(FATAL_ERROR "no rwatch to strip under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(binary ${binaries})
  execute_process(COMMAND ${strip} --strip-unneeded --remove-section=.comment
    --remove-section=.note "${binary}" RESULT_VARIABLE stripped)
  if(NOT stripped EQUAL 0)
    message(FATAL_ERROR "could not strip ${binary}")
  endif()
endforeach()
