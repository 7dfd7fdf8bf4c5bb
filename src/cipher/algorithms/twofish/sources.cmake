target_sources(vlm_twofish PRIVATE ${CMAKE_CURRENT_LIST_DIR}/twofish.cpp)
