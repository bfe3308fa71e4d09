# Adds every listed sub-folder of the current source folder that has a CMakeLists.txt.
# Subsystems come and go one issue at a time; the list names them all up front.
# TABULON_SKIP_DIRS (a list of folder names) leaves some out of a developer's build.
set(TABULON_SKIP_DIRS "" CACHE STRING "Sub-folders to leave out of this build")
function(tabulon_add_present_subdirs)
  foreach(dir IN LISTS ARGN)
    if(dir IN_LIST TABULON_SKIP_DIRS)
      continue()
    endif()
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# tabulon_test(NAME name SOURCES ... LIBS ...)
# A GoogleTest executable registered with ctest. Tests that need the throwaway
# PostgreSQL cluster read its connection from TABULON_TEST_PG.
function(tabulon_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
