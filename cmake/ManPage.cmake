# cmake -DPAGE=<page> -DOUTPUT=<file> -DVERSION=<version> -DCOPYRIGHT=<file> -P ManPage.cmake
#
# Writes the man page PAGE to OUTPUT with @VERSION@, @DATE@ and @COPYRIGHT@
# put in: the project's version, the date (that of SOURCE_DATE_EPOCH when it
# is set, so the page can be rebuilt alike) and the copyright every page
# ends with. Run at build time, so the date is the build's.
cmake_minimum_required(VERSION 3.25)  # so that "@VERSION@" below is text, not a variable
file(READ ${PAGE} text)
file(READ ${COPYRIGHT} copyright)
string(STRIP "${copyright}" copyright)
string(TIMESTAMP date "%Y-%m-%d" UTC)
string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
string(REPLACE "@DATE@" "${date}" text "${text}")
string(REPLACE "@COPYRIGHT@" "${copyright}" text "${text}")
if(text MATCHES "@[A-Z]+@")
  message(FATAL_ERROR "${PAGE}: ${CMAKE_MATCH_0} is not put in")
endif()
file(WRITE ${OUTPUT} "${text}")
