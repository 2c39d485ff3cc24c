#!/usr/bin/env bash
# Installs a build into a fresh prefix, checks what the shared library
# exports, then builds and runs the C and C++ consumers against the prefix:
# through find_package (a C-only project, then C and C++) and through
# pkg-config (consumer/Makefile).  With "static-only" the build has no
# shared library, and every consumer must link the static one.  Given an
# mpiexec, the build has vrek_mpi too: its installed files are checked and a
# C consumer (consumer_mpi) built both ways runs on two processes; without
# one, nothing of vrek_mpi may be installed.
# Usage: consumers.sh <build dir> <work dir> <C compiler> <C++ compiler> <version> shared|static-only [mpiexec]
set -euo pipefail
build=$1 work=$2 cc=$3 cxx=$4 version=$5 kinds=$6 mpiexec=${7:-}
here=$(cd "$(dirname "$0")" && pwd)
prefix=$work/prefix
jobs=${VREK_JOBS:-$(nproc)}

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
libdir=$(dirname "$(find "$prefix" -name vrekConfig.cmake)")/../..
libdir=$(cd "$libdir" && pwd)
for f in include/vrek/vrek.h include/vrek/rvrek.h; do
  [ -f "$prefix/$f" ] || fail "$f not installed"
done
for f in libvrek.a pkgconfig/vrek.pc pkgconfig/rvrek.pc cmake/vrek/vrekConfigVersion.cmake; do
  [ -e "$libdir/$f" ] || fail "$f not installed in $libdir"
done
major=${version%%.*}

# The shared library: SONAME with the major version, the C API alone.
check_shared_library() {
  local soname exported foreign symbol
  soname=$(readelf -d "$libdir/libvrek.so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
  [ "$soname" = "libvrek.so.$major" ] || fail "SONAME is '$soname', not libvrek.so.$major"
  exported=$(nm -D --defined-only "$libdir/libvrek.so" | awk '{print $NF}')
  foreign=$(grep -vE '^r?vrek' <<<"$exported" || true)
  [ -z "$foreign" ] || fail "libvrek.so exports more than the C API: $(head -5 <<<"$foreign" | tr '\n' ' ')"
  for symbol in vrek_create_plan rvrek_create_plan vreknd rvreknd_real_to_complex vrek_malloc \
                vrek_plan_hook rvrek_plan_hook vrek_version; do
    grep -qx "$symbol" <<<"$exported" || fail "libvrek.so does not export $symbol"
  done
  echo "libvrek.so: SONAME $soname, $(wc -l <<<"$exported") symbols, all of the C API"
}
if [ "$kinds" = static-only ]; then
  [ ! -e "$libdir/libvrek.so" ] || fail "a static-only build installed libvrek.so"
else
  check_shared_library
fi

run_consumers() {  # <dir> <program>...
  local dir=$1; shift
  for program in "$@"; do
    out=$("$dir/$program") || fail "$dir/$program failed"
    grep -q "consumer: vrek $version ok" <<<"$out" || fail "$dir/$program printed: $out"
    if [[ $program == *_static || $kinds == static-only ]]; then
      ! readelf -d "$dir/$program" | grep -q 'libvrek\.so' || fail "$program links the shared library"
    else
      readelf -d "$dir/$program" | grep -q "libvrek\.so\.$major" || fail "$program does not link libvrek.so.$major"
    fi
  done
  echo "ran $* in $dir"
}

# find_package: once as a C-only project, once with C++.
for languages in c cxx; do
  dir=$work/cmake-$languages
  with_cxx=OFF; [ $languages = cxx ] && with_cxx=ON
  cmake -S "$here/consumer" -B "$dir" -DCMAKE_PREFIX_PATH="$prefix" -DVREK_EXPECTED_VERSION="$version" \
    -DWITH_CXX=$with_cxx -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >"$dir.log" 2>&1 \
    || { cat "$dir.log"; fail "find_package consumer ($languages) did not configure"; }
  cmake --build "$dir" -j "$jobs" >>"$dir.log" 2>&1 || { cat "$dir.log"; fail "find_package consumer ($languages) did not build"; }
  if [ $languages = c ]; then run_consumers "$dir" c_shared c_static; else run_consumers "$dir" cxx_shared cxx_static; fi
done

# pkg-config, with a Makefile.
[ "$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --modversion rvrek)" = "$version" ] || fail "rvrek.pc version"
dir=$work/pkg-config
mkdir -p "$dir"
PKG_CONFIG_PATH=$libdir/pkgconfig make -s -C "$dir" -f "$here/consumer/Makefile" VPATH="$here/consumer" \
  CC="$cc" CXX="$cxx" -j "$jobs" >"$dir.log" 2>&1 || { cat "$dir.log"; fail "pkg-config consumers did not build"; }
run_consumers "$dir" c_shared c_static cxx_shared cxx_static

if [ -z "$mpiexec" ]; then
  for f in "$prefix/include/vrek/vrek_mpi.h" "$libdir/libvrek_mpi.a" "$libdir/pkgconfig/vrek_mpi.pc"; do
    [ ! -e "$f" ] || fail "$f installed by a build without MPI"
  done
  echo "install consumers: all passed"
  exit 0
fi
for f in "$prefix/include/vrek/vrek_mpi.h" "$libdir/libvrek_mpi.a" "$libdir/pkgconfig/vrek_mpi.pc"; do
  [ -e "$f" ] || fail "$f not installed"
done
run_mpi_consumer() {  # <program>
  out=$(OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 OMPI_MCA_btl_vader_single_copy_mechanism=none \
        "$mpiexec" --oversubscribe -np 2 "$1") || fail "$1 failed: $out"
  [ "$(grep -c 'consumer: vrek_mpi ok' <<<"$out")" = 2 ] || fail "$1 printed: $out"
  echo "ran $1 on 2 processes"
}
dir=$work/cmake-mpi
cmake -S "$here/consumer_mpi" -B "$dir" -DCMAKE_PREFIX_PATH="$prefix" -DVREK_EXPECTED_VERSION="$version" \
  -DCMAKE_C_COMPILER="$cc" >"$dir.log" 2>&1 || { cat "$dir.log"; fail "find_package MPI consumer did not configure"; }
cmake --build "$dir" -j "$jobs" >>"$dir.log" 2>&1 || { cat "$dir.log"; fail "find_package MPI consumer did not build"; }
run_mpi_consumer "$dir/c_mpi"
dir=$work/pkg-config-mpi
mkdir -p "$dir"
pc() { PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config "$@"; }
"$cc" -o "$dir/c_mpi" "$here/consumer_mpi/consumer_mpi.c" $(pc --cflags vrek_mpi) $(pc --libs vrek_mpi) -lm \
  -Wl,-rpath,"$libdir" >"$dir.log" 2>&1 || { cat "$dir.log"; fail "pkg-config MPI consumer did not build"; }
run_mpi_consumer "$dir/c_mpi"
echo "install consumers: all passed"
