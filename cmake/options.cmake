# Compiler settings every Brevix target links to.
add_library(brevix_options INTERFACE)

if(MSVC)
    target_compile_options(brevix_options INTERFACE /W4 /utf-8 /permissive-)
    if(BREVIX_WERROR)
        target_compile_options(brevix_options INTERFACE /WX)
    endif()
else()
    target_compile_options(brevix_options INTERFACE -Wall -Wextra -Wpedantic)
    if(BREVIX_WERROR)
        target_compile_options(brevix_options INTERFACE -Werror)
    endif()
endif()

option(BREVIX_SANITIZE_THREAD "Build with ThreadSanitizer (not together with BREVIX_SANITIZE)" OFF)
if(BREVIX_SANITIZE AND BREVIX_SANITIZE_THREAD)
    message(FATAL_ERROR "AddressSanitizer and ThreadSanitizer cannot be combined: pick one.")
endif()

if(BREVIX_SANITIZE_THREAD)
    target_compile_options(brevix_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(brevix_options INTERFACE -fsanitize=thread)
endif()

if(BREVIX_SANITIZE)
    target_compile_options(brevix_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                    -fno-sanitize-recover=undefined)
    target_link_options(brevix_options INTERFACE -fsanitize=address,undefined)
endif()
