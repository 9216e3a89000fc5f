#!/bin/sh
# Checks a built module's PE headers: the expected machine, PluginMain as the
# only, undecorated export, and imports from Windows system DLLs only.
#   check-module.sh OBJDUMP MODULE MACHINE   (MACHINE: i386 or x86-64)
set -eu
objdump=$1
module=$2
machine=$3
headers=$("$objdump" -p "$module")
fail() { echo "check-module: $module: $*" >&2; exit 1; }

# The whole format name: an x64 module's architecture line also says i386.
"$objdump" -f "$module" | grep -q "file format pei-$machine\$" || fail "not a $machine module"
exports=$(printf '%s\n' "$headers" |
    sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] *//p')
[ "$exports" = "PluginMain" ] || fail "exports are: $exports"
allowed="KERNEL32.dll USER32.dll GDI32.dll msvcrt.dll ADVAPI32.dll"
for dll in $(printf '%s\n' "$headers" | sed -n 's/^\s*DLL Name: //p'); do
    case " $allowed " in
        *" $dll "*) ;;
        *) fail "imports $dll" ;;
    esac
done
echo "check-module: $module: $machine, exports PluginMain only, system imports only"
