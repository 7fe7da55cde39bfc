ostrel_add_fuzzer(command_lines ${CMAKE_CURRENT_SOURCE_DIR}/command_lines.cpp linker_driver librarian hex coff2cod)
