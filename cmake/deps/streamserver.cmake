# The inbound stream server's DNS-SD advertisement (the Avahi daemon's client library).
kavora_pkg(avahi_client avahi-client)
