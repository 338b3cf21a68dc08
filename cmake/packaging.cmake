# What `cmake --install` puts where, and the Debian package CPack builds from it
# (`cpack -G DEB` in the build directory). Everything takes its version from project().
include(GNUInstallDirs)

# Directories made by the install get 755 whatever the umask, as a package needs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# (The .example address is a placeholder: the project has no mail address of its own yet.)
set(PSCONV_MAINTAINER "psconv developers <dev@psconv.example>")

# Dates follow SOURCE_DATE_EPOCH when it is set, for reproducible builds.
string(TIMESTAMP PSCONV_MAN_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP PSCONV_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/docs/psconv.1.in ${PROJECT_BINARY_DIR}/psconv.1.in @ONLY)
# The formats of the manual page and the completion come from the program's table.
add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/psconv.1
    COMMAND format_docs man ${PROJECT_BINARY_DIR}/psconv.1.in ${PROJECT_BINARY_DIR}/psconv.1
    DEPENDS format_docs ${PROJECT_BINARY_DIR}/psconv.1.in
    COMMENT "Writing the manual page")
add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/psconv.bash-completion
    COMMAND format_docs completion ${PROJECT_SOURCE_DIR}/packaging/psconv.bash-completion.in
            ${PROJECT_BINARY_DIR}/psconv.bash-completion
    DEPENDS format_docs ${PROJECT_SOURCE_DIR}/packaging/psconv.bash-completion.in
    COMMENT "Writing the bash completion")
add_custom_target(psconv_docs ALL
    DEPENDS ${PROJECT_BINARY_DIR}/psconv.1 ${PROJECT_BINARY_DIR}/psconv.bash-completion)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)

install(TARGETS psconv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/psconv.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/psconv.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME psconv)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/cli.md
              ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/changelog
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME psconv)
set(CPACK_PACKAGE_VENDOR "psconv developers")
set(CPACK_PACKAGE_CONTACT ${PSCONV_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rescue files from UCSD p-System floppy disks")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "psconv reads UCSD p-System volumes from disk images (raw dumps and the formats\n"
    "libdsk reads) or real drives, and converts their TEXT files into plain DOS text\n"
    "and the data and setup files of the Zentravo laboratory product into the record\n"
    "layout of its DOS version. It is a rebuild of a 1984 menu-driven DOS utility,\n"
    "screen for screen, with scripted commands for many images at a time.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time dependencies (libdsk4, zlib1g, the C library; the C++ runtime unless it is
# linked in) are read from the binary. libarchive is loaded when first wanted, which
# dpkg-shlibdeps cannot see: the package of its shared library (libarchive.so.13:
# libarchive13) is named.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
string(REGEX REPLACE "^(lib.*)\\.so\\.([0-9]+)$" "\\1\\2" CPACK_DEBIAN_PACKAGE_DEPENDS
       "${PSCONV_LIBARCHIVE_SONAME}")
# libfuse3-3 is among those when psconv mount is built; fusermount3, which unmounts it (and
# mounts it for users other than root), is in fuse3.
if(TARGET psconv_mount)
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fuse3)
endif()
# Debian keeps man pages and changelogs gzip'd; the plain install leaves them as they are.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_compress_docs.cmake)
include(CPack)
