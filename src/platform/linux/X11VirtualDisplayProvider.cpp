// VirtualDisplayProvider over RandR 1.5: a monitor of its own placed right of every existing
// monitor, the frame buffer enlarged to hold it where the server allows. Window managers that
// follow RandR monitors treat it as a screen; the cast captures its rectangle. It counts as
// switched on once the server lists the monitor.
#include <xcb/randr.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/X11Connection.h"

namespace kavora {
namespace {

// The RandR monitor's name (an atom) is the display's descriptor name.
constexpr const char* kMonitorName = kVirtualDisplayName;

class X11VirtualDisplayProvider final : public VirtualDisplayProvider {
public:
    explicit X11VirtualDisplayProvider(QString displayName)
        : displayName_(std::move(displayName)) {}
    // Joins the watcher as well; destroying a std::thread that is still joinable would end the
    // process.
    ~X11VirtualDisplayProvider() override { destroy(); }

    bool create(int width, int height, bool apply, QString* error) override {
        destroy();
        if (!apply) return true;  // nothing is made until it is brought online
        conn_ = x11::connect(displayName_, &screen_);
        if (!conn_) return fail(error, QStringLiteral("no X display"));
        xcb_connection_t* c = conn_.get();
        auto version =
            x11::reply(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
        if (!version || version->major_version < 1 ||
            (version->major_version == 1 && version->minor_version < 5))
            return fail(error, QStringLiteral("the X server has no RandR 1.5 monitors"));

        int right = 0, top = 0;
        auto monitors = x11::reply(
            xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen_->root, 1), nullptr));
        if (monitors) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                right = std::max(right, it.data->x + it.data->width);
                if (it.data->primary) top = it.data->y;
            }
        }
        oldWidth_ = screen_->width_in_pixels;
        oldHeight_ = screen_->height_in_pixels;
        const int needW = right + width, needH = std::max<int>(oldHeight_, top + height);
        if (needW > oldWidth_ || needH > oldHeight_) {
            auto range = x11::reply(xcb_randr_get_screen_size_range_reply(
                c, xcb_randr_get_screen_size_range(c, screen_->root), nullptr));
            if (!range || needW > range->max_width || needH > range->max_height)
                return fail(
                    error,
                    QStringLiteral("the screen cannot grow to %1 x %2").arg(needW).arg(needH));
            const double mmPerPixel =
                oldWidth_ > 0 ? double(screen_->width_in_millimeters) / oldWidth_ : 0.26;
            xcb_generic_error_t* e = xcb_request_check(
                c, xcb_randr_set_screen_size_checked(
                       c, screen_->root, std::uint16_t(needW), std::uint16_t(needH),
                       std::uint32_t(needW * mmPerPixel), std::uint32_t(needH * mmPerPixel)));
            if (e) {
                std::free(e);
                return fail(
                    error,
                    QStringLiteral("the X server refused a %1 x %2 screen").arg(needW).arg(needH));
            }
            resized_ = true;
        }
        auto atom = x11::reply(xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(kMonitorName)), kMonitorName),
            nullptr));
        if (!atom) return fail(error, QStringLiteral("no name for the monitor"));
        xcb_randr_monitor_info_t info{};
        info.name = atom->atom;
        info.primary = 0;
        info.automatic = 0;
        info.nOutput = 0;
        info.x = std::int16_t(right);
        info.y = std::int16_t(top);
        info.width = std::uint16_t(width);
        info.height = std::uint16_t(height);
        info.width_in_millimeters = std::uint32_t(width * 0.2);
        info.height_in_millimeters = std::uint32_t(height * 0.2);
        xcb_generic_error_t* e =
            xcb_request_check(c, xcb_randr_set_monitor_checked(c, screen_->root, &info));
        if (e) {
            std::free(e);
            return fail(error, QStringLiteral("the X server refused the monitor"));
        }
        name_ = atom->atom;
        {
            std::lock_guard guard(lock_);
            rect_ = QRect(right, top, width, height);
        }
        watcher_ = std::thread([this] { waitForMonitor(); });
        return true;
    }

    // Can be called repeatedly or before create(). The watcher is joined first because it reads
    // name_, which is cleared below; the wait is roughly one 20 ms pause plus a request in
    // progress.
    void destroy() override {
        stopWatching_ = true;
        if (watcher_.joinable()) watcher_.join();
        // Cleared again so that the watcher of the next create() does not stop at once.
        stopWatching_ = false;
        if (conn_ && name_) {
            xcb_connection_t* c = conn_.get();
            // The monitor goes before the screen shrinks, so that it does not lie outside the
            // frame buffer meanwhile.
            xcb_randr_delete_monitor(c, screen_->root, name_);
            if (resized_)
                xcb_randr_set_screen_size(c, screen_->root, std::uint16_t(oldWidth_),
                                          std::uint16_t(oldHeight_), screen_->width_in_millimeters,
                                          screen_->height_in_millimeters);
            // The requests above are only buffered; without the flush, closing the connection
            // could drop them.
            xcb_flush(c);
        }
        conn_.reset();
        name_ = 0;
        resized_ = false;
        std::lock_guard guard(lock_);
        rect_ = QRect();
    }

    // The atom of the monitor's name, or 0 while there is no monitor.
    std::uint32_t displayId() const override { return name_; }
    QRect rect() const override {
        std::lock_guard guard(lock_);
        return rect_;
    }
    void setEnabledHandler(std::function<void()> handler) override {
        std::lock_guard guard(lock_);
        handler_ = std::move(handler);
    }

private:
    bool fail(QString* error, const QString& why) {
        if (error) *error = why;
        conn_.reset();
        return false;
    }

    // On a connection of its own: polls until the server lists the monitor, then reports it.
    void waitForMonitor() {
        xcb_screen_t* screen = nullptr;
        x11::Connection c = x11::connect(displayName_, &screen);
        // Up to 100 polls with 20 ms pauses, about two seconds plus the round trips. After that,
        // or without a connection, the thread ends and the handler is not called.
        for (int i = 0; c && i < 100 && !stopWatching_; ++i) {
            auto monitors = x11::reply(xcb_randr_get_monitors_reply(
                c.get(), xcb_randr_get_monitors(c.get(), screen->root, 1), nullptr));
            bool listed = false;
            if (monitors) {
                // Atoms belong to the server, not to a connection, so the name interned on conn_
                // matches here too.
                for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
                     xcb_randr_monitor_info_next(&it))
                    listed = listed || it.data->name == name_;
            }
            if (listed) {
                // The handler runs on this thread with lock_ held: it must not call rect() or
                // setEnabledHandler(), which take the same lock, nor destroy(), which joins this
                // thread.
                std::lock_guard guard(lock_);
                if (handler_) handler_();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    QString displayName_;
    x11::Connection conn_;
    xcb_screen_t* screen_ = nullptr;
    std::uint32_t name_ = 0;
    int oldWidth_ = 0, oldHeight_ = 0;
    bool resized_ = false;
    // Guards rect_ and handler_.
    mutable std::mutex lock_;
    QRect rect_;
    std::function<void()> handler_;
    std::thread watcher_;
    std::atomic<bool> stopWatching_{false};
};

}  // namespace

std::unique_ptr<VirtualDisplayProvider> makeX11VirtualDisplayProvider(const QString& displayName) {
    return std::make_unique<X11VirtualDisplayProvider>(displayName);
}

}  // namespace kavora
