# The portable unit, and the AVX-512 one built with -mavx512f alone.
set(dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(vlm_des PRIVATE ${dir}/des.cpp)
if(VLM_X86_SIMD)
    target_sources(vlm_des PRIVATE ${dir}/des_avx512.cpp)
    set_source_files_properties(${dir}/des_avx512.cpp PROPERTIES COMPILE_OPTIONS "-mavx512f")
    # Its tests run a second time with the portable code forced (tests/cipher).
    set_target_properties(vlm_des PROPERTIES VLM_PROCESSOR_KERNELS ON)
    target_compile_definitions(vlm_des PRIVATE VLM_DES_AVX512)
endif()
