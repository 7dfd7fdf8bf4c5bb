# DES's AVX-512 unit, on x86-64 with GCC or Clang. Only that file is built
# with -mavx512f, so the library still runs on any x86-64; whether it runs is
# decided at run time.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set(dir ${CMAKE_CURRENT_LIST_DIR})
    target_sources(vlm_des PRIVATE ${dir}/des_avx512.cpp)
    set_source_files_properties(${dir}/des_avx512.cpp PROPERTIES COMPILE_OPTIONS "-mavx512f")
    target_compile_definitions(vlm_des PRIVATE VLM_DES_AVX512)
endif()
