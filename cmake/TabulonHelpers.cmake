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

# tabulon_test(NAME name SOURCES ... LIBS ... LABELS ... [TIMEOUT seconds])
# A GoogleTest executable registered with ctest. LABELS name the groups `ctest -L` selects;
# a test carries every one that applies:
#   unit     needs neither a database nor windows
#   storage  runs against the databases: SQLite, and the throwaway PostgreSQL cluster
#            whose connection TABULON_TEST_PG gives
#   ui       opens windows (on the offscreen platform)
#   cli      runs the built tabulon-cli
#   plexor   the messaging library (its tests are registered in tests/plexor)
set(TABULON_TEST_LABELS unit storage ui cli plexor)
function(tabulon_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_LABELS)
    message(FATAL_ERROR "tabulon_test(${T_NAME}): give the test its LABELS (${TABULON_TEST_LABELS})")
  endif()
  foreach(label IN LISTS T_LABELS)
    if(NOT label IN_LIST TABULON_TEST_LABELS)
      message(FATAL_ERROR "tabulon_test(${T_NAME}): unknown label ${label} (${TABULON_TEST_LABELS})")
    endif()
  endforeach()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# tabulon_subsystem(NAME name)
# The library of a subsystem folder: every *.cpp of the folder (linking core), and its
# windows, every ui/*.cpp (linking core_ui), as NAME and NAME_ui. A folder without
# sources yet makes no target.
function(tabulon_subsystem)
  cmake_parse_arguments(S "" "NAME" "" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${S_NAME} STATIC ${sources})
  target_link_libraries(${S_NAME} PUBLIC core)
  if(TARGET core_ui)
    file(GLOB ui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp)
    if(ui_sources)
      add_library(${S_NAME}_ui STATIC ${ui_sources})
      set_target_properties(${S_NAME}_ui PROPERTIES AUTOMOC ON)
      target_link_libraries(${S_NAME}_ui PUBLIC ${S_NAME} core_ui)
    endif()
  endif()
endfunction()

# tabulon_subsystem_tests(NAME name [LIBS extra ...])
# One test program per test_*.cpp of the current folder on the subsystem's library and
# the scratch databases (label storage); window tests (test_ui_*.cpp) only when the
# subsystem's windows are built (labels ui and storage). LIBS are linked into every one
# (the demo enterprise, for instance).
function(tabulon_subsystem_tests)
  cmake_parse_arguments(S "" "NAME" "LIBS" ${ARGN})
  if(NOT TARGET ${S_NAME})
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    if(name MATCHES "^test_ui_")
      if(NOT TARGET ${S_NAME}_ui)
        continue()
      endif()
      tabulon_test(NAME ${S_NAME}_${name} SOURCES ${src} LIBS ${S_NAME}_ui ${S_LIBS} testfixtures testmain_gui LABELS ui storage)
      set_target_properties(${S_NAME}_${name} PROPERTIES AUTOMOC ON)
    else()
      tabulon_test(NAME ${S_NAME}_${name} SOURCES ${src} LIBS ${S_NAME} ${S_LIBS} testfixtures testmain LABELS storage)
    endif()
  endforeach()
endfunction()
