# Every dependency comes from a Debian package, found through CMake's own
# find modules or pkg-config.
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(BZip2 REQUIRED)
find_package(EXPAT REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
# The single-threaded OpenBLAS where Debian has it: the factorisation calls
# BLAS from the thread that owns it, and the threaded variant starts a pool
# of one thread per core that spins after every call. Its directory goes
# into the run path, so the loader takes it before the system's default.
find_library(ZELVO_OPENBLAS_SERIAL NAMES openblas
  PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/openblas-serial NO_DEFAULT_PATH)
if(ZELVO_OPENBLAS_SERIAL)
  set(BLAS_LIBRARIES ${ZELVO_OPENBLAS_SERIAL})
  get_filename_component(ZELVO_BLAS_DIR ${ZELVO_OPENBLAS_SERIAL} DIRECTORY)
  list(APPEND CMAKE_INSTALL_RPATH ${ZELVO_BLAS_DIR})
else()
  set(BLA_VENDOR OpenBLAS)
  find_package(BLAS REQUIRED)
endif()

add_library(zelvo_deps INTERFACE)
target_link_libraries(zelvo_deps INTERFACE
  ZLIB::ZLIB BZip2::BZip2 EXPAT::EXPAT SQLite::SQLite3
  ICU::uc ICU::i18n ICU::data ${BLAS_LIBRARIES} Threads::Threads m)
