#!/bin/sh
# kelvorin:morvane in GIMP 3.0.4, in the Debian 13 tree that
# tools/install-deps.sh made (tools/make-gimp3-tree.sh), entered through
# tools/in-gimp3-tree.sh: the operation built here, on Debian 12, in a data
# folder of the test's own ($XDG_DATA_HOME/gegl-0.4/plug-ins) and GIMP with
# a fresh profile folder of its own (GIMP3_DIRECTORY). One gimp-console-3.0
# session runs gimp3-cases.py through python-fu-eval (the registration,
# merged and non-destructive filters, selections, RGBA, gray, an XCF), a
# second one Script-Fu's gimp-drawable-merge-new-filter; the checker then
# compares each image GIMP wrote with the library's result.
#   gimp3-test.sh OPERATION CHECKER WORK_DIR
set -eu
op=$1
check=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
rm -rf "$work"
mkdir -p "$work/data/gegl-0.4/plug-ins" "$work/profile" "$work/home" "$work/cache"
cp "$op" "$work/data/gegl-0.4/plug-ins/"
"$check" inputs "$work"

fail() {
    echo "gimp3-test: $*" >&2
    exit 1
}

# gimp-console-3.0 in the tree with the test's folders and GIMP's options.
gimp_console() {
    "$root/tools/in-gimp3-tree.sh" --bind "$work" --bind "$here" /usr/bin/env \
        KELVORIN_WORK="$work" HOME="$work/home" XDG_DATA_HOME="$work/data" \
        XDG_CACHE_HOME="$work/cache" GIMP3_DIRECTORY="$work/profile" \
        timeout 240 gimp-console-3.0 -i -d -f --quit "$@"
}

gimp_console --batch-interpreter=python-fu-eval \
    -b "exec(open('$here/gimp3-cases.py').read())" >"$work/python.log" 2>&1 ||
    { cat "$work/python.log" >&2; fail "gimp-console-3.0 failed"; }
[ "$(tail -n 1 "$work/expect.txt" 2>/dev/null)" = end ] ||
    { cat "$work/python.log" >&2; fail "the Python batch did not finish"; }

# Script-Fu, with the method as its nick.
cat >"$work/script-fu.scm" <<SCM
(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE "$work/in-rgb.png")))
       (layer (vector-ref (car (gimp-image-get-layers image)) 0)))
  (gimp-drawable-merge-new-filter layer "kelvorin:morvane" 0 LAYER-MODE-REPLACE 1.0
                                  "light" 12 "dark" 4 "method" "2")
  (gimp-file-save RUN-NONINTERACTIVE image "$work/out-script-fu.png" -1)
  (gimp-image-delete image))
SCM
gimp_console --batch-interpreter=plug-in-script-fu-eval -b "(load \"$work/script-fu.scm\")" \
    >"$work/script-fu.log" 2>&1 || { cat "$work/script-fu.log" >&2; fail "Script-Fu failed"; }
echo "script-fu rgb 12 4 2 - -" >>"$work/expect.txt"

# A warning of the operation's means an area it could not filter.
if grep -h "kelvorin:morvane:" "$work/python.log" "$work/script-fu.log"; then
    fail "the operation warned"
fi

failures=0
while read -r name rest; do
    case $name:$rest in
        end:) continue ;;
        registration:*) result=$rest ;;
        *:failed:*) result=$rest ;;
        *)
            # shellcheck disable=SC2086
            set -- $rest
            input=$1 light=$2 dark=$3 method=$4 mode=$5 rect=$6
            if [ "$mode" = - ]; then
                result=$("$check" compare "$work/in-$input.png" "$work/out-$name.png" \
                    "$light" "$dark" "$method") || true
            else
                result=$("$check" compare "$work/in-$input.png" "$work/out-$name.png" \
                    "$light" "$dark" "$method" "$mode" "$rect") || true
            fi
            ;;
    esac
    printf '%-28s %s\n' "$name" "$result"
    [ "$result" = ok ] || failures=$((failures + 1))
done <"$work/expect.txt"
echo "$failures failed"
[ $failures -eq 0 ]
