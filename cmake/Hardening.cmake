# The hardening that Debian's build tools give the distribution's own programs, for everything built
# here: the program reads files and archives the user picks and serves a loopback port. Buffers on
# the stack are guarded, string and memory calls whose sizes the compiler knows are checked as they
# run (that needs optimisation, so not in a Debug build), a stack cannot grow past its guard page,
# indirect jumps land only where the compiler marked (on processors that have that), the program
# loads at a random address, and every relocation is resolved at start-up so the tables it used
# are read-only from then on.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection -Werror=format-security)
  string(MAKE_C_IDENTIFIER "VG_HAS${flag}" known)
  check_cxx_compiler_flag(${flag} ${known})
  if(${known})
    add_compile_options(${flag})
  endif()
endforeach()
add_compile_options(-Wformat $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
add_link_options(LINKER:-z,relro LINKER:-z,now)
