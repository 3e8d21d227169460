// The session bus's client without a socket: the D-Bus wire format read from bytes that break it
// every way a hostile program could, and the conversation with a scripted bus, where answers and
// signals from the wrong sender, for the wrong call or beyond the limits change nothing.
#include "backends/x11/dbus_wire.h"
#include "backends/x11/session_bus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = x11::SessionBusClient::Clock;

// Values as the wire holds them, in either byte order; alignment counts from the first byte.
struct Wire {
    // The body's order decides the whole message: Message copies this flag, and each Wire holding
    // a patched-in length must be given it too, or one message would mix both orders.
    bool big = false;
    std::string bytes;

    // Rounds the size up to the next multiple of `to` and fills with zeros: 13 bytes padded to 8
    // become (13 + 7) / 8 * 8 = 16, while 16 stay 16. D-Bus wants padding to be zero.
    Wire& Pad(std::size_t to)
    {
        bytes.resize((bytes.size() + to - 1) / to * to, '\0');
        return *this;
    }
    Wire& Byte(std::uint8_t value)
    {
        bytes += static_cast<char>(value);
        return *this;
    }
    // Aligns to 4 before writing, so a caller can't assume the value begins where the bytes ended
    // before. 0x01020304 becomes 01 02 03 04 when big and 04 03 02 01 otherwise.
    Wire& U32(std::uint32_t value)
    {
        Pad(4);
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((value >> (big ? 8 * (3 - i) : 8 * i)) & 0xFF);
        return *this;
    }
    // The length leaves out the closing zero: "GetAll" is a 6, six letters and a zero byte.
    Wire& Str(std::string_view text)
    {
        U32(static_cast<std::uint32_t>(text.size()));
        bytes.append(text);
        return Byte(0);
    }
    // A signature's length is a single byte, so unlike a string it needs no alignment and may
    // follow at any offset.
    Wire& Sig(std::string_view signature)
    {
        Byte(static_cast<std::uint8_t>(signature.size()));
        bytes.append(signature);
        return Byte(0);
    }
    // D-Bus booleans take four bytes, and only 0 and 1 are valid.
    Wire& Bool(bool value) { return U32(value ? 1 : 0); }
};

// What the header of a test message says. Message leaves out a field whose string is empty or
// whose replySerial is 0, which is how a test makes a message that lacks one.
struct Header {
    dbus::Kind kind = dbus::Kind::Signal;
    std::uint32_t serial = 1, replySerial = 0;
    std::string sender = "org.freedesktop.DBus", path, interface, member, errorName, signature;
};

// A whole message around a body written in the same byte order.
std::string Message(const Header& h, const Wire& body)
{
    Wire m { body.big, {} };
    // The fixed start: byte order mark, kind, no flags, protocol version 1.
    m.Byte(body.big ? 'B' : 'l').Byte(static_cast<std::uint8_t>(h.kind)).Byte(0).Byte(1);
    // The last zero holds the place of the field array's length, at offset 12, until the fields
    // are written and their size is known.
    m.U32(static_cast<std::uint32_t>(body.bytes.size())).U32(h.serial).U32(0);
    // A header field is a struct of a code and a variant, so it starts on an eight-byte boundary.
    // An empty value writes nothing, not even the padding.
    const auto field = [&](std::uint8_t code, char type, const std::string& value) {
        if (value.empty())
            return;
        m.Pad(8).Byte(code).Sig(std::string(1, type));
        type == 'g' ? m.Sig(value) : m.Str(value);
    };
    field(1, 'o', h.path);
    field(2, 's', h.interface);
    field(3, 's', h.member);
    field(4, 's', h.errorName);
    // The reply serial is a number, which the helper for text fields can't write.
    if (h.replySerial)
        m.Pad(8).Byte(5).Sig("u").U32(h.replySerial);
    field(7, 's', h.sender);
    field(8, 'g', h.signature);
    // Taken before the padding below, because the array's length must not count it. The 16 are the
    // 12 fixed bytes and the length itself.
    const auto fields = static_cast<std::uint32_t>(m.bytes.size() - 16);
    Wire length { body.big, {} };
    length.U32(fields);
    // Four bytes replace four, so no offset behind them moves and the alignment already laid down
    // stays right.
    m.bytes.replace(12, 4, length.bytes);
    // The body starts on an eight-byte boundary even when it is empty. This also lets a body be
    // built apart, with its alignment counted from its own first byte.
    m.Pad(8);
    return m.bytes + body.bytes;
}

// Appends the a{sv} of org.a11y.Status's properties, with one more of another type.
void AppendProperties(Wire& w, bool enabled, bool screenReader)
{
    w.U32(0);
    // Found from the end because U32 may have padded first: after the 14 bytes of the string
    // "org.other" the length lands at 16, not at 14.
    const std::size_t at = w.bytes.size() - 4;
    w.Pad(8);
    // An array's length counts from its first element, so the padding between the length and that
    // element stays out of it.
    const std::size_t start = w.bytes.size();
    w.Pad(8).Str("IsEnabled").Sig("b").Bool(enabled);
    // An empty array of structs still carries the padding to its first element. A reader that
    // skips this value wrongly would lose its place before ScreenReaderEnabled.
    w.Pad(8).Str("Other").Sig("a(si)").U32(0).Pad(8);
    w.Pad(8).Str("ScreenReaderEnabled").Sig("b").Bool(screenReader);
    Wire length { w.big, {} };
    length.U32(static_cast<std::uint32_t>(w.bytes.size() - start));
    w.bytes.replace(at, 4, length.bytes);
}

// A body that is the property map alone, as GetAll returns it.
Wire Properties(bool big, bool enabled, bool screenReader)
{
    Wire w { big, {} };
    AppendProperties(w, enabled, screenReader);
    return w;
}

// Checks the writer against the reader first, then feeds the reader one sound message and variants
// of it that each break a rule.
TEST(DbusWire, ACallReadsBackAndBrokenMessagesAreRefused)
{
    const std::string call = dbus::MethodCall(7, "org.a11y.Bus", "/org/a11y/bus",
        "org.freedesktop.DBus.Properties", "GetAll", { "org.a11y.Status" }, dbus::kNoAutoStart);
    // The length is worked out from the bytes themselves and has to cover header, padding and body
    // exactly.
    ASSERT_EQ(dbus::MessageLength(call), call.size());
    dbus::Message read;
    ASSERT_TRUE(dbus::ReadMessage(call, read));
    EXPECT_EQ(read.kind, dbus::Kind::Call);
    EXPECT_EQ(read.serial, 7u);
    EXPECT_EQ(read.path, "/org/a11y/bus");
    EXPECT_EQ(read.member, "GetAll");
    EXPECT_EQ(read.signature, "s");
    std::string argument;
    dbus::BodyReader body(read);
    // AtEnd shows that the one string was the whole body, with nothing left behind it.
    EXPECT_TRUE(body.String(argument) && body.AtEnd());
    EXPECT_EQ(argument, "org.a11y.Status");

    // Serial 3 is the sender's own number; 7 names the call being answered.
    Header reply { dbus::Kind::Return, 3, 7, ":1.4", "", "", "", "", "a{sv}" };
    // Two expectations, since a message can have a sound header around a body that can't be read:
    // such a row has `reads` true and `body` false.
    struct Row {
        const char* what;
        std::string bytes;
        bool reads; // a message at all
        bool body; // its body reads as the properties, with IsEnabled true
    };
    const std::string good = Message(reply, Properties(false, true, false));
    // Works on its own copy, so `good` stays whole for the rows that follow.
    const auto with = [](std::string bytes, std::size_t at, char byte) {
        bytes[at] = byte;
        return bytes;
    };
    // The header's fields end short of an eight-byte boundary here: padding follows.
    const std::size_t fieldsEnd = 16 + static_cast<unsigned char>(good[12]);
    // Traced: the reply serial ends at 24, the sender at 37 and, after padding to 40, the
    // signature at 51, so good[12] is 35 and the padding is bytes 51 to 55. Were the end aligned,
    // the row that spoils the padding would hit the body instead. Reading one byte of the length
    // is enough while the fields stay below 256 bytes.
    ASSERT_NE(fieldsEnd % 8, 0u);
    // The empty interface drops the field from the message. D-Bus requires path, interface and
    // member in a signal.
    Header noInterface { dbus::Kind::Signal, 2, 0, ":1.4", "/a", "", "Changed", "", "" };
    std::string fds;
    {
        // A header field UNIX_FDS of 2, though none were offered.
        Wire m;
        // Written by hand because Header has no place for field 9. It is otherwise a complete
        // answer to call 7 with an empty body, so the descriptor count is what the row is about.
        m.Byte('l').Byte(2).Byte(0).Byte(1).U32(0).U32(3).U32(0);
        m.Pad(8).Byte(5).Sig("u").U32(7);
        m.Pad(8).Byte(9).Sig("u").U32(2);
        const auto fields = static_cast<std::uint32_t>(m.bytes.size() - 16);
        Wire length;
        length.U32(fields);
        m.bytes.replace(12, 4, length.bytes);
        m.Pad(8);
        fds = m.bytes;
    }
    Wire deep;
    // Each turn opens a variant whose value is again a variant, so the boolean at the bottom lies
    // deeper than the 64 nested containers D-Bus allows.
    for (int i = 0; i < 70; ++i)
        deep.Sig("v");
    deep.Sig("b").Bool(true);
    Header deepHeader = reply;
    deepHeader.signature = "v";
    Wire badBool { false, {} };
    badBool.U32(16).Pad(8).Str("IsEnabled").Sig("b").U32(2);
    Wire longArray { false, {} };
    // The array claims 1000 bytes while the body ends right where its first element would start.
    longArray.U32(1000).Pad(8);
    Wire unterminated { false, {} };
    unterminated.U32(0).Pad(8);
    unterminated.bytes += std::string("\x05\x00\x00\x00"
                                      "abcdeX",
        10);
    for (const Row& r :
        {
            Row { "the properties", good, true, true },
            Row { "in the other byte order", Message(reply, Properties(true, true, false)), true,
                true },
            Row { "cut short", good.substr(0, good.size() - 1), false, false },
            Row { "another byte order mark", with(good, 0, 'x'), false, false },
            Row { "another version", with(good, 3, 2), false, false },
            Row { "serial 0", std::string(good).replace(8, 4, std::string(4, '\0')), false, false },
            Row { "padding that is not zero", with(good, fieldsEnd, 'x'), false, false },
            Row { "a signal without an interface", Message(noInterface, Wire {}), false, false },
            Row { "file descriptors never offered", fds, false, false },
            Row { "variants 70 deep", Message(deepHeader, deep), true, false },
            Row { "a boolean of 2", Message(reply, badBool), true, false },
            Row { "an array longer than the body", Message(reply, longArray), true, false },
            Row { "a string without its end", Message(reply, unterminated), true, false },
        }) {
        SCOPED_TRACE(r.what);
        dbus::Message message;
        // Both have to agree. The row cut short by one byte fails the comparison alone, as the
        // length its header gives is no longer the number of bytes at hand.
        const bool reads
            = dbus::MessageLength(r.bytes) == r.bytes.size() && dbus::ReadMessage(r.bytes, message);
        EXPECT_EQ(reads, r.reads);
        if (!reads)
            continue;
        // The body is read only after the message was accepted; a refused one has no body to rely
        // on.
        dbus::BodyReader reader(message);
        std::size_t end = 0;
        bool enabled = false, isBoolean = false, value = false;
        bool ok = reader.ArrayStart(end, true);
        // One turn for each dictionary entry: align, read the name, read or skip the value. The
        // first failure clears `ok` and ends the loop, so broken input can't keep it going.
        while (ok && reader.Before(end)) {
            std::string name;
            ok = reader.StructStart() && reader.String(name) && reader.Variant(isBoolean, value);
            // isBoolean is checked because Variant also gets past values of other types, such as
            // the array under "Other", and then has no boolean to give.
            if (ok && name == "IsEnabled" && isBoolean)
                enabled = value;
        }
        // The entries must end exactly where the array's length said, with nothing left in the
        // body. An overrun or trailing bytes count as failure even if IsEnabled was read.
        EXPECT_EQ(ok && reader.At(end) && reader.AtEnd() && enabled, r.body);
    }

    // Lengths beyond the format's limits are no message's, whatever follows.
    std::string huge = good.substr(0, 16);
    // Bytes 4 to 7 are the body's length. Read little-endian they now say 0x7fffffff, about 2 GiB,
    // where D-Bus stops at 128 MiB for a whole message.
    huge.replace(4, 4, std::string("\xff\xff\xff\x7f", 4));
    EXPECT_EQ(dbus::MessageLength(huge), 0u);
    // The length needs the first 16 bytes, the last four of them being the size of the fields.
    // With 15 there is no answer yet, and 0 says so.
    EXPECT_EQ(dbus::MessageLength(good.substr(0, 15)), 0u);
}

// Covers the choice among several addresses, the decoding of %2c to a comma, and the fallback to
// "bus" in the runtime directory. The unixexec row shows that an address which is set but unusable
// does not fall back, although a runtime directory is there.
TEST(SessionBusSocket, OnlyUnixSocketsAreTaken)
{
    struct Row {
        const char* address;
        const char* runtimeDir;
        const char* name; // nullptr: none
        bool abstract;
    };
    for (const Row& r : {
             Row { "unix:path=/run/user/1000/bus", nullptr, "/run/user/1000/bus", false },
             Row { "unix:abstract=/tmp/dbus-Xy,guid=0123", nullptr, "/tmp/dbus-Xy", true },
             Row { "tcp:host=h,port=1;unix:path=/tmp/b%2cc", nullptr, "/tmp/b,c", false },
             Row { "unixexec:path=/bin/sh", "/run/user/0", nullptr, false },
             Row { "autolaunch:", nullptr, nullptr, false },
             Row { "unix:path=/a,abstract=/b", nullptr, nullptr, false },
             Row { "unix:path=/tmp/%zz", nullptr, nullptr, false },
             Row { "unix:path=/tmp/%2", nullptr, nullptr, false },
             Row { nullptr, "/run/user/0", "/run/user/0/bus", false },
             Row { "", "relative", nullptr, false },
         }) {
        SCOPED_TRACE(r.address ? r.address : "(none)");
        std::optional<x11::SocketName> found = x11::SessionBusSocket(r.address, r.runtimeDir);
        // Stops the row when the two disagree, so the name is compared only when one was expected.
        ASSERT_EQ(found.has_value(), r.name != nullptr);
        if (found) {
            EXPECT_EQ(found->name, r.name);
            EXPECT_EQ(found->abstract, r.abstract);
        }
    }
    // A Unix socket's name has room for 108 bytes on Linux. This path has 201, and it must be
    // refused rather than cut to a different name.
    const std::string tooLong = "unix:path=/" + std::string(200, 'a');
    EXPECT_FALSE(x11::SessionBusSocket(tooLong.c_str(), nullptr));
}

// The client after the bus took its authentication, with the calls it sent by member.
class Conversation : public testing::Test {
protected:
    // Leaves each test with a client past its authentication and its first calls recorded in
    // `calls`, so their serials can be answered.
    void SetUp() override
    {
        const std::string hello = client.TakeOutput();
        // The length is given because the text starts with a zero byte, which would otherwise end
        // it at once. 31303030 is "1000" with each digit's character code in hex.
        EXPECT_EQ(hello, std::string("\0AUTH EXTERNAL 31303030\r\n", 25)) << "uid 1000";
        ASSERT_TRUE(Feed("OK 0123456789abcdef0123456789abcdef\r\n"));
        Sent();
    }
    // Time stands still here: bytes arrive at `now` in every test, and a deadline is tried by
    // handing Expire a later time.
    bool Feed(std::string_view bytes) { return client.Received(bytes, now); }
    // Reads what the client sent since, into `calls`.
    void Sent()
    {
        std::string out = client.TakeOutput();
        // The line that ends the text part of the protocol comes once, ahead of the first message.
        // Left in, it would be taken for a message header.
        if (out.rfind("BEGIN\r\n", 0) == 0)
            out.erase(0, 7);
        // One output can hold several calls back to back, so they are taken off the front one by
        // one.
        while (out.size() >= 16) {
            const std::size_t length = dbus::MessageLength(out);
            // A length of 0 would erase nothing below and the loop would never end.
            ASSERT_GT(length, 0u);
            dbus::Message m;
            ASSERT_TRUE(dbus::ReadMessage(std::string_view(out).substr(0, length), m));
            calls.push_back({ m.member, m.serial });
            out.erase(0, length);
        }
        // Leftover bytes would be part of a message, and the client is expected to hand over whole
        // ones.
        EXPECT_TRUE(out.empty());
    }
    // Searches from the newest call back, so a repeated call is answered by its latest serial. For
    // a member never called it gives 0, and Message then leaves the reply serial out.
    std::uint32_t Serial(const std::string& member) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->first == member)
                return it->second;
        return 0;
    }
    // Counts since the start of the test, SetUp included: after a second launcher is asked, GetAll
    // stands at 2.
    int Count(const std::string& member) const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c.first == member;
        return n;
    }
    // The bus's answer to the last call of `member`.
    std::string Reply(const std::string& member, const std::string& from, const std::string& sig,
        const Wire& body, dbus::Kind kind = dbus::Kind::Return)
    {
        // The serial is looked up now, so Sent() must have run since the client made the call;
        // otherwise the answer goes to an older call or to none.
        Header h { kind, ++serial, Serial(member), from, "", "", "", "", sig };
        // An error without a name is not a valid D-Bus message.
        if (kind == dbus::Kind::Error)
            h.errorName = "org.freedesktop.DBus.Error.NameHasNoOwner";
        return Message(h, body);
    }
    // A body of strings one after another, least significant byte first.
    static Wire Strings(std::initializer_list<std::string_view> values)
    {
        Wire w;
        for (auto v : values)
            w.Str(v);
        return w;
    }
    // PropertiesChanged carries the interface, the changed properties and the names of invalidated
    // ones. Sender and interface are parameters because the client has to check both.
    std::string Changed(
        const std::string& from, const std::string& interface, bool enabled, bool screenReader)
    {
        Wire body = Strings({ interface });
        AppendProperties(body, enabled, screenReader);
        body.U32(0); // nothing invalidated
        Header h { dbus::Kind::Signal, ++serial, 0, from, "/org/a11y/bus",
            "org.freedesktop.DBus.Properties", "PropertiesChanged", "", "sa{sv}as" };
        return Message(h, body);
    }
    // The old owner is left empty even when a launcher held the name before, so the tests rest on
    // the new owner alone.
    std::string OwnerChanged(const std::string& from, const std::string& owner)
    {
        Header h { dbus::Kind::Signal, ++serial, 0, from, "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "NameOwnerChanged", "", "sss" };
        return Message(h, Strings({ "org.a11y.Bus", "", owner }));
    }
    // The launcher :1.4 owns org.a11y.Bus and answers GetAll.
    void LauncherSays(bool enabled, bool screenReader)
    {
        ASSERT_TRUE(Feed(Reply("GetNameOwner", "org.freedesktop.DBus", "s", Strings({ ":1.4" }))));
        // The owner's name is what makes the client send GetAll. Its serial has to be recorded
        // here, before the answer below is built from it.
        Sent();
        ASSERT_TRUE(
            Feed(Reply("GetAll", ":1.4", "a{sv}", Properties(false, enabled, screenReader))));
    }

    // Declared before `client`, which is built from it: members are initialised in this order.
    Clock::time_point now = Clock::now();
    x11::SessionBusClient client { 1000, now };
    std::vector<std::pair<std::string, std::uint32_t>> calls;
    // The numbering of the bus's side, apart from the client's own serials. It is raised before
    // use, so the first message gets 101.
    std::uint32_t serial = 100;
};

// Follows a whole session: first answer, a change, the address, then a new launcher.
TEST_F(Conversation, TheLauncherIsAskedOnceItsOwnerIsKnownAndFollowed)
{
    EXPECT_EQ(Count("Hello"), 1);
    EXPECT_EQ(Count("AddMatch"), 2);
    EXPECT_EQ(Count("GetNameOwner"), 1);
    LauncherSays(true, false);
    EXPECT_TRUE(client.Current().enabled);
    EXPECT_FALSE(client.Current().screenReader);

    // A screen reader starts: the launcher says so.
    ASSERT_TRUE(Feed(Changed(":1.4", "org.a11y.Status", false, true)));
    // The signal carries both properties and both are taken over: one goes off as the other comes
    // on.
    EXPECT_FALSE(client.Current().enabled);
    EXPECT_TRUE(client.Current().screenReader);

    client.AskAddress(now);
    Sent();
    ASSERT_EQ(Count("GetAddress"), 1);
    ASSERT_TRUE(Feed(Reply("GetAddress", ":1.4", "s", Strings({ "unix:path=/run/a11y" }))));
    EXPECT_EQ(client.Current().busAddress, "unix:path=/run/a11y");

    // Another launcher takes the name: nothing of the first counts; the new one is asked.
    ASSERT_TRUE(Feed(OwnerChanged("org.freedesktop.DBus", ":1.9")));
    // The state falls back to its defaults as soon as the owner changes, before the new launcher
    // has said a word.
    EXPECT_EQ(client.Current(), x11::SessionStatus {});
    Sent();
    EXPECT_EQ(Count("GetAll"), 2);
    EXPECT_EQ(Count("GetAddress"), 2) << "the address was wanted";
    ASSERT_TRUE(Feed(Reply("GetAll", ":1.9", "a{sv}", Properties(false, true, true))));
    EXPECT_TRUE(client.Current().enabled && client.Current().screenReader);
}

// Each row must leave the state at its defaults and the conversation alive; a real answer at the
// end shows that the client still listens.
TEST_F(Conversation, WhatComesFromAnyoneElseOrForNoCallChangesNothing)
{
    // The launcher has answered with everything off, so a row that gets through shows as a
    // difference from the default state.
    LauncherSays(false, false);
    client.AskAddress(now);
    Sent();
    struct Row {
        const char* what;
        std::function<std::string()> bytes; // made once the address was asked for anew
    };
    Wire enabled = Properties(false, true, true);
    for (const Row& r : {
             Row { "the launcher's signal from another client",
                 [&] { return Changed(":1.66", "org.a11y.Status", true, true); } },
             Row { "its signal for another interface",
                 [&] { return Changed(":1.4", "org.other", true, true); } },
             Row {
                 "NameOwnerChanged from a client", [&] { return OwnerChanged(":1.66", ":1.66"); } },
             Row { "an answer from another client",
                 [&] {
                     return Reply("GetAddress", ":1.66", "s", Strings({ "unix:path=/tmp/evil" }));
                 } },
             Row { "an answer to no call",
                 [&] {
                     return Message(
                         { dbus::Kind::Return, 5, 4242, ":1.4", "", "", "", "", "a{sv}" }, enabled);
                 } },
             Row { "an answer of another type",
                 [&] {
                     return Reply("GetAddress", ":1.4", "a{sv}", Properties(false, true, true));
                 } },
             Row { "an address longer than any",
                 [&] {
                     return Reply("GetAddress", ":1.4", "s", Strings({ std::string(5000, 'a') }));
                 } },
             Row { "a call to the game",
                 [&] {
                     return Message(
                         { dbus::Kind::Call, 6, 0, ":1.66", "/", "org.a11y.Status", "Set", "", "" },
                         Wire {});
                 } },
         }) {
        SCOPED_TRACE(r.what);
        // Asked again in each row because a wrong answer closes the call it names, and the next
        // row needs an open one to aim at.
        client.AskAddress(now);
        Sent();
        EXPECT_TRUE(Feed(r.bytes())) << "the conversation goes on";
        EXPECT_EQ(client.Current(), x11::SessionStatus {});
    }
    // A message beyond the limit is skipped unread, in whatever pieces it comes; the next counts.
    Header big { dbus::Kind::Signal, ++serial, 0, ":1.66", "/x", "a.b", "c", "", "s" };
    const std::string huge = Message(big, Strings({ std::string(100000, 'x') }));
    // With its header the message is a little over 100000 bytes and arrives in 25 pieces, the last
    // one shorter. Each must be accepted, though the client drops them all.
    for (std::size_t at = 0; at < huge.size(); at += 4096)
        ASSERT_TRUE(Feed(huge.substr(at, 4096)));
    client.AskAddress(now); // the wrong answers above used up the call
    Sent();
    ASSERT_TRUE(Feed(Reply("GetAddress", ":1.4", "s", Strings({ "unix:path=/run/a11y" }))));
    EXPECT_EQ(client.Current().busAddress, "unix:path=/run/a11y");

    // 16 bytes are enough to judge a header, and 'x' is no byte order mark. Where the next message
    // would start can't be known after that.
    EXPECT_FALSE(Feed(std::string(16, 'x'))) << "bytes no message starts with end it";
}

// A missing launcher is a normal state, and one that doesn't answer costs only its own call; the
// conversation outlives both.
TEST_F(Conversation, NoLauncherYetThenOneAndDeadlines)
{
    ASSERT_TRUE(
        Feed(Reply("GetNameOwner", "org.freedesktop.DBus", "", Wire {}, dbus::Kind::Error)));
    Sent();
    // Without an owner there is nobody to ask, so no call may have gone out.
    EXPECT_EQ(Count("GetAll"), 0);
    ASSERT_TRUE(Feed(OwnerChanged("org.freedesktop.DBus", ":1.7")));
    Sent();
    ASSERT_EQ(Count("GetAll"), 1);

    // The launcher never answers: its call is given up after the deadline; the bus stays.
    Clock::time_point next;
    EXPECT_TRUE(client.Expire(now + 1s, next));
    // The calls went out at `now`, so the next time to look can't be later than their deadline.
    EXPECT_LE(next, now + x11::SessionBusClient::kDeadline);
    // Hello has to be answered before the deadline passes, as a bus that leaves it open ends the
    // conversation.
    ASSERT_TRUE(Feed(Reply("Hello", "org.freedesktop.DBus", "s", Strings({ ":1.3" }))));
    EXPECT_TRUE(client.Expire(now + x11::SessionBusClient::kDeadline, next));
    // The late answer is well formed and from the right sender. It is accepted as bytes and then
    // matches no open call.
    EXPECT_TRUE(Feed(Reply("GetAll", ":1.7", "a{sv}", Properties(false, true, true))));
    EXPECT_FALSE(client.Current().enabled) << "too late: no call waits for it any more";
}

// Unlike a launcher's silence, any failure before the bus has answered Hello is final.
TEST(SessionBusClient, AnAuthenticationThatFailsOrNeverEndsEndsTheConversation)
{
    const Clock::time_point now = Clock::now();
    struct Row {
        const char* what;
        std::string bytes;
    };
    // The id has 4 hex digits instead of 32; the long line never ends, so only a limit on its
    // length can stop the wait for more.
    for (const Row& r : {
             Row { "rejected", "REJECTED EXTERNAL\r\n" },
             Row { "an id that is no id", "OK 0123\r\n" },
             Row { "a line longer than any", std::string(600, 'O') },
         }) {
        SCOPED_TRACE(r.what);
        x11::SessionBusClient client(0, now);
        EXPECT_FALSE(client.Received(r.bytes, now));
    }
    x11::SessionBusClient mute(0, now);
    Clock::time_point next;
    EXPECT_TRUE(mute.Expire(now + 1s, next));
    // Exactly at the deadline counts as expired; a second after the start did not.
    EXPECT_FALSE(mute.Expire(now + x11::SessionBusClient::kDeadline, next));
    // A bus that authenticates but never answers Hello does not serve either.
    x11::SessionBusClient silent(0, now);
    ASSERT_TRUE(silent.Received("OK 0123456789abcdef0123456789abcdef\r\n", now));
    EXPECT_FALSE(silent.Expire(now + x11::SessionBusClient::kDeadline, next));
}

} // namespace
