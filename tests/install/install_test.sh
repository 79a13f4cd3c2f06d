#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix, then builds a C host with
# pkg-config and a C++ host with find_package against it, runs both, and runs the installed tool,
# which must load the moved prefix's library and samples.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/staged" >/dev/null
mv "$work/staged" "$work/prefix"
prefix=$work/prefix
for f in include/qorvex.h bin/qorvex share/qorvex/samples/README.md share/qorvex/indicators/MACD.formula; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
pc=$(dirname "$(find "$prefix" -name qorvex.pc | head -n 1)")
[ -n "$pc" ] || fail "no qorvex.pc installed"

# C, from pkg-config alone.
export PKG_CONFIG_PATH=$pc
cc -std=c11 -Wall -Wextra -Werror -pedantic $(pkg-config --cflags qorvex) \
   "$source/tests/install/host.c" $(pkg-config --libs qorvex) -o "$work/c_host"
libdir=$(pkg-config --variable=libdir qorvex)
LD_LIBRARY_PATH=$libdir "$work/c_host" || fail "the C host failed"

# C++, from find_package(Qorvex).
cmake -S "$source/tests/install" -B "$work/cpp" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cpp" >/dev/null
"$work/cpp/cpp_host" || fail "the C++ host failed"

# The installed tool, with no hint of where things are: the library, the samples and the
# indicators it loads must be the moved prefix's.
unset QORVEX_LIBRARY QORVEX_SAMPLES QORVEX_INDICATORS QORVEX_FORMULAS
expected=$("$build/qorvex" eval --format csv --last 3 @MACD)
got=$(LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/ld" "$prefix/bin/qorvex" eval --format csv --last 3 @MACD) \
  || fail "the installed tool failed"
[ "$got" = "$expected" ] || fail "the installed tool printed $got, the build's $expected"
loaded=$(grep -ho 'calling init: .*libqorvex\.so' "$work"/ld.* | sed 's/calling init: //')
[ "$(realpath "$loaded")" = "$(realpath "$libdir/libqorvex.so")" ] \
  || fail "the installed tool loaded '$loaded', not the prefix's library"
# Every bars file of the instrument: day bars would be built from its 5-minute ones.
rm "$prefix/share/qorvex/samples/0.300750."*.csv
message=$("$prefix/bin/qorvex" eval 'MA(C,5)' 2>&1) && fail "the tool ran without its sample bars"
case "$message" in
  *"$prefix/share/qorvex/samples"*) ;;
  *) fail "the tool did not read the prefix's samples: $message" ;;
esac
# A build's tool moved elsewhere with its library loads the one beside it.
mkdir "$work/moved-build"
cp "$build/qorvex" "$build/libqorvex.so" "$work/moved-build/"
got=$(QORVEX_SAMPLES="$source/samples" LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/moved-ld" \
      "$work/moved-build/qorvex" eval --format csv --last 3 'MA(C,5)') || fail "the moved build's tool failed"
loaded=$(grep -ho 'calling init: .*libqorvex\.so' "$work"/moved-ld.* | sed 's/calling init: //')
[ "$(realpath "$loaded")" = "$(realpath "$work/moved-build/libqorvex.so")" ] \
  || fail "the moved build's tool loaded '$loaded', not the library beside it"
echo "install test: C and C++ hosts and the installed tool work from a moved prefix, a moved tool beside its library"
