#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include <poll.h>

namespace tvx::test {

// A tiny X program that takes the clipboard, on a connection and a thread of
// its own, and answers (or not) as it is told:
// - silent: reads every request and answers none;
// - leavesMidway: answers the list of forms, starts sending the text in
//   pieces and goes away before the first;
// - answers: sends `text` in UTF-8, at once or, past 64 KiB, in pieces;
// - trickles: sends `text` one byte at a time, `every` apart (0.1 s: never
//   silent for a second, however busy the machine);
// - answersWhenLet: starts sending `text` in pieces, and sends the first
//   once let().
// Every owner counts the requests that did not come from the reading off the
// window's thread (its own property): such a request is a reading the window
// waits on, as Qt's own.
class ClipboardOwner {
public:
    enum class Kind { silent, leavesMidway, answers, trickles, answersWhenLet };

    ClipboardOwner(const QByteArray &display, Kind kind, QByteArray text = {},
                   std::chrono::milliseconds every = std::chrono::milliseconds(100))
        : kind_(kind), text_(std::move(text)), every_(every), c_(xcb_connect(display.constData(), nullptr))
    {
        if (xcb_connection_has_error(c_))
            return;
        clipboard_ = atom("CLIPBOARD");
        targets_ = atom("TARGETS");
        utf8_ = atom("UTF8_STRING");
        incr_ = atom("INCR");
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        // The server's time, as the owner's rules ask (taken with "now" the
        // server may find it earlier than the last owner's, and refuse).
        xcb_change_property(c_, XCB_PROP_MODE_APPEND, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(c_);
        xcb_timestamp_t now = XCB_CURRENT_TIME;
        while (xcb_generic_event_t *event = xcb_wait_for_event(c_)) {
            const bool stamped = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            if (stamped)
                now = reinterpret_cast<xcb_property_notify_event_t *>(event)->time;
            std::free(event);
            if (stamped)
                break;
        }
        xcb_set_selection_owner(c_, window_, clipboard_, now);
        auto *owner = xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr);
        owns_ = owner && owner->owner == window_;
        std::free(owner);
        thread_ = std::thread([this] { run(); });
    }

    ~ClipboardOwner()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (c_)
            xcb_disconnect(c_);
    }

    bool owns() const { return owns_; }
    // Requests for the text (not for the list of forms) seen so far.
    int textRequests() const { return textRequests_; }
    // Bytes of the text sent in pieces so far, to every requestor.
    int piecesSent() const { return piecesSent_; }
    // Pieces (and the start of the text) the requestor took so far.
    int piecesTaken() const { return piecesTaken_; }
    void let() { let_ = true; }
    // Requests of every owner so far that a reading on the window's thread made.
    static int askedByTheWindow() { return askedByTheWindow_; }

private:
    xcb_atom_t atom(const char *name)
    {
        auto *reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_NONE);
        std::free(reply);
        return a;
    }

    void run()
    {
        while (!stop_ && !xcb_connection_has_error(c_)) {
            if (due_ && std::chrono::steady_clock::now() >= *due_)
                sendPiece();
            if (held_ && let_) {
                held_ = false;
                sendPiece();
            }
            xcb_generic_event_t *event = xcb_poll_for_event(c_);
            if (!event) {
                pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
                poll(&p, 1, 50);
                continue;
            }
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST)
                request(*reinterpret_cast<xcb_selection_request_event_t *>(event));
            else if (type == XCB_PROPERTY_NOTIFY)
                nextPiece(*reinterpret_cast<xcb_property_notify_event_t *>(event));
            std::free(event);
            if (gone_)
                return;
        }
    }

    // The reading off the window's thread asks on properties of its own.
    bool offTheWindow(xcb_atom_t property)
    {
        if (property == XCB_NONE)
            return false;
        auto *reply = xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, property), nullptr);
        const bool ours = reply && QByteArray(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply))
                                       .startsWith("TAVRIXEL_COLAGEM");
        std::free(reply);
        return ours;
    }

    void notify(const xcb_selection_request_event_t &r, xcb_atom_t property)
    {
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.time = r.time;
        n.requestor = r.requestor;
        n.selection = r.selection;
        n.target = r.target;
        n.property = property;
        xcb_send_event(c_, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&n));
        xcb_flush(c_);
    }

    void request(const xcb_selection_request_event_t &r)
    {
        const xcb_atom_t property = r.property == XCB_NONE ? r.target : r.property;
        if (!offTheWindow(r.property))
            ++askedByTheWindow_;
        if (r.target != targets_)
            ++textRequests_;
        if (kind_ == Kind::silent)
            return;
        if (r.target == targets_) {
            const xcb_atom_t forms[] = {targets_, utf8_};
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_ATOM, 32, 2, forms);
            notify(r, property);
            return;
        }
        if (r.target != utf8_) {
            notify(r, XCB_NONE);
            return;
        }
        const bool inPieces = kind_ != Kind::answers || text_.size() > pieceBytes;
        if (!inPieces) {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, utf8_, 8, uint32_t(text_.size()),
                                text_.constData());
            notify(r, property);
            return;
        }
        // Told when the requestor deletes the property: the next piece.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c_, r.requestor, XCB_CW_EVENT_MASK, &events);
        const uint32_t size = uint32_t(text_.size());
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, incr_, 32, 1, &size);
        notify(r, property);
        if (kind_ == Kind::leavesMidway) {
            gone_ = true; // as a program that quits: its connection closes
            xcb_disconnect(c_);
            c_ = nullptr;
            return;
        }
        requestor_ = r.requestor;
        property_ = property;
        sent_ = 0;
        held_ = kind_ == Kind::answersWhenLet;
    }

    void nextPiece(const xcb_property_notify_event_t &e)
    {
        if (e.window != requestor_ || e.atom != property_ || e.state != XCB_PROPERTY_DELETE || sent_ < 0 || held_)
            return;
        ++piecesTaken_;
        if (kind_ == Kind::trickles)
            due_ = std::chrono::steady_clock::now() + every_;
        else
            sendPiece();
    }

    void sendPiece()
    {
        due_.reset();
        const qsizetype n = std::min<qsizetype>(kind_ == Kind::trickles ? 1 : pieceBytes, text_.size() - sent_);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor_, property_, utf8_, 8, uint32_t(n),
                            text_.constData() + sent_);
        xcb_flush(c_);
        piecesSent_ += int(n);
        sent_ = n == 0 ? -1 : sent_ + n; // the empty piece was the last
    }

    static constexpr qsizetype pieceBytes = 64 * 1024;

    const Kind kind_;
    const QByteArray text_;
    const std::chrono::milliseconds every_;
    xcb_connection_t *c_;
    xcb_atom_t clipboard_ = XCB_NONE, targets_ = XCB_NONE, utf8_ = XCB_NONE, incr_ = XCB_NONE;
    xcb_window_t window_ = XCB_NONE;
    bool owns_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> textRequests_{0};
    std::atomic<int> piecesSent_{0};
    std::atomic<int> piecesTaken_{0};
    std::atomic<bool> let_{false};
    bool held_ = false;
    static inline std::atomic<int> askedByTheWindow_{0};
    std::optional<std::chrono::steady_clock::time_point> due_;
    bool gone_ = false;
    xcb_window_t requestor_ = XCB_NONE;
    xcb_atom_t property_ = XCB_NONE;
    qsizetype sent_ = -1;
    std::thread thread_;
};

} // namespace tvx::test
