# The portable unit, and the x86-64 one with BMI1 and BMI2.
# GCC's vectoriser turns the lanes of the portable table rounds into SIMD
# shuffles and moves between register files that halve the speed: that unit
# is built without it.
set(dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(vlm_twofish PRIVATE ${dir}/twofish.cpp)
set_source_files_properties(${dir}/twofish.cpp PROPERTIES COMPILE_OPTIONS "-fno-tree-vectorize")
if(VLM_X86_SIMD)
    target_sources(vlm_twofish PRIVATE ${dir}/twofish_bmi2.cpp)
    set_source_files_properties(${dir}/twofish_bmi2.cpp PROPERTIES COMPILE_OPTIONS "-mbmi;-mbmi2")
    # Its tests run a second time with the portable code forced (tests/cipher).
    set_target_properties(vlm_twofish PROPERTIES VLM_PROCESSOR_KERNELS ON)
    target_compile_definitions(vlm_twofish PRIVATE VLM_TWOFISH_X86)
endif()
