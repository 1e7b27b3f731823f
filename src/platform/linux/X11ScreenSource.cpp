// ScreenSource over X11: MIT-SHM grabs of a rectangle of the root window, DAMAGE (and the
// pointer's position and shape from XFIXES) telling when there is a new picture, and the pointer
// drawn into each grab. Without MIT-SHM (a remote display) the plain GetImage request serves.
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <cstring>
#include <vector>

#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/X11Connection.h"

namespace kavora {
namespace {

// Grabs pictures of a screen region for a caller that polls. hasNewFrame() drains the X events,
// reads the pointer and says whether a picture is due; grab() then fetches the pixels and draws
// the pointer where hasNewFrame() last found it. fresh_ carries the answer from one to the other,
// and wasInside_ carries back whether the last picture shows the pointer. DAMAGE, XFIXES and
// MIT-SHM are each optional: start() sets up what the server has, and the other methods go by
// damage_, cursorEvents_ and shmSeg_. No lock guards this state, so the calls must not overlap.
std::int64_t monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

class X11ScreenSource final : public ScreenSource {
public:
    explicit X11ScreenSource(QString displayName) : displayName_(std::move(displayName)) {}
    ~X11ScreenSource() override { stop(); }

    bool start(const QRect& region) override {
        stop();
        conn_ = x11::connect(displayName_, &screen_);
        if (!conn_) {
            error_ = QStringLiteral("cannot open the X display \"%1\"").arg(displayName_);
            return false;
        }
        xcb_connection_t* c = conn_.get();
        const QRect screenRect(0, 0, screen_->width_in_pixels, screen_->height_in_pixels);
        // Clipped to the screen, because GetImage fails for a rectangle reaching beyond the root:
        // 100x100 at 1900,0 on a 1920x1080 screen becomes 20x100. A region wholly outside leaves
        // an empty rectangle, which the size test refuses.
        region_ = region.intersected(screenRect);
        if (region_.width() < 2 || region_.height() < 2) {
            error_ = QStringLiteral("capture region %1,%2 %3x%4 is outside the screen")
                         .arg(region.x())
                         .arg(region.y())
                         .arg(region.width())
                         .arg(region.height());
            stop();
            return false;
        }
        // Stride, segment size and pointer blending all count 4 bytes a pixel.
        if (screen_->root_depth != 24 && screen_->root_depth != 32) {
            error_ = QStringLiteral("screen depth %1 cannot be captured").arg(screen_->root_depth);
            stop();
            return false;
        }
        setUpDamage(c);
        setUpCursor(c);
        setUpShm(c);  // without it, GetImage
        // The first hasNewFrame() answers yes even if nothing on the screen changes.
        fresh_ = true;
        return true;
    }

    // Requests are flushed before the connection closes, since xcb_disconnect() does not send what
    // is still buffered. error_ is kept, as start() calls this after setting it and lastError()
    // must still tell the reason.
    void stop() override {
        if (!conn_) return;
        xcb_connection_t* c = conn_.get();
        if (damage_) xcb_damage_destroy(c, damage_);
        if (shmSeg_) xcb_shm_detach(c, shmSeg_);
        xcb_flush(c);
        conn_.reset();
        if (shmAddr_) shmdt(shmAddr_);
        shmAddr_ = nullptr;
        shmSeg_ = 0;
        damage_ = 0;
        plain_.clear();
    }

    bool hasNewFrame() override {
        if (!conn_) return false;
        xcb_connection_t* c = conn_.get();
        bool damaged = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            // The top bit marks events sent by clients through SendEvent and is no part of the
            // type.
            const int type = event->response_type & 0x7f;
            if (damage_ && type == damageEvent_ + XCB_DAMAGE_NOTIFY) {
                auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                // Damage is reported for the whole root. Changes beside the region ask for no
                // picture but set damaged all the same, as the box has to be emptied for later
                // changes to be reported.
                const QRect area(notify->area.x, notify->area.y, notify->area.width,
                                 notify->area.height);
                if (area.intersects(region_)) fresh_ = true;
                damaged = true;
            } else if (cursorEvents_ && type == xfixesEvent_ + XCB_XFIXES_CURSOR_NOTIFY) {
                cursorChanged_ = true;
            }
            std::free(event);
        }
        if (!damage_) fresh_ = true;  // no DAMAGE: every tick is a new picture
        if (damaged) {
            // Cleared as soon as its event is taken: a change drawn from here on, even before the
            // grab, is reported by an event of its own. Cleared later, it would merge into the
            // box already reported and go unnoticed (at a steady rate, every second frame).
            xcb_damage_subtract(c, damage_, XCB_NONE, XCB_NONE);
            xcb_flush(c);
        }
        // Called even if fresh_ is set already, because it also stores the position and shape that
        // grab() draws.
        if (readCursor(c)) fresh_ = true;
        // Stays true until grab() clears it, so a caller that skips a tick loses no change.
        return fresh_;
    }

    // The frame borrows its pixels from the shared segment or plain_. They hold until the next
    // grab() or stop(), so a caller who needs them longer must copy them.
    std::optional<Frame> grab() override {
        if (!conn_) return std::nullopt;
        xcb_connection_t* c = conn_.get();
        fresh_ = false;
        Frame frame;
        frame.width = region_.width();
        frame.height = region_.height();
        frame.stride = frame.width * 4;
        frame.captureMs = monotonicMs();
        std::uint8_t* pixels = nullptr;
        if (shmSeg_) {
            xcb_generic_error_t* error = nullptr;
            auto image = x11::reply(xcb_shm_get_image_reply(
                c,
                xcb_shm_get_image(c, screen_->root, static_cast<std::int16_t>(region_.x()),
                                  static_cast<std::int16_t>(region_.y()),
                                  static_cast<std::uint16_t>(frame.width),
                                  static_cast<std::uint16_t>(frame.height), ~0u,
                                  XCB_IMAGE_FORMAT_Z_PIXMAP, shmSeg_, 0),
                &error));
            if (!image) {
                error_ = QStringLiteral("MIT-SHM GetImage failed (X error %1)")
                             .arg(error ? error->error_code : 0);
                std::free(error);
                return std::nullopt;
            }
            pixels = static_cast<std::uint8_t*>(shmAddr_);
        } else {
            auto image = x11::reply(
                xcb_get_image_reply(c,
                                    xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root,
                                                  static_cast<std::int16_t>(region_.x()),
                                                  static_cast<std::int16_t>(region_.y()),
                                                  static_cast<std::uint16_t>(frame.width),
                                                  static_cast<std::uint16_t>(frame.height), ~0u),
                                    nullptr));
            if (!image) {
                error_ = QStringLiteral("GetImage failed");
                return std::nullopt;
            }
            const int length = xcb_get_image_data_length(image.get());
            // A short reply would let drawCursor() write past the end. 1920x1080 needs 7680 * 1080
            // = 8294400 bytes.
            if (length < frame.stride * frame.height) return std::nullopt;
            // Copied, because the reply and its data are freed at the end of this block.
            plain_.assign(xcb_get_image_data(image.get()),
                          xcb_get_image_data(image.get()) + length);
            pixels = plain_.data();
        }
        // Each grab fetches the whole picture anew, so the pointer leaves no trail.
        drawCursor(pixels, frame.stride);
        frame.bgra = pixels;
        return frame;
    }

    QString lastError() const override { return error_; }

private:
    void setUpDamage(xcb_connection_t* c) {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_damage_id);
        if (!ext || !ext->present) return;
        // The version query is required: the server refuses other DAMAGE requests from a client
        // that has not made it.
        auto version = x11::reply(xcb_damage_query_version_reply(
            c, xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        if (!version) return;
        damageEvent_ = ext->first_event;
        damage_ = xcb_generate_id(c);
        xcb_damage_create(c, damage_, screen_->root, XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX);
        // Empty from the start, so that the first change is reported.
        xcb_damage_subtract(c, damage_, XCB_NONE, XCB_NONE);
    }

    void setUpCursor(xcb_connection_t* c) {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (!ext || !ext->present) return;
        auto version = x11::reply(xcb_xfixes_query_version_reply(
            c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
            nullptr));
        if (!version) return;
        xfixesEvent_ = ext->first_event;
        xcb_xfixes_select_cursor_input(c, screen_->root,
                                       XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
        cursorEvents_ = true;
        // Makes the first readCursor() load the picture whatever its serial is.
        cursorChanged_ = true;
    }

    // On failure shmSeg_ is 0 and shmAddr_ null, which sends grab() the GetImage way.
    bool setUpShm(xcb_connection_t* c) {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
        if (!ext || !ext->present) return false;
        const size_t size = size_t(region_.width()) * region_.height() * 4;
        const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (id < 0) return false;
        shmAddr_ = shmat(id, nullptr, 0);
        if (shmAddr_ == reinterpret_cast<void*>(-1)) {
            shmAddr_ = nullptr;
            shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        shmSeg_ = xcb_generate_id(c);
        // Waits for the server's verdict. A server on another machine cannot reach the segment and
        // answers with an error here instead of at the first grab.
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_shm_attach_checked(c, shmSeg_, id, 0));
        // Marked for removal as soon as the attach is answered, so a crash leaves no segment
        // behind.
        shmctl(id, IPC_RMID, nullptr);  // gone once both sides detach
        if (error) {
            std::free(error);
            shmdt(shmAddr_);
            shmAddr_ = nullptr;
            shmSeg_ = 0;
            return false;
        }
        return true;
    }

    // Reads the pointer's position and, after a shape change, its picture. True when either
    // changed since the last call.
    bool readCursor(xcb_connection_t* c) {
        if (!cursorEvents_) return false;
        auto image = x11::reply(
            xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
        if (!image) return false;
        const bool moved = image->x != cursorX_ || image->y != cursorY_;
        // The serial also catches a change whose event has not been taken yet.
        const bool reshaped = cursorChanged_ || image->cursor_serial != cursorSerial_;
        cursorX_ = image->x;
        cursorY_ = image->y;
        if (reshaped) {
            cursorSerial_ = image->cursor_serial;
            cursorWidth_ = image->width;
            cursorHeight_ = image->height;
            cursorHotX_ = image->xhot;
            cursorHotY_ = image->yhot;
            const std::uint32_t* argb = xcb_xfixes_get_cursor_image_cursor_image(image.get());
            cursorPixels_.assign(argb, argb + size_t(cursorWidth_) * cursorHeight_);
            cursorChanged_ = false;
        }
        const QRect cursorRect(cursorX_ - cursorHotX_, cursorY_ - cursorHotY_, cursorWidth_,
                               cursorHeight_);
        // wasInside_ matters when the pointer leaves: its new rectangle misses the region, yet a
        // picture is due to wipe it from the last one.
        return (moved || reshaped) && (cursorRect.intersects(region_) || wasInside_);
    }

    // Blends the pointer (premultiplied ARGB) over the grabbed picture.
    void drawCursor(std::uint8_t* pixels, int stride) {
        // From root to region coordinates, less the hot spot: pointer at 500, hot spot 4 and
        // region from 400 give 96. Negative when the pointer sticks out at the left or top; the
        // loops skip the pixels outside.
        const int left = cursorX_ - cursorHotX_ - region_.x();
        const int top = cursorY_ - cursorHotY_ - region_.y();
        wasInside_ = QRect(left, top, cursorWidth_, cursorHeight_)
                         .intersects(QRect(0, 0, region_.width(), region_.height()));
        if (!wasInside_) return;
        for (int y = 0; y < cursorHeight_; ++y) {
            const int py = top + y;
            if (py < 0 || py >= region_.height()) continue;
            for (int x = 0; x < cursorWidth_; ++x) {
                const int px = left + x;
                if (px < 0 || px >= region_.width()) continue;
                const std::uint32_t argb = cursorPixels_[size_t(y) * cursorWidth_ + x];
                const std::uint32_t a = argb >> 24;
                if (a == 0) continue;
                std::uint8_t* d = pixels + size_t(py) * stride + size_t(px) * 4;
                const std::uint32_t inv = 255 - a;
                // The colour is already multiplied by alpha, so only the background is scaled.
                // Alpha 128 with colour 64 over 200 gives 64 + 200 * 127 / 255 = 163. A
                // premultiplied colour is at most its alpha, so the sum stays within 255. The
                // fourth byte is left as grabbed.
                d[0] = static_cast<std::uint8_t>((argb & 0xff) + d[0] * inv / 255);
                d[1] = static_cast<std::uint8_t>(((argb >> 8) & 0xff) + d[1] * inv / 255);
                d[2] = static_cast<std::uint8_t>(((argb >> 16) & 0xff) + d[2] * inv / 255);
            }
        }
    }

    QString displayName_;
    QString error_;
    x11::Connection conn_;
    // Points into the connection's setup data, so it is valid only while conn_ is open.
    xcb_screen_t* screen_ = nullptr;
    QRect region_;
    xcb_damage_damage_t damage_ = 0;
    int damageEvent_ = 0;
    bool fresh_ = true;
    int xfixesEvent_ = 0;
    bool cursorEvents_ = false;
    bool cursorChanged_ = false;
    std::uint32_t cursorSerial_ = 0;
    // X coordinates have 16 bits, so no real position equals this and the first reading counts as
    // a move.
    int cursorX_ = -100000, cursorY_ = -100000;
    int cursorWidth_ = 0, cursorHeight_ = 0, cursorHotX_ = 0, cursorHotY_ = 0;
    bool wasInside_ = false;
    std::vector<std::uint32_t> cursorPixels_;
    xcb_shm_seg_t shmSeg_ = 0;
    void* shmAddr_ = nullptr;
    std::vector<std::uint8_t> plain_;
};

}  // namespace

// Opens nothing yet; start() connects and reports a display that cannot be opened.
std::unique_ptr<ScreenSource> makeX11ScreenSource(const QString& displayName) {
    return std::make_unique<X11ScreenSource>(displayName);
}

}  // namespace kavora
