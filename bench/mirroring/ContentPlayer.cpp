// kavora-content-player: draws moving content into an X screen at exactly a given rate, so that
// a capture benchmark sees as many changed pictures a second as it asks for. A window covers the
// rectangle; a detailed picture twice its width lives in a pixmap on the server, and each frame
// copies it in at the next scroll offset (the whole rectangle changes every frame), then waits
// for the server to have drawn it. With --fps 0 it draws once and stands still.
//
//     kavora-content-player --display :5 --width 1920 --height 1080 --fps 60
//
// Runs until SIGTERM or SIGINT, then prints "drawn=N late=M" (late: frame times missed because a
// frame took longer than its period; never made up with a burst).
#include <signal.h>
#include <time.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) {
    stopRequested = 1;
}

std::int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void sleepUntilNs(std::int64_t deadline) {
    timespec t{static_cast<time_t>(deadline / 1000000000),
               static_cast<long>(deadline % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR &&
           !stopRequested) {
    }
}

// Something like a desktop: soft gradients, blocks of colour and lines of small glyph-like marks.
std::vector<std::uint32_t> makePattern(int width, int height) {
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    std::uint32_t seed = 12345;
    auto random = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t r = (x * 255 / std::max(width - 1, 1)) & 0xff;
            const std::uint32_t g = (y * 255 / std::max(height - 1, 1)) & 0xff;
            const std::uint32_t b = ((x / 96 + y / 96) % 2) ? 0xc0 : 0x40;
            pixels[std::size_t(y) * width + x] = (r << 16) | (g << 8) | b;
        }
    }
    // Text-like lines: rows of 6 x 10 marks in dark ink on light panels.
    for (int panel = 0; panel < width / 320; ++panel) {
        const int left = panel * 320 + 16, top = 40 + int(random() % 80);
        for (int line = 0; top + line * 16 + 12 < height - 40; ++line) {
            for (int col = 0; col < 44; ++col) {
                const std::uint32_t glyph = random();
                for (int gy = 0; gy < 10; ++gy)
                    for (int gx = 0; gx < 6; ++gx) {
                        const int px = left + col * 6 + gx, py = top + line * 16 + gy;
                        if (px >= width) continue;
                        const bool ink = (glyph >> ((gy * 6 + gx) % 24)) & 1;
                        pixels[std::size_t(py) * width + px] = ink ? 0x202020 : 0xf0f0e8;
                    }
            }
        }
    }
    return pixels;
}

int intOption(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    std::string display;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--display") == 0) display = argv[i + 1];
    const int width = intOption(argc, argv, "--width", 1920);
    const int height = intOption(argc, argv, "--height", 1080);
    const int fps = intOption(argc, argv, "--fps", 60);
    const int step = intOption(argc, argv, "--step", 4);  // pixels scrolled a frame
    if (width < 16 || height < 16 || width > 8192 || height > 8192 || fps < 0 || fps > 240) {
        std::fprintf(stderr, "kavora-content-player: bad size or rate\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "kavora-content-player: cannot open the display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (screen->root_depth != 24) {
        std::fprintf(stderr, "kavora-content-player: needs a 24-bit screen\n");
        return 1;
    }
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {0, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, std::uint16_t(width),
                      std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, nullptr);
    const int patternWidth = width * 2;
    const xcb_pixmap_t pattern = xcb_generate_id(c);
    xcb_create_pixmap(c, 24, pattern, window, std::uint16_t(patternWidth), std::uint16_t(height));
    {
        const std::vector<std::uint32_t> pixels = makePattern(patternWidth, height);
        // In strips that fit a request (the maximum length is in 4-byte units).
        const std::size_t maxBytes = std::size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
        const int rows = std::max(1, int(maxBytes / (std::size_t(patternWidth) * 4)));
        for (int y = 0; y < height; y += rows) {
            const int n = std::min(rows, height - y);
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pattern, gc, std::uint16_t(patternWidth),
                          std::uint16_t(n), 0, std::int16_t(y), 0, 24,
                          std::uint32_t(std::size_t(patternWidth) * n * 4),
                          reinterpret_cast<const std::uint8_t*>(pixels.data() +
                                                                std::size_t(y) * patternWidth));
        }
    }
    xcb_map_window(c, window);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    long drawn = 0, late = 0;
    const std::int64_t period = fps > 0 ? 1000000000 / fps : 0;
    std::int64_t deadline = nowNs();
    do {
        const int offset = int((std::int64_t(drawn) * step) % width);
        xcb_copy_area(c, pattern, window, gc, std::int16_t(offset), 0, 0, 0, std::uint16_t(width),
                      std::uint16_t(height));
        // A round trip: the server has drawn the frame when it returns.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        ++drawn;
        if (fps == 0) {
            while (!stopRequested)
                pause();
            break;
        }
        deadline += period;
        const std::int64_t now = nowNs();
        if (now > deadline) {  // behind: skip the frame times already gone
            const std::int64_t missed = (now - deadline) / period + 1;
            late += long(missed);
            deadline += missed * period;
        }
        sleepUntilNs(deadline);
    } while (!stopRequested && !xcb_connection_has_error(c));

    std::printf("drawn=%ld late=%ld\n", drawn, late);
    xcb_free_pixmap(c, pattern);
    xcb_destroy_window(c, window);
    xcb_flush(c);
    xcb_disconnect(c);
    return 0;
}
