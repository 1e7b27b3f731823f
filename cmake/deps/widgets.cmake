# The display probe of the permissions (X11 through XCB, with the XTEST extension).
kavora_pkg(xcb xcb)
kavora_pkg(xcb_xtest xcb-xtest)
