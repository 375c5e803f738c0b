#include "widgets/X11Clipboard.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tvx {

namespace {

using Clock = std::chrono::steady_clock;

struct Free {
    void operator()(void *p) const { std::free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, Free>;

// Read in pieces of 1 MiB (in the 32-bit units X counts in).
constexpr uint32_t pieceWords = 1 << 18;

// A property of its own for each reading, of a few in turn: an owner given
// up on still writes the piece it was asked for to the window that asked,
// and the next reading's window, on a connection the server numbers as it
// did the last one, can bear the same number.
QByteArray nextPropertyName()
{
    static std::atomic<unsigned> readings{0};
    return "TAVRIXEL_COLAGEM_" + QByteArray::number(readings++ % 64);
}

struct Property {
    xcb_atom_t type = XCB_NONE;
    QByteArray bytes;
};

class Transfer {
public:
    Transfer(const QByteArray &display, std::chrono::milliseconds quiet, Clock::time_point end, std::stop_token stop)
        : c_(xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screen_)), quiet_(quiet), end_(end),
          stop_(std::move(stop)), stopped_(stop_, [fd = wake_.fd] {
              const uint64_t one = 1;
              [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
          })
    {
    }
    ~Transfer() { xcb_disconnect(c_); }
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    X11Clipboard::Reading read(X11Clipboard::Selection selection)
    {
        if (xcb_connection_has_error(c_) || !open())
            return {X11Clipboard::Outcome::silent, {}};
        const xcb_atom_t from = selection == X11Clipboard::Selection::primary ? xcb_atom_t(XCB_ATOM_PRIMARY) : clipboard_;
        // The text in UTF-8, else in Latin-1, as every toolkit offers one.
        for (const xcb_atom_t target : {utf8_, xcb_atom_t(XCB_ATOM_STRING)}) {
            xcb_convert_selection(c_, window_, from, target, property_, XCB_CURRENT_TIME);
            xcb_flush(c_);
            Owned<xcb_generic_event_t> event = waitFor([&](const xcb_generic_event_t &e) {
                if (kind(e) != XCB_SELECTION_NOTIFY)
                    return false;
                const auto &n = reinterpret_cast<const xcb_selection_notify_event_t &>(e);
                return n.requestor == window_ && n.selection == from && n.target == target &&
                       (n.property == property_ || n.property == XCB_NONE);
            });
            if (!event)
                return failed();
            if (reinterpret_cast<xcb_selection_notify_event_t *>(event.get())->property == XCB_NONE)
                continue; // no owner, or not in this form
            std::optional<QByteArray> bytes = take();
            if (!bytes)
                return failed();
            return {X11Clipboard::Outcome::text,
                    target == utf8_ ? QString::fromUtf8(*bytes) : QString::fromLatin1(*bytes)};
        }
        return {X11Clipboard::Outcome::none, {}};
    }

private:
    static uint8_t kind(const xcb_generic_event_t &e) { return e.response_type & 0x7f; }

    X11Clipboard::Reading failed() const
    {
        return {stop_.stop_requested() ? X11Clipboard::Outcome::cancelled : X11Clipboard::Outcome::silent, {}};
    }

    bool open()
    {
        const xcb_setup_t *setup = xcb_get_setup(c_);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screen_ && it.rem > 0; ++i)
            xcb_screen_next(&it);
        if (!it.data)
            return false;
        const QByteArray property = nextPropertyName();
        const char *names[] = {"CLIPBOARD", "UTF8_STRING", "INCR", property.constData()};
        xcb_intern_atom_cookie_t cookies[4];
        for (int i = 0; i < 4; ++i)
            cookies[i] = xcb_intern_atom(c_, 0, uint16_t(std::strlen(names[i])), names[i]);
        xcb_atom_t atoms[4] = {};
        for (int i = 0; i < 4; ++i) {
            Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c_, cookies[i], nullptr));
            if (!reply)
                return false;
            atoms[i] = reply->atom;
        }
        clipboard_ = atoms[0];
        utf8_ = atoms[1];
        incr_ = atoms[2];
        property_ = atoms[3];
        window_ = xcb_generate_id(c_);
        // Told of every change of its properties: the pieces of a long text.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, it.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        return !xcb_connection_has_error(c_);
    }

    // The next event `wanted` takes, or none after the quiet time, at the
    // reading's end, once stopped or once the connection broke.
    template <typename Wanted>
    Owned<xcb_generic_event_t> waitFor(Wanted wanted)
    {
        const Clock::time_point deadline = std::min(Clock::now() + quiet_, end_);
        for (;;) {
            if (stop_.stop_requested())
                return nullptr;
            while (xcb_generic_event_t *e = xcb_poll_for_event(c_)) {
                Owned<xcb_generic_event_t> event(e);
                if (wanted(*event))
                    return event;
            }
            if (xcb_connection_has_error(c_))
                return nullptr;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return nullptr;
            pollfd p[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {wake_.fd, POLLIN, 0}};
            poll(p, wake_.fd >= 0 ? 2 : 1, int(std::min<long long>(left, 1000)));
        }
    }

    // The property the owner wrote, deleted once read (which asks an owner
    // sending pieces for the next).
    std::optional<Property> readProperty()
    {
        Property out;
        for (uint32_t offset = 0;;) {
            const xcb_get_property_cookie_t cookie =
                xcb_get_property(c_, 0, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, offset, pieceWords);
            Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(c_, cookie, nullptr));
            if (!reply)
                return std::nullopt;
            out.type = reply->type;
            const int length = xcb_get_property_value_length(reply.get());
            out.bytes.append(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
            if (reply->bytes_after == 0 || out.bytes.size() >= X11Clipboard::mostBytes)
                break;
            offset += uint32_t(length) / 4;
        }
        xcb_delete_property(c_, window_, property_);
        xcb_flush(c_);
        return out;
    }

    // The text the owner put on the window: at once, or in pieces (INCR),
    // each to come within the quiet time of the one before.
    std::optional<QByteArray> take()
    {
        std::optional<Property> first = readProperty();
        if (!first || first->type != incr_)
            return first ? std::optional<QByteArray>(first->bytes) : std::nullopt;
        QByteArray bytes;
        for (;;) {
            Owned<xcb_generic_event_t> event = waitFor([this](const xcb_generic_event_t &e) {
                if (kind(e) != XCB_PROPERTY_NOTIFY)
                    return false;
                const auto &change = reinterpret_cast<const xcb_property_notify_event_t &>(e);
                return change.window == window_ && change.atom == property_ &&
                       change.state == XCB_PROPERTY_NEW_VALUE;
            });
            if (!event)
                return std::nullopt;
            std::optional<Property> piece = readProperty();
            if (!piece)
                return std::nullopt;
            if (piece->bytes.isEmpty())
                return bytes; // the empty piece ends the text
            bytes += piece->bytes;
            if (bytes.size() >= X11Clipboard::mostBytes)
                return bytes;
        }
    }

    int screen_ = 0;
    xcb_connection_t *c_;
    const std::chrono::milliseconds quiet_;
    const Clock::time_point end_;
    const std::stop_token stop_;
    // Written once `stop_` is asked: wakes the wait at once. Closed after
    // the callback that writes it is gone.
    struct EventFd {
        const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        ~EventFd()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } wake_;
    const std::stop_callback<std::function<void()>> stopped_;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t clipboard_ = XCB_NONE, utf8_ = XCB_NONE, incr_ = XCB_NONE, property_ = XCB_NONE;
};

} // namespace

X11Clipboard::Reading X11Clipboard::read(const QByteArray &display, Selection selection, std::chrono::milliseconds quiet,
                                         std::chrono::milliseconds within, std::stop_token stop)
{
    Transfer transfer(display, quiet, Clock::now() + within, std::move(stop));
    return transfer.read(selection);
}

} // namespace tvx
