# Run by CPack on the staged files before it makes the packages: removes the .comment section
# (the compilers' version strings) from every ELF file, as Debian's own packages do.
find_program(objcopy objcopy REQUIRED)
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(NOT IS_SYMLINK "${file}")
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      execute_process(COMMAND ${objcopy} --remove-section=.comment "${file}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endif()
endforeach()
