// What the module keeps between the bridge and its clients on the accessibility bus.
//
// The bridge (libatk-bridge 2.46, as GTK's) reads a property's new value without looking at its
// type: a Properties.Set whose value is not the variant the property holds makes it recurse
// into what is not a container, and libdbus dereferences a null pointer (a missing value
// aborts); a variant of another type is copied over a 4-byte variable. Such a call is refused
// here before the bridge sees it. The bridge also offers each client a connection of its own
// (GetApplicationBusAddress), where replies to a client that does not read pile up without
// bound and out of this module's reach; the module answers with no address, as the bridge
// itself does in a program that is also a client, so every client goes through the bus.
#include "accessibility/guard.h"

#include <atspi/atspi.h>

#include <cstring>

namespace accessibility {

namespace {

    constexpr const char* kApplication = "org.a11y.atspi.Application";

    // The properties the bridge lets a client set, and the type each holds.
    struct Settable {
        const char* interface;
        const char* property;
        int type;
    };
    constexpr Settable kSettable[] = {
        { kApplication, "Id", DBUS_TYPE_INT32 },
        { "org.a11y.atspi.Value", "CurrentValue", DBUS_TYPE_DOUBLE },
    };

    // A Set the bridge can take: interface, property and a variant, holding the property's type.
    bool WellFormedSet(DBusMessage* message)
    {
        if (!dbus_message_has_signature(message, "ssv"))
            return false;
        DBusMessageIter iter;
        dbus_message_iter_init(message, &iter);
        const char* interface = nullptr;
        const char* property = nullptr;
        dbus_message_iter_get_basic(&iter, &interface);
        dbus_message_iter_next(&iter);
        dbus_message_iter_get_basic(&iter, &property);
        dbus_message_iter_next(&iter);
        DBusMessageIter value;
        dbus_message_iter_recurse(&iter, &value);
        for (const Settable& settable : kSettable)
            if (std::strcmp(interface, settable.interface) == 0
                && std::strcmp(property, settable.property) == 0)
                return dbus_message_iter_get_arg_type(&value) == settable.type;
        return true; // the bridge refuses the rest itself
    }

    DBusHandlerResult Answer(DBusConnection* connection, DBusMessage* call, DBusMessage* answer)
    {
        if (answer) {
            if (!dbus_message_get_no_reply(call))
                dbus_connection_send(connection, answer, nullptr);
            dbus_message_unref(answer);
        }
        return DBUS_HANDLER_RESULT_HANDLED;
    }

    DBusHandlerResult Filter(DBusConnection* connection, DBusMessage* message, void*)
    {
        if (dbus_message_is_method_call(message, kApplication, "GetApplicationBusAddress")) {
            DBusMessage* answer = dbus_message_new_method_return(message);
            const char* none = "";
            if (answer)
                dbus_message_append_args(answer, DBUS_TYPE_STRING, &none, DBUS_TYPE_INVALID);
            return Answer(connection, message, answer);
        }
        if (dbus_message_is_method_call(message, DBUS_INTERFACE_PROPERTIES, "Set")
            && !WellFormedSet(message))
            return Answer(connection, message,
                dbus_message_new_error(message, DBUS_ERROR_INVALID_ARGS,
                    "Set takes the interface, the property and its value as a variant of the "
                    "property's type"));
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }

} // namespace

bool BusGuard::Start()
{
    // The bridge's own connection: libatspi keeps one per process.
    m_bus = atspi_get_a11y_bus();
    if (!m_bus)
        return false;
    if (!dbus_connection_add_filter(m_bus, Filter, nullptr, nullptr)) {
        m_bus = nullptr;
        return false;
    }
    dbus_connection_set_max_received_size(m_bus, kIncomingBound);
    return true;
}

void BusGuard::Stop()
{
    if (m_bus)
        dbus_connection_remove_filter(m_bus, Filter, nullptr);
    m_bus = nullptr;
}

bool BusGuard::Jammed()
{
    if (!m_bus || dbus_connection_get_outgoing_size(m_bus) <= kOutgoingBound)
        return false;
    // Reads stay within kIncomingBound; nothing is dispatched.
    dbus_connection_read_write(m_bus, 0);
    return dbus_connection_get_outgoing_size(m_bus) > kOutgoingBound;
}

bool BusGuard::Lost() const { return m_bus && !dbus_connection_get_is_connected(m_bus); }

int BusGuard::Fd() const
{
    int fd = -1;
    if (!m_bus || !dbus_connection_get_unix_fd(m_bus, &fd))
        return -1;
    return fd;
}

} // namespace accessibility
