target_sources(vlm_cast128 PRIVATE ${CMAKE_CURRENT_LIST_DIR}/cast128.cpp)
# In WebAssembly, lanes unrolled into locals run one after another in the
# browser (CBC decryption 191 MB/s, no faster than one block at a time); the
# rounds stay unrolled by their pragma, and the loop over the lanes, kept,
# lets them overlap (324 MB/s).
if(EMSCRIPTEN)
    set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/cast128.cpp PROPERTIES COMPILE_OPTIONS "-fno-unroll-loops")
endif()
