# Run by the web build once the site's files are in place (cmake -P, from
# cmake/web.cmake): writes into the page the size of quarrow.wasm (the page
# counts the download against it; a compressing server's Content-Length
# would be the compressed size), and writes the service worker sw.js with
# the build's version and the list of the site's files. The version is the
# game's and a digest of every file, so that each build the site is given
# is a new version to a returning visitor, and the same files the same one.
#   -DSITE=folder -DGAME_VERSION=x.y.z -DSOURCE=the source tree
file(SIZE ${SITE}/quarrow.wasm wasmBytes)
file(READ ${SITE}/index.html page)
string(REPLACE "@QUARROW_WASM_BYTES@" "${wasmBytes}" page "${page}")
file(WRITE ${SITE}/index.html "${page}")

file(GLOB_RECURSE siteFiles RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM siteFiles sw.js)
list(SORT siteFiles)
set(digests "")
set(fileList "")
foreach(name ${siteFiles})
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND digests "${digest} ${name}\n")
  string(APPEND fileList "  '${name}',\n")
endforeach()
string(SHA256 siteDigest "${digests}")
string(SUBSTRING "${siteDigest}" 0 12 siteDigest)
set(QUARROW_SITE_VERSION "${GAME_VERSION}-${siteDigest}")
set(QUARROW_SITE_FILES "${fileList}")
configure_file(${SOURCE}/web/sw.js.in ${SITE}/sw.js @ONLY)
