# Project-wide compile settings and the test registration helper.

add_library(kz_warnings INTERFACE)
target_compile_options(kz_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion)

if(KZ_SANITIZE AND KZ_TSAN)
  message(FATAL_ERROR "KZ_SANITIZE and KZ_TSAN cannot be combined")
endif()

if(KZ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(KZ_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(KZ_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KZ_FUZZ needs clang (CXX=clang++)")
  endif()
  # The first UndefinedBehaviorSanitizer report ends the run like a crash, so libFuzzer keeps
  # the input that caused it as a crash file (a recovering report would only be printed).
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

set(KZ_SCRIPTS_DIR "${CMAKE_SOURCE_DIR}/scripts")
set(KZ_SANITIZER_SUPPRESSIONS "${CMAKE_SOURCE_DIR}/tests/support/lsan.supp")

# kz_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>]
#             [NETNS | NETNS_LOOPBACK] [OFFSCREEN] [TIMEOUT <seconds>] [ARGS <args...>])
#
# NETNS: the test runs inside a private network namespace made by
#        scripts/netns-run.sh (label "net"); where none can be made it is skipped.
# NETNS_LOOPBACK: the same with only loopback up in the namespace (netns-run.sh
#        --loopback-only): no adapter to broadcast from.
# OFFSCREEN: a Qt Widgets test on the offscreen platform.
function(kz_add_test name)
  cmake_parse_arguments(T "NETNS;NETNS_LOOPBACK;OFFSCREEN" "TIMEOUT" "SOURCES;LIBS;LABELS;ARGS"
                        ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kz_warnings)
  set(command $<TARGET_FILE:${name}> ${T_ARGS})
  set(labels ${T_LABELS})
  if(T_NETNS)
    set(command "${KZ_SCRIPTS_DIR}/netns-run.sh" ${command})
    list(APPEND labels net)
  elseif(T_NETNS_LOOPBACK)
    set(command "${KZ_SCRIPTS_DIR}/netns-run.sh" --loopback-only ${command})
    list(APPEND labels net)
  endif()
  add_test(NAME ${name} COMMAND ${command})
  set(env "LSAN_OPTIONS=suppressions=${KZ_SANITIZER_SUPPRESSIONS}"
          "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
          "ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1")
  if(T_OFFSCREEN)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${env}"
    TIMEOUT ${T_TIMEOUT}
    SKIP_RETURN_CODE 77)
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
endfunction()
