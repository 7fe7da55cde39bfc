ostrel_add_fuzzer(archive_reader ${CMAKE_CURRENT_SOURCE_DIR}/archive_reader.cpp coff)
