# Warnings of our own code: one interface target, kv_warnings, that every target of ours links
# PRIVATE, and a check at the end of the configuration that none was left out. GoogleTest is
# not ours and does not link it.
option(KELVANE_WERROR "Turn every warning of our own code into an error (make test turns it on)" OFF)

add_library(kv_warnings INTERFACE)
# The resource compiler takes no warning options: C and C++ only. GCC and clang both know these:
# a cast that drops const, a name that hides another, what the language does not allow (compiler
# extensions), a virtual function hidden by an overload. (Not -Wnon-virtual-dtor: COM interfaces
# have virtual functions and no virtual destructor by design.)
target_compile_options(kv_warnings INTERFACE "$<$<COMPILE_LANGUAGE:C,CXX>:-Wall;-Wextra;-Wcast-qual;-Wshadow;-Wpedantic;-Wconversion;-Wsign-conversion;-Wformat=2>"
                                             "$<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual>")
if(KELVANE_WERROR)
  target_compile_options(kv_warnings INTERFACE "$<$<COMPILE_LANGUAGE:C,CXX>:-Werror>")
endif()

# Fails the configuration when a compiled target below `dir` does not link kv_warnings.
function(kv_check_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    get_target_property(foreign ${t} KV_FOREIGN)  # another project's code built here (cmake/zlib.cmake)
    if(foreign)
      continue()
    endif()
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      get_target_property(links ${t} LINK_LIBRARIES)
      if(NOT links OR NOT "kv_warnings" IN_LIST links)
        message(FATAL_ERROR "${t} (${dir}): link it with kv_warnings (target_link_libraries(${t} PRIVATE kv_warnings))")
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d ${subdirs})
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${d}" NORMALIZE ours)
    if(ours)
      kv_check_warnings(${d})
    endif()
  endforeach()
endfunction()
