# Writes the site's service worker (service_worker.js.in) for the files of
# this build: cmake -DSITE=folder -DTEMPLATE=file -DFILES="a|b|..." -P service_worker.cmake
# FILES are paths within SITE, apart by '|'. The worker's version is a digest of every
# file's content, so that any change to the site makes a new worker.
string(REPLACE "|" ";" FILES "${FILES}")
set(digests "")
set(entries "  './',\n")
foreach(file ${FILES})
  file(SHA256 ${SITE}/${file} digest)
  string(APPEND digests "${file} ${digest}\n")
  string(APPEND entries "  './${file}',\n")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 VERSION)
string(REGEX REPLACE ",\n$" "" FILES "${entries}")
configure_file(${TEMPLATE} ${SITE}/service_worker.js @ONLY)
