ostrel_add_fuzzer(coff_to_cod ${CMAKE_CURRENT_SOURCE_DIR}/coff_to_cod.cpp coff2cod)
target_sources(coff_to_cod PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/CoffBuilder.cpp)
target_include_directories(coff_to_cod PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
