// Pastes into the real program from other X clients that behave well, badly or with hostile
// intent (tests/support/selection_owner.py): answers to requests nobody made, huge texts, owners
// that never finish or fall silent, texts in many pieces, and pastes that overlap. Each case
// runs a fresh game on a private X server; its memory and processor time are read from /proc,
// its field's text through the clipboard as a player copies it (Ctrl+A, Ctrl+C).
// GoogleTest comes before X11, whose None macro would clash with it.
#include <gtest/gtest.h>

#include "tests/support/desktop.h"
#include "tests/support/patience.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using namespace desktop;
namespace fs = std::filesystem;

const char* const kCaption = "Quillark v1.01";
constexpr std::size_t kFieldLimit = 32767; // characters the guess field takes
constexpr std::size_t kLeastPiece = 512; // the bytes each piece counts at least against the limit
constexpr long kMiB = 1024; // in the kB that /proc reports

// A line of /proc/PID/status in kB ("VmHWM", "VmRSS"); -1 when it cannot be read.
long StatusKb(pid_t pid, const std::string& field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// The processor time the process has used, user and system, in clock ticks.
long CpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i) // fields 3 to 13 come before utime
        fields >> skip;
    long user = 0, system = 0;
    fields >> user >> system;
    return user + system;
}

// The program under test: QUILLARK_PROGRAM names another build of it.
std::string Program()
{
    const char* other = std::getenv("QUILLARK_PROGRAM");
    return other && *other ? other : QUILLARK_EXE;
}

// Another client owning a selection or sending unasked answers: selection_owner.py with the
// given words after its status file. Ended with the test.
class OtherClient {
public:
    OtherClient(const XServer& server, std::vector<std::string> words)
    {
        std::string pattern = (fs::temp_directory_path() / "quillark-owner-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_folder = pattern;
        m_status = (m_folder / "status").string();
        words.insert(words.begin() + 1, m_status);
        words.insert(words.begin(), QUILLARK_SELECTION_OWNER);
        words.insert(words.begin(), "/usr/bin/python3");
        m_process.emplace(words, std::vector<std::string> { server.Environment() });
    }
    ~OtherClient()
    {
        m_process.reset();
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    // One of the counts the client keeps (owner, requests, answers, pieces, finished, sent).
    long Count(const std::string& key) const
    {
        std::ifstream in(m_status);
        std::string name;
        long value = 0;
        while (in >> name >> value)
            if (name == key)
                return value;
        return -1;
    }
    // Waits until the count has reached at least value. Writing 50 MB to the server takes a
    // few seconds on a quiet machine and several times that on a busy one.
    bool WaitCount(const std::string& key, long value, std::chrono::milliseconds patience = 20s)
    {
        return WaitFor([&] { return Count(key) >= value; }, Patience(patience));
    }
    // Once it owns its selection: its window.
    Window Owner()
    {
        WaitCount("owner", 1);
        return static_cast<Window>(std::max(0L, Count("owner")));
    }

private:
    fs::path m_folder;
    std::string m_status;
    std::optional<Process> m_process;
};

class PasteFromOtherClients : public testing::Test {
protected:
    // A fresh server and game, ending the ones before.
    void StartGame()
    {
        m_game.reset();
        m_server.reset();
        m_server.emplace();
        ASSERT_TRUE(m_server->Ready());
        m_display = m_server->Connection();
        m_game.emplace(
            std::vector<std::string> { Program() }, std::vector<std::string> { Environment() });
        ASSERT_TRUE(WaitFor([&] {
            m_window = FindWindow(m_display, kCaption);
            return m_window && GeometryOf(m_display, *m_window).width > 0;
        })) << "the game's window did not show";
        ASSERT_TRUE(WaitForFocus(m_display, *m_window));
    }

    std::string Environment() const { return m_server->Environment(); }
    const XServer& Server() const { return *m_server; }
    Display* D() const { return m_display; }
    Window GameWindow() const { return *m_window; }
    pid_t Pid() const { return m_game->Pid(); }
    long PeakKb() const { return StatusKb(Pid(), "VmHWM"); }
    long ResidentKb() const { return StatusKb(Pid(), "VmRSS"); }

    // The guess field's text as a player copies it: Ctrl+A, Ctrl+C, and End to leave the caret
    // at the end with nothing selected. Waits until the game has taken the clipboard from
    // previousOwner (another client that held it). Nothing when it does not take it, as for
    // an empty field.
    std::optional<std::string> FieldText(Window previousOwner = None)
    {
        Key(D(), 'a', WithCtrl);
        Key(D(), 'c', WithCtrl);
        Key(D(), XK_End);
        const Atom clipboard = Intern(D(), "CLIPBOARD");
        if (!WaitFor(
                [&] {
                    Window owner = XGetSelectionOwner(D(), clipboard);
                    return owner != None && owner != previousOwner;
                },
                5s))
            return std::nullopt;
        return SelectionText(D(), "CLIPBOARD");
    }

    // Waits until the guess field holds text, copying it as a player does every 100 ms, and
    // returns it with the time it was first seen; nothing when it stays empty.
    std::optional<std::pair<std::string, std::chrono::steady_clock::time_point>> FieldTextOnceIn(
        Window previousOwner, std::chrono::milliseconds patience)
    {
        const Atom clipboard = Intern(D(), "CLIPBOARD");
        const auto deadline = std::chrono::steady_clock::now() + Patience(patience);
        while (std::chrono::steady_clock::now() < deadline) {
            Key(D(), 'a', WithCtrl);
            Key(D(), 'c', WithCtrl);
            Key(D(), XK_End);
            const bool copied = WaitFor(
                [&] {
                    const Window owner = XGetSelectionOwner(D(), clipboard);
                    return owner != None && owner != previousOwner;
                },
                100ms);
            if (copied) {
                const auto seen = std::chrono::steady_clock::now();
                if (std::optional<std::string> text = SelectionText(D(), "CLIPBOARD"))
                    return std::make_pair(*text, seen);
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // Clicks the middle button over the guess field, which pastes the primary selection.
    void MiddleClickOnGuess()
    {
        Geometry window = GeometryOf(D(), GameWindow());
        // The field's centre (the field spans 80..145 by 88..109 in the window).
        XTestFakeMotionEvent(D(), -1, window.x + 112, window.y + 98, CurrentTime);
        XTestFakeButtonEvent(D(), 2, True, CurrentTime);
        XTestFakeButtonEvent(D(), 2, False, CurrentTime);
        XSync(D(), False);
    }

    // The length of a property on the game's window; -1 when it has none.
    long PropertyLength(const char* name)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(D(), GameWindow(), Intern(D(), name), 0, 0, False, AnyPropertyType,
                &type, &format, &count, &after, &data)
            != Success)
            return -1;
        if (data)
            XFree(data);
        return type == None ? -1 : static_cast<long>(after);
    }

    // Writes a measurement where the test's log shows it.
    static void Note(const std::string& what, long peakKb, long residentKb, long ticks)
    {
        std::printf("measured: %s: peak %.1f MiB, settled %.1f MiB, processor %.2f s\n",
            what.c_str(), peakKb / 1024.0, residentKb / 1024.0,
            static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)));
    }

private:
    std::optional<XServer> m_server;
    Display* m_display = nullptr;
    std::optional<Process> m_game;
    std::optional<Window> m_window;
};

// Equal texts, or where they part: long texts would flood the log.
testing::AssertionResult SameText(
    const std::optional<std::string>& actual, const std::string& expected)
{
    if (!actual)
        return testing::AssertionFailure()
            << "no text (the field is empty or the game did not copy it)";
    if (*actual == expected)
        return testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual->size() && at < expected.size() && (*actual)[at] == expected[at])
        ++at;
    return testing::AssertionFailure()
        << actual->size() << " bytes instead of " << expected.size() << ", different from byte "
        << at << ": \"" << actual->substr(at, 40) << "\" instead of \"" << expected.substr(at, 40)
        << "\"";
}

// A text of digits in order, so that a piece lost, doubled or out of place shows.
std::string Digits(std::size_t length)
{
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text += static_cast<char>('0' + i % 10);
    return text;
}

// --- Answers nobody asked for ---

TEST_F(PasteFromOtherClients, OnlyAnswersToTheGamesOwnRequestsAreRead)
{
    // Another client puts data on the game's window and sends it a SelectionNotify naming it,
    // with no paste under way: the game leaves it unread and takes no INCR pieces.
    struct Row {
        const char* what;
        bool copied; // the player has copied the field first, so the game owns the clipboard
        bool incremental;
        long size;
    };
    for (const Row& r : { Row { "50 MB in one property after a copy", true, false, 50L << 20 },
             Row { "an INCR transfer after a copy", true, true, 20L << 20 },
             Row { "an INCR transfer with only a digit typed", false, true, 20L << 20 } }) {
        SCOPED_TRACE(r.what);
        ASSERT_NO_FATAL_FAILURE(StartGame());
        Type(D(), "5");
        if (r.copied) {
            ASSERT_EQ(FieldText(), "5");
        }
        const long before = PeakKb();
        std::vector<std::string> words = { "unsolicited", "--window", std::to_string(GameWindow()),
            "--property", "CLIPBOARD", "--size", std::to_string(r.size) };
        if (r.incremental)
            words.push_back("--incr");
        OtherClient hostile(Server(), words);
        ASSERT_TRUE(hostile.WaitCount("sent", 1)) << "the other client sent nothing";
        // The game handles the keys after the notification, so the field shows that it lived
        // through it.
        Type(D(), "6");
        EXPECT_EQ(FieldText(), "56");
        EXPECT_EQ(hostile.Count("pieces"), 0) << "the game asked for INCR pieces";
        EXPECT_GT(PropertyLength("CLIPBOARD"), 0) << "the property was read and deleted";
        EXPECT_LT(PeakKb() - before, 4 * kMiB) << "peak " << PeakKb() << " kB";
    }
}

// --- Huge texts ---

TEST_F(PasteFromOtherClients, AHugePasteIsCutToTheFieldsLimitWhicheverWayItIsPasted)
{
    // 50 MB in one property: every key that pastes, and the middle button, read no more than
    // the field can take.
    struct Row {
        const char* what;
        unsigned long keysym; // 0: the middle button
        unsigned modifiers;
    };
    for (const Row& r :
        { Row { "Ctrl+V", 'v', WithCtrl }, Row { "Ctrl+Shift+V", 'v', WithCtrl | WithShift },
            Row { "Shift+Insert", XK_Insert, WithShift }, Row { "the middle button", 0, 0 } }) {
        SCOPED_TRACE(r.what);
        ASSERT_NO_FATAL_FAILURE(StartGame());
        const long before = PeakKb();
        const bool primary = r.keysym == 0;
        OtherClient owner(Server(),
            { "own", "--selection", primary ? "PRIMARY" : "CLIPBOARD", "--size",
                std::to_string(50L << 20) });
        const Window ownerWindow = owner.Owner();
        ASSERT_NE(ownerWindow, None);
        const long ticks = CpuTicks(Pid());
        if (primary)
            MiddleClickOnGuess();
        else
            Key(D(), r.keysym, r.modifiers);
        ASSERT_TRUE(owner.WaitCount("answers", 1)) << "the game did not ask for the text";
        EXPECT_TRUE(
            SameText(FieldText(primary ? None : ownerWindow), std::string(kFieldLimit, '7')));
        std::this_thread::sleep_for(1s);
        Note(std::string("50 MB paste by ") + r.what, PeakKb(), ResidentKb(),
            CpuTicks(Pid()) - ticks);
        EXPECT_LT(PeakKb() - before, 8 * kMiB) << "peak " << PeakKb() << " kB";
    }
}

// --- Owners that never finish ---

TEST_F(PasteFromOtherClients, AnOwnerThatNeverFinishesIsCutAtTheLimit)
{
    // It sends INCR pieces for as long as they are taken: the game takes what fills the field,
    // then asks for no more and goes quiet.
    ASSERT_NO_FATAL_FAILURE(StartGame());
    const long before = PeakKb();
    const long ticksBefore = CpuTicks(Pid());
    OtherClient endless(Server(), { "own", "--piece", "4096", "--endless" });
    const Window endlessWindow = endless.Owner();
    ASSERT_NE(endlessWindow, None);
    Key(D(), 'v', WithCtrl);
    ASSERT_TRUE(endless.WaitCount("pieces", 1));
    long last = -1;
    const bool stopped = WaitFor([&] {
        const long pieces = endless.Count("pieces");
        if (pieces == last)
            return true;
        last = pieces;
        std::this_thread::sleep_for(700ms);
        return false;
    });
    EXPECT_TRUE(stopped) << "the game still takes pieces: " << last;
    // The field takes 32,767 characters; the game reads at most four bytes for each.
    EXPECT_LE(last, static_cast<long>(kFieldLimit * 4 / 4096 + 2));
    const long ticks = CpuTicks(Pid());
    std::this_thread::sleep_for(2s);
    const long idleTicks = CpuTicks(Pid()) - ticks;
    EXPECT_LT(idleTicks, sysconf(_SC_CLK_TCK) / 20) << "processor time in 2 s of waiting";
    EXPECT_TRUE(SameText(FieldText(endlessWindow), std::string(kFieldLimit, '7')));
    Note("endless INCR owner", PeakKb(), ResidentKb(), CpuTicks(Pid()) - ticksBefore);
    EXPECT_LT(PeakKb() - before, 8 * kMiB) << "peak " << PeakKb() << " kB";

    // The next paste, from another owner while this one still waits, replaces it all.
    OtherClient next(Server(), { "own", "--text", "9" });
    const Window nextWindow = next.Owner();
    ASSERT_NE(nextWindow, None);
    Key(D(), 'a', WithCtrl);
    Key(D(), 'v', WithCtrl);
    ASSERT_TRUE(next.WaitCount("answers", 1));
    EXPECT_EQ(FieldText(nextWindow), "9");
}

TEST_F(PasteFromOtherClients, AnOwnerThatTricklesOutAByteAtATimeCostsNoMoreThanASteadyOne)
{
    // Pieces of one byte, for as long as they are taken: each counts as kLeastPiece against
    // the limit, so the game takes no more pieces than the limit's worth in pieces of that
    // size, and then none.
    ASSERT_NO_FATAL_FAILURE(StartGame());
    const long ticksBefore = CpuTicks(Pid());
    const auto start = std::chrono::steady_clock::now();
    OtherClient trickle(Server(), { "own", "--piece", "1", "--endless" });
    const Window trickleWindow = trickle.Owner();
    ASSERT_NE(trickleWindow, None);
    Key(D(), 'v', WithCtrl);
    ASSERT_TRUE(trickle.WaitCount("pieces", 1));
    long last = -1;
    const bool stopped = WaitFor(
        [&] {
            const long pieces = trickle.Count("pieces");
            if (pieces == last)
                return true;
            last = pieces;
            std::this_thread::sleep_for(700ms);
            return false;
        },
        Patience(20s));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const long ticks = CpuTicks(Pid()) - ticksBefore;
    std::printf("measured: one-byte INCR owner: %ld pieces taken, %.1f s until none more, "
                "processor %.2f s\n",
        last, took.count(), static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)));
    ASSERT_TRUE(stopped) << "the game still takes pieces: " << last;
    const long allowed = static_cast<long>((kFieldLimit * 4 + kLeastPiece - 1) / kLeastPiece);
    EXPECT_LE(last, allowed + 1);
    // What a steady paste of the field's whole limit costs (AnOwnerThatNeverFinishesIsCutAtTheLimit
    // measures 0.02-0.05 s here), with room for a busy machine.
    EXPECT_LT(ticks, sysconf(_SC_CLK_TCK) / 4) << "processor time of the trickling paste";
    EXPECT_TRUE(SameText(FieldText(trickleWindow), std::string(static_cast<size_t>(allowed), '7')));
}

TEST_F(PasteFromOtherClients, APasteBehindAnOwnerThatTricklesOrStallsGoesOutWithinTwoSeconds)
{
    // The player pastes again while the first owner still sends a byte every 0.3 s, or has gone
    // silent: the first paste ends with what it got two seconds later, and the second goes out.
    using Seconds = std::chrono::duration<double>;
    const double slowdown = Patience(1000ms).count() / 1000.0;
    struct Row {
        const char* what;
        std::vector<std::string> words;
    };
    const Row rows[] = {
        { "a byte every 0.3 s", { "own", "--size", "200", "--piece", "1", "--delay", "0.3" } },
        { "silent after a piece",
            { "own", "--size", "200", "--piece", "1", "--stall-after", "1" } },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_NO_FATAL_FAILURE(StartGame());
        OtherClient slow(Server(), r.words);
        ASSERT_NE(slow.Owner(), None);
        Key(D(), 'v', WithCtrl);
        ASSERT_TRUE(slow.WaitCount("pieces", 1, 10s));
        OtherClient next(Server(), { "own", "--text", "9" });
        const Window nextWindow = next.Owner();
        ASSERT_NE(nextWindow, None);
        const auto asked = std::chrono::steady_clock::now();
        Key(D(), 'v', WithCtrl);
        ASSERT_TRUE(next.WaitCount("requests", 1, 20s)) << "the second paste never went out";
        const Seconds waited = std::chrono::steady_clock::now() - asked;
        std::printf("measured: %s: the next paste went out %.2f s after it was asked for\n", r.what,
            waited.count());
        EXPECT_GE(waited, Seconds(1.5));
        EXPECT_LE(waited, Seconds(2 + 2 * slowdown));
        const std::optional<std::string> text = FieldText(nextWindow);
        ASSERT_TRUE(text);
        // The first paste's bytes, as many as had arrived, then the second's.
        const std::size_t sevens = text->find_first_not_of('7');
        EXPECT_GE(sevens, 1u) << *text;
        EXPECT_LE(static_cast<long>(sevens), slow.Count("pieces")) << *text;
        EXPECT_EQ(text->substr(sevens), "9");
    }
}

TEST_F(PasteFromOtherClients, AnOwnerThatFallsSilentIsGivenUpAndKeysStillLand)
{
    // While the paste waits, typed digits land; once the owner has been silent for five
    // seconds, or a paste made meanwhile has waited two, the paste ends with what it has, and
    // that paste goes through.
    struct Row {
        const char* what;
        std::vector<std::string> words;
        std::string kept;
    };
    const Row rows[] = {
        { "silent after one INCR piece",
            { "own", "--size", "5000", "--piece", "1000", "--stall-after", "1" },
            std::string(1000, '7') },
        { "never answering", { "own", "--size", "5000", "--mute" }, "" },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_NO_FATAL_FAILURE(StartGame());
        OtherClient silent(Server(), r.words);
        ASSERT_NE(silent.Owner(), None);
        Key(D(), 'v', WithCtrl);
        ASSERT_TRUE(silent.WaitCount("requests", 1));
        if (!r.kept.empty()) {
            ASSERT_TRUE(silent.WaitCount("pieces", 1));
        }
        Type(D(), "42");
        const long ticks = CpuTicks(Pid());
        OtherClient next(Server(), { "own", "--text", "9" });
        const Window nextWindow = next.Owner();
        ASSERT_NE(nextWindow, None);
        Key(D(), 'v', WithCtrl);
        ASSERT_TRUE(next.WaitCount("answers", 1, 15s)) << "the second paste never went out";
        EXPECT_TRUE(SameText(FieldText(nextWindow), "42" + r.kept + "9"));
        EXPECT_LT(CpuTicks(Pid()) - ticks, sysconf(_SC_CLK_TCK) / 2) << "while waiting";
    }
}

// --- Texts in pieces, and pastes that overlap ---

TEST_F(PasteFromOtherClients, APasteInPiecesArrivesWhole)
{
    struct Row {
        const char* what;
        std::string text;
        const char* piece;
    };
    std::string accented;
    for (int i = 0; i < 2000; ++i)
        accented += "\u00e9\u20ac"; // two and three bytes
    const Row rows[] = {
        { "in pieces of 4096 bytes", Digits(12000), "4096" },
        { "in pieces that split characters", accented, "999" },
        { "up to the field's limit", Digits(kFieldLimit), "1000" },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_NO_FATAL_FAILURE(StartGame());
        OtherClient owner(Server(), { "own", "--text", r.text, "--piece", r.piece });
        const Window ownerWindow = owner.Owner();
        ASSERT_NE(ownerWindow, None);
        Key(D(), 'v', WithCtrl);
        EXPECT_TRUE(owner.WaitCount("finished", 1)) << "the transfer did not end";
        EXPECT_TRUE(SameText(FieldText(ownerWindow), r.text));
    }
}

TEST_F(PasteFromOtherClients, ASecondPasteWaitsForTheFirst)
{
    // Each paste of 12,000 characters in INCR pieces, the second asked for while the first
    // is still arriving: the field ends with both, whole.
    struct Row {
        const char* what;
        bool middle;
        std::chrono::milliseconds apart;
    };
    for (const Row& r : { Row { "Ctrl+V twice, 100 ms apart", false, 100ms },
             Row { "Ctrl+V twice at once", false, 0ms },
             Row { "the middle button twice, 100 ms apart", true, 100ms } }) {
        SCOPED_TRACE(r.what);
        ASSERT_NO_FATAL_FAILURE(StartGame());
        OtherClient owner(Server(),
            { "own", "--selection", r.middle ? "PRIMARY" : "CLIPBOARD", "--size", "12000",
                "--piece", "1000", "--delay", "0.03" });
        const Window ownerWindow = owner.Owner();
        ASSERT_NE(ownerWindow, None);
        for (int i = 0; i < 2; ++i) {
            if (i == 1)
                std::this_thread::sleep_for(r.apart);
            if (r.middle)
                MiddleClickOnGuess();
            else
                Key(D(), 'v', WithCtrl);
        }
        EXPECT_TRUE(owner.WaitCount("finished", 2)) << "both transfers should end";
        EXPECT_TRUE(SameText(FieldText(r.middle ? None : ownerWindow), std::string(24000, '7')));
    }
}

// --- The edges: characters of several bytes, misaddressed answers, silence, Latin-1 ---

// n copies of a character given as UTF-8.
std::string Repeated(const std::string& character, std::size_t n)
{
    std::string text;
    text.reserve(character.size() * n);
    for (std::size_t i = 0; i < n; ++i)
        text += character;
    return text;
}

TEST_F(PasteFromOtherClients, AFieldFullOfCharactersOfSeveralBytesGoesInWhole)
{
    // The field takes 32,767 characters, which in four-byte characters are 131,068 bytes: the
    // paste reads that much and cuts between characters, whether in one property or in pieces
    // that split characters.
    struct Row {
        const char* what;
        const char* character;
        const char* piece; // "0": one property
    };
    for (const Row& r : { Row { "two bytes each, in one property", "\u00e9", "0" },
             Row { "three bytes each, in pieces that split them", "\u20ac", "4096" },
             Row { "four bytes each, in one property", "\U0001F600", "0" },
             Row { "four bytes each, in pieces that split them", "\U0001F600", "999" } }) {
        SCOPED_TRACE(r.what);
        ASSERT_NO_FATAL_FAILURE(StartGame());
        OtherClient owner(
            Server(), { "own", "--text", r.character, "--repeat", "40000", "--piece", r.piece });
        const Window ownerWindow = owner.Owner();
        ASSERT_NE(ownerWindow, None);
        Key(D(), 'v', WithCtrl);
        ASSERT_TRUE(owner.WaitCount("answers", 1)) << "the game did not ask for the text";
        // In pieces, the text is longer than the game reads: it has read enough once it took
        // the pieces that hold four bytes for each character the field takes.
        const long piece = std::stol(r.piece);
        if (piece > 0) {
            const std::size_t bytes = std::min(40000 * std::strlen(r.character), 4 * kFieldLimit);
            EXPECT_TRUE(owner.WaitCount("pieces", static_cast<long>((bytes + piece - 1) / piece)))
                << owner.Count("pieces") << " pieces taken";
        }
        EXPECT_TRUE(SameText(FieldText(ownerWindow), Repeated(r.character, kFieldLimit)));
    }
}

TEST_F(PasteFromOtherClients, AnAnswerThatNamesAnotherRequestSelectionTargetOrPropertyIsNotRead)
{
    // During a paste, the owner first puts a decoy where the game looks and sends a
    // SelectionNotify that names another requestor window (or selection, target, property):
    // the game waits for the answer to its own request, which brings the real text.
    for (const char* field : { "requestor", "selection", "target", "property" }) {
        SCOPED_TRACE(field);
        ASSERT_NO_FATAL_FAILURE(StartGame());
        OtherClient owner(Server(), { "own", "--text", "9", "--misaddress", field });
        const Window ownerWindow = owner.Owner();
        ASSERT_NE(ownerWindow, None);
        Key(D(), 'v', WithCtrl);
        ASSERT_TRUE(owner.WaitCount("answers", 1)) << "the game did not ask for the text";
        EXPECT_TRUE(SameText(FieldText(ownerWindow), "9"));
    }
}

TEST_F(PasteFromOtherClients, AnOwnerIsGivenFiveSecondsOfSilenceBetweenPieces)
{
    // Silent after its first piece, an owner is given up five seconds later (not at the end
    // of the whole transfer's fifteen), and its piece goes in then; one that pauses three
    // seconds before each piece, nine in all, is waited for to the end.
    using Seconds = std::chrono::duration<double>;
    const double slowdown = Patience(1000ms).count() / 1000.0;
    struct Row {
        const char* what;
        std::vector<std::string> words;
        std::string kept;
        Seconds atLeast, atMost; // from the first piece to the text in the field
    };
    const Row rows[] = {
        { "silent after its first piece",
            { "own", "--size", "5000", "--piece", "1000", "--stall-after", "1" },
            std::string(1000, '7'), Seconds(4.5), Seconds(5 + 2 * slowdown) },
        { "three seconds before each piece",
            { "own", "--size", "2000", "--piece", "1000", "--delay", "3" }, std::string(2000, '7'),
            Seconds(5.5), Seconds(6 + 3 * slowdown) },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_NO_FATAL_FAILURE(StartGame());
        OtherClient slow(Server(), r.words);
        const Window slowWindow = slow.Owner();
        ASSERT_NE(slowWindow, None);
        Key(D(), 'v', WithCtrl);
        ASSERT_TRUE(slow.WaitCount("pieces", 1, 10s));
        const auto firstPiece = std::chrono::steady_clock::now();
        const auto text = FieldTextOnceIn(slowWindow, 20s);
        ASSERT_TRUE(text) << "the paste never went in";
        const Seconds waited = text->second - firstPiece;
        std::printf("measured: %s: the paste went in %.2f s after the first piece\n", r.what,
            waited.count());
        EXPECT_GE(waited, r.atLeast);
        EXPECT_LE(waited, r.atMost);
        EXPECT_TRUE(SameText(text->first, r.kept));
    }
}

TEST_F(PasteFromOtherClients, AnOwnerWithOnlyLatin1IsAskedForIt)
{
    // It offers STRING alone and refuses UTF8_STRING: the game asks again for Latin-1, whose
    // every byte is a character, up to the field's limit.
    struct Row {
        const char* what;
        std::vector<std::string> words;
        std::string expected;
        long pieces; // what the game reads before the text goes in
    };
    const Row rows[] = {
        { "a line",
            { "own", "--latin1-only", "--text", "Gr\u00fc\u00dfe aus K\u00f6ln: 42 \u00bf\u00ff" },
            "Gr\u00fc\u00dfe aus K\u00f6ln: 42 \u00bf\u00ff", 0 },
        { "more than the field takes, in pieces",
            { "own", "--latin1-only", "--text", "\u00ff", "--repeat", "40000", "--piece", "4096" },
            Repeated("\u00ff", kFieldLimit), (40000 + 4095) / 4096 },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_NO_FATAL_FAILURE(StartGame());
        OtherClient owner(Server(), r.words);
        const Window ownerWindow = owner.Owner();
        ASSERT_NE(ownerWindow, None);
        Key(D(), 'v', WithCtrl);
        ASSERT_TRUE(owner.WaitCount("answers", 1)) << "the game did not ask for Latin-1";
        // The field is copied once the paste is in: a copy while pieces still come finds it empty.
        if (r.pieces > 0) {
            EXPECT_TRUE(owner.WaitCount("pieces", r.pieces))
                << owner.Count("pieces") << " pieces taken";
        }
        EXPECT_TRUE(SameText(FieldText(ownerWindow), r.expected));
    }
}

} // namespace
