target_sources(vlm_cast256 PRIVATE ${CMAKE_CURRENT_LIST_DIR}/cast256.cpp)
