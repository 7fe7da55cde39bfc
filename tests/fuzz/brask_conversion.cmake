ostrel_add_fuzzer(brask_conversion ${CMAKE_CURRENT_SOURCE_DIR}/brask_conversion.cpp hex)
target_sources(brask_conversion PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/IntelHexReader.cpp)
target_include_directories(brask_conversion PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
