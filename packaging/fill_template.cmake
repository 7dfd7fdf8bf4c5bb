# cmake -DNAMES=FILE -DTEMPLATE=IN -DOUTPUT=OUT [-DVARIABLE=VALUE...] -P fill_template.cmake
# OUT is IN with its @VARIABLE@s filled in: the algorithm names NAMES sets
# (vlm_algorithm_names writes it) and the variables given.
include(${NAMES})
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
