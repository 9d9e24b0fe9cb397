#!/usr/bin/env bash
# Installs the build into a temporary prefix, builds the host of this folder
# against it with find_package(Tolm) outside the tree, runs it and compares
# what it prints. Usage: install_host_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

# Runs a step with its output in a log, shown when the step fails.
step() {
  local log=$work/$1.log
  shift
  if ! "$@" > "$log" 2>&1; then
    cat "$log" >&2
    return 1
  fi
}

step install cmake --install "$build" --prefix "$prefix"

mkdir "$work/host"
cp "$source/tests/Install/host.cpp" "$work/host/"
cp "$source/tests/Install/Host.cmake" "$work/host/CMakeLists.txt"
# The host's own build: no compiler cache, and nothing but the prefix to find Tolm in.
step configure env -u CCACHE_BASEDIR cmake -S "$work/host" -B "$work/host/build" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
step build cmake --build "$work/host/build"

# No path of the tree or its build reaches the host's build or its binary.
for tree in "$source" "$build"; do
  if grep -rlF "$tree" "$work/host/build/build.ninja" "$work/host/build/compile_commands.json" \
       "$work/host/build/CMakeCache.txt" "$work/host/build/host"; then
    echo "the host's build reaches $tree" >&2
    exit 1
  fi
done
if ldd "$work/host/build/host" | grep -E 'lib(Engine|Movrant|KyPlatform)\.so' | grep -vF "$prefix/lib/"; then
  echo "a Tolm library of the host is not the installed one" >&2
  exit 1
fi

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
"$work/host/build/host" "$source/Resource/Velkaro/Samples/CalibrationGrid.png" > "$work/out.txt"
cat "$work/out.txt"
diff -u "$source/tests/Install/expected.txt" "$work/out.txt"
