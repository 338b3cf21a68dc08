# Run by CPack on its staging tree before it builds the Debian package: man pages and the
# changelog gzip'd at the highest level and without a time stamp (gzip -9n), as Debian's
# policy asks.
file(GLOB_RECURSE psconv_to_compress
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/*.[1-9]"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/*/changelog")
foreach(file IN LISTS psconv_to_compress)
    execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
