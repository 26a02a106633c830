# The application icon's pictures: the scalable source and the sizes rendered from it (render-icons).
set(BREVIX_ICON_DIR ${CMAKE_CURRENT_LIST_DIR})
set(BREVIX_ICON_SIZES 16 24 32 48 64 128 256)
