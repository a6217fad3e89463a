# Each library exposes only its own folder: <build>/include/<target>/<folder> is a link to src/<folder>,
# and that is the library's include root. An include of a library that a target does not link then
# fails to compile, so the build itself holds the layering (core never reaches the platform layer, a
# folder reaches only what it names in its links).
function(dorvane_include_root target scope folder)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# A core library from every .cpp of its folder. PUBLIC/PRIVATE name what it links.
# A folder without sources yet still gives a target, so others can link it.
function(dorvane_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  if(sources)
    add_library(${name} STATIC ${sources})
    dorvane_include_root(${name} PUBLIC ${folder})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
    dorvane_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    dorvane_include_root(${name} INTERFACE ${folder})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC})
  endif()
endfunction()
