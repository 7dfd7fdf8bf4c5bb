# The version resource and manifest of each Windows program. The version is
# the one the About box shows ("1.01"), which Windows numbers as 1.0.1.0:
# the two digits after the point as minor and build, so that 1.01 does not
# read as 1.1. The rights notice is the licence's.
include_guard(DIRECTORY)
enable_language(RC)
if(NOT PROJECT_VERSION MATCHES "^([0-9]+)\\.([0-9])([0-9])$")
    message(FATAL_ERROR "Version ${PROJECT_VERSION}: the Windows resources number only MAJOR.NN")
endif()
set(VLM_WINDOWS_VERSION "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.0")
string(REPLACE "." "," VLM_WINDOWS_VERSION_FIELDS "${VLM_WINDOWS_VERSION}")
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE VLM_COPYRIGHT LIMIT_COUNT 1 REGEX "^Copyright \\(c\\) ")
string(REGEX REPLACE "^Copyright \\(c\\) " "\\\\251 " VLM_COPYRIGHT_RC "${VLM_COPYRIGHT}")
string(REGEX REPLACE "^Copyright \\(c\\) " "© " VLM_COPYRIGHT "${VLM_COPYRIGHT}")

# vlm_windows_resources(TARGET DESCRIPTION [MANIFEST_SETTINGS xml]): adds
# to TARGET its version resource and a manifest, with `xml` (a GUI program's
# dependencies and window settings) where given.
function(vlm_windows_resources target description)
    cmake_parse_arguments(PARSE_ARGV 2 ARG "" "MANIFEST_SETTINGS" "")
    set(VLM_RC_NAME ${target})
    set(VLM_RC_DESCRIPTION "${description}")
    set(VLM_MANIFEST_SETTINGS "${ARG_MANIFEST_SETTINGS}")
    set(VLM_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in ${VLM_RC_MANIFEST} @ONLY)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in ${script} @ONLY)
    target_sources(${target} PRIVATE ${script})
    set_source_files_properties(${script} PROPERTIES OBJECT_DEPENDS ${VLM_RC_MANIFEST})
endfunction()
