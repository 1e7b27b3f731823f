# The camera bridge: cJSON for the first camera-control protocol's bodies.
kavora_pkg(cjson libcjson)
