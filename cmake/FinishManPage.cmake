# cmake -DPAGE=<page> -P FinishManPage.cmake
#
# Gives a page help2man made from a program's --help the sections a man page
# has: the --help's "Exit status:" list becomes EXIT STATUS and its "Code
# tables:" CODE TABLES, and a help whose options come in groups of its own
# ("Port:", "Faults:") with no "Options:" heading gets OPTIONS before the
# first group.
file(READ ${PAGE} text)
string(REPLACE "\n.SS \"Exit status:\"\n" "\n.SH \"EXIT STATUS\"\n" text "${text}")
string(REPLACE "\n.SS \"Code tables:\"\n" "\n.SH \"CODE TABLES\"\n" text "${text}")
string(FIND "${text}" "\n.SH OPTIONS\n" options)
if(options EQUAL -1)
  string(FIND "${text}" "\n.SS " group)
  if(NOT group EQUAL -1)
    string(SUBSTRING "${text}" 0 ${group} before)
    string(SUBSTRING "${text}" ${group} -1 after)
    set(text "${before}\n.SH OPTIONS${after}")
  endif()
endif()
file(WRITE ${PAGE} "${text}")
