// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "second_user.h"
#include "temp_folder.h"
#include "text/text_file.h"

using namespace tarnwick;
using tarnwick::testing::ReadBytes;
using tarnwick::testing::TempFolder;
using tarnwick::testing::Utf16FileBytes;
using tarnwick::testing::WriteBytes;

namespace {

// Reads every line twice, copied and in place, and expects the two ways to agree.
std::vector<Text> ReadAllLines(const std::string& path, size_t limit = static_cast<size_t>(-1),
                               std::vector<bool>* overlong = nullptr) {
    // Slot 0 holds the copied lines and slot 1 those read in place.
    std::vector<Text> lines[2];
    std::vector<bool> cut[2];
    for (int inPlace = 0; inPlace < 2; ++inPlace) {
        Utf16LineReader reader;
        reader.SetLineLimit(limit);
        // EXPECT rather than ASSERT, because an ASSERT returns with no value and this function
        // returns the lines.
        EXPECT_TRUE(reader.Open(FromUtf8(path)));
        Text copied;
        TextView view;
        // The argument's type picks the overload: a TextView for reading in place, a Text for a
        // copy.
        while (inPlace ? reader.ReadLine(view) : reader.ReadLine(copied)) {
            // The view is copied at once, before the next read can refill the buffer it looks
            // into.
            lines[inPlace].push_back(inPlace ? Text(view) : copied);
            // Overlong speaks of the line just read, so it is asked before the next one.
            cut[inPlace].push_back(reader.Overlong());
        }
        EXPECT_TRUE(inPlace ? view.empty() : copied.empty()) << "past the end comes an empty line";
    }
    EXPECT_EQ(lines[0], lines[1]) << "lines read in place differ from lines copied";
    EXPECT_EQ(cut[0], cut[1]);
    if (overlong) *overlong = cut[0];
    return lines[0];
}

// Names of all entries, hidden ones included, so a temporary left behind shows up. Their order is
// not defined, so callers compare a single name, compare the count, or look at each in turn.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

}  // namespace

TEST(Utf16LineReader, DecodesEachAcceptedEncoding) {
    TempFolder folder;
    struct Case { const char* name; std::string bytes; };
    // The length is given because the text holds zero bytes, at which the constructor would
    // otherwise stop: 2 bytes of mark and four units of 2.
    const std::string be = std::string("\xFE\xFF\0a\0\r\0\n\0b", 10);
    const Case cases[] = {
        {"utf16le with mark", Utf16FileBytes(u"a\nb")},
        {"utf16le without mark", Utf16FileBytes(u"a\nb", false)},
        {"utf16be", be},
        {"utf8 with mark", "\xEF\xBB\xBF" "a\r\nb"},
    };
    for (const Case& c : cases) {
        WriteBytes(folder.File("f"), c.bytes);
        EXPECT_EQ(ReadAllLines(folder.File("f")), (std::vector<Text>{u"a", u"b"})) << c.name;
    }
}

TEST(Utf16LineReader, KeepsWhatIsNotACrLfPair) {
    TempFolder folder;
    // A lone CR, CR CR LF and a CR at the very end stay; a final line feed ends the last line.
    WriteBytes(folder.File("f"), Utf16FileBytes(u"a\rb\r\nc\n\nd\r", false));
    // Utf16FileBytes writes each \n as CR LF, so the \r\n here reaches the file as CR CR LF. Only
    // the CR next to the line feed belongs to the break, and the first line keeps the other.
    EXPECT_EQ(ReadAllLines(folder.File("f")), (std::vector<Text>{u"a\rb\r", u"c", u"", u"d\r"}));
    WriteBytes(folder.File("g"), Utf16FileBytes(u"x\n", false));
    EXPECT_EQ(ReadAllLines(folder.File("g")), (std::vector<Text>{u"x"}));
}

TEST(Utf16LineReader, DropsATrailingOddByte) {
    TempFolder folder;
    // The extra byte is half a unit and must neither join the line nor start a new one.
    WriteBytes(folder.File("f"), Utf16FileBytes(u"ab") + "c");
    EXPECT_EQ(ReadAllLines(folder.File("f")), (std::vector<Text>{u"ab"}));
}

TEST(Utf16LineReader, Utf8InvalidBytesBecomeReplacementCharacters) {
    TempFolder folder;
    // A literal U+FFFD stays one character; a stray continuation byte, an overlong form
    // and an encoded surrogate each give U+FFFD per byte; U+1F600 becomes a surrogate pair.
    WriteBytes(folder.File("f"), "\xEF\xBB\xBF" "\xEF\xBF\xBD|\x80|\xC0\x80|\xED\xA0\x80|\xF0\x9F\x98\x80|\xC3\xA9");
    // The bars keep the cases apart, so a wrong count of U+FFFD shows in the right place.
    EXPECT_EQ(ReadAllLines(folder.File("f")),
              (std::vector<Text>{u"\uFFFD|\uFFFD|\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD|\U0001F600|\u00E9"}));
}

TEST(Utf16LineReader, LineLimitCutsLongLinesAndReportsThem) {
    TempFolder folder;
    // A break right after the fourth unit, as LF or CR LF, still ends the line in time.
    const std::string text = "abcd\nabcdef\r\nabc\r\n";
    WriteBytes(folder.File("le"), Utf16FileBytes(u"abcd\nabcdef\nabc\n", false));
    WriteBytes(folder.File("u8"), "\xEF\xBB\xBF" + text);
    WriteBytes(folder.File("u8lf"), "\xEF\xBB\xBF" "abcd\nabcdef\nabc\n");
    for (const char* name : {"le", "u8", "u8lf"}) {
        std::vector<bool> overlong;
        // With a limit of 4, abcdef comes as abcd, marked overlong, and then ef, unmarked since it
        // ends the line. The first abcd fills the limit exactly and is not marked.
        EXPECT_EQ(ReadAllLines(folder.File(name), 4, &overlong),
                  (std::vector<Text>{u"abcd", u"abcd", u"ef", u"abc"}))
            << name;
        EXPECT_EQ(overlong, (std::vector<bool>{false, true, false, false})) << name;
    }
}

// Lines of every length, across many refills of the buffer and longer than it.
TEST(Utf16LineReader, LinesAcrossTheBufferComeWhole) {
    TempFolder folder;
    // The seed is fixed, so each run builds the same file.
    std::mt19937 random(3);
    std::vector<Text> expected;
    std::string bytes = "\xFF\xFE";
    // Writes each unit low byte first, to match the mark, and leaves line breaks as given, so LF
    // and CR LF can be mixed in one file.
    auto put = [&](TextView units) {
        for (const char16_t c : units) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
    };
    for (int i = 0; i < 4000; ++i) {
        const size_t length = i % 997 == 0 ? 300000 + random() % 1000 : random() % 1500;
        Text line(length, u'x');
        for (auto& c : line) c = static_cast<char16_t>(u'a' + random() % 26);
        // The index stops short of the last unit, because a CR there would merge with the line
        // feed and be dropped. The size check also keeps the remainder from dividing by zero.
        if (random() % 5 == 0 && line.size() > 1) line[random() % (line.size() - 1)] = u'\r';  // a lone CR stays
        expected.push_back(line);
        put(line);
        put(random() % 2 ? u"\r\n" : u"\n");
    }
    WriteBytes(folder.File("f"), bytes);
    EXPECT_EQ(ReadAllLines(folder.File("f")), expected);
    std::vector<bool> overlong;
    const std::vector<Text> cut = ReadAllLines(folder.File("f"), 1000, &overlong);
    size_t next = 0;
    for (const Text& line : expected) {
        // A line over the limit comes in pieces, all but the last marked.
        for (size_t from = 0; from == 0 || from < line.size(); from += 1000) {
            ASSERT_LT(next, cut.size());
            EXPECT_EQ(cut[next], line.substr(from, 1000));
            // A line of 2500 units gives pieces of 1000, 1000 and 500, marked true, true, false.
            // One of exactly 1000 gives a single unmarked piece, and an empty line gives one empty
            // piece.
            EXPECT_EQ(overlong[next], from + 1000 < line.size());
            ++next;
        }
    }
    // No piece may be left over.
    EXPECT_EQ(next, cut.size());
}

// Offset tells where each line starts in the file, across refills and lines longer
// than the buffer, and Seek goes back to any of them.
TEST(Utf16LineReader, OffsetsPlaceLinesAndSeekReturnsToThem) {
    TempFolder folder;
    std::mt19937 random(5);
    std::vector<Text> expected;
    std::vector<uint64_t> starts;
    std::string bytes = "\xFF\xFE";
    for (int i = 0; i < 3000; ++i) {
        const size_t length = i % 701 == 0 ? 300000 : random() % 1200;
        Text line(length, u'x');
        for (auto& c : line) c = static_cast<char16_t>(u'a' + random() % 26);
        expected.push_back(line);
        // The size before the line is added is the byte offset where it starts; the first is 2,
        // after the mark.
        starts.push_back(bytes.size());
        bytes += Utf16FileBytes(line + u"\n", false);
    }
    starts.push_back(bytes.size());  // where a line after the last would start
    WriteBytes(folder.File("f"), bytes);

    Utf16LineReader reader;
    ASSERT_TRUE(reader.Open(FromUtf8(folder.File("f"))));
    EXPECT_EQ(reader.FileSize(), bytes.size());
    TextView line;
    for (size_t i = 0; i < expected.size(); ++i) {
        // Before a read, Offset names the line that comes next.
        ASSERT_EQ(reader.Offset(), starts[i]) << "line " << i;
        ASSERT_TRUE(reader.ReadLine(line));
    }
    EXPECT_EQ(reader.Offset(), bytes.size());
    for (int k = 0; k < 60; ++k) {
        // i is at most 2998, so the line after it exists and starts[i + 2] reaches at most the
        // extra entry 3000.
        const size_t i = random() % (expected.size() - 1);
        ASSERT_TRUE(reader.Seek(starts[i]));
        ASSERT_TRUE(reader.ReadLine(line));
        EXPECT_EQ(Text(line), expected[i]) << "line " << i;
        ASSERT_TRUE(reader.ReadLine(line));
        EXPECT_EQ(Text(line), expected[i + 1]) << "line " << i + 1;
        EXPECT_EQ(reader.Offset(), starts[i + 2]);
    }

    const std::string fifo = folder.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Utf16LineReader pipe;
    // Nothing has the pipe open for writing, so a blocking open would hang here.
    ASSERT_TRUE(pipe.Open(FromUtf8(fifo)));
    EXPECT_EQ(pipe.FileSize(), 0u);
    EXPECT_FALSE(pipe.Seek(0)) << "only a regular file can be read from a point";
}

TEST(Utf16LineReader, RefusesMissingFilesAndFolders) {
    TempFolder folder;
    Utf16LineReader reader;
    WriteBytes(folder.File("f"), Utf16FileBytes(u"x"));
    // A successful open comes first, so that the failed ones have a handle to give up.
    EXPECT_TRUE(reader.Open(folder.FileText("f")));
    // Reopening onto something unreadable must leave no stale handle behind.
    EXPECT_FALSE(reader.Open(FromUtf8(folder.Path().string())));
    EXPECT_FALSE(reader.Open(folder.FileText("missing")));
    // Filled beforehand to show that a failed read empties it.
    Text line = u"stale";
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_TRUE(line.empty());
}

TEST(Utf16FileWriter, WritesMarkAndCrLf) {
    TempFolder folder;
    Utf16FileWriter writer;
    ASSERT_TRUE(writer.Open(folder.FileText("f")));
    writer.Write(u"a\u00E9\n");
    writer.Write(std::string_view("b\n"));
    // There is no line feed at the end, and the file must not gain one.
    writer.Write(Text(100000, u'x'));  // spans many buffers
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(ReadBytes(folder.File("f")), Utf16FileBytes(u"a\u00E9\nb\n" + Text(100000, u'x')));
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"f"});
}

TEST(Utf16FileWriter, AFailedWriteLeavesThePreviousFileAndNoTemporary) {
    TempFolder folder;
    WriteBytes(folder.File("plan"), "previous");
    // A file size limit makes the write fail part way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    // With the signal ignored, passing the limit makes the write fail with an error; by default it
    // would end the process.
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // The limit is 100000 bytes and the text below takes 400000, so some of it is written before
    // the failure. Only the soft limit is lowered, as raising the hard one again would need
    // privileges.
    small.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    Utf16FileWriter writer;
    // Results are kept and checked after the old limit is back, since an ASSERT returning early
    // would leave the limit on the whole process.
    bool opened = writer.Open(folder.FileText("plan"));
    writer.Write(Text(200000, u'x'));
    // Write's failure is not looked at; Commit has to report it.
    const bool committed = writer.Commit();
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(committed);
    EXPECT_EQ(writer.Error(), "File too large");
    EXPECT_EQ(ReadBytes(folder.File("plan")), "previous");
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"plan"});
}

// Two files replaced together: both are written out first, and each replaces its old
// file only at its Commit; one dropped before that leaves its old file and no temporary.
TEST(Utf16FileWriter, PrepareWritesOutAndOnlyCommitReplaces) {
    TempFolder folder;
    WriteBytes(folder.File("a"), "old a");
    WriteBytes(folder.File("b"), "old b");
    {
        // The inner scope ends with b prepared but not committed, and its destructor has to remove
        // the temporary.
        Utf16FileWriter a, b;
        ASSERT_TRUE(a.Open(folder.FileText("a")) && b.Open(folder.FileText("b")));
        a.Write(u"new a\n");
        b.Write(u"new b\n");
        ASSERT_TRUE(a.Prepare());
        ASSERT_TRUE(b.Prepare());
        EXPECT_EQ(ReadBytes(folder.File("a")), "old a");
        // The two old files and a temporary for each.
        EXPECT_EQ(FolderEntries(folder.Path()).size(), 4u) << "both written out beside the old files";
        ASSERT_TRUE(a.Commit());
        EXPECT_EQ(ReadBytes(folder.File("a")), Utf16FileBytes(u"new a\n"));
    }
    EXPECT_EQ(ReadBytes(folder.File("b")), "old b");
    EXPECT_EQ(FolderEntries(folder.Path()).size(), 2u) << "no temporary is left";
}

TEST(SafeFileWriter, ReportsTheSystemsReason) {
    TempFolder folder;
    SafeFileWriter writer;
    EXPECT_FALSE(writer.Open(folder.FileText("missing/plan.tkw")));
    EXPECT_EQ(writer.Error(), "No such file or directory");
    // The same writer is used again, so Error must give the reason for this failure and not the
    // last.
    EXPECT_FALSE(writer.Open(FromUtf8(folder.Path().string())));
    EXPECT_EQ(writer.Error(), "Is a directory");
}

TEST(SafeFileWriter, ReplacesAFileWhoseNameFillsTheLimit) {
    TempFolder folder;
    // Common Linux file systems allow 255 bytes in a name, so a temporary named by adding more
    // than five to this one could not be created.
    const std::string name(250, 'n');
    WriteBytes(folder.File(name), "old");
    SafeFileWriter writer;
    ASSERT_TRUE(writer.Open(folder.FileText(name))) << writer.Error();
    ASSERT_TRUE(writer.Write("new", 3));
    ASSERT_TRUE(writer.Commit()) << writer.Error();
    EXPECT_EQ(ReadBytes(folder.File(name)), "new");
}

TEST(SafeFileWriter, LeavesAReadOnlyFileAlone) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write to any file";
    TempFolder folder;
    WriteBytes(folder.File("plan"), "kept");
    // Renaming over a file needs write permission on the folder only, so Open has to check the
    // file's own permission to refuse this one.
    std::filesystem::permissions(folder.File("plan"), std::filesystem::perms::owner_read);
    SafeFileWriter writer;
    EXPECT_FALSE(writer.Open(folder.FileText("plan")));
    EXPECT_EQ(writer.Error(), "Permission denied");
    EXPECT_EQ(ReadBytes(folder.File("plan")), "kept");
}

TEST(SafeFileWriter, ReplacesTheFileALinkPointsToAndKeepsTheLink) {
    TempFolder folder;
    std::filesystem::create_directory(folder.File("plans"));
    WriteBytes(folder.File("plans/real.tkw"), "old");
    // A relative target counts from the link's own folder, not from the working folder.
    std::filesystem::create_symlink("plans/real.tkw", folder.File("link.tkw"));
    SafeFileWriter writer;
    ASSERT_TRUE(writer.Open(folder.FileText("link.tkw"))) << writer.Error();
    ASSERT_TRUE(writer.Write("new", 3));
    ASSERT_TRUE(writer.Commit()) << writer.Error();
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("link.tkw")));
    EXPECT_EQ(ReadBytes(folder.File("plans/real.tkw")), "new");
    EXPECT_EQ(FolderEntries(folder.File("plans")), std::vector<std::string>{"real.tkw"});
}

TEST(SafeFileWriter, WritesIntoAPipeAndLeavesItAPipe) {
    // Renaming over a pipe or a device (say /dev/null) would put a plain file there.
    TempFolder folder;
    const std::string fifo = folder.File("pipe.xml");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    SafeFileWriter writer;
    EXPECT_FALSE(writer.Open(FromUtf8(fifo))) << "no reader: refused at once, not waited for";
    EXPECT_EQ(writer.Error(), "No such device or address");

    // Written by the reader thread, so it is read only after the join.
    std::string received;
    std::thread reader([&] { received = ReadBytes(fifo); });
    // The reader's open waits for a writer; retry until it is there.
    bool opened = false;
    // Allows at least five seconds, one millisecond at a time.
    for (int attempt = 0; attempt < 5000 && !opened; ++attempt) {
        opened = writer.Open(FromUtf8(fifo));
        if (!opened) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(opened) << writer.Error();
    ASSERT_TRUE(writer.Write("through", 7));
    // ReadBytes ends only when the writing end closes. writer is still alive at the join, so
    // Commit must close the pipe or the join would never return.
    ASSERT_TRUE(writer.Commit()) << writer.Error();
    reader.join();
    EXPECT_EQ(received, "through");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"pipe.xml"});
}

TEST(Utf16LineReader, APipeWithoutWriterReadsAsEmptyInsteadOfWaiting) {
    TempFolder folder;
    const std::string fifo = folder.File("pipe.tkw");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Utf16LineReader reader;
    ASSERT_TRUE(reader.Open(FromUtf8(fifo)));
    Text line;
    EXPECT_FALSE(reader.ReadLine(line));
}

namespace {

// lstat looks at a link itself and not its target. The mask drops the file type bits, and 0 for a
// failed call matches none of the modes expected here.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets the umask for a scope.
struct Umask {
    // umask sets the mask and returns the one before, which the destructor puts back, since it
    // applies to the whole process.
    explicit Umask(mode_t mask) : old(::umask(mask)) {}
    ~Umask() { ::umask(old); }
    mode_t old;
};

}  // namespace

TEST(SafeFileWriter, NobodyReadsTheFileWhileItIsWritten) {
    struct Case {
        const char* what;
        int existing;  // the mode of the file replaced; -1 for a new file
        unsigned widest;
        mode_t umask;
        mode_t whileWritten;
        mode_t written;
    };
    // The final mode is the old file's, or 0666 less the umask for a new one, cut down to widest:
    // 0644 and 0600 give 0600. While written, the umask applies as well: 0640 under 077 gives
    // 0600, then 0640 after Commit.
    const Case cases[] = {
        {"a private file", 0600, 0666, 022, 0600, 0600},
        {"a group file under a strict umask", 0640, 0666, 077, 0600, 0640},
        {"a new file", -1, 0666, 022, 0644, 0644},
        {"a new file beside a private plan", -1, 0600, 022, 0600, 0600},
        {"a shared file beside a private plan", 0644, 0600, 022, 0600, 0600},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const Umask mask(c.umask);
        if (c.existing >= 0) {
            WriteBytes(folder.File("plan"), "old");
            // chmod ignores the umask, which would have narrowed the mode at creation.
            ASSERT_EQ(::chmod(folder.File("plan").c_str(), static_cast<mode_t>(c.existing)), 0);
        }
        SafeFileWriter writer;
        ASSERT_TRUE(writer.Open(folder.FileText("plan"), {c.widest, false})) << c.what << ": " << writer.Error();
        ASSERT_TRUE(writer.Write("new", 3));
        for (const std::string& name : FolderEntries(folder.Path())) {
            // The temporary's name is not known, so everything but the target is checked.
            if (name == "plan") continue;
            EXPECT_EQ(ModeOf(folder.File(name)), c.whileWritten) << c.what << ": " << name;
        }
        ASSERT_TRUE(writer.Commit()) << writer.Error();
        EXPECT_EQ(ModeOf(folder.File("plan")), c.written) << c.what;
        EXPECT_EQ(ReadBytes(folder.File("plan")), "new");
    }
}

TEST(SafeFileWriter, NoWiderThanTakesTheModeOfAnotherFile) {
    TempFolder folder;
    WriteBytes(folder.File("plan.tkw"), "plan");
    ASSERT_EQ(::chmod(folder.File("plan.tkw").c_str(), 0640), 0);
    EXPECT_EQ(NoWiderThan(folder.FileText("plan.tkw")).widestMode, 0640u);
    // With no file to follow, 0666 leaves a new file's mode to the umask.
    EXPECT_EQ(NoWiderThan(folder.FileText("missing.tkw")).widestMode, 0666u);
}

TEST(SafeFileWriter, APrivateNameIsReplacedNeverWrittenThrough) {
    TempFolder folder;
    WriteBytes(folder.File("victim"), "theirs");
    const std::string fifo = folder.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(folder.File("victim"), folder.File("link"));
    // Writing through this link would create the file nowhere.
    std::filesystem::create_symlink(folder.File("nowhere"), folder.File("dangling"));
    for (const char* name : {"link", "pipe", "dangling"}) {
        SafeFileWriter writer;
        ASSERT_TRUE(writer.Open(folder.FileText(name), {0600, true})) << name << ": " << writer.Error();
        ASSERT_TRUE(writer.Write("ours", 4));
        ASSERT_TRUE(writer.Commit()) << name << ": " << writer.Error();
        // symlink_status does not follow links, so a link left in place would fail.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder.File(name)))) << name;
        EXPECT_EQ(ModeOf(folder.File(name)), 0600u) << name;
        EXPECT_EQ(ReadBytes(folder.File(name)), "ours") << name;
    }
    EXPECT_EQ(ReadBytes(folder.File("victim")), "theirs");
    EXPECT_FALSE(std::filesystem::exists(folder.File("nowhere")));
    SafeFileWriter writer;
    EXPECT_FALSE(writer.Open(FromUtf8(folder.Path().string()), {0600, true}));
    EXPECT_EQ(writer.Error(), "Is a directory");
}

TEST(SafeFileWriter, ANameOthersMayUseIsNeverWrittenThroughTheirLinkOrPipe) {
    // A folder others may write, where another user put a link and a pipe at names we
    // write; a link of our own there is followed as ever.
    TempFolder folder;
    WriteBytes(folder.File("victim"), "yours");
    WriteBytes(folder.File("linked"), "old");
    std::filesystem::create_symlink(folder.File("victim"), folder.File("theirs.xml"));
    ASSERT_EQ(::mkfifo(folder.File("pipe.xml").c_str(), 0666), 0);
    std::filesystem::create_symlink(folder.File("linked"), folder.File("own.xml"));
    for (const char* name : {"theirs.xml", "pipe.xml"}) {
        // An empty text is the success answer; any other stops the test and appears in its
        // message.
        const std::string missing = tarnwick::testing::GiveToSecondUser(folder.File(name));
        ASSERT_EQ(missing, "");
    }
    SafeFileOptions options;
    // What counts is who owns the link, not its target: victim is ours, yet the second user's link
    // to it is replaced.
    options.replaceUnlessOwn = true;
    for (const char* name : {"theirs.xml", "pipe.xml", "own.xml"}) {
        SafeFileWriter writer;
        ASSERT_TRUE(writer.Open(folder.FileText(name), options)) << name << ": " << writer.Error();
        ASSERT_TRUE(writer.Write("ours", 4));
        ASSERT_TRUE(writer.Commit()) << name << ": " << writer.Error();
    }
    EXPECT_EQ(ReadBytes(folder.File("victim")), "yours");
    for (const char* name : {"theirs.xml", "pipe.xml"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder.File(name)))) << name;
        EXPECT_EQ(ReadBytes(folder.File(name)), "ours") << name;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("own.xml")));
    EXPECT_EQ(ReadBytes(folder.File("linked")), "ours");
}

TEST(ReadSmallFile, ReadsOnlyASmallRegularFileAndNeverWaits) {
    TempFolder folder;
    WriteBytes(folder.File("small"), "record");
    // One byte over the limit of 100 used below.
    WriteBytes(folder.File("large"), std::string(101, 'x'));
    ASSERT_EQ(::mkfifo(folder.File("pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink(folder.File("small"), folder.File("link"));
    std::filesystem::create_directory(folder.File("folder"));
    struct Case {
        const char* name;
        SmallFileOutcome expected;
    };
    // The link is refused although its target would be read. small/below has a file where a folder
    // should be, and counts as absent.
    const Case cases[] = {
        {"small", SmallFileOutcome::Read},       {"missing", SmallFileOutcome::Absent},
        {"large", SmallFileOutcome::Refused},    {"pipe", SmallFileOutcome::Refused},
        {"link", SmallFileOutcome::Refused},     {"folder", SmallFileOutcome::Refused},
        {"small/below", SmallFileOutcome::Absent},
    };
    for (const Case& c : cases) {
        SmallFile file;
        EXPECT_EQ(ReadSmallFile(folder.FileText(c.name), 100, file), c.expected) << c.name;
        // A refused file must leave no part of its bytes behind.
        EXPECT_EQ(file.bytes, c.expected == SmallFileOutcome::Read ? "record" : "") << c.name;
    }
}
