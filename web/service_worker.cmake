# Writes SITE/sw.js from TEMPLATE: its cache named after the hash of FILES as
# they lie in SITE, which it precaches.
set(all "")
set(list "")
foreach(file IN LISTS FILES)
  file(SHA256 "${SITE}/${file}" hash)
  string(APPEND all "${hash}")
  string(APPEND list "  './${file}',\n")
endforeach()
string(SHA256 version "${all}")
string(SUBSTRING "${version}" 0 16 VESK_CACHE_VERSION)
set(VESK_PRECACHE "  './',\n${list}")
configure_file("${TEMPLATE}" "${SITE}/sw.js" @ONLY)
