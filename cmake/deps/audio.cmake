# Mirrored audio: AAC-ELD encoder, resampler, the sound server client.
kavora_pkg(fdkaac fdk-aac)
kavora_pkg(swresample libswresample)
kavora_pkg(avutil libavutil)
kavora_pkg(pulse libpulse)
# The audio tests mux what we send into a container for an independent decoder.
kavora_pkg(avformat libavformat)
kavora_pkg(avcodec libavcodec)
