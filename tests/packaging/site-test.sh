#!/bin/sh
# The web page's site archive: kelvorin-web-VERSION/, the page's folder as
# the build makes it, byte for byte, with _headers, README.txt and the
# licence.
# tools/serve-web.sh --site serves the unpacked folder with the isolation
# headers of its _headers, and the page's tests pass on it, served from it
# by the same server (cross-origin isolated through its _headers, and as a
# plain static host serves it).
#   site-test.sh ARCHIVE SITE_DIR MORVANE WORK_DIR
set -eu
archive=$1
site=$2
morvane=$3
work=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
fail() {
    echo "site-test: $*" >&2
    exit 1
}
rm -rf "$work"
mkdir -p "$work"
tar -xzf "$archive" -C "$work"
folder=$work/$(basename "$archive" .tar.gz)
[ -d "$folder" ] || fail "the archive holds no $(basename "$folder")/"
[ "$(ls "$work")" = "$(basename "$folder")" ] || fail "the archive holds more than $(basename "$folder")/"
diff -r "$site" "$folder" >&2 || fail "the archive's folder is not $site"
for file in index.html _headers README.txt LICENSE.txt; do
    [ -f "$folder/$file" ] || fail "the archive has no $file"
done
echo "the archive holds the site, _headers, README.txt and LICENSE.txt  ok"

"$root/tools/serve-web.sh" --site "$folder" >"$work/serve.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    url=$(sed -n 's/^Serving .* at \(http:[^ ]*\)$/\1/p' "$work/serve.log")
    [ -n "$url" ] && break
    sleep 0.2
done
[ -n "$url" ] || { cat "$work/serve.log" >&2; fail "serve-web.sh --site did not start"; }
headers=$(node -e "fetch(process.argv[1]).then((r) => { if (!r.ok) process.exit(1);
    console.log(r.headers.get('cross-origin-opener-policy'), r.headers.get('cross-origin-embedder-policy')); })" "$url")
[ "$headers" = "same-origin require-corp" ] || fail "serve-web.sh --site sends $headers"
kill $server
echo "serve-web.sh --site serves it isolated                ok"

KELVORIN_WEB_SITE=$folder KELVORIN_MORVANE=$morvane node --test "$root/tests/web/page.test.mjs"
