target_sources(vlm_ice PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ice.cpp)
