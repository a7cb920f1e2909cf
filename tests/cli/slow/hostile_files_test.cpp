// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "child.h"
#include "planfile/carried_text.h"
#include "temp_folder.h"

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Feeds damaged, oversized and never-ending inputs to the program's dump command and checks how
// each run ends. WriteRandomFile streams noise to disk, while PlanBytes swaps one line of a good
// plan, so that the file differs from a readable one in a single place. The test writes its inputs
// into a temporary folder, then runs one Child per case under a time limit and compares exit
// status, error text and peak memory. A last run saves the plan with the longest name again and
// looks for that name in the result.
const std::string kData = TARNWICK_TEST_DATA;

#if defined(__SANITIZE_ADDRESS__)
constexpr long kMemoryBoundKilobytes = 768 * 1024;  // the sanitizer's shadow and quarantine
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature instead of the macro tested above. The call
// needs its own nested #if, because a preprocessor without __has_feature cannot parse it even
// behind a false defined().
constexpr long kMemoryBoundKilobytes = 768 * 1024;
#else
constexpr long kMemoryBoundKilobytes = 128 * 1024;
#endif
#else
constexpr long kMemoryBoundKilobytes = 128 * 1024;
#endif

// Writes `size` pseudo-random bytes after `head`, a megabyte at a time.
void WriteRandomFile(const std::string& path, const std::string& head, size_t size) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(head.data(), 1, head.size(), out);
    std::vector<uint64_t> block(1 << 17);
    // The fixed seed gives the same noise on each run. It must not be zero: xorshift maps zero to
    // zero and the file would be all zero bytes.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    // Whole blocks are written, so a size is rounded up to the next MiB: 2^17 words of 8 bytes
    // make 1 MiB, and a 64 MiB file takes 64 rounds, with the head on top.
    for (size_t written = 0; written < size; written += block.size() * sizeof(uint64_t)) {
        for (uint64_t& word : block) {  // xorshift64
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        ASSERT_EQ(std::fwrite(block.data(), sizeof(uint64_t), block.size(), out), block.size());
    }
    // Buffered bytes may reach the file as late as fclose, so its result is checked like that of a
    // write.
    ASSERT_EQ(std::fclose(out), 0);
}

std::vector<Text> SmallPlanLines() {
    return tarnwick::testing::ReadFileLines(kData + "/small_plan.tkw");
}

// An index past the end changes no line: callers pass 99 with the 43-line plan to get it whole.
// Line feeds go between lines, with none after the last.
std::string PlanBytes(std::vector<Text> lines, size_t index, const Text& text) {
    if (index < lines.size()) lines[index] = text;
    Text joined;
    for (size_t i = 0; i < lines.size(); ++i) joined += (i ? u"\n" : u"") + lines[i];
    return Utf16FileBytes(joined);
}

}  // namespace

// Files built to hurt: counts far beyond what follows, a gigabyte of noise, a sparse
// gigabyte, odd bytes, unpaired surrogates, NUL, megabyte lines, a folder, an endless
// device, a pipe nobody writes. Each gives its message and exit status through
// tarnwick-cli, within a fixed memory bound and without hanging; the figures are
// printed for the record.
TEST(HostileFiles, EachEndsWithItsMessageInBoundedMemory) {
    TempFolder folder;
    const std::vector<Text> good = SmallPlanLines();
    ASSERT_EQ(good.size(), 43u);
    auto file = [&](const std::string& name, const std::string& bytes) {
        WriteBytes(folder.File(name), bytes);
        return name;
    };

    std::string odd = PlanBytes(good, 99, u"");
    // One byte in the middle makes the length odd and shifts each later UTF-16 unit by a byte. The
    // same byte at the very end, in a case below, leaves the units before it intact, and that plan
    // still reads.
    odd.insert(odd.size() / 2, 1, 'x');
    // The count is the largest signed 32-bit number, yet a single material follows; a reader that
    // reserved room by the count would break the memory bound.
    const std::string materialCount = file("material-count.tkw",
        Utf16FileBytes(u"<?xml version=\"1.0\" standalone=\"yes\" ?>\n<tarnwick name=\"x\">\n"
                       u"<material_list count=\"2147483647\">\n  <material id=\"1\">"));
    const std::string productionCount = file("production-count.tkw",
        Utf16FileBytes(u"<?xml\n<tarnwick\n<material_list count=\"0\">\n</material_list>\n"
                       u"<production_list count=\"2147483647\">\n"));
    const std::string ingredientCount =
        file("ingredient-count.tkw", PlanBytes(good, 28, u"    <ingredients count=\"2147483647\">"));
    WriteRandomFile(folder.File("noise-1gib.tkw"), "", size_t{1} << 30);
    WriteRandomFile(folder.File("noise-utf8.tkw"), "\xEF\xBB\xBF", size_t{64} << 20);
    WriteRandomFile(folder.File("noise-utf16be.tkw"), "\xFE\xFF", size_t{64} << 20);
    {
        const int fd = ::open(folder.File("sparse-1gib.tkw").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // Extending the empty file writes no data: it reads as 1 GiB of zeros, and a file system
        // with sparse files stores next to nothing.
        ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
        ::close(fd);
    }
    std::filesystem::create_directory(folder.File("folder.tkw"));
    std::filesystem::create_symlink("/dev/zero", folder.File("endless.tkw"));
    // A blocking open of a FIFO for reading waits for a writer, and none comes here, so a reader
    // that opened it that way would run into the time limit.
    ASSERT_EQ(::mkfifo(folder.File("pipe.tkw").c_str(), 0600), 0);
    const Text nearLimit(kMaxCarriedText, u'n');

    struct Case {
        std::string name;
        int status;
        std::string err;
        std::string inOutput;  // for a plan that reads: what its dump shows
    };
    // Building this list also writes files, through the file() calls, so it must be complete
    // before the loop starts. The line with a NUL passes its length, since a bare literal would
    // end at the NUL: 4 spaces, 6 for the opening tag, 3 for the text and 7 for the closing tag
    // make 20.
    const std::vector<Case> cases = {
        {materialCount, 1, "Parsing material-count.tkw failed.\n", ""},
        {productionCount, 1, "Parsing production-count.tkw failed.\n", ""},
        {ingredientCount, 1, "Parsing ingredient-count.tkw failed.\n", ""},
        {"noise-1gib.tkw", 1, "Parsing noise-1gib.tkw failed.\n", ""},
        {"noise-utf8.tkw", 1, "Parsing noise-utf8.tkw failed.\n", ""},
        {"noise-utf16be.tkw", 1, "Parsing noise-utf16be.tkw failed.\n", ""},
        {"sparse-1gib.tkw", 1, "Parsing sparse-1gib.tkw failed.\n", ""},
        {file("odd-byte-inside.tkw", odd), 1, "Parsing odd-byte-inside.tkw failed.\n", ""},
        {file("odd-byte-at-end.tkw", PlanBytes(good, 99, u"") + "x"), 0, "", "\"name\": \"Coal\""},
        {file("lone-surrogates.tkw", PlanBytes(good, 4, u"    <name>a\xD800 b \xDC00</name>")), 0, "",
         "\"name\": \"a\\ud800 b \\udc00\""},
        {file("nul-in-name.tkw", PlanBytes(good, 4, Text(u"    <name>a\0b</name>", 20))), 0, "",
         "\"name\": \"a\\u0000b\""},
        {file("megabyte-line.tkw", PlanBytes(good, 4, u"    <name>" + Text(size_t{1} << 20, u'n') + u"</name>")), 1,
         "Parsing megabyte-line.tkw failed.\n", ""},
        {file("long-name.tkw", PlanBytes(good, 4, u"    <name>" + nearLimit + u"</name>")), 0, "", "nnnnnnnn\""},
        {"folder.tkw", 1, "Opening folder.tkw failed.\n", ""},
        {"endless.tkw", 1, "Parsing endless.tkw failed.\n", ""},
        {"pipe.tkw", 1, "Parsing pipe.tkw failed.\n", ""},
        {"missing.tkw", 1, "Opening missing.tkw failed.\n", ""},
    };
    std::string record;
    for (const Case& c : cases) {
        Child dump(folder.Path(), {"dump", c.name}, folder.File(".out"), folder.File(".err"));
        const Finished f = dump.Wait(std::chrono::seconds(60));
        EXPECT_FALSE(f.timedOut) << c.name;
        EXPECT_TRUE(f.exited) << c.name << ": signal " << f.signal;
        EXPECT_EQ(f.status, c.status) << c.name;
        EXPECT_EQ(ReadBytes(folder.File(".err")), c.err) << c.name;
        if (!c.inOutput.empty()) {
            EXPECT_NE(ReadBytes(folder.File(".out")).find(c.inOutput), std::string::npos) << c.name;
        }
        // Both bounds, 128 MiB and 768 MiB, lie below 1 GiB, so a reader that kept a whole
        // gigabyte file resident fails here.
        EXPECT_LT(f.peakKilobytes, kMemoryBoundKilobytes) << c.name;
        char line[160];
        std::snprintf(line, sizeof line, "%-24s exit %d  %8.3f s  %7ld KiB peak\n", c.name.c_str(), f.status,
                      f.seconds, f.peakKilobytes);
        record += line;
    }
    std::printf("%s", record.c_str());

    // The plan with the longest name a file carries is saved again, unchanged.
    Child resave(folder.Path(), {"resave", "long-name.tkw", "again.tkw"}, folder.File(".out"), folder.File(".err"));
    const Finished f = resave.Wait(std::chrono::seconds(60));
    EXPECT_EQ(f.status, 0) << ReadBytes(folder.File(".err"));
    const std::string again = ReadBytes(folder.File("again.tkw"));
    EXPECT_NE(again.find(Utf16FileBytes(u"<name>" + nearLimit + u"</name>", false)), std::string::npos);
}
