#!/bin/sh
# Checks that no include runs from a lower layer of the module to a higher
# one. The layers, from the bottom:
#   base     the host's interface, the host state of a call, host memory,
#            the loader hook and load log (every host/ file not named below),
#            and resources/DialogIds.h
#   imaging  imaging/: knows no host and no dialog
#   run      the workspace, its passes and the dialog (dialog/), the tiled
#            transfer, documentBuffer and host memory as a memory source
#   entry    host/PluginMain: may include anything
#   check-layers.sh SOURCE_ROOT
set -eu
root=$1
cd "$root"

# host/ files above the base layer.
run_host="host/DocumentBuffer.h host/DocumentTransfer.h host/DocumentTransfer.cpp
host/InterleavedTransfer.h host/InterleavedTransfer.cpp
host/HostMemorySource.h host/HostMemorySource.cpp"
entry_host="host/PluginMain.h host/PluginMain.cpp"

layer_of() {
    case " $(echo $entry_host) " in *" $1 "*) echo 3; return ;; esac
    case " $(echo $run_host) " in *" $1 "*) echo 2; return ;; esac
    case $1 in
        resources/DialogIds.h) echo 0 ;;
        host/*) echo 0 ;;
        imaging/*) echo 1 ;;
        dialog/*) echo 2 ;;
        *) echo 9 ;;
    esac
}

status=0
for file in $(find host imaging dialog -name '*.h' -o -name '*.cpp' | sort); do
    own=$(layer_of "$file")
    for included in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
        [ -f "$included" ] || continue
        theirs=$(layer_of "$included")
        # imaging/ is a layer of its own: nothing of host/ or dialog/, even
        # the base, so the core builds and tests anywhere.
        if [ "$theirs" -gt "$own" ] || { [ "$own" -eq 1 ] && [ "$theirs" -ne 1 ]; }; then
            echo "check-layers: $file (layer $own) includes $included (layer $theirs)" >&2
            status=1
        fi
    done
done
[ $status -eq 0 ] && echo "check-layers: no include runs upwards"
exit $status
