target_sources(vlm_cast256 PRIVATE ${CMAKE_CURRENT_LIST_DIR}/cast256.cpp)
# In WebAssembly the lanes overlap only as a loop, as in CAST-128.
if(EMSCRIPTEN)
    set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/cast256.cpp PROPERTIES COMPILE_OPTIONS "-fno-unroll-loops")
endif()
