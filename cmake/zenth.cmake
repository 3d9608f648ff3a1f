# Helpers for the blocks every folder repeats: a folder's include root, a
# program that goes into the pack folder, its data files, and a GoogleTest
# executable.

# zenth_include_root(<target> <PUBLIC|PRIVATE|INTERFACE> <folder>)
# Lets <target> (and, when PUBLIC, whatever links it) include the headers of
# the project folder <folder>, spelled from the project root as everywhere
# ("platform/machine.h", "tests/support/scratch.h"), and no other folder's.
#
# The root is a folder in the build tree, include/<folder>, that holds one
# symbolic link, named as <folder>, to the folder in the sources. The project
# root itself is on no include path, so a header of a folder the target does
# not link (the platform including a program, one program another's header)
# is not found and the build fails there. This is the simplest way that
# keeps the includes' spelling: one link per folder, made at configure time;
# copies of the headers would need a list of them and go stale until the
# next build, moving every folder under a folder of its own would change
# every path in the project.
function(zenth_include_root target scope folder)
  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()

# zenth_pack_program(<name> SOURCES <src>... LIBS <lib>... [DATA <target>...])
# A program in the pack folder, built after the data files it reads.
function(zenth_pack_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS;DATA" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PACK_DIR})
  if(P_DATA)
    add_dependencies(${name} ${P_DATA})
  endif()
endfunction()

# zenth_pack_data(<target> <file> COMMAND <command>... [DEPENDS <dep>...])
# A data file of the pack, <file> in the pack folder, made by <command>.
# A cross build (the browser) cannot run what it builds: it copies the file
# from the native build's pack folder (ZENTH_PACK_DIR) instead, so that both
# builds carry the same bytes.
function(zenth_pack_data target file)
  cmake_parse_arguments(D "" "" "COMMAND;DEPENDS" ${ARGN})
  if(CMAKE_CROSSCOMPILING)
    add_custom_command(
      OUTPUT ${PACK_DIR}/${file}
      COMMAND ${CMAKE_COMMAND} -E copy ${ZENTH_PACK_DIR}/${file} ${PACK_DIR}/${file}
      DEPENDS ${ZENTH_PACK_DIR}/${file}
      COMMENT "Taking ${file} from ${ZENTH_PACK_DIR}"
      VERBATIM)
  else()
    add_custom_command(
      OUTPUT ${PACK_DIR}/${file}
      COMMAND ${D_COMMAND}
      DEPENDS ${D_DEPENDS}
      COMMENT "Drawing ${file}"
      VERBATIM)
  endif()
  add_custom_target(${target} ALL DEPENDS ${PACK_DIR}/${file})
endfunction()

# zenth_gtest(<name> SOURCES <src>... [LIBS <lib>...] [DEFINES <def>...]
#             [DEPENDS <target>...] [TIMEOUT <s>] [ENVIRONMENT <var=value>...])
# A test executable on the pack's test main (a fresh PC for every test,
# tests/support/test_main.cpp) whose cases CTest lists one by one.
function(zenth_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;DEFINES;DEPENDS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} pc_test_main)
  if(T_DEFINES)
    target_compile_definitions(${name} PRIVATE ${T_DEFINES})
  endif()
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  set(props)
  if(T_TIMEOUT)
    list(APPEND props TIMEOUT ${T_TIMEOUT})
  endif()
  if(T_ENVIRONMENT)
    list(APPEND props ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  if(props)
    gtest_discover_tests(${name} PROPERTIES ${props})
  else()
    gtest_discover_tests(${name})
  endif()
endfunction()
