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

if(BREVIX_SANITIZE)
    target_compile_options(brevix_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                    -fno-sanitize-recover=undefined)
    target_link_options(brevix_options INTERFACE -fsanitize=address,undefined)
endif()
