#!/bin/sh
# Checks that no include of the module's sources runs from a lower layer to a
# higher one. Each folder is a layer; from the bottom:
#   1 host/ and resources/  the host's interface, the host state of a call,
#                           host memory, the load log; the resource ids
#   2 imaging/              the portable core: includes imaging/ alone, so
#                           that it builds and tests anywhere
#   3 run/                  the filter's run: workspace, passes, transfers
#   4 dialog/               the parameters dialog over the run
#   5 entry/                PluginMain
# Beside the module, native only, none of them including the module's folders:
#   library/                libkelvorin: includes imaging/ and itself
#   command/, gimp/         the morvane command and the GIMP plug-in: include
#                           library/ and themselves
#   gegl/                   the GEGL operation: includes library/kelvorin.h
#                           alone of the library, and itself
#   web/                    the web page's WebAssembly glue: includes the
#                           library's public header alone, and itself
#   python/                 the Python module's extension: includes the
#                           library's public header alone, and itself
#   check-layers.sh SOURCE_ROOT
set -eu
root=$1
cd "$root"

layer_of() {
    case $1 in
        host/* | resources/*) echo 1 ;;
        imaging/*) echo 2 ;;
        run/*) echo 3 ;;
        dialog/*) echo 4 ;;
        entry/*) echo 5 ;;
        *) echo 9 ;;
    esac
}

# The folders a folder beside the module may include.
allowed_beside() {
    case $1 in
        library/*) echo "imaging library" ;;
        command/*) echo "library command" ;;
        gimp/*) echo "library gimp" ;;
        gegl/*) echo "library gegl" ;;
        web/*) echo "web" ;;
        python/*) echo "python" ;;
    esac
}

# Single files a folder beside the module may include outside its folders:
# the web page's glue sees the library only through its C interface.
allowed_files_beside() {
    case $1 in
        web/* | python/*) echo "library/kelvorin.h" ;;
    esac
}

status=0
for file in $(find library command gimp gegl web python -path web/node_modules -prune -o \
    \( -name '*.h' -o -name '*.c' -o -name '*.cpp' \) -print 2>/dev/null | sort); do
    allowed=$(allowed_beside "$file")
    files=$(allowed_files_beside "$file")
    for included in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
        [ -f "$included" ] || continue
        folder=${included%%/*}
        case " $allowed $files " in
            *" $folder "* | *" $included "*) ;;
            *)
                echo "check-layers: $file includes $included (only $allowed $files)" >&2
                status=1
                ;;
        esac
        # Of the library, its C interface alone: the operation knows no
        # more of it than any user.
        case $file in
            gegl/*)
                if [ "$folder" = library ] && [ "$included" != library/kelvorin.h ]; then
                    echo "check-layers: $file includes $included (only library/kelvorin.h)" >&2
                    status=1
                fi
                ;;
        esac
    done
done
for file in $(find host resources imaging run dialog entry -name '*.h' -o -name '*.cpp' | sort); do
    own=$(layer_of "$file")
    for included in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
        [ -f "$included" ] || continue
        theirs=$(layer_of "$included")
        if [ "$theirs" -gt "$own" ] || { [ "$own" -eq 2 ] && [ "$theirs" -ne 2 ]; }; then
            echo "check-layers: $file (layer $own) includes $included (layer $theirs)" >&2
            status=1
        fi
    done
done
[ $status -eq 0 ] && echo "check-layers: no include runs upwards"
exit $status
