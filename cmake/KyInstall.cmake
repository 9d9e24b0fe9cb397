# What `cmake --install` puts under the prefix, for hosts outside the tree:
#   lib/      the libraries, KyWmfRenderer beside the engine, the libraries'
#             language libraries (lib/Resource/Ko|En) and the CMake package
#             (lib/cmake/Tolm: find_package(Tolm) gives Tolm::Engine and the rest);
#   bin/      the viewer, with its language library beside it;
#   include/tolm/  the headers at their repository paths: a host adds this one
#             folder (the package does) and includes them as the tree does,
#             #include "Engine/Foundation/KyImage.h".
include(CMakePackageConfigHelpers)

set(KY_INSTALL_PACKAGE_DIR lib/cmake/Tolm)
set(KY_LIBRARIES KyPlatform Engine Optiren Dantrel Movrant Tavrel1 Tavrel2)

install(TARGETS ${KY_LIBRARIES} EXPORT TolmTargets
  LIBRARY DESTINATION lib
  INCLUDES DESTINATION include/tolm)
# The engine starts the metafile renderer from its own folder.
install(TARGETS KyWmfRenderer RUNTIME DESTINATION lib)
set_target_properties(Velkaro PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
install(TARGETS Velkaro RUNTIME DESTINATION bin)

foreach(folder Platform Engine Optiren Dantrel Movrant StagePanel)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/${folder} DESTINATION include/tolm
    FILES_MATCHING PATTERN "*.h")
endforeach()

install(EXPORT TolmTargets NAMESPACE Tolm:: DESTINATION ${KY_INSTALL_PACKAGE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/TolmConfig.cmake.in
  ${CMAKE_BINARY_DIR}/TolmConfig.cmake INSTALL_DESTINATION ${KY_INSTALL_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/TolmConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/TolmConfig.cmake ${CMAKE_BINARY_DIR}/TolmConfigVersion.cmake
  DESTINATION ${KY_INSTALL_PACKAGE_DIR})
