# Sourced by the fuzz build scripts, not run. The tree-sitter libraries come
# from CMake with coverage instrumentation but without the fuzzer's main;
# link_fuzz_target then compiles our sources and adds libFuzzer itself, in
# one command (the command-line sources need a newer clang than 14, so each
# target names the source folders it needs).

build=build-fuzz
sanitizers=address,undefined
cc=${CC_FUZZ:-clang-14}
cxx=${CXX_FUZZ:-clang++-14}

# The instrumented tree-sitter and BLAKE3 libraries and the embedded queries.
prepare_fuzz_build() {
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,$sanitizers -fno-omit-frame-pointer" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,$sanitizers -fno-omit-frame-pointer" \
    >/dev/null
  cmake --build "$build" -j2 --target tree_sitter_java tree_sitter_runtime blake3
  local queries
  queries=$(printf '%s;' "$PWD"/queries/*.scm)
  cmake -DOUT_DIR="$PWD/$build/generated" "-DSOURCES=${queries%;}" -P cmake/EmbedQueries.cmake
}

# link_fuzz_target NAME "SOURCE FOLDERS" "PKG-CONFIG MODULES" FILES...
# Builds $build/NAME from FILES (the fuzz target and its helpers) and every
# non-test source of the folders.
link_fuzz_target() {
  local name=$1 folders=$2 modules=$3
  shift 3
  local sources folder blake3_dir
  blake3_dir=$(sed -n 's/^BLAKE3_C_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
  mapfile -t sources < <(for folder in $folders; do ls "$folder"/*.cc; done |
    grep -Ev '_(test|fuzz)\.cc$')
  # shellcheck disable=SC2086  # the module list is split on purpose
  "$cxx" -std=c++20 -O1 -g -fno-omit-frame-pointer -fno-sanitize-recover=undefined \
    -fsanitize=fuzzer,$sanitizers \
    -Isrc -I"$build/generated" -Inode_modules/tree-sitter/vendor/tree-sitter/lib/include \
    -Igrammar -Itests -I"$blake3_dir" \
    "$@" "${sources[@]}" "$build/generated/embedded_queries.cc" \
    "$build/libtree_sitter_java.a" "$build/libtree_sitter_runtime.a" "$build/libblake3.a" \
    $(pkg-config --libs $modules) -lpthread \
    -o "$build/$name"
  echo "built $build/$name"
}
