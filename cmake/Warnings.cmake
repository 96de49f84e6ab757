# vesk_warnings: link this INTERFACE target from every target of ours so the
# whole tree builds with the same, strict warning set.
add_library(vesk_warnings INTERFACE)
target_compile_options(vesk_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
  -Wold-style-cast -Wcast-align -Wnull-dereference
  $<$<BOOL:${VESK_WERROR}>:-Werror>)
