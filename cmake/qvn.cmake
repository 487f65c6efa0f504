# One library per source folder: every .cpp below the folder is part of it, so a
# new file needs no edit here.  A folder with no sources yet is an interface library.
function(qvn_library name)
  cmake_parse_arguments(Q "" "DIR" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  if(NOT Q_DIR)
    set(Q_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${Q_DIR}/*.cpp ${Q_DIR}/*.h)
  foreach(ex ${Q_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  set(cpp ${srcs})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${Q_DEPS} PRIVATE ${Q_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${Q_DEPS})
  endif()
endfunction()

# PROPERTIES words for gtest_discover_tests that set every variable given ("A=1" ...).  It
# hands its properties on word by word, so a list "A=1;B=2" would keep A=1 and read B=2 as
# a property name; CTest adds up repeated ENVIRONMENT entries instead.
function(qvn_test_environment out)
  set(words "")
  foreach(var ${ARGN})
    list(APPEND words ENVIRONMENT "${var}")
  endforeach()
  set(${out} ${words} PARENT_SCOPE)
endfunction()

# One GoogleTest program per test folder; each TEST is its own CTest case so that
# ctest -j runs them in parallel.
function(qvn_test name)
  cmake_parse_arguments(Q "" "DIR" "DEPS" ${ARGN})
  if(NOT Q_DIR)
    set(Q_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${Q_DIR}/*.cpp ${Q_DIR}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${Q_DEPS} qvn_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QVN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QVN_TEST_DATA_DIR="${Q_DIR}")
  qvn_test_environment(env QT_QPA_PLATFORM=offscreen QVN_THINSERVER=$<TARGET_FILE:thinserver>)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${env} TIMEOUT 300)
endfunction()
