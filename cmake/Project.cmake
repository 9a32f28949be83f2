# Helpers shared by every folder's CMakeLists.txt.

# Adds FOLDER itself when it has a CMakeLists.txt, else each direct sub-folder that has one
# (recursively), so a new folder joins the build without editing a shared file.
function(app_add_subdirs folder)
  set(abs ${CMAKE_SOURCE_DIR}/${folder})
  if(EXISTS ${abs}/CMakeLists.txt)
    add_subdirectory(${abs} ${CMAKE_BINARY_DIR}/${folder})
    return()
  endif()
  file(GLOB children RELATIVE ${CMAKE_SOURCE_DIR} ${abs}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${child})
      app_add_subdirs(${child})
    endif()
  endforeach()
endfunction()

# app_library(NAME name [SHARED|STATIC] SOURCES ... LIBS ...)
# Sources may be globs relative to the current folder.
function(app_library)
  cmake_parse_arguments(A "STATIC" "NAME" "SOURCES;LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${A_SOURCES})
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  if(A_STATIC)
    add_library(${A_NAME} STATIC ${srcs})
  else()
    add_library(${A_NAME} SHARED ${srcs})
  endif()
  target_include_directories(${A_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${A_NAME} PUBLIC ${A_LIBS})
  set_property(GLOBAL APPEND PROPERTY APP_LAYER_TARGETS ${A_NAME})
endfunction()

# app_test(NAME name SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest executable; each test case becomes a CTest test. Tests run in their own
# scratch folder under the build tree and never need a display.
function(app_test)
  cmake_parse_arguments(A "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${A_SOURCES})
  add_executable(${A_NAME} ${srcs})
  target_include_directories(${A_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} app_test_main Threads::Threads)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  # Under a sanitizer everything runs three to five times slower.
  set(whole_timeout 900)
  if(APP_SANITIZE)
    math(EXPR A_TIMEOUT "${A_TIMEOUT} * 4")
    math(EXPR whole_timeout "${whole_timeout} * 4")
  endif()
  set(work ${CMAKE_BINARY_DIR}/testwork/${A_NAME})
  file(MAKE_DIRECTORY ${work})
  # One variable only: a list here would be split into separate properties. Tests find the
  # built programs beside their own executable.
  set(props TIMEOUT ${A_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    ENVIRONMENT_MODIFICATION "APP_SOURCE_TREE=set:${CMAKE_SOURCE_DIR}")
  if(A_LABELS)
    list(APPEND props LABELS "${A_LABELS}")
  endif()
  gtest_discover_tests(${A_NAME}
    WORKING_DIRECTORY ${work}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${props})
  # The binary run whole as well, in a folder of its own: a test must not depend on running
  # alone in its process, nor break the tests after it.
  set(whole ${work}-whole)
  file(MAKE_DIRECTORY ${whole})
  add_test(NAME ${A_NAME}.whole COMMAND ${A_NAME} WORKING_DIRECTORY ${whole})
  set_tests_properties(${A_NAME}.whole PROPERTIES TIMEOUT ${whole_timeout} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    ENVIRONMENT_MODIFICATION "APP_SOURCE_TREE=set:${CMAKE_SOURCE_DIR}" LABELS "whole;${A_LABELS}")
endfunction()

# app_benchmark(NAME name SOURCES ... LIBS ... [SMALL args...]): built with everything, run by
# hand at full size. With SMALL, CTest also runs it with those arguments (a small size: its
# output is checked, never its speed), so a broken benchmark fails the tests.
function(app_benchmark)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS;SMALL" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${A_SOURCES})
  add_executable(${A_NAME} ${srcs})
  target_include_directories(${A_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} benchmark::benchmark Threads::Threads)
  if(A_SMALL)
    app_bench_test(NAME ${A_NAME} COMMAND ${A_NAME} ${A_SMALL})
  endif()
endfunction()

# What every bench.* test runs in: a home, settings, temporary folder and empty working folder
# of its own, as each test process gets (tests/scripts holds it to that).
set(APP_BENCH_WRAPPER ${CMAKE_SOURCE_DIR}/scripts/own_home.sh)

# app_bench_test(NAME name COMMAND program args...): a benchmark at a small size as the CTest
# test bench.<name>, run through APP_BENCH_WRAPPER.
function(app_bench_test)
  cmake_parse_arguments(A "" "NAME" "COMMAND" ${ARGN})
  if(NOT BUILD_TESTING)
    return()
  endif()
  # Everything the program keeps lives in the wrapper's folders and goes with them: a kill
  # loop's killed children cannot clean up after them, and no run finds what another left.
  list(POP_FRONT A_COMMAND program)
  if(TARGET ${program})
    set(program $<TARGET_FILE:${program}>)
  endif()
  add_test(NAME bench.${A_NAME} COMMAND ${APP_BENCH_WRAPPER} ${program} ${A_COMMAND})
  set(bench_timeout 600)
  if(APP_SANITIZE)
    math(EXPR bench_timeout "${bench_timeout} * 4")
  endif()
  set_tests_properties(bench.${A_NAME} PROPERTIES TIMEOUT ${bench_timeout} LABELS bench ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# app_part(INTO lib NAME part SOURCES ... LIBS ...)
# A folder's share of a deliverable library: an object library whose objects go into LIB.
# A test of the part alone links the part (not LIB) so it builds without the other parts.
function(app_part)
  cmake_parse_arguments(A "" "INTO;NAME" "SOURCES;LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${A_SOURCES})
  if(NOT srcs)  # a folder just begun still configures
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${A_NAME} OBJECT ${srcs})
  target_include_directories(${A_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${A_NAME} PUBLIC ${A_LIBS})
  target_link_libraries(${A_INTO} PUBLIC ${A_NAME})
  set_property(GLOBAL APPEND PROPERTY APP_LAYER_TARGETS ${A_NAME} ${A_INTO})
endfunction()

# Adds every direct sub-folder of the current folder that has a CMakeLists.txt.
function(app_add_child_dirs)
  file(GLOB children ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# app_layer_check(): once every library is declared, writes what each one is (its folder, sources,
# headers and the libraries it links) and makes the build refuse a quoted include of a library
# that the including one does not link (scripts/check_layers.py).
function(app_layer_check)
  get_property(targets GLOBAL PROPERTY APP_LAYER_TARGETS)
  list(REMOVE_DUPLICATES targets)
  set(entries "")
  set(depends "")
  foreach(t IN LISTS targets)
    get_target_property(dir ${t} SOURCE_DIR)
    file(RELATIVE_PATH rdir ${CMAKE_SOURCE_DIR} ${dir})
    get_target_property(srcs ${t} SOURCES)
    get_target_property(links ${t} LINK_LIBRARIES)
    if(NOT links)
      set(links "")
    endif()
    file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
    set(rsrcs "")
    foreach(s IN LISTS srcs headers)
      if(NOT IS_ABSOLUTE ${s})
        set(s ${dir}/${s})
      endif()
      list(APPEND depends ${s})
      file(RELATIVE_PATH r ${CMAKE_SOURCE_DIR} ${s})
      list(APPEND rsrcs "\"${r}\"")
    endforeach()
    set(rlinks "")
    foreach(l IN LISTS links)
      list(APPEND rlinks "\"${l}\"")
    endforeach()
    list(JOIN rsrcs "," jsrcs)
    list(JOIN rlinks "," jlinks)
    list(APPEND entries "\"${t}\": {\"dir\": \"${rdir}\", \"sources\": [${jsrcs}], \"links\": [${jlinks}]}")
  endforeach()
  list(JOIN entries ",\n  " body)
  set(manifest ${CMAKE_BINARY_DIR}/layers.json)
  file(WRITE ${manifest}.new "{\"root\": \"${CMAKE_SOURCE_DIR}\",\n \"targets\": {\n  ${body}}}\n")
  file(COPY_FILE ${manifest}.new ${manifest} ONLY_IF_DIFFERENT)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/layers.stamp
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_layers.py ${manifest}
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/layers.stamp
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/check_layers.py ${manifest} ${depends}
    COMMENT "Checking that every library links what it includes")
  add_custom_target(layers ALL DEPENDS ${CMAKE_BINARY_DIR}/layers.stamp)
endfunction()

# app_figure_writers_check(): makes the build refuse a stored figure (stock, serial numbers,
# balances, amounts paid and owed, running totals, ledger rows) written outside postings/
# (scripts/check_figure_writers.py).
function(app_figure_writers_check)
  set(depends "")
  foreach(folder tables reports routines programs)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    list(APPEND depends ${srcs})
  endforeach()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/figure_writers.stamp
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_figure_writers.py ${CMAKE_SOURCE_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/figure_writers.stamp
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/check_figure_writers.py ${depends}
    COMMENT "Checking that only postings/ writes the stored figures")
  add_custom_target(figure_writers ALL DEPENDS ${CMAKE_BINARY_DIR}/figure_writers.stamp)
endfunction()

# app_whole_program(TARGET program LIBS ...): PROGRAM is linked from the object files of our
# libraries it needs (LIBS and everything they link), not against them as shared objects, so that
# its start maps and relocates none of ours and binds none of their symbols by name. Every object
# of those libraries goes in, as loading the library did (many register what they offer as they
# load). The objects are added once every library is declared (app_link_whole_programs); the tests
# keep linking the shared libraries.
option(APP_WHOLE_PROGRAMS "Link the programs from our libraries' objects (else against the shared libraries)" ON)
function(app_whole_program)
  cmake_parse_arguments(A "" "TARGET" "LIBS" ${ARGN})
  if(NOT APP_WHOLE_PROGRAMS)
    target_include_directories(${A_TARGET} PRIVATE ${CMAKE_SOURCE_DIR})
    # The libraries register what they offer when they load, though nothing of theirs is called.
    target_link_options(${A_TARGET} PRIVATE -Wl,--no-as-needed)
    target_link_libraries(${A_TARGET} PRIVATE ${A_LIBS})
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY APP_WHOLE_PROGRAMS ${A_TARGET})
  set_property(GLOBAL PROPERTY APP_WHOLE_PROGRAM_LIBS_${A_TARGET} ${A_LIBS})
  target_include_directories(${A_TARGET} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# Depth first through what each library links, so that a library's objects come after those of
# the libraries it links: their static initialisers then run in the order the loader ran them.
function(_app_whole_walk lib layer)
  get_property(seen GLOBAL PROPERTY _APP_WHOLE_SEEN)
  if(lib IN_LIST seen)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _APP_WHOLE_SEEN ${lib})
  if(NOT lib IN_LIST layer)
    set_property(GLOBAL APPEND PROPERTY _APP_WHOLE_EXTERNAL ${lib})
    return()
  endif()
  get_target_property(links ${lib} LINK_LIBRARIES)
  if(links)
    foreach(l IN LISTS links)
      _app_whole_walk(${l} "${layer}")
    endforeach()
  endif()
  get_target_property(srcs ${lib} SOURCES)
  # A deliverable made only of parts has just the empty source: nothing of its own to add.
  if(NOT srcs STREQUAL "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
    set_property(GLOBAL APPEND PROPERTY _APP_WHOLE_OBJECTS $<TARGET_OBJECTS:${lib}>)
  endif()
endfunction()

# Where a static archive of a system library is installed, the whole programs link it instead of
# the shared one (SQLite binds some 1,500 symbols of its own at every start as a shared object).
find_library(APP_SQLITE3_STATIC NAMES libsqlite3.a)
if(APP_SQLITE3_STATIC)
  set(APP_STATIC_SQLite__SQLite3 ${APP_SQLITE3_STATIC} m ${CMAKE_DL_LIBS} Threads::Threads)
endif()
find_library(APP_SODIUM_STATIC NAMES libsodium.a)
if(APP_SODIUM_STATIC)
  set(APP_STATIC_PkgConfig__SODIUM ${APP_SODIUM_STATIC} Threads::Threads)
endif()

function(app_link_whole_programs)
  get_property(programs GLOBAL PROPERTY APP_WHOLE_PROGRAMS)
  get_property(layer GLOBAL PROPERTY APP_LAYER_TARGETS)
  foreach(p IN LISTS programs)
    get_property(libs GLOBAL PROPERTY APP_WHOLE_PROGRAM_LIBS_${p})
    set_property(GLOBAL PROPERTY _APP_WHOLE_SEEN "")
    set_property(GLOBAL PROPERTY _APP_WHOLE_EXTERNAL "")
    set_property(GLOBAL PROPERTY _APP_WHOLE_OBJECTS "")
    foreach(l IN LISTS libs)
      _app_whole_walk(${l} "${layer}")
    endforeach()
    get_property(objects GLOBAL PROPERTY _APP_WHOLE_OBJECTS)
    get_property(external GLOBAL PROPERTY _APP_WHOLE_EXTERNAL)
    set(link "")
    foreach(e IN LISTS external)
      string(MAKE_C_IDENTIFIER "APP_STATIC_${e}" static)
      if(DEFINED ${static})
        list(APPEND link ${${static}})
      else()
        list(APPEND link ${e})
      endif()
    endforeach()
    target_sources(${p} PRIVATE ${objects})
    target_link_libraries(${p} PRIVATE ${link})
  endforeach()
endfunction()
