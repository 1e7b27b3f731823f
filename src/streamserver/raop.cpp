#include "streamserver/raop.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "streamserver/contract.h"
#include "streamserver/netutils.h"
#include "streamserver/raop_internal.h"
#include "streamserver/rsakey_file.h"

raop_t* raop_init(int max_connections, const raop_callbacks_t* callbacks, const char* pem_key) {
    STREAMSERVER_REQUIRE(callbacks);
    STREAMSERVER_REQUIRE(max_connections > 0 && max_connections < 100);
    if (netutils_setup() < 0) return nullptr;
    if (!callbacks->audio_init || !callbacks->audio_process || !callbacks->audio_destroy)
        return nullptr;
    std::unique_ptr<raop_s> raop(new (std::nothrow) raop_s);
    if (!raop) return nullptr;
    raop->logger = logger_init();
    if (!raop->logger) return nullptr;
    raop->callbacks = *callbacks;
    if (pem_key) {
        raop->key = rsakey_new_from_pem(pem_key);
        if (!raop->key) {
            logger_free(raop->logger);
            return nullptr;
        }
    }
    httpd_callbacks_t httpd_cbs{};
    httpd_cbs.opaque = raop.get();
    httpd_cbs.conn_init = conn_init;
    httpd_cbs.conn_request = conn_handle_request;
    httpd_cbs.conn_destroy = conn_release;
    raop->httpd = httpd_init(raop->logger, &httpd_cbs, max_connections);
    if (!raop->httpd) {
        rsakey_free(raop->key);
        logger_free(raop->logger);
        return nullptr;
    }
    return raop.release();
}

raop_t* raop_init_with_key_file(int max_connections, const raop_callbacks_t* callbacks,
                                const char* path) {
    STREAMSERVER_REQUIRE(path);
    char* pem = nullptr;
    if (rsakey_read_pem_file(path, &pem) < 0) return nullptr;
    raop_t* raop = raop_init(max_connections, callbacks, pem);
    rsakey_free_pem_text(pem);
    return raop;
}

void raop_free(raop_t* raop) {
    if (!raop) return;
    httpd_free(raop->httpd);  // stops the connections, which frees their receivers
    rsakey_free(raop->key);
    logger_free(raop->logger);
    std::memset(raop->password, 0, sizeof raop->password);
    delete raop;
    netutils_teardown();
}

void raop_set_log_level(raop_t* raop, int level) {
    STREAMSERVER_REQUIRE(raop);
    logger_set_level(raop->logger, level);
}

void raop_set_log_callback(raop_t* raop,
                           void (*callback)(void* context, int level, const char* message),
                           void* context) {
    STREAMSERVER_REQUIRE(raop);
    logger_set_callback(raop->logger, callback, context);
}

void raop_set_peer_filter(raop_t* raop, raop_peer_filter_t filter, void* context) {
    STREAMSERVER_REQUIRE(raop);
    STREAMSERVER_REQUIRE(!httpd_is_running(raop->httpd));
    raop->peer_filter = filter;
    raop->peer_filter_context = context;
}

void raop_set_mirror_port(raop_t* raop, uint16_t port) {
    STREAMSERVER_REQUIRE(raop);
    raop->mirror_port = port;
}

int raop_start(raop_t* raop, unsigned short* port, const char* hwaddr, int hwaddrlen,
               const char* password) {
    STREAMSERVER_REQUIRE(raop && port && hwaddr);
    if (hwaddrlen < 0 || hwaddrlen > RAOP_MAX_HWADDR_LENGTH) return -1;
    if (password && std::strlen(password) > RAOP_MAX_PASSWORD_LENGTH) return -1;
    if (httpd_is_running(raop->httpd)) return 0;
    std::memcpy(raop->hwaddr, hwaddr, static_cast<size_t>(hwaddrlen));
    raop->hwaddrlen = hwaddrlen;
    std::memset(raop->password, 0, sizeof raop->password);
    if (password) std::strncpy(raop->password, password, RAOP_MAX_PASSWORD_LENGTH);
    return httpd_start(raop->httpd, port);
}

void raop_stop(raop_t* raop) {
    STREAMSERVER_REQUIRE(raop);
    httpd_stop(raop->httpd);
}

int raop_is_running(raop_t* raop) {
    STREAMSERVER_REQUIRE(raop);
    return httpd_is_running(raop->httpd);
}
