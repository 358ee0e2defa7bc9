# Warnings and the floating-point rules every target of the project shares.
add_library(quenfold_flags INTERFACE)
target_compile_options(quenfold_flags INTERFACE
  -Wall -Wextra -Wpedantic
  # Scores are compared exactly: no contraction into fused multiply-add, no fast-math.
  -ffp-contract=off -fno-fast-math)

if(QUENFOLD_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QUENFOLD_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(QUENFOLD_BUILD_FUZZ)
  # Everything the fuzz configuration builds, the engine above all, carries the fuzzer's
  # coverage instrumentation and the sanitizers: the fuzzer steers by what happens inside
  # the engine and sees its memory errors, not only those of its own file.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
