# Debian's hardening for every optimised build that is not sanitized: C library calls checked for
# buffer overflows. The client keeps lazy binding (immediate binding would lengthen its start-up);
# the server binds at once (server/CMakeLists.txt).
if(NOT NIMBREL_SANITIZE AND NOT NIMBREL_FUZZ)
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
