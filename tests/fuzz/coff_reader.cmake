ostrel_add_fuzzer(coff_reader ${CMAKE_CURRENT_SOURCE_DIR}/coff_reader.cpp coff)
