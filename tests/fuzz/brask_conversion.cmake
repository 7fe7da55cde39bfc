ostrel_add_fuzzer(brask_conversion ${CMAKE_CURRENT_SOURCE_DIR}/brask_conversion.cpp hex)
