# GCC's vectoriser turns the lanes of table rounds into SIMD shuffles and
# moves between register files that halve the speed: the unit is built
# without it.
target_sources(vlm_twofish PRIVATE ${CMAKE_CURRENT_LIST_DIR}/twofish.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/twofish.cpp PROPERTIES COMPILE_OPTIONS "-fno-tree-vectorize")
