# The embedded HTTP server of file sharing.
kavora_pkg(httplib cpp-httplib)
