# Every dependency is a Debian package that scripts/test installs.
find_package(PkgConfig REQUIRED)
find_package(fmt REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
pkg_check_modules(MARIADB REQUIRED IMPORTED_TARGET libmariadb)
# The catalog's JSON: the layout library the program carries and the text of submitted
# setup values; and the tests and benchmarks of the reply writers. Never on the reply path.
find_package(nlohmann_json 3 REQUIRED)
if(NUV_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(NUV_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
find_package(Threads REQUIRED)
