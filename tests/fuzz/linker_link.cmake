ostrel_add_fuzzer(linker_link ${CMAKE_CURRENT_SOURCE_DIR}/linker_link.cpp
  linker_driver linker_allocation linker_output objgen_core)
# The ends of a link by design go through Error::terminate; here it throws
# instead of ending the fuzzer's process (see the source).
target_link_options(linker_link PRIVATE -Wl,--wrap=_ZN5Error9terminateEi)
