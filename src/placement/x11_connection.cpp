/*
 * Speaks to the X server directly over the connection Qt holds, in two ways. Questions (atoms,
 * properties, the root's event mask) wait for the server's reply, copy what they need from it and
 * free it. Requests to the window manager are events built by hand, sent to the root window and
 * flushed, with no answer awaited; whether they took effect shows only in later property changes.
 * Apart from X11Connection and PropertyNotice, the functions use the connection unchecked, so a
 * caller must first see that X11Connection gave one.
 */
#include "placement/x11_connection.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

xcb_connection_t* X11Connection() {
    // Qt gives a null interface when its platform is not X11, so both tests are needed. The
    // connection stays Qt's: callers must not disconnect it.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t AtomNamed(xcb_connection_t* connection, const char* name, bool only_if_exists) {
    // The protocol carries the length in 16 bits and the name without its terminating zero.
    const auto length = static_cast<std::uint16_t>(std::strlen(name));
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, only_if_exists ? 1 : 0, length, name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

xcb_window_t RootWindow(xcb_connection_t* connection) {
    // Reads the first screen without a test, so the setup must list at least one.
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

void AskStateRemoved(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t first, xcb_atom_t second) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 has the data read as five 32-bit values; the fifth stays zero from the
    // initialisation.
    message.format = 32;
    message.window = window;
    message.type = AtomNamed(connection, "_NET_WM_STATE");
    message.data.data32[0] = 0;  // remove
    message.data.data32[1] = first;
    message.data.data32[2] = second;
    message.data.data32[3] = 1;  // asked by an application
    xcb_send_event(connection, 0, RootWindow(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

WindowManagerNames NamesOfWindowManager(xcb_connection_t* connection) {
    return {.client_stacking = AtomNamed(connection, "_NET_CLIENT_LIST_STACKING"),
            .active_window = AtomNamed(connection, "_NET_ACTIVE_WINDOW"),
            .state = AtomNamed(connection, "_NET_WM_STATE"),
            .demands_attention = AtomNamed(connection, "_NET_WM_STATE_DEMANDS_ATTENTION")};
}

void HearRootPropertyChanges(xcb_connection_t* connection) {
    const xcb_window_t root = RootWindow(connection);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr);
    if (!attributes) return;
    // Setting an event mask replaces the whole mask this client had on the window, so the new bit
    // is added to the old ones. With 0x20000 there already, 0x420000 is set; the bare bit would
    // stop the root events Qt listens for.
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

const xcb_property_notify_event_t* PropertyNotice(const xcb_generic_event_t* event) {
    // The top bit marks an event sent by another client: 28 (a property notice) then arrives as
    // 156, and the mask brings it back to 28.
    if (!event || (event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return nullptr;
    // Points into the event itself, so it is valid only as long as the event is.
    return reinterpret_cast<const xcb_property_notify_event_t*>(event);
}

namespace {

// The values of window's property of type, in 32-bit units, at most most.
std::vector<std::uint32_t> Values32(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                    xcb_atom_t type, std::uint32_t most) {
    std::vector<std::uint32_t> values;
    if (property == XCB_ATOM_NONE) return values;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, most), nullptr);
    if (!reply) return values;
    // A missing property answers with type none, and one of another type with its real type and no
    // data; both leave the result empty.
    if (reply->type == type && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        const int bytes = xcb_get_property_value_length(reply);
        // The length is in bytes: 12 give three values. They are copied, since the data lies
        // inside the reply freed below.
        if (bytes > 0) values.assign(data, data + static_cast<std::size_t>(bytes) / sizeof(std::uint32_t));
    }
    std::free(reply);
    return values;
}

}  // namespace

std::vector<xcb_window_t> ClientStacking(xcb_connection_t* connection, xcb_atom_t client_stacking) {
    // Far more windows than any screen holds.
    constexpr std::uint32_t kMostWindows = 1U << 16;
    // The list comes bottom first, so one longer than the limit would lose its topmost windows.
    return Values32(connection, RootWindow(connection), client_stacking, XCB_ATOM_WINDOW, kMostWindows);
}

bool SomeWindowActive(xcb_connection_t* connection, xcb_atom_t active_window) {
    if (active_window == XCB_ATOM_NONE) return true;
    const std::vector<std::uint32_t> active =
        Values32(connection, RootWindow(connection), active_window, XCB_ATOM_WINDOW, 1);
    // An empty result means nothing was told and counts as active; only a value of none, told
    // outright, gives false. ActiveWindow returns none for both cases.
    return active.empty() || active.front() != XCB_WINDOW_NONE;
}

xcb_window_t ActiveWindow(xcb_connection_t* connection, xcb_atom_t active_window) {
    const std::vector<std::uint32_t> active =
        Values32(connection, RootWindow(connection), active_window, XCB_ATOM_WINDOW, 1);
    return active.empty() ? xcb_window_t{XCB_WINDOW_NONE} : active.front();
}

bool HasState(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state, xcb_atom_t which) {
    if (which == XCB_ATOM_NONE) return false;
    constexpr std::uint32_t kMostStates = 64;
    const std::vector<std::uint32_t> states = Values32(connection, window, state, XCB_ATOM_ATOM, kMostStates);
    return std::find(states.begin(), states.end(), which) != states.end();
}

void AskPlacedBelow(xcb_connection_t* connection, xcb_window_t window, xcb_window_t sibling) {
    const xcb_window_t root = RootWindow(connection);
    xcb_configure_request_event_t request{};
    request.response_type = XCB_CONFIGURE_REQUEST;
    request.stack_mode = XCB_STACK_MODE_BELOW;
    request.parent = root;
    request.window = window;
    request.sibling = sibling;
    // Only the fields named here count; the zero position and size in the request are not asked
    // for.
    request.value_mask = XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(connection);
}

void AskActivated(xcb_connection_t* connection, xcb_window_t window, xcb_timestamp_t time, xcb_window_t current) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = AtomNamed(connection, "_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 1;  // asked by an application
    message.data.data32[1] = time;
    message.data.data32[2] = current;
    xcb_send_event(connection, 0, RootWindow(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}
