# The shipped executable starts on Windows XP SP3: it links the C++ run-time of the toolchain's win32 thread model
# (gthr-win32: critical sections and semaphores) instead of the posix one, whose static thread library imports
# calls that came with Vista, and no thread library at all (-no-pthread: a reference to one fails the link).
# The program's own code uses no C++ thread header (platform/thread.h gives the lock it needs).
# kv_xp_runtime(TARGET) sets this up for one executable; test programs keep the posix model for GoogleTest.
set(KELVANE_XP_CXX_COMPILER i686-w64-mingw32-g++-win32 CACHE STRING "Compiler driver of the win32 thread model, whose run-time the shipped executable links")
execute_process(COMMAND ${KELVANE_XP_CXX_COMPILER} -print-file-name=libstdc++.a OUTPUT_VARIABLE _kv_xp_libstdcxx
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _kv_xp_rc)
if(_kv_xp_rc EQUAL 0 AND IS_ABSOLUTE "${_kv_xp_libstdcxx}" AND EXISTS "${_kv_xp_libstdcxx}")
  get_filename_component(KELVANE_XP_RUNTIME_DIR "${_kv_xp_libstdcxx}" DIRECTORY)
else()
  set(KELVANE_XP_RUNTIME_DIR "")
  message(WARNING "${KELVANE_XP_CXX_COMPILER} not found (package g++-mingw-w64-i686-win32): the executable links the "
                  "posix thread model and will not start on Windows XP")
endif()

function(kv_xp_runtime target)
  if(KELVANE_XP_RUNTIME_DIR)
    # Searched before the driver's own folder: libstdc++, libgcc and libgcc_eh of the win32 thread model.
    target_link_options(${target} PRIVATE -no-pthread "-L${KELVANE_XP_RUNTIME_DIR}")
  endif()
endfunction()

# The import check of the shipped executable, in the win32 build's tests (make-dist.sh runs it on dist/ too).
function(kv_xp_import_check target)
  add_test(NAME winxp_imports_${target}
           COMMAND bash ${PROJECT_SOURCE_DIR}/tools/winxp/check-imports.sh $<TARGET_FILE:${target}>)
endfunction()
