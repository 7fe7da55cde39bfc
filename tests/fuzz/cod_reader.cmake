ostrel_add_fuzzer(cod_reader ${CMAKE_CURRENT_SOURCE_DIR}/cod_reader.cpp cod)
