ostrel_add_fuzzer(command_lines ${CMAKE_CURRENT_SOURCE_DIR}/command_lines.cpp linker_driver librarian hex coff2cod)
# The link shell is a program without a library of its own.
target_sources(command_lines PRIVATE ${PROJECT_SOURCE_DIR}/shell/ShellSwitches.cpp)
target_include_directories(command_lines PRIVATE ${PROJECT_SOURCE_DIR}/shell)
