# One include root for the project: every include names a header by its path from the
# repository's root ("net/Url.h", "tests/support/TempDir.h"). Each folder's headers are linked
# into a slice of that root in the build tree, and a target's include path holds the slices of
# the targets it links and no other, so a layer sees only what it links. A folder's detail/
# headers lie in a slice of their own, reached only through the target <name>_detail: the
# library itself links it, and so may its own tests.

# publish_headers(<target> [PRIVATE]): the headers of the current source folder, not of
# detail/, on the include path of <target> (PUBLIC unless PRIVATE is given); for the first
# target of a folder with a detail/ folder, also the target <target>_detail.
function(publish_headers target)
  set(scope PUBLIC)
  if(ARGN)
    set(scope ${ARGN})
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" slice ${folder})
  set(root ${PROJECT_BINARY_DIR}/include/${slice})
  get_property(published GLOBAL PROPERTY published_headers_${slice})
  if(NOT published)
    set_property(GLOBAL PROPERTY published_headers_${slice} TRUE)
    # Links, not copies: an edit is seen at once; a new header is found by the next build.
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header IN LISTS headers)
      get_filename_component(name ${header} NAME)
      file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
    endforeach()
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/detail)
      set(inside ${PROJECT_BINARY_DIR}/detail-include/${slice})
      file(REMOVE_RECURSE ${inside})
      file(MAKE_DIRECTORY ${inside}/${folder})
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/detail ${inside}/${folder}/detail SYMBOLIC)
      add_library(${target}_detail INTERFACE)
      target_include_directories(${target}_detail INTERFACE ${inside})
      target_link_libraries(${target} PRIVATE ${target}_detail)
    endif()
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()
