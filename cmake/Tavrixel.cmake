# One static library per subsystem folder, built from every source file in it.
set(TVX_SOURCE_ROOT ${PROJECT_SOURCE_DIR}/Sources/Tavrixel)

function(tvx_library name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  string(REPLACE "-" "_" name ${name})
  add_library(tvx_${name} STATIC ${srcs})
  target_include_directories(tvx_${name} PUBLIC ${TVX_SOURCE_ROOT} ${PROJECT_SOURCE_DIR}/Sources
                             ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(tvx_${name} PUBLIC ${TVX_EXTERNAL_LIBS})
endfunction()

# Every *_test.cpp in the calling folder becomes its own test program, so one
# broken test file never stops the others from building.
# LIBS narrows what the tests link (default: every subsystem), so a folder's
# tests can build while an unrelated subsystem is mid-change. LONG names the
# programs that run in real time for a minute or more (ctest label "long").
function(tvx_tests)
  cmake_parse_arguments(ARG "" "" "LIBS;LONG" ${ARGN})
  if(NOT ARG_LIBS)
    set(ARG_LIBS tvx_all)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  string(REPLACE "-" "_" folder ${folder})
  foreach(t ${tests})
    get_filename_component(n ${t} NAME_WE)
    set(exe ${folder}_${n})
    add_executable(${exe} ${t})
    target_link_libraries(${exe} PRIVATE tvx_testsupport ${ARG_LIBS} ${TVX_EXTERNAL_LIBS} Qt6::Test GTest::gtest GTest::gmock)
    if(n IN_LIST ARG_LONG)
      gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 120
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS long TIMEOUT 400)
    else()
      gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 120
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
  endforeach()
endfunction()

# Benchmarks: every *.cpp in bench/<folder> becomes bench_<folder>_<name>.
function(tvx_benchmarks)
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  string(REPLACE "-" "_" folder ${folder})
  foreach(b ${benches})
    get_filename_component(n ${b} NAME_WE)
    add_executable(bench_${folder}_${n} ${b})
    target_link_libraries(bench_${folder}_${n} PRIVATE tvx_all benchmark::benchmark)
    target_include_directories(bench_${folder}_${n} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
    set_target_properties(bench_${folder}_${n} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  endforeach()
endfunction()
