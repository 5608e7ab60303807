# A layer is one library made of every source under its folder (less the folders
# of other layers nested inside it). It exists once it has code.
set(SX_LAYERS "" CACHE INTERNAL "")

function(sx_layer_sources out folder excluded)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  foreach(ex ${excluded})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${ex}/")
  endforeach()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

function(sx_add_layer target folder deps excluded)
  sx_layer_sources(srcs ${folder} "${excluded}")
  if(NOT srcs)
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC Threads::Threads)
  foreach(dep ${deps})
    if(TARGET ${dep})
      target_link_libraries(${target} PUBLIC ${dep})
    endif()
  endforeach()
  set(SX_LAYERS ${SX_LAYERS} ${target} CACHE INTERNAL "")
endfunction()

# One test program per layer: tests/<folder>/**/*_test.cpp.
function(sx_add_layer_tests target folder excluded)
  if(NOT TARGET ${target})
    return()
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  foreach(ex ${excluded})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/tests/${ex}/")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${target}_tests ${srcs})
  target_include_directories(${target}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${target}_tests PRIVATE ${target} sxtestsupport GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target}_tests
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
