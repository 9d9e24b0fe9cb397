# Shared build rules: output folder, RPATH, visibility, warnings, sanitizers,
# ccache, export maps, language libraries and GoogleTest suites.

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

# Everything lives in bin/, so a binary finds its neighbours beside itself.
set(CMAKE_SKIP_BUILD_RPATH OFF)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_BUILD_RPATH "$ORIGIN")
set(CMAKE_INSTALL_RPATH "$ORIGIN")

set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-Wall -Wextra)

find_program(KY_CCACHE ccache)
if(KY_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${KY_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KY_CCACHE})
endif()

set(KY_SANITIZE "" CACHE STRING "Sanitizer build: empty, address (with undefined) or thread")
if(KY_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(KY_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT KY_SANITIZE STREQUAL "")
  message(FATAL_ERROR "KY_SANITIZE must be empty, address or thread")
endif()

# Plain-function libraries export exactly the names of their version script.
function(ky_export_map target script)
  target_link_options(${target} PRIVATE "-Wl,--version-script=${script}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()

# Writes a resource collection file that holds strings as "strings.tsv" and each
# picture under its file name, below the given resource prefix.
function(_ky_write_qrc qrc prefix strings pictures)
  set(body "<RCC>\n  <qresource prefix=\"${prefix}\">\n    <file alias=\"strings.tsv\">${strings}</file>\n")
  foreach(picture IN LISTS pictures)
    get_filename_component(leaf ${picture} NAME)
    string(APPEND body "    <file alias=\"${leaf}\">${picture}</file>\n")
  endforeach()
  string(APPEND body "  </qresource>\n</RCC>\n")
  file(GENERATE OUTPUT ${qrc} CONTENT "${body}")
endfunction()

# ky_language_library(<Module> [NAME <file stem>] [BUILTIN <target>] [INSTALL_DIR <dir>])
# Builds Resource/Ko/<stem>.Resource.rcc and Resource/En/<stem>.Resource.rcc beside
# the binaries from Resource/<Module>/strings.{ko,en}.tsv and the pictures there.
# Each library holds "strings.tsv" and the pictures at its root. With BUILTIN the
# Korean table is also compiled into <target> under the resource path /<Module>/Builtin.
# They install into <dir>/Resource (lib, beside the libraries, unless given).
function(ky_language_library module)
  cmake_parse_arguments(ARG "" "NAME;BUILTIN;INSTALL_DIR" "" ${ARGN})
  if(NOT ARG_NAME)
    set(ARG_NAME ${module})
  endif()
  if(NOT ARG_INSTALL_DIR)
    set(ARG_INSTALL_DIR lib)
  endif()
  set(src ${CMAKE_SOURCE_DIR}/Resource/${module})
  file(GLOB pictures CONFIGURE_DEPENDS
    ${src}/*.png ${src}/*.jpg ${src}/*.bmp ${src}/*.ico ${src}/*.gif ${src}/*.svg)
  set(outputs)
  foreach(pair "ko;Ko" "en;En")
    list(GET pair 0 code)
    list(GET pair 1 folder)
    set(qrc ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}.${code}.qrc)
    _ky_write_qrc(${qrc} "/" ${src}/strings.${code}.tsv "${pictures}")
    set(out ${CMAKE_BINARY_DIR}/bin/Resource/${folder}/${ARG_NAME}.Resource.rcc)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin/Resource/${folder}
      COMMAND Qt6::rcc --binary --no-compress -o ${out} ${qrc}
      DEPENDS ${src}/strings.${code}.tsv ${pictures} ${qrc}
      COMMENT "Language library ${folder}/${ARG_NAME}.Resource.rcc"
      VERBATIM)
    list(APPEND outputs ${out})
    install(FILES ${out} DESTINATION ${ARG_INSTALL_DIR}/Resource/${folder})
  endforeach()
  if(ARG_BUILTIN)
    set(qrc ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}.builtin.qrc)
    _ky_write_qrc(${qrc} "/${module}/Builtin" ${src}/strings.ko.tsv "${pictures}")
    set(cpp ${CMAKE_CURRENT_BINARY_DIR}/qrc_${ARG_NAME}_builtin.cpp)
    add_custom_command(OUTPUT ${cpp}
      COMMAND Qt6::rcc --name ${ARG_NAME}_builtin -o ${cpp} ${qrc}
      DEPENDS ${src}/strings.ko.tsv ${pictures} ${qrc}
      VERBATIM)
    # The rule lives in this folder; the target that compiles the file may live
    # in another, so this folder's target must own the rule.
    list(APPEND outputs ${cpp})
    target_sources(${ARG_BUILTIN} PRIVATE ${cpp})
  endif()
  add_custom_target(${ARG_NAME}LanguageLibraries ALL DEPENDS ${outputs})
  if(ARG_BUILTIN)
    add_dependencies(${ARG_BUILTIN} ${ARG_NAME}LanguageLibraries)
  endif()
endfunction()

# ky_add_gtest_folder(LIBS <libs...> [LABELS <labels...>] [TIMEOUT <s>])
# Every *Test.cpp of the calling folder becomes one test program linked with the
# shared test main; CTest runs each test case in a process of its own. A file whose
# name contains "Thread" is also labelled "threads" for the ThreadSanitizer pass; the
# tests of a file whose name contains "ImageJ" run one at a time.
function(ky_add_gtest_folder)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS;LABELS;SOURCES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "" prefix "${rel}")
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(test IN LISTS tests)
    get_filename_component(stem ${test} NAME_WE)
    set(name ${prefix}${stem})
    add_executable(${name} ${test} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE KyTestMain ${ARG_LIBS})
    set(labels ${ARG_LABELS})
    if(stem MATCHES "Thread")
      list(APPEND labels threads)
    endif()
    # The test environment travels as an "env" launcher, since gtest_discover_tests
    # cannot pass a list-valued ENVIRONMENT property through.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "/usr/bin/env;${KY_TEST_ENVIRONMENT}")
    set(properties TIMEOUT ${ARG_TIMEOUT})
    # ImageJ runs on a virtual display that xvfb-run picks by a search that can race.
    if(stem MATCHES "ImageJ")
      list(APPEND properties RESOURCE_LOCK imagej)
    endif()
    if(labels)
      list(JOIN labels "\\;" labels)
      list(APPEND properties LABELS "${labels}")
    endif()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_PREFIX "${name}."
      PROPERTIES ${properties})
  endforeach()
endfunction()
