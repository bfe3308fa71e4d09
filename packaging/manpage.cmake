# cmake -DCLI=path/to/tabulon-cli -DOUT=tabulon-cli.1.gz -P manpage.cmake
# The manual page as the program prints it, compressed for the man folder.
get_filename_component(dir ${OUT} DIRECTORY)
get_filename_component(name ${OUT} NAME_WLE)
execute_process(COMMAND ${CLI} --help-man OUTPUT_FILE ${dir}/${name} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${CLI} --help-man failed: ${rc}")
endif()
execute_process(COMMAND gzip -9nf ${dir}/${name} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip failed: ${rc}")
endif()
