# A library per folder: tvx_<folder>, with "/" and "-" turned to "_".
# Static, unless TVX_SHARED_LIBRARIES: the test build links a hundred-odd
# programs, and each would carry its own copy of every library (20 GB of
# programs with sanitizers and debug information, against 3 GB shared).
#
#   tvx_library(name [SOURCES file...] [EXCLUDE file...] [LINKS lib...]
#               [HEADERS_USE external...] [USES external...])
#
# Built from the sources of the calling folder, not its subfolders (each a
# library of its own: views/ above the controller, the others a subsystem's
# further libraries), but EXCLUDE, or from SOURCES alone. LINKS names the
# project's libraries whose headers its files include;
# HEADERS_USE the external libraries its headers include (linked publicly,
# since the users compile those headers), USES those only its sources include
# (linked privately). scripts/check-layers fails on a circle between the
# project's libraries and on an include of a library not linked directly.
if(TVX_SHARED_LIBRARIES)
  set(TVX_LIBRARY_KIND SHARED)
else()
  set(TVX_LIBRARY_KIND STATIC)
endif()
set(TVX_SOURCE_ROOT ${PROJECT_SOURCE_DIR}/Sources/Tavrixel)

# Parsing the standard and Qt headers is most of a file's compile. Clang
# loads a precompiled header lazily, and it cuts a file's time by two
# thirds; GCC maps the whole of its own into every compile, which cost more
# than it saved.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(tvx_pch_default ON)
else()
  set(tvx_pch_default OFF)
endif()
option(TVX_PRECOMPILED_HEADERS "Precompile the common standard and Qt headers" ${tvx_pch_default})

# Gives a target the precompiled header, built for it or, with REUSE_FROM,
# taken from another target compiled with the same options. The header keeps
# no time stamps, so a compiler cache may store it.
function(tvx_precompiled_headers target)
  if(NOT TVX_PRECOMPILED_HEADERS)
    return()
  endif()
  target_precompile_headers(${target} ${ARGN})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
  endif()
endfunction()
set_property(GLOBAL PROPERTY TVX_LIBRARIES "")

function(tvx_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;EXCLUDE;LINKS;HEADERS_USE;USES" ${ARGN})
  if(ARG_SOURCES)
    set(srcs ${ARG_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    if(ARG_EXCLUDE)
      list(REMOVE_ITEM srcs ${ARG_EXCLUDE})
    endif()
  endif()
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  string(REGEX REPLACE "[-/]" "_" name ${name})
  add_library(tvx_${name} ${TVX_LIBRARY_KIND} ${srcs})
  target_include_directories(tvx_${name} PUBLIC ${TVX_SOURCE_ROOT} ${PROJECT_SOURCE_DIR}/Sources
                             ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(tvx_${name} PUBLIC ${ARG_LINKS} ${ARG_HEADERS_USE}
                        PRIVATE ${ARG_USES} Threads::Threads ${CMAKE_DL_LIBS})
  set_property(GLOBAL APPEND PROPERTY TVX_LIBRARIES tvx_${name})
  # A header of its own costs a library of one or two files more than it saves.
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  list(LENGTH srcs files)
  if(files GREATER 2)
    tvx_precompiled_headers(tvx_${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/Precompiled.h)
  endif()
endfunction()

# Writes every project library's files, one "library<TAB>path" a line, for
# scripts/check-layers.
function(tvx_write_layer_map file)
  get_property(libs GLOBAL PROPERTY TVX_LIBRARIES)
  set(out "")
  foreach(lib ${libs})
    get_target_property(srcs ${lib} SOURCES)
    get_target_property(dir ${lib} SOURCE_DIR)
    foreach(s ${srcs})
      if(NOT IS_ABSOLUTE ${s})
        set(s ${dir}/${s})
      endif()
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${s})
      string(APPEND out "${lib}\t${rel}\n")
    endforeach()
  endforeach()
  file(WRITE ${file} "${out}")
  # And each Qt module's header folder, "target<TAB>folder", so the check can
  # tell which module a Qt header belongs to.
  set(out "")
  foreach(module Core Gui Widgets Network Multimedia Svg DBus WebEngineCore WebEngineWidgets QuickWidgets Test)
    get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(d ${dirs})
      if(d MATCHES "/Qt${module}$")
        string(APPEND out "Qt6::${module}\t${d}\n")
      endif()
    endforeach()
  endforeach()
  get_filename_component(dir ${file} DIRECTORY)
  file(WRITE ${dir}/qt-modules.tsv "${out}")
endfunction()

# Every *_test.cpp in the calling folder becomes its own test program, so one
# broken test file never stops the others from building; it is named after
# its path below tests/ (tests/football/views/Squads_test.cpp makes
# football_views_Squads_test).
# LIBS names the libraries the folder's tests link: only what they test (a
# test program needing more adds it with tvx_tests_link). LONG names
# the programs that run for minutes, in real time or drawing much under the
# sanitizers (ctest label "long"); they start first, so a clone without
# ctest's timing record does not end on one of them, and their time bound
# leaves room for a machine busy with other work.
function(tvx_tests)
  cmake_parse_arguments(ARG "" "" "LIBS;LONG" ${ARGN})
  if(NOT ARG_LIBS)
    message(FATAL_ERROR "tvx_tests: LIBS names the libraries the tests link")
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "[-/]" "_" folder ${folder})
  set(TVX_TEMP_WATCHED FIXTURES_REQUIRED tvx_temp ENVIRONMENT_MODIFICATION "TMPDIR=set:${TVX_TEST_TMP}")
  foreach(t ${tests})
    get_filename_component(n ${t} NAME_WE)
    set(exe ${folder}_${n})
    add_executable(${exe} ${t})
    target_link_libraries(${exe} PRIVATE tvx_testsupport ${ARG_LIBS} ${TVX_EXTERNAL_LIBS} Qt6::Test GTest::gtest GTest::gmock)
    tvx_precompiled_headers(${exe} REUSE_FROM tvx_test_pch)
    # Nearly no test declares a QObject: the others skip the moc step, a
    # process and an empty compile each (cmake runs again when a test file
    # is added; one that gains a Q_OBJECT later needs it run by hand).
    file(STRINGS ${t} moc REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|\\.moc\"" LIMIT_COUNT 1)
    if(NOT moc)
      set_target_properties(${exe} PROPERTIES AUTOMOC OFF)
    endif()
    if(n IN_LIST ARG_LONG)
      gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 600
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS long TIMEOUT 1200 COST 1000 ${TVX_TEMP_WATCHED})
    else()
      gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 600
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${TVX_TEMP_WATCHED})
    endif()
  endforeach()
  # The folder's other tests, once its whole CMakeLists.txt has added them.
  cmake_language(DEFER CALL tvx_watch_temp)
endfunction()

# Gives the calling folder's tests the temporary folder every test runs
# with, watched by the fixture of tests/CMakeLists.txt.
macro(tvx_watch_temp)
  get_property(tvx_folder_tests DIRECTORY PROPERTY TESTS)
  foreach(t ${tvx_folder_tests})
    if(NOT t MATCHES "^temp_")
      set_property(TEST ${t} APPEND PROPERTY FIXTURES_REQUIRED tvx_temp)
      set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT_MODIFICATION "TMPDIR=set:${TVX_TEST_TMP}")
    endif()
  endforeach()
endmacro()

# Adds LIBS to the named test programs of the calling folder, for the tests
# that reach further than the folder's own library (through the controller,
# a page, the window).
function(tvx_tests_link)
  cmake_parse_arguments(ARG "" "" "LIBS;TESTS" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "[-/]" "_" folder ${folder})
  foreach(n ${ARG_TESTS})
    target_link_libraries(${folder}_${n} PRIVATE ${ARG_LIBS})
  endforeach()
endfunction()

# Benchmarks: every *.cpp in bench/<folder> becomes bench_<folder>_<name>,
# a subfolder's path in <folder> (bench/football/views: bench_football_views_).
# LIBS names the libraries they link.
function(tvx_benchmarks)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/bench ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "[-/]" "_" folder ${folder})
  foreach(b ${benches})
    get_filename_component(n ${b} NAME_WE)
    add_executable(bench_${folder}_${n} ${b})
    target_link_libraries(bench_${folder}_${n} PRIVATE ${ARG_LIBS} ${TVX_EXTERNAL_LIBS} benchmark::benchmark)
    target_include_directories(bench_${folder}_${n} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
    set_target_properties(bench_${folder}_${n} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  endforeach()
endfunction()
