# Compiler flags shared by every target of the project, through the interface target
# nuv_flags that each library, test and tool links.
add_library(nuv_flags INTERFACE)
target_compile_options(nuv_flags INTERFACE -Wall -Wextra -Wpedantic)
if(NUV_WERROR)
  target_compile_options(nuv_flags INTERFACE -Werror)
endif()

# The test build: AddressSanitizer and UndefinedBehaviorSanitizer, and undefined behaviour
# stops the program so that a test cannot pass over it.
set(NUV_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
# The test build keeps line tables and function names only (-g1): enough for the sanitizers'
# and gdb's backtraces, and a third less compile time than full debug information, which
# a developer who needs variables in gdb can ask for with CMAKE_CXX_FLAGS=-g.
set(CMAKE_CXX_FLAGS_DEBUG "-O1 -g1")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g -DNDEBUG")
if(NUV_BUILD_FUZZ)
  # Fuzz builds (clang): every library is instrumented for coverage; only the fuzz targets
  # link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_options(${NUV_SANITIZE_FLAGS})
  add_link_options(${NUV_SANITIZE_FLAGS})
endif()

# mold links the sanitized test programs in a fraction of GNU ld's time (start_test took
# 37 s with ld, every engine suite 3 to 8 s); the scripts install it, and a build without it
# links with the system's linker as before.
find_program(NUV_MOLD mold)
if(NUV_MOLD AND (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12.1))
  add_link_options(-fuse-ld=mold)
endif()

# Test programs, benchmarks and probes link nuv_test_code_flags: in the test build their own
# code is compiled for debugging (-Og), which costs a third less than -O1 under the
# sanitizers, and without UndefinedBehaviorSanitizer, which is there to find faults of the
# product and cost about a quarter of the tests' compile; AddressSanitizer stays on them, and
# the components they exercise keep -O1 and both sanitizers.
add_library(nuv_test_code_flags INTERFACE)
target_compile_options(nuv_test_code_flags INTERFACE $<$<CONFIG:Debug>:-Og -fno-sanitize=undefined>)

# One library per component: nuv_component(domain SOURCES ... DEPENDS ...) creates the
# target nuv-domain (alias nuv::domain) with include paths rooted at src/. A component
# without sources yet is an interface library of its dependencies, so that the link order
# holds before its first file lands.
function(nuv_component name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE" ${ARGN})
  if(NOT ARG_SOURCES)
    add_library(nuv-${name} INTERFACE)
    add_library(nuv::${name} ALIAS nuv-${name})
    target_include_directories(nuv-${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(nuv-${name} INTERFACE nuv_flags ${ARG_DEPENDS})
    return()
  endif()
  add_library(nuv-${name} STATIC ${ARG_SOURCES})
  add_library(nuv::${name} ALIAS nuv-${name})
  target_include_directories(nuv-${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(nuv-${name} PUBLIC nuv_flags ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE})
  nuv_use_pch(nuv-${name})
endfunction()

# nuv_embed_file(target FILE file NAMESPACE nuv::x SYMBOL kName): compiles the bytes of
# the file into the target as `extern const std::string_view kName` in that namespace,
# generated again whenever the file changes.
function(nuv_embed_file target)
  cmake_parse_arguments(ARG "" "FILE;NAMESPACE;SYMBOL" "" ${ARGN})
  get_filename_component(input "${ARG_FILE}" ABSOLUTE)
  get_filename_component(name "${ARG_FILE}" NAME)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${name}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DNAMESPACE=${ARG_NAMESPACE}
            -DSYMBOL=${ARG_SYMBOL} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    DEPENDS "${input}" ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    COMMENT "Embedding ${name}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
  # A string constant: loading the precompiled headers would cost more than the unit.
  set_source_files_properties("${output}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# nuv_unity_by_folder(target): the target's sources compile as one unit per folder, at most
# six files a unit (CMake's unity groups). The files of a folder share most of their headers
# (the database layer, the records of one module), so the compiler and the sanitizers' setup
# are paid once a unit rather than once a file, while no unit grows long enough to hold up a
# two-core build. The file-local helpers of a folder's files therefore have distinct names, and
# what several files of a module share is written once, in a header of the module. ALONE lists
# the files that take about twenty seconds by themselves (those that instantiate the whole
# command table): each is a unit of its own, so that no unit takes more than thirty.
function(nuv_unity_by_folder target)
  cmake_parse_arguments(ARG "" "" "ALONE" ${ARGN})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    # Generated sources (the embedded files) stay units of their own.
    if(source MATCHES "^${CMAKE_BINARY_DIR}/" OR source IN_LIST ARG_ALONE)
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      continue()
    endif()
    get_filename_component(folder "${source}" DIRECTORY)
    string(REPLACE "/" "_" folder "${folder}")
    if(folder STREQUAL "")
      set(folder root)
    endif()
    if(NOT DEFINED count_${folder})
      set(count_${folder} 0)
    endif()
    math(EXPR part "${count_${folder}} / 6")
    math(EXPR count_${folder} "${count_${folder}} + 1")
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${folder}_${part})
  endforeach()
endfunction()
