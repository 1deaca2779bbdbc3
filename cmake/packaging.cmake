# The release of the three programs with the licence and the changelog:
# `cpack` in the build directory (or `cpack -B DIR`) writes the Debian
# package qv-install_<version>_<arch>.deb, or in the `windows` build the ZIP
# qv-install-<version>-windows-x64.zip.
set(CPACK_PACKAGE_NAME qv-install)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "qv-install developers")
set(CPACK_PACKAGE_CONTACT "qv-install developers <maintainers@qv-install.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "installer of Quennoral Vistrak for a Linux terminal, with its archive tools")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "qv-install installs the DOS application Quennoral Vistrak (QV) from its
distribution disks in a Linux terminal, over host folders that stand in
for DOS drives. qv-mkdist builds such a distribution from an application
tree, and qv-sfx is the self-extracting archive stub that the
distribution's archives are made of.")

if(WIN32)
  # One folder: the programs beside the README with its docs/, the licence
  # and the changelog, unpacked wherever the user likes.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME qv-install-${PROJECT_VERSION}-windows-x64)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGE_CHECKSUM SHA256)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION .)
  # The pages the README links to, so that its links work in the folder.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  include(CPack)
  return()
endif()

# The Debian package: its dependencies are read from the programs by
# dpkg-shlibdeps, so they always match what the build linked.
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CHECKSUM SHA256)

# Debian keeps a package's licence as doc/<package>/copyright, and its
# changelog in Debian's own format as doc/<package>/changelog.gz, here made
# from CHANGELOG.md (which is kept beside it) and compressed as the man
# pages are. The lintian overrides say why the stub carries its own
# decompressors.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The sample application, so that qv-mkdist and qv-install can be tried
# without the source tree (the README's example of the package).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/sample/app DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples USE_SOURCE_PERMISSIONS)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(qv_debian_changelog ${PROJECT_BINARY_DIR}/debian/changelog)
  add_custom_command(
    OUTPUT ${qv_debian_changelog}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/debian
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.py ${PROJECT_SOURCE_DIR}/CHANGELOG.md
            ${CPACK_PACKAGE_NAME} ${CPACK_PACKAGE_CONTACT} ${qv_debian_changelog}
    COMMAND ${QV_GZIP} -9nf ${qv_debian_changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.py
    VERBATIM)
  add_custom_target(qv_debian_changelog ALL DEPENDS ${qv_debian_changelog}.gz)
  install(FILES ${qv_debian_changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME ${CPACK_PACKAGE_NAME})
endif()

include(CPack)
