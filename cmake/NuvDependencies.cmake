# Every dependency is a Debian package that scripts/test installs.
find_package(PkgConfig REQUIRED)
find_package(fmt REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
pkg_check_modules(MARIADB REQUIRED IMPORTED_TARGET libmariadb)
# Documents the program carries (the layout library); never on the reply path.
find_package(nlohmann_json 3 REQUIRED)
if(NUV_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(NUV_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
