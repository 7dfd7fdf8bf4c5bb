target_sources(vlm_cast128 PRIVATE ${CMAKE_CURRENT_LIST_DIR}/cast128.cpp)
