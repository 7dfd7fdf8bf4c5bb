# The desktop program: Qt Widgets windows over the file job.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
include(GNUInstallDirs)

if(WIN32)
    set(VELLUMOR_VERB_SOURCE shellverb_win.cpp)
else()
    set(VELLUMOR_VERB_SOURCE shellverb_xdg.cpp)
endif()

# Everything but main(), so that the tests drive the real windows.
add_library(vellumor_gui OBJECT
    startup.cpp mainwindow.cpp passform.cpp aboutform.cpp messages.cpp
    shellverb.cpp ${VELLUMOR_VERB_SOURCE}
    widgets/vlmedit.cpp widgets/vlmspeedbutton.cpp widgets/vlmradiogroup.cpp
    widgets/vlmsecretpanel.cpp widgets/vlmgradient.cpp widgets/vlmlabel.cpp widgets/vlmwindow.cpp
    mainwindow.ui passform.ui aboutform.ui resources/vellumor.qrc)
set_target_properties(vellumor_gui PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
target_include_directories(vellumor_gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/widgets)
target_link_libraries(vellumor_gui PUBLIC Qt6::Widgets vlm_job vellumor_cipher)

add_executable(vellumor main.cpp)
target_link_libraries(vellumor PRIVATE vellumor_gui)

install(TARGETS vellumor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(UNIX AND NOT APPLE)
    install(FILES resources/vellumor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES resources/vellumor.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(FILES resources/vellumor-256.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
            RENAME vellumor.png)
endif()
