# Every dependency comes from a Debian package, found through CMake's own
# find modules or pkg-config.
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(BZip2 REQUIRED)
find_package(EXPAT REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
set(BLA_VENDOR OpenBLAS)
find_package(BLAS REQUIRED)

add_library(zelvo_deps INTERFACE)
target_link_libraries(zelvo_deps INTERFACE
  ZLIB::ZLIB BZip2::BZip2 EXPAT::EXPAT SQLite::SQLite3
  ICU::uc ICU::i18n ICU::data ${BLAS_LIBRARIES} Threads::Threads m)
