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
