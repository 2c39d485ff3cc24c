// The wisdom store through its C functions: round trips, determinism, and
// all-or-nothing import of malformed text.  Uses kinds of its own, so that
// no planner's recipe vocabulary is involved.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <vrek/vrek.h>
#include "wisdom_store.h"

namespace {

namespace wisdom = vrk::wisdom;
using namespace std::string_view_literals;

// "tchk" entries must be leaf(n) for their own n.
bool check_leaf(const wisdom::Key& key, const vrk::Recipe& r) {
    // The size test must come before params[0], which would not exist for "leaf()". For n = 7 this
    // accepts "leaf(7)" and refuses both "leaf(8)" and "split(7)".
    return r.name == "leaf" && r.params.size() == 1 && r.params[0] == key.n;
}

// The exported text belongs to the caller and is given back with vrek_free once copied. A null
// result fails the expectation but still yields an empty string, as std::string must not be built
// from null.
std::string exported() {
    char* s = vrek_export_wisdom_to_string();
    EXPECT_NE(s, nullptr);
    std::string out = s ? s : "";
    vrek_free(s);
    return out;
}

std::string looked_up(const char* kind, int n, int dir, int flags) {
    vrk::String text;
    if (!wisdom::lookup(wisdom::make_key(kind, n, dir, flags), text)) return "<none>";
    return std::string(text.data(), text.size());
}

// The entries are recorded out of export order, and the two "test" entries differ only in
// direction, so a store that ignored the direction would lose one of them.
void fill_sample() {
    wisdom::record(wisdom::make_key("test", 64, -1, 1), "split(64,8,leaf(8))");
    wisdom::record(wisdom::make_key("test", 64, 1, 1), "split(64,4,leaf(16))");
    wisdom::record(wisdom::make_key("tchk", 7, -1, 0), "leaf(7)");
    wisdom::record(wisdom::make_key("abc", 1000, 1, 129), "x()");
}

// Writing by length carries embedded nulls into the file. The rewind lets the import start at the
// first byte, and the caller closes the file.
FILE* file_with(std::string_view bytes) {
    FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

class Wisdom : public testing::Test {
protected:
    // The store is shared by the whole process, so each test begins by emptying it. The validator
    // is registered first, since the tests record and import "tchk" entries.
    void SetUp() override {
        wisdom::register_validator("tchk", check_leaf);
        vrek_forget_wisdom();
    }
    void TearDown() override { vrek_forget_wisdom(); }
};

// The exact text fixes the export order: by kind, then n, then direction. That gives abc, tchk,
// and then test with -1 ahead of 1, although abc was recorded last.
TEST_F(Wisdom, RoundTripsThroughString) {
    fill_sample();
    std::string text = exported();
    EXPECT_EQ(text,
              "vrek-wisdom 1\n"
              "abc 1000 1 129 x()\n"
              "tchk 7 -1 0 leaf(7)\n"
              "test 64 -1 1 split(64,8,leaf(8))\n"
              "test 64 1 1 split(64,4,leaf(16))\n"
              "end\n");
    vrek_forget_wisdom();
    // This shows the store is really empty, so the lookups after the import can only be answered
    // by imported entries.
    EXPECT_EQ(looked_up("test", 64, -1, 1), "<none>");
    ASSERT_EQ(vrek_import_wisdom_from_string(text.c_str()), 0);
    EXPECT_EQ(exported(), text);
    EXPECT_EQ(looked_up("test", 64, -1, 1), "split(64,8,leaf(8))");
    EXPECT_EQ(looked_up("test", 64, 1, 1), "split(64,4,leaf(16))");
    // The flags are part of the key: the entry recorded with flags 1 is not found under flags 0.
    EXPECT_EQ(looked_up("test", 64, 1, 0), "<none>");
}

TEST_F(Wisdom, RoundTripsThroughFile) {
    fill_sample();
    std::string text = exported();
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    vrek_export_wisdom_to_file(f);
    // Export leaves the file position after the last byte written, so without the rewind the
    // import would find nothing to read.
    std::rewind(f);
    vrek_forget_wisdom();
    EXPECT_EQ(vrek_import_wisdom_from_file(f), 0);
    std::fclose(f);
    EXPECT_EQ(exported(), text);
}

TEST_F(Wisdom, EmptyStoreExportsTextThatImports) {
    std::string text = exported();
    EXPECT_EQ(text, "vrek-wisdom 1\nend\n");
    EXPECT_EQ(vrek_import_wisdom_from_string(text.c_str()), 0);
    EXPECT_EQ(exported(), text);
}

TEST_F(Wisdom, ExportDoesNotDependOnRecordingOrder) {
    fill_sample();
    std::string first = exported();
    vrek_forget_wisdom();
    wisdom::record(wisdom::make_key("abc", 1000, 1, 129), "x()");
    wisdom::record(wisdom::make_key("test", 64, 1, 1), "split(64,4,leaf(16))");
    // This puts a different recipe under a key that is recorded again below. The export must show
    // only the later one, as if "other()" had never been there.
    wisdom::record(wisdom::make_key("test", 64, -1, 1), "other()");
    wisdom::record(wisdom::make_key("tchk", 7, -1, 0), "leaf(7)");
    wisdom::record(wisdom::make_key("test", 64, -1, 1), "split(64,8,leaf(8))");  // replaces
    EXPECT_EQ(exported(), first);
}

TEST_F(Wisdom, ImportAddsAndLaterEntriesReplace) {
    wisdom::record(wisdom::make_key("test", 8, -1, 0), "old()");
    wisdom::record(wisdom::make_key("test", 9, -1, 0), "kept()");
    // The key "test 8" occurs twice here and once in the store already. The last line wins over
    // both, while "test 9", which the text does not mention, stays.
    ASSERT_EQ(vrek_import_wisdom_from_string("vrek-wisdom 1\n"
                                             "test 8 -1 0 first()\n"
                                             "test 10 1 0 added()\n"
                                             "test 8 -1 0 last()\n"
                                             "end\n"),
              0);
    EXPECT_EQ(looked_up("test", 8, -1, 0), "last()");
    EXPECT_EQ(looked_up("test", 9, -1, 0), "kept()");
    EXPECT_EQ(looked_up("test", 10, 1, 0), "added()");
}

TEST_F(Wisdom, ToleratesLineEndsAndBlanks) {
    // The cases cover carriage returns, a last line without a line end, and blank lines with
    // spaces and tabs around and between the fields, even after the closing line. "+0" reads as
    // flags 0.
    const char* cases[] = {
        "vrek-wisdom 1\r\ntest 5 -1 0 a(5)\r\nend\r\n",
        "vrek-wisdom 1\ntest 5 -1 0 a(5)\nend",
        "\n  vrek-wisdom   1 \n\n\ttest  5\t-1 +0 a(5)  \n\nend\n \n\t\n",
    };
    for (const char* text : cases) {
        // Without this, the entry from the previous case would satisfy the lookup even if the
        // current text stored nothing.
        vrek_forget_wisdom();
        EXPECT_EQ(vrek_import_wisdom_from_string(text), 0) << text;
        EXPECT_EQ(looked_up("test", 5, -1, 0), "a(5)") << text;
    }
}

TEST_F(Wisdom, MalformedTextLeavesStoreUnchanged) {
    // Most cases put this valid entry ahead of the fault. An importer that stored entries as it
    // read them would leave "test 5" behind, and the comparison with the earlier export would show
    // it.
    const std::string good = "test 5 -1 0 a(5)\n";
    const std::string head = "vrek-wisdom 1\n" + good;
    const std::string cases[] = {
        "",
        "end\n",
        "vrek-wisdom 1\n",                       // no closing line
        "vrek-wisdom 2\nend\n",                  // unknown version
        "vrek-wisdom\nend\n",
        "vrek-wisdom 1 x\nend\n",
        "vrek-Wisdom 1\nend\n",
        head,                                    // entries, then end of text
        head + "end\ngarbage\n",
        head + "end\nend\n",
        head + "end\n" + good,
        head + "test 5 -1 a(5)\nend\n",          // four fields
        head + "test 5 -1 0 a(5) b()\nend\n",    // six fields
        head + "Test 5 -1 0 a(5)\nend\n",
        head + "toolongk 5 -1 0 a(5)\nend\n",
        head + "te-t 5 -1 0 a(5)\nend\n",
        head + "test 0 -1 0 a(5)\nend\n",
        head + "test -3 -1 0 a(5)\nend\n",
        head + "test 5x -1 0 a(5)\nend\n",
        head + "test 99999999999 -1 0 a(5)\nend\n",
        head + "test 5 0 0 a(5)\nend\n",
        head + "test 5 2 0 a(5)\nend\n",
        head + "test 5 -1 -1 a(5)\nend\n",
        head + "test 5 -1 0 a(5\nend\n",
        head + "test 5 -1 0 a(5)x\nend\n",
        head + "tchk 7 -1 0 leaf(8)\nend\n",     // refused by the kind's validator
        head + "tchk 7 -1 0 split(7)\nend\n",
        head + "test 5 -1 0 a(" + std::string(5000, '1') + ")\nend\n",
        head + std::string(100000, 'x') + "\nend\n",
        head + std::string("test 5 -1 0 a(\0)\nend\n"sv),
        head + std::string("end\n\0"sv),
    };
    // The sample has no "test 5" entry, so one leaking in from a refused text changes the export.
    fill_sample();
    const std::string before = exported();
    for (const std::string& text : cases) {
        // import_text returns true on success, which is turned into the C functions' convention of
        // 0 for success. It is called directly because it takes the length along, whereas a C
        // string would end at the embedded null in the last two cases.
        EXPECT_NE(wisdom::import_text(text) ? 0 : 1, 0) << text.substr(0, 80);
        // The same bytes go through the file route too, which has to refuse them on its own
        // reading of the file.
        FILE* f = file_with(text);
        EXPECT_NE(vrek_import_wisdom_from_file(f), 0) << text.substr(0, 80);
        std::fclose(f);
        EXPECT_EQ(exported(), before) << text.substr(0, 80);
    }
    EXPECT_NE(vrek_import_wisdom_from_string(nullptr), 0);
    EXPECT_NE(vrek_import_wisdom_from_file(nullptr), 0);
    EXPECT_EQ(exported(), before);
}

// This is the counterpart to the refused "tchk" lines: it shows that the validator does not simply
// turn down every import of its kind.
TEST_F(Wisdom, ValidatorAcceptsWhatItShould) {
    ASSERT_EQ(vrek_import_wisdom_from_string("vrek-wisdom 1\ntchk 9 1 0 leaf(9)\nend\n"), 0);
    EXPECT_EQ(looked_up("tchk", 9, 1, 0), "leaf(9)");
}

TEST_F(Wisdom, OversizeTextIsRefused) {
    // Blank lines are valid, so only the size bound refuses this text.
    std::string text = "vrek-wisdom 1\n" + std::string(wisdom::kMaxWisdomTextBytes, '\n') + "end\n";
    EXPECT_NE(vrek_import_wisdom_from_string(text.c_str()), 0);
    FILE* f = file_with(text);
    EXPECT_NE(vrek_import_wisdom_from_file(f), 0);
    std::fclose(f);
    EXPECT_EQ(exported(), "vrek-wisdom 1\nend\n");
}

TEST_F(Wisdom, ForgetLeavesNoLiveBlock) {
    // The block runs in a child process, which must exit with 0. The store there holds 504 entries
    // before it is emptied: the four samples and 500 more, with "test 64 1" under flags 0 being
    // distinct from the sample under flags 1.
    EXPECT_EXIT(
        {
            fill_sample();
            std::string text = exported();
            vrek_import_wisdom_from_string(text.c_str());
            for (int n = 1; n <= 500; ++n) wisdom::record(wisdom::make_key("test", n, 1, 0), "a()");
            vrek_forget_wisdom();
            vrek_check_memory_leaks();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Import reports a bad entry to its caller, but record() ends the process with code 2 and a
// message, so each call needs its own child process. The first entry fails the validator of its
// kind; the second has direction 0, which no key may have.
TEST_F(Wisdom, RecordingAnInvalidEntryIsAnInternalError) {
    EXPECT_EXIT(wisdom::record(wisdom::make_key("tchk", 7, -1, 0), "leaf(8)"), testing::ExitedWithCode(2),
                "invalid wisdom entry");
    EXPECT_EXIT(wisdom::record(wisdom::make_key("test", 7, 0, 0), "a()"), testing::ExitedWithCode(2),
                "invalid wisdom entry");
}

}  // namespace
