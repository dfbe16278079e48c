// Where the build put the executable under test and where the checkout is.
// Only build_paths.cc sees these paths: as compile definitions of every test
// unit they made each checkout's test units miss the compiler cache.
#pragma once

namespace vorel::test {

/// The `vorel` executable that this build made.
const char* vorel_binary();

/// The root of the checkout the tests were built from.
const char* source_dir();

}  // namespace vorel::test
