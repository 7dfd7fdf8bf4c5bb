# The table unit, and the AES instruction units, each with its instruction set.
set(dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(vlm_rijndael PRIVATE ${dir}/rijndael.cpp)
if(VLM_X86_SIMD)
    target_sources(vlm_rijndael PRIVATE ${dir}/rijndael_aesni.cpp ${dir}/rijndael_vaes256.cpp ${dir}/rijndael_vaes512.cpp)
    set_source_files_properties(${dir}/rijndael_aesni.cpp PROPERTIES COMPILE_OPTIONS "-maes;-msse4.1")
    set_source_files_properties(${dir}/rijndael_vaes256.cpp PROPERTIES COMPILE_OPTIONS "-maes;-mavx2;-mvaes")
    set_source_files_properties(${dir}/rijndael_vaes512.cpp PROPERTIES COMPILE_OPTIONS "-maes;-mavx512f;-mvaes")
    # Its tests run a second time with the portable code forced (tests/cipher).
    set_target_properties(vlm_rijndael PROPERTIES VLM_PROCESSOR_KERNELS ON)
    target_compile_definitions(vlm_rijndael PRIVATE VLM_RIJNDAEL_X86)
endif()
