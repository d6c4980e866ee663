// Results as .npz: what the writer makes reads back whole, numpy opens it
// with no code of ours and we open numpy's, and an archive that lies about
// itself is refused by name.
#include "cli/results/npz_result.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/exceptions.h"
#include "tests/cli/cli_runner.h"

namespace tintora::cli {
namespace {

using cli_test::RunProgram;
using cli_test::TScratchDir;

constexpr std::uint64_t kMost64 = ~std::uint64_t{0};
constexpr char kPython[] = "/usr/bin/python3";

struct TReadBack {
    std::vector<std::string> Files;
    std::vector<TColourTotal> Entries;
    std::vector<TNpzFailure> Failures;
    bool Alpha = false;
};

TSavedResultSink SinkInto(TReadBack& back) {
    TSavedResultSink sink;
    sink.File = [&back](const std::string& file) { back.Files.push_back(file); };
    sink.Colour = [&back](TPixel colour, std::uint64_t count) { back.Entries.emplace_back(colour, count); };
    return sink;
}

std::string Written(const TNpzResult& result) {
    std::string bytes;
    WriteNpzResult(result, [&bytes](const char* data, std::size_t size) { bytes.append(data, size); });
    return bytes;
}

TReadBack ReadFile(const std::string& path) {
    TReadBack back;
    ReadNpzResult(path, SinkInto(back), &back.Failures, &back.Alpha);
    return back;
}

TReadBack ReadBytes(const std::string& bytes, const std::string& name = "result.npz") {
    TScratchDir dir;
    return ReadFile(dir.Write(name, bytes));
}

// What the reader gives for a result: without alpha the colours come
// back opaque, as the JSON reader gives them.
std::vector<TColourTotal> AsRead(const TNpzResult& result) {
    std::vector<TColourTotal> entries = result.Entries;
    if (!result.Alpha) {
        for (TColourTotal& entry : entries) entry.Colour |= 0xFF000000u;
    }
    return entries;
}

void ExpectSame(const TNpzResult& result, const TReadBack& back) {
    EXPECT_EQ(back.Files, result.Files);
    EXPECT_EQ(back.Entries, AsRead(result));
    EXPECT_EQ(back.Failures, result.Failures);
    EXPECT_EQ(back.Alpha, result.Alpha);
}

std::vector<TColourTotal> RandomEntries(std::size_t count, bool alpha, unsigned seed) {
    std::mt19937_64 random(seed);
    std::vector<TColourTotal> entries;
    std::unordered_set<TPixel> seen;
    while (entries.size() < count) {
        const auto colour = static_cast<TPixel>(random());
        if (!seen.insert(alpha ? colour : colour & 0xFFFFFF).second) continue;
        entries.emplace_back(colour, random() >> (random() % 64));
    }
    return entries;
}

// ---- round trips ----

struct TRoundTrip {
    const char* Name;
    TNpzResult Result;
};

class NpzRoundTrip : public testing::TestWithParam<TRoundTrip> {};

TEST_P(NpzRoundTrip, ReadsBackWhatWasWritten) {
    ExpectSame(GetParam().Result, ReadBytes(Written(GetParam().Result)));
}

INSTANTIATE_TEST_SUITE_P(
    Results, NpzRoundTrip,
    testing::Values(
        TRoundTrip{"Empty", {}},
        TRoundTrip{"EmptyWithAlpha", {{}, {}, true, {}}},
        // Without alpha a word's alpha is not kept; the extremes of a count are.
        TRoundTrip{"Rgb",
                   {{"a.png", "b.png"},
                    {{0x00FF0000, 0}, {0x80000000, kMost64}, {0xFF123456, 7}},
                    false,
                    {}}},
        TRoundTrip{"AlphaToldApart",
                   {{"a.png"},
                    {{0x00FF0000, 1}, {0xFFFF0000, 2}, {0x00000000, 3}, {0x7F010203, kMost64}},
                    true,
                    {}}},
        // Names are bytes: not UTF-8, control characters, inner NULs, an
        // empty name, and one far wider than the rest.
        TRoundTrip{"OddNames",
                   {{"\xff\xfe.png", "line\nbreak", std::string("in\0ner", 6), "", std::string(5000, 'x')},
                    {{0xFF000001, 1}},
                    false,
                    {{"gone\x01.png", 4, "Cannot open file: \xe9"}, {"", 255, ""}, {"z", 5, "x\ty"}}}},
        TRoundTrip{"OnlyFailures", {{}, {}, false, {{"a.png", 4, "Cannot open file \"a.png\"."}}}},
        // Many chunks of both the writer and the reader, with and without alpha.
        TRoundTrip{"ManyColours", {{"set"}, RandomEntries(100'003, false, 1), false, {}}},
        TRoundTrip{"ManyColoursWithAlpha", {{"set"}, RandomEntries(70'001, true, 2), true, {}}}),
    [](const testing::TestParamInfo<TRoundTrip>& info) { return info.param.Name; });

TEST(NpzResult, ReadsStandardInputOnceAfterItsFirstBytesWereTaken) {
    const TNpzResult result{{"a.png"}, {{0xFF010203, 9}}, false, {{"b.png", 4, "gone"}}};
    const std::string bytes = Written(result);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(ends[1]);
    char prefix[4];
    ASSERT_EQ(::read(ends[0], prefix, sizeof prefix), 4);
    EXPECT_TRUE(LooksLikeNpz(reinterpret_cast<const unsigned char*>(prefix), sizeof prefix));
    TReadBack back;
    ReadNpzResult(ends[0], "-", std::string_view(prefix, 4), SinkInto(back), &back.Failures, &back.Alpha);
    ::close(ends[0]);
    ExpectSame(result, back);
}

TEST(NpzResult, TellsAZipFromJsonByItsFirstBytes) {
    const auto looks = [](const std::string& bytes) {
        return LooksLikeNpz(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    };
    EXPECT_TRUE(looks(Written({})));
    EXPECT_FALSE(looks("{\"files\": []}"));
    EXPECT_FALSE(looks("PK\x03"));
    EXPECT_FALSE(looks(""));
}

TEST(NpzResult, WriterRefusesANameOrMessageThatNumpyWouldCutAndWritesNothing) {
    for (const TNpzResult& result :
         {TNpzResult{{std::string("a\0", 2)}, {}, false, {}},
          TNpzResult{{}, {}, false, {{"a", 4, std::string("gone\0", 5)}}}}) {
        std::string bytes;
        EXPECT_THROW(WriteNpzResult(result, [&bytes](const char* data, std::size_t size) {
            bytes.append(data, size);
        }), EConvertError);
        EXPECT_TRUE(bytes.empty());
    }
}

// 16-bit colours (--depth 16) as '<u2' samples; the sink hears the depth
// before the first colour.
struct TWideReadBack {
    std::vector<int> Depths;
    std::vector<TWideColourTotal> Entries;
    bool Alpha = false;
};

TWideReadBack ReadWide(const std::string& bytes) {
    TScratchDir dir;
    TWideReadBack back;
    TSavedResultSink sink;
    sink.Depth = [&back](int depth) {
        back.Depths.push_back(depth);
        return std::string();
    };
    sink.WideColour = [&back](TWidePixel colour, std::uint64_t count) {
        back.Entries.emplace_back(colour, count);
    };
    std::vector<TNpzFailure> failures;
    ReadNpzResult(dir.Write("r.npz", bytes), sink, &failures, &back.Alpha);
    return back;
}

TEST(NpzResult, SixteenBitColoursReadBackAsWritten) {
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "alpha" : "no alpha");
        TNpzResult result;
        result.Files = {"labels.png"};
        result.Alpha = alpha;
        result.Depth = 16;
        std::mt19937_64 random(3);
        for (std::uint64_t i = 0; i < 40'000; ++i) {
            const std::uint64_t colour = alpha ? random() : random() | ~kWideRgbMask;
            result.WideEntries.emplace_back(colour, i == 7 ? kMost64 : random() >> 40);
        }
        const TWideReadBack back = ReadWide(Written(result));
        EXPECT_EQ(back.Depths, std::vector<int>{16});
        EXPECT_EQ(back.Entries, result.WideEntries);
        EXPECT_EQ(back.Alpha, alpha);
    }
}

// ---- numpy, when installed ----

bool HaveNumpy() {
    if (::access(kPython, X_OK) != 0) return false;
    return RunProgram(kPython, {"-c", "import numpy"}).ExitStatus == 0;
}

TEST(NpzResult, NumpyLoadsItWithoutPickles) {
    if (!HaveNumpy()) GTEST_SKIP() << kPython << " with numpy is not installed";
    const char* script =
        "import sys, numpy as np\n"
        "with np.load(sys.argv[1], allow_pickle=False) as z:\n"
        "    for k in sorted(z.files):\n"
        "        a = z[k]\n"
        "        print(k, a.dtype.str, a.shape, a.tolist())\n";
    struct TCase {
        TNpzResult Result;
        const char* Printed;
    };
    const TCase cases[] = {
        {{{"a.png", "b\xff"},
          {{0x80FF0000, 3}, {0x0000FF00, kMost64}},
          true,
          {{"c.png", 4, "Cannot open"}}},
         "colours |u1 (2, 4) [[255, 0, 0, 128], [0, 255, 0, 0]]\n"
         "counts <u8 (2,) [3, 18446744073709551615]\n"
         "failed_files |S5 (1,) [b'c.png']\n"
         "failed_messages |S11 (1,) [b'Cannot open']\n"
         "failed_status <i4 (1,) [4]\n"
         "files |S5 (2,) [b'a.png', b'b\\xff']\n"
         "format |S16 () b'tintora-result-1'\n"},
        {{},
         "colours |u1 (0, 3) []\n"
         "counts <u8 (0,) []\n"
         "failed_files |S1 (0,) []\n"
         "failed_messages |S1 (0,) []\n"
         "failed_status <i4 (0,) []\n"
         "files |S1 (0,) []\n"
         "format |S16 () b'tintora-result-1'\n"},
    };
    for (const TCase& c : cases) {
        TScratchDir dir;
        const auto run = RunProgram(kPython, {"-c", script, dir.Write("r.npz", Written(c.Result))});
        EXPECT_EQ(run.ExitStatus, 0) << run.Err;
        EXPECT_EQ(run.Out, c.Printed);
    }
}

TEST(NpzResult, SixteenBitColoursAreUint16ToNumpyAndBackInEitherOrderAndByteOrder) {
    if (!HaveNumpy()) GTEST_SKIP() << kPython << " with numpy is not installed";
    TNpzResult ours;
    ours.Files = {"a.png"};
    ours.Depth = 16;
    ours.WideEntries = {{MakeWidePixel(26001, 26001, 26001, 0xFFFF), 1200},
                        {MakeWidePixel(65535, 0, 258, 0xFFFF), 3}};
    TScratchDir dir;
    const auto printed = RunProgram(
        kPython, {"-c",
                  "import sys, numpy as np\n"
                  "z = np.load(sys.argv[1])\n"
                  "print(z['colours'].dtype.str, z['colours'].tolist(), z['counts'].tolist())\n",
                  dir.Write("ours.npz", Written(ours))});
    EXPECT_EQ(printed.Out, "<u2 [[26001, 26001, 26001], [65535, 0, 258]] [1200, 3]\n")
        << printed.Err;
    const char* script =
        "import sys, numpy as np\n"
        "c = np.array([[26001, 26001, 26001], [65535, 0, 258]], dtype=sys.argv[2])\n"
        "np.savez(sys.argv[1], format=np.array(b'tintora-result-1'),\n"
        "         files=np.array([b'a.png'], dtype='S'), colours=np.asfortranarray(c),\n"
        "         counts=np.array([1200, 3], dtype='<u8'),\n"
        "         failed_files=np.array([], dtype='S1'), failed_status=np.array([], dtype='<i4'),\n"
        "         failed_messages=np.array([], dtype='S1'))\n";
    for (const char* dtype : {"<u2", ">u2"}) {
        SCOPED_TRACE(dtype);
        const std::string path = (dir.Path() / "numpy.npz").string();
        const auto run = RunProgram(kPython, {"-c", script, path, dtype});
        ASSERT_EQ(run.ExitStatus, 0) << run.Err;
        EXPECT_EQ(ReadWide(cli_test::ReadWholeFile(path)).Entries, ours.WideEntries);
    }
}

TEST(NpzResult, ReadsWhatNumpySavesInAnyOrderStoredOrDeflated) {
    if (!HaveNumpy()) GTEST_SKIP() << kPython << " with numpy is not installed";
    const char* script =
        "import sys, numpy as np\n"
        "path, how = sys.argv[1], sys.argv[2]\n"
        "a = dict(format=np.array(b'tintora-result-1'),\n"
        "         files=np.array([b'a.png', b'dir/b\\xff.png'], dtype='S'),\n"
        "         colours=np.array([[255, 0, 0], [0, 128, 255], [1, 2, 3]], dtype=np.uint8),\n"
        "         counts=np.array([5, 2**64 - 1, 0], dtype='<u8'),\n"
        "         failed_files=np.array([b'c.png'], dtype='S'),\n"
        "         failed_status=np.array([4], dtype='<i4'),\n"
        "         failed_messages=np.array([b'cannot open'], dtype='S'))\n"
        "if how == 'stored-reversed':\n"
        "    np.savez(path, **dict(reversed(list(a.items()))))\n"
        "elif how == 'fortran-alpha':\n"
        "    a['colours'] = np.asfortranarray(np.array([[255, 0, 0, 9], [0, 128, 255, 255],\n"
        "                                               [1, 2, 3, 0]], dtype=np.uint8))\n"
        "    a['counts'] = np.array([5, 7, 0], dtype='>i8')\n"
        "    a['failed_status'] = np.array([4], dtype='|u1')\n"
        "    np.savez_compressed(path, **a)\n"
        "else:\n"
        "    np.savez_compressed(path, **a)\n";
    const std::vector<std::string> files{"a.png", "dir/b\xff.png"};
    const std::vector<TNpzFailure> failures{{"c.png", 4, "cannot open"}};
    const std::vector<TColourTotal> plain{{0xFFFF0000, 5}, {0xFF0080FF, kMost64}, {0xFF010203, 0}};
    struct TCase {
        const char* How;
        std::vector<TColourTotal> Entries;
        bool Alpha;
    };
    for (const TCase& c :
         {TCase{"compressed", plain, false}, TCase{"stored-reversed", plain, false},
          TCase{"fortran-alpha", {{0x09FF0000, 5}, {0xFF0080FF, 7}, {0x00010203, 0}}, true}}) {
        SCOPED_TRACE(c.How);
        TScratchDir dir;
        const std::string path = (dir.Path() / "r.npz").string();
        const auto run = RunProgram(kPython, {"-c", script, path, c.How});
        ASSERT_EQ(run.ExitStatus, 0) << run.Err;
        const TReadBack back = ReadFile(path);
        EXPECT_EQ(back.Files, files);
        EXPECT_EQ(back.Entries, c.Entries);
        EXPECT_EQ(back.Failures, failures);
        EXPECT_EQ(back.Alpha, c.Alpha);
    }
}

// ---- hostile archives ----

// An archive made here entry by entry, stored, so that each lie is told
// exactly where it is meant.
std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void Put(std::string& to, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) to += static_cast<char>(value >> (8 * i));
}

std::string NpyText(std::string text, const std::string& data = "") {
    text.append(63 - (10 + text.size()) % 64, ' ');
    text += '\n';
    std::string npy = "\x93NUMPY\x01";
    npy += '\0';
    Put(npy, text.size(), 2);
    return npy + text + data;
}

std::string Npy(const std::string& descr, const std::string& shape, const std::string& data,
                const std::string& extra = "") {
    return NpyText("{'descr': '" + descr + "', 'fortran_order': False, 'shape': " + shape + ", " + extra +
                       "}",
                   data);
}

using TEntries = std::vector<std::pair<std::string, std::string>>;

TEntries GoodEntries() {
    return {{"format.npy", Npy("|S16", "()", "tintora-result-1")},
            {"files.npy", Npy("|S3", "(2,)", std::string("a\0\0bcd", 6))},
            {"colours.npy", Npy("|u1", "(2, 3)", "\x01\x02\x03\x04\x05\x06")},
            {"counts.npy", Npy("<u8", "(2,)", std::string("\x07\0\0\0\0\0\0\0\x08\0\0\0\0\0\0\0", 16))},
            {"failed_files.npy", Npy("|S1", "(1,)", "c")},
            {"failed_status.npy", Npy("<i4", "(1,)", std::string("\x04\0\0\0", 4))},
            {"failed_messages.npy", Npy("|S2", "(1,)", "no")}};
}

std::string StoredZip(const TEntries& entries) {
    std::string zip, directory;
    for (const auto& [name, data] : entries) {
        std::string common;
        Put(common, 0, 2);  // flags
        Put(common, 0, 2);  // stored
        Put(common, 0, 4);  // time, date
        Put(common, Crc32(data), 4);
        Put(common, data.size(), 4);
        Put(common, data.size(), 4);
        Put(common, name.size(), 2);
        Put(common, 0, 2);
        Put(directory, 0x02014b50, 4);
        Put(directory, 20, 2);
        Put(directory, 20, 2);
        directory += common;
        Put(directory, 0, 6);  // comment, disk, internal attributes
        Put(directory, 0, 4);
        Put(directory, zip.size(), 4);
        directory += name;
        Put(zip, 0x04034b50, 4);
        Put(zip, 20, 2);
        zip += common + name + data;
    }
    const std::size_t start = zip.size();
    zip += directory;
    Put(zip, 0x06054b50, 4);
    Put(zip, 0, 4);
    Put(zip, entries.size(), 2);
    Put(zip, entries.size(), 2);
    Put(zip, directory.size(), 4);
    Put(zip, start, 4);
    Put(zip, 0, 2);
    return zip;
}

TEntries With(const std::string& name, const std::string& data) {
    TEntries entries = GoodEntries();
    for (auto& entry : entries) {
        if (entry.first == name) entry.second = data;
    }
    if (std::none_of(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; })) {
        entries.emplace_back(name, data);
    }
    return entries;
}

TEntries Without(const std::string& name) {
    TEntries entries = GoodEntries();
    std::erase_if(entries, [&](const auto& entry) { return entry.first == name; });
    return entries;
}

// The place of a central directory field of the entry named, in a written archive.
std::size_t CentralField(const std::string& zip, const std::string& name, std::size_t field) {
    for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 1)) {
        if (zip.compare(at + 46, name.size(), name) == 0) return at + field;
    }
    ADD_FAILURE() << "no directory entry " << name;
    return 0;
}

std::string Patched(std::string zip, std::size_t at, std::uint64_t value, int bytes) {
    std::string field;
    Put(field, value, bytes);
    zip.replace(at, field.size(), field);
    return zip;
}

std::string WrittenSample() {
    return Written({{"a.png", "b.png"},
                    {{0xFF000001, 1}, {0xFF000002, 2}, {0xFF000003, 3}},
                    false,
                    {{"c.png", 4, "gone"}}});
}

// Bytes read as if they had been taken from an empty pipe already.
TReadBack ReadInMemory(const std::string& bytes) {
    const int empty = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    TReadBack back;
    try {
        ReadNpzResult(empty, "bad.npz", bytes, SinkInto(back), &back.Failures, &back.Alpha);
    } catch (...) {
        ::close(empty);
        throw;
    }
    ::close(empty);
    return back;
}

std::string RefusalOf(const std::string& bytes) {
    try {
        ReadInMemory(bytes);
    } catch (const EConvertError& e) {
        return e.what();
    }
    return "(read)";
}

TEST(NpzResult, TheHandMadeArchiveIsGood) {
    const TReadBack back = ReadBytes(StoredZip(GoodEntries()));
    EXPECT_EQ(back.Files, (std::vector<std::string>{"a", "bcd"}));
    EXPECT_EQ(back.Entries, (std::vector<TColourTotal>{{0xFF010203, 7}, {0xFF040506, 8}}));
    EXPECT_EQ(back.Failures, (std::vector<TNpzFailure>{{"c", 4, "no"}}));
}

TEST(NpzResult, RefusesWhatLiesNamingTheFileAndTheFault) {
    const std::string good = WrittenSample();
    const std::size_t directoryAt = good.find("PK\x05\x06");
    struct TCase {
        const char* What;
        std::string Bytes;
        const char* Said;
    };
    const TCase cases[] = {
        {"empty", "", "not a .npz"},
        {"JSON", "{\"files\": [], \"distinct_colours\": 0, \"colours\": []}", "not a .npz"},
        {"no end", good.substr(0, directoryAt), "no end of a zip"},
        {"65535 entries", Patched(good, directoryAt + 8, 0xFFFF, 2) , "several disks"},
        {"entries, both counts", Patched(Patched(good, directoryAt + 8, 9, 2), directoryAt + 10, 9, 2),
         "holds 9 entries"},
        {"directory elsewhere", Patched(good, directoryAt + 16, 3, 4), "directory"},
        {"compressed size past the end", Patched(good, CentralField(good, "counts.npy", 20), 0x7FFFFFF0, 4),
         "counts.npy: its 2147483632 compressed bytes run past"},
        {"size of 4 GiB", Patched(good, CentralField(good, "counts.npy", 24), 0xFFFFFFF0, 4),
         "counts.npy: its shape (3,) of '<u8' needs 24 bytes, its entry holds 4294967152"},
        {"size too small", Patched(good, CentralField(good, "counts.npy", 24), 100, 4),
         "counts.npy: its .npy header of 118 bytes is longer than its entry"},
        {"local header elsewhere", Patched(good, CentralField(good, "files.npy", 42), 0x7FFFFFFF, 4),
         "files.npy: no local header"},
        {"local header of another", Patched(good, CentralField(good, "files.npy", 42), 0, 4),
         "files.npy: its local header names another"},
        {"crc", Patched(good, CentralField(good, "colours.npy", 16), 1234, 4), "colours.npy fails its CRC-32"},
        {"method", Patched(good, CentralField(good, "colours.npy", 10), 12, 2), "method 12"},
        {"encrypted", Patched(good, CentralField(good, "colours.npy", 8), 9, 2), "colours.npy is encrypted"},
        {"missing entry", StoredZip(Without("failed_status.npy")), "holds 6 entries"},
        {"foreign entry", StoredZip(With("x.npy", Npy("|u1", "(0,)", ""))), "holds 8 entries"},
        {"entry twice",
         [] {
             TEntries entries = Without("failed_status.npy");
             entries.push_back(GoodEntries()[3]);
             return StoredZip(entries);
         }(),
         "holds counts.npy twice"},
        {"renamed entry",
         [] {
             TEntries entries = Without("counts.npy");
             entries.emplace_back("counts.bin", GoodEntries()[3].second);
             return StoredZip(entries);
         }(),
         "\"counts.bin\", which is no part"},
        {"no npy", StoredZip(With("counts.npy", "not an array")), "counts.npy is no .npy"},
        {"npy version", StoredZip(With("counts.npy", std::string("\x93NUMPY\x09\x00\x00\x00", 10))), "version 9.0"},
        {"float counts", StoredZip(With("counts.npy", Npy("<f8", "(2,)", std::string(16, '\0')))),
         "counts.npy has dtype '<f8'"},
        {"text names", StoredZip(With("files.npy", Npy("<U1", "(2,)", std::string(8, 'a')))),
         "files.npy has dtype '<U1'"},
        {"colours of 5", StoredZip(With("colours.npy", Npy("|u1", "(2, 5)", std::string(10, '\1')))),
         "colours.npy is '|u1' of shape (2, 5), not '|u1' or '<u2' of shape (N, 3) or (N, 4)"},
        {"colours 32-bit", StoredZip(With("colours.npy", Npy("<u4", "(2, 3)", std::string(24, '\1')))),
         "colours.npy is '<u4'"},
        {"colours 16-bit where 8-bit ones are read",
         StoredZip(With("colours.npy", Npy("<u2", "(2, 3)", std::string(12, '\1')))),
         "colours.npy holds 16-bit colours ('<u2'), taken only with --depth 16"},
        {"counts of 2-D", StoredZip(With("counts.npy", Npy("<u8", "(2, 1)", std::string(16, '\1')))),
         "counts.npy is '<u8' of shape (2, 1)"},
        {"shape (5)", StoredZip(With("counts.npy", Npy("<u8", "(2)", std::string(16, '\1')))),
         "counts.npy: its .npy header is no dictionary"},
        {"extra key", StoredZip(With("counts.npy", Npy("<u8", "(2,)", std::string(16, '\1'), "'x': 1, "))),
         "counts.npy: its .npy header is no dictionary"},
        {"structured", StoredZip(With("counts.npy", NpyText("{'descr': [('a', '<u8')], 'fortran_order': False, "
                                                          "'shape': (0,), }"))),
         "counts.npy: its .npy header is no dictionary"},
        {"huge count", StoredZip(With("counts.npy", Npy("<u8", "(1000000000000000,)", ""))),
         "needs 8000000000000000 bytes, its entry holds 0"},
        {"shape past 2^64", StoredZip(With("colours.npy", Npy("|u1", "(10000000000000000, 3000)", ""))),
         "too large"},
        {"header of 4 GiB", StoredZip(With("counts.npy", std::string("\x93NUMPY\x02\x00\xf0\xff\xff\xff", 12))),
         "header of 4294967280 bytes"},
        {"string of 2 MiB", StoredZip(With("files.npy", Npy("|S2000000", "(0,)", ""))), "files.npy is '|S2000000'"},
        {"counts fewer", StoredZip(With("counts.npy", Npy("<u8", "(1,)", std::string(8, '\1')))),
         "counts.npy holds 1 counts for 2 colours"},
        {"failures disagree", StoredZip(With("failed_status.npy", Npy("<i4", "(0,)", ""))),
         "differ in length (1, 0, 1)"},
        // Statuses a failure has: a run must never end 0 for it, nor past 255.
        {"failed with status 0", StoredZip(With("failed_status.npy", Npy("<i4", "(1,)", std::string(4, '\0')))),
         "failed_status.npy holds the status 0 at 0, not 1 to 255"},
        {"failed with status -1", StoredZip(With("failed_status.npy", Npy("<i4", "(1,)", std::string(4, '\xff')))),
         "failed_status.npy holds the status -1 at 0, not 1 to 255"},
        {"failed with status 300",
         StoredZip(With("failed_status.npy", Npy("<u2", "(1,)", std::string("\x2c\x01", 2)))),
         "failed_status.npy holds the status 300 at 0, not 1 to 255"},
        {"negative count", StoredZip(With("counts.npy", Npy("<i8", "(2,)", std::string(16, '\xff')))),
         "counts.npy holds a negative count at 0"},
        {"colour twice", StoredZip(With("colours.npy", Npy("|u1", "(2, 3)", "\1\2\3\1\2\3"))),
         "colours.npy lists a colour twice (at 1)"},
        {"not ours", StoredZip(With("format.npy", Npy("|S5", "()", "other"))), "format.npy holds \"other\""},
        {"two marks", StoredZip(With("format.npy", Npy("|S1", "(2,)", "ab"))), "format.npy is '|S1' of shape (2,)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string said = RefusalOf(c.Bytes);
        EXPECT_EQ(said.rfind("bad.npz: ", 0), 0u) << said;
        EXPECT_NE(said.find(c.Said), std::string::npos) << said;
    }
}

// Every cut and every changed byte is refused or read, never more.
TEST(NpzResult, ACutOrAChangedByteAnywhereIsRefusedOrReadButNeverOverrun) {
    const std::string good = WrittenSample();
    const auto outcome = [](const std::string& bytes) {
        try {
            ReadInMemory(bytes);
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("bad.npz: ", 0), 0u) << e.what();
            return false;
        }
        return true;
    };
    for (std::size_t size = 0; size < good.size(); ++size) {
        EXPECT_FALSE(outcome(good.substr(0, size))) << "cut at " << size;
    }
    for (std::size_t at = 0; at < good.size(); ++at) {
        std::string changed = good;
        changed[at] = static_cast<char>(changed[at] ^ 0x41);
        outcome(changed);
    }
}

}  // namespace
}  // namespace tintora::cli
