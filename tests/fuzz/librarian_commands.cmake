ostrel_add_fuzzer(librarian_commands ${CMAKE_CURRENT_SOURCE_DIR}/librarian_commands.cpp librarian)
target_sources(librarian_commands PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/CoffBuilder.cpp)
target_include_directories(librarian_commands PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
