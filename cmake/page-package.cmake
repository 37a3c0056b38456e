# The page's package, garvo-convert-VERSION-web.zip in build/web/packages,
# named as the other packages are: the files of build/web/page at the top of
# the archive, as in the Windows one, so that unpacking it anywhere gives a
# folder whose index.html opens the page.
install(DIRECTORY ${PAGE_DIR}/ DESTINATION .)
set(CPACK_PACKAGE_NAME garvo-convert)
set(CPACK_PACKAGE_VENDOR "garvo-convert developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check, fix, draw and convert a grid table in the browser")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_GENERATOR ZIP)
set(CPACK_SYSTEM_NAME web)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
