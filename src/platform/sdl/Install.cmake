# cmake --install: the game, its assets, a desktop entry and icons in the usual places. The
# game looks for its assets beside itself (../share/hexodus/assets), so a moved prefix works.
include(GNUInstallDirs)
if(TARGET hexodus)
  install(TARGETS hexodus RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(DIRECTORY "${CMAKE_SOURCE_DIR}/assets/" DESTINATION ${CMAKE_INSTALL_DATADIR}/hexodus/assets
        PATTERN "*.py" EXCLUDE)
install(FILES "${CMAKE_SOURCE_DIR}/assets/desktop/hexodus.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 32 64 256)
  install(FILES "${CMAKE_SOURCE_DIR}/assets/desktop/hexodus-${size}.png"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME hexodus.png)
endforeach()
