# The fuzz preset's compiler: the clang that tools/install-deps installs for
# the release, 19 on Debian 13 and 16 on Debian 12 (Debian 12's default
# clang 14 cannot compile libstdc++'s <expected>).
find_program(CMAKE_CXX_COMPILER NAMES clang++-19 clang++-16 REQUIRED)
