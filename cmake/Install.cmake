# `cmake --install`: the program in bin/, the files it comes with (the
# instrument data lists and the help pages) in share/lacquerbench/, where the
# program finds them from its own place (platform/DataFolders.h), and a
# desktop entry with the program's icon.
include(GNUInstallDirs)
install(TARGETS lacquerbench RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/FileToLoad ${PROJECT_SOURCE_DIR}/data/help
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lacquerbench)
install(FILES ${PROJECT_SOURCE_DIR}/app/desktop/lacquerbench.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/app/desktop/lacquerbench.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
