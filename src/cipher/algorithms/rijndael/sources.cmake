# Rijndael's AES instruction kernels, on x86-64 with GCC or Clang. Each unit
# gets its own instruction set and nothing else does, so the library still
# runs on any x86-64; which kernel runs is chosen at run time.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set(dir ${CMAKE_CURRENT_LIST_DIR})
    target_sources(vlm_rijndael PRIVATE ${dir}/rijndael_aesni.cpp ${dir}/rijndael_vaes256.cpp ${dir}/rijndael_vaes512.cpp)
    set_source_files_properties(${dir}/rijndael_aesni.cpp PROPERTIES COMPILE_OPTIONS "-maes;-msse4.1")
    set_source_files_properties(${dir}/rijndael_vaes256.cpp PROPERTIES COMPILE_OPTIONS "-maes;-mavx2;-mvaes")
    set_source_files_properties(${dir}/rijndael_vaes512.cpp PROPERTIES COMPILE_OPTIONS "-maes;-mavx512f;-mvaes")
    target_compile_definitions(vlm_rijndael PRIVATE VLM_RIJNDAEL_X86)
endif()
