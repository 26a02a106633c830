/*
 * Tests the JSON data file that holds the snippet categories and the expansion count, from its
 * bytes on disk to the loaded map and back. Most tests write bytes or save a map into a temporary
 * folder, call load_data, and compare the returned LoadedData, the file itself and the copies left
 * beside it. Others check the exact layout, saves that are killed, cancelled or refused, and the
 * limits on what is read. The last tests check the home folder lookup and the modes of newly
 * created files. Tests that need file modes, fork or named pipes are built only outside Windows.
 */
#include <gtest/gtest.h>
// File modes and processes: the tests that use them run where they mean something.
#ifndef _WIN32
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "store/bounded_read_posix.h"
#endif

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <limits>
#include <random>

#include "map_fixtures.h"
#include "qt_print.h"
#include "store/data_file.h"
#include "store/file_access.h"
#include "store/json_layout.h"

namespace brevix {
namespace {

using testing::map_of;

using testing::read_all;

using testing::write_all;

// A file is its owner's alone when its permissions and this mask have no bit in common.
constexpr QFileDevice::Permissions kOthersOrGroup = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                    QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                    QFileDevice::WriteOther | QFileDevice::ExeOther;

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder, which
// QTemporaryDir removes with the fixture.
class DataFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral(".brevix_data.json")); }
    // The copies' names start with a dot, so without QDir::Hidden the list would be empty on Unix
    // and a check that no copy was made would pass for nothing.
    QStringList copies() const {
        return QDir(dir.path())
            .entryList({QStringLiteral(".brevix_data.json.unreadable-*")}, QDir::Hidden | QDir::Files);
    }
};

// An unreadable row expects the default map and a count of 0, never a part of what the file held:
// the truncated row has a complete shortcut "a", and it is still not taken over.
TEST_F(DataFileTest, LoadsEachKindOfFile) {
    struct Case {
        const char* name;
        QByteArray bytes;
        CategoryMap map;
        ExpansionCount count;
        bool unreadable;
    };
    // Expected in two situations: the file is unreadable, or it is readable but has no "snippets"
    // member. An empty "snippets" object is different and gives an empty map.
    const CategoryMap general = default_category_map();
    // An object whose first value is a text is expected as one flat category, "General", even when
    // its key is "snippets" or "expansions". With {"snippets": {}, "expansions": "7"} the first
    // value is an object, so the text in place of a count makes the file unreadable. Counts stop
    // at the largest value instead of wrapping: 1e30 gives the same result as
    // 18446744073709551615. The text with U+0000 is built with its length, 3, since a plain C
    // string would end after "a".
    const Case cases[] = {
        {"zero bytes", "", general, 0, false},
        {"not JSON", "hello", general, 0, true},
        {"truncated", R"({"snippets": {"General": {"a": "b"})", general, 0, true},
        {"array", "[1, 2]", general, 0, true},
        {"string", R"("text")", general, 0, true},
        {"number", "42", general, 0, true},
        {"true", "true", general, 0, true},
        {"false", "false", general, 0, true},
        {"null", "null", general, 0, true},
        {"empty object", "{}", general, 0, false},
        {"expansions alone", R"({"expansions": 12})", general, 12, false},
        {"empty snippets", R"({"snippets": {}})", CategoryMap{}, 0, false},
        {"reversed members", R"({"expansions": 3, "snippets": {"Work": {"sig": "Best"}}})",
         map_of({{"Work", {{"sig", "Best"}}}}), 3, false},
        {"flat map", R"({"b": "two", "a": "one"})", map_of({{"General", {{"b", "two"}, {"a", "one"}}}}), 0,
         false},
        {"snippets holding a string", R"({"snippets": "x", "other": "y"})",
         map_of({{"General", {{"snippets", "x"}, {"other", "y"}}}}), 0, false},
        {"flat map whose first key is expansions", R"({"expansions": "7"})",
         map_of({{"General", {{"expansions", "7"}}}}), 0, false},
        {"byte-order mark", "\xEF\xBB\xBF{\"snippets\": {\"G\": {}}, \"expansions\": 1}", map_of({{"G", {}}}),
         1, false},
        {"other members ignored", R"({"x": [1], "snippets": {"A": {}}, "y": null})", map_of({{"A", {}}}), 0,
         false},
        {"category not an object", R"({"snippets": {"A": "text"}})", general, 0, true},
        {"text not a string", R"({"snippets": {"A": {"k": 1}}})", general, 0, true},
        {"negative count", R"({"expansions": -1})", general, 0, true},
        {"fractional count", R"({"expansions": 1.5})", general, 0, true},
        {"count as text", R"({"snippets": {}, "expansions": "7"})", general, 0, true},
        {"flat map with a later number", R"({"a": "one", "b": 2})", general, 0, true},
        {"leading U+FEFF kept on every name and text",
         R"({"snippets": {"\ufeffWork": {"\ufeffsig": "\ufeffBest"}, "Work": {}}, "expansions": 1})",
         map_of(
             {{QStringLiteral("\ufeffWork"), {{QStringLiteral("\ufeffsig"), QStringLiteral("\ufeffBest")}}},
              {"Work", {}}}),
         1, false},
        {"U+0000 inside a text", R"({"snippets": {"G": {"k": "a\u0000b"}}})",
         map_of({{"G", {{"k", QString::fromUtf8("a\0b", 3)}}}}), 0, false},
        {"a lone surrogate", R"({"snippets": {"G": {"k": "\udc00"}}})", general, 0, true},
        {"a count beyond the largest stays at the largest", R"({"expansions": 1e30})", general,
         std::numeric_limits<ExpansionCount>::max(), false},
        {"the largest count", R"({"expansions": 18446744073709551615})", general,
         std::numeric_limits<ExpansionCount>::max(), false},
        {"escapes", R"({"snippets": {"G": {"caf\u00e9": "\ud83d\ude00\n"}}})",
         map_of({{"G", {{QString::fromUtf8("café"), QString::fromUtf8("😀\n")}}}}), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_all(path(), c.bytes);
        const LoadedData loaded = load_data(path());
        EXPECT_EQ(loaded.snippets, c.map);
        EXPECT_EQ(loaded.expansions, c.count);
        EXPECT_EQ(loaded.unreadable, c.unreadable);
    }
}

// A missing file is a first start and not a failure: it gives the same map as an unreadable file
// but leaves the flag unset, and loading alone must not write anything.
TEST_F(DataFileTest, MissingFileGivesTheDefaultAndCreatesNothing) {
    const LoadedData loaded = load_data(path());
    EXPECT_EQ(loaded.snippets, default_category_map());
    EXPECT_EQ(loaded.expansions, 0u);
    EXPECT_FALSE(loaded.unreadable);
    EXPECT_FALSE(QFile::exists(path()));
}

// The text ends before its closing braces. Since the user may save over the file next, the copy is
// the only place where these bytes survive.
TEST_F(DataFileTest, UnreadableFileIsCopiedAsideByteForByte) {
    const QByteArray broken = R"({"snippets": {"General": {"addr": "12 Main St")";
    write_all(path(), broken);
    // The time is passed in so that the copy's name can be foretold: 18 December 2026, 10:45:00
    // becomes 20261218-104500.
    const LoadedData loaded = load_data(path(), QDateTime(QDate(2026, 12, 18), QTime(10, 45, 0)));
    ASSERT_TRUE(loaded.unreadable);
    EXPECT_EQ(loaded.unreadable_copy, path() + QStringLiteral(".unreadable-20261218-104500"));
    EXPECT_EQ(read_all(loaded.unreadable_copy), broken);
    EXPECT_FALSE(loaded.unreadable_reason.isEmpty());

    // A second failed start the same second keeps the first copy and makes another.
    const LoadedData again = load_data(path(), QDateTime(QDate(2026, 12, 18), QTime(10, 45, 0)));
    // The name for this second is already taken, so "-2" is added and the earlier copy is not
    // overwritten.
    EXPECT_EQ(again.unreadable_copy, path() + QStringLiteral(".unreadable-20261218-104500-2"));
    EXPECT_EQ(copies().size(), 2);

    // The next save replaces the file, the copy stays.
    ASSERT_TRUE(save_data(loaded.snippets, 0, path()).ok());
    EXPECT_EQ(read_all(loaded.unreadable_copy), broken);
}

// A file with nothing in it, or only white space, has no data to lose, so it loads as readable.
// All three files are written in the same folder, so the one look at copies() after the loop
// covers them all.
TEST_F(DataFileTest, ReadableFilesAndEmptyFilesMakeNoCopy) {
    for (const QByteArray& bytes : {QByteArray(), QByteArray("  \n"), QByteArray("{}")}) {
        write_all(path(), bytes);
        EXPECT_FALSE(load_data(path()).unreadable);
    }
    EXPECT_TRUE(copies().isEmpty());
}

// Unreadable here means that no bytes could be had at all, so the flag is set while the path of
// the copy stays empty. Code that shows the copy's path has to expect that.
TEST_F(DataFileTest, FileThatCannotBeOpenedCountsAsUnreadable) {
    // A folder in the file's place cannot be read, even by root.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".brevix_data.json")));
    const LoadedData loaded = load_data(path());
    EXPECT_TRUE(loaded.unreadable);
    EXPECT_TRUE(loaded.unreadable_copy.isEmpty());
    EXPECT_EQ(loaded.snippets, default_category_map());
}

// The layout is fixed to the byte: two spaces for each level, an empty category as {} on one line,
// "snippets" before "expansions", and no line break at the end.
TEST(DataFileLayout, WritesTheDocumentedExampleByteForByte) {
    const CategoryMap map = map_of({{"General", {{"addr", "(date)"}}}, {"Imported", {}}});
    const QByteArray expected =
        "{\n"
        "  \"snippets\": {\n"
        "    \"General\": {\n"
        "      \"addr\": \"(date)\"\n"
        "    },\n"
        "    \"Imported\": {}\n"
        "  },\n"
        "  \"expansions\": 42\n"
        "}";
    EXPECT_EQ(data_file_bytes(map, 42), expected);
    EXPECT_EQ(data_file_bytes(CategoryMap{}, 0),
              QByteArray("{\n  \"snippets\": {},\n  \"expansions\": 0\n}"));
}

TEST(DataFileLayout, EscapesEverythingOutsidePrintableAscii) {
    const CategoryMap map =
        map_of({{QString::fromUtf8("caf\u00e9"),
                 {{QStringLiteral("q\"b\\/"), QString::fromUtf8("\x7f\t\n\r\b\f\x01😀")}}}});
    EXPECT_EQ(
        data_file_bytes(map, 0),
        QByteArray("{\n  \"snippets\": {\n    \"caf\\u00e9\": {\n      \"q\\\"b\\\\/\": "
                   "\"\\u007f\\t\\n\\r\\b\\f\\u0001\\ud83d\\ude00\"\n    }\n  },\n  \"expansions\": 0\n}"));
}

// The seed is fixed, so each run checks the same maps and a failure can be repeated.
TEST_F(DataFileTest, RandomMapsRoundTripThroughAnAsciiFile) {
    std::mt19937 rng(20261218);
    const std::vector<char32_t> alphabet = {U'a',      U'Z',          U' ',          U'"',      U'\\',
                                            U'/',      U'\n',         U'\r',         U'\t',     U'\x01',
                                            U'\x1f',   U'\x7f',       U'\u00e9',     U'\u00ef', U'\u2014',
                                            U'\u20ac', U'\U0001F600', U'\U00010348', U'\uFFFD'};
    // The length runs from 0 to max_len - 1, so texts may be empty. max_len must not be 0, as it
    // is the divisor.
    auto random_text = [&](std::size_t max_len) {
        std::u32string s(rng() % max_len, U'a');
        for (auto& ch : s) ch = alphabet[rng() % alphabet.size()];
        return QString::fromStdU32String(s);
    };
    for (int round = 0; round < 20; ++round) {
        CategoryMap map;
        // Gives 0 to 4 categories, so the empty map can come up as well.
        const int categories = static_cast<int>(rng() % 5);
        for (int c = 0; c < categories; ++c) {
            // The alphabet has no digits, so the number at the end keeps the names in one map
            // distinct even when the random parts are equal or empty. The same holds for the
            // shortcuts below.
            Category& cat = map[random_text(12) + QString::number(c)];
            const int shortcuts = static_cast<int>(rng() % 8);
            for (int s = 0; s < shortcuts; ++s)
                cat.insert_or_assign(random_text(10) + QString::number(s), random_text(40));
        }
        // std::mt19937 gives 32-bit values, so counts near the 64-bit limit are not reached here;
        // the table of file kinds has those.
        const ExpansionCount count = rng();
        // The direct writer and the JSON library's own layout agree byte for byte.
        Json reference = Json::object();
        reference["snippets"] = category_map_to_json(map);
        reference["expansions"] = count;
        EXPECT_EQ(data_file_bytes(map, count).toStdString(), layout_json(reference));
        ASSERT_TRUE(save_data(map, count, path()).ok());
        const QByteArray bytes = read_all(path());
        // Where char is signed, a byte above 0x7f is negative and fails the lower bound; where it
        // is unsigned, it fails the upper one. Either way only line breaks and 0x20 to 0x7e pass.
        for (const char ch : bytes) ASSERT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f)) << int(ch);
        EXPECT_FALSE(bytes.endsWith('\n'));
        const LoadedData loaded = load_data(path());
        EXPECT_EQ(loaded.snippets, map);
        EXPECT_EQ(loaded.expansions, count);
    }
}

// Replacing a text keeps the shortcut's place, while deleting and adding it again moves it to the
// end: a, b, c becomes a, c after the erase and a, c, b after the last insert.
TEST_F(DataFileTest, KeepsOrderAfterReplaceDeleteAndReadd) {
    CategoryMap map = map_of({{"General", {{"a", "1"}, {"b", "2"}, {"c", "3"}}}, {"Work", {}}});
    map.find(QStringLiteral("General"))->insert_or_assign(QStringLiteral("a"), QStringLiteral("one"));
    map.find(QStringLiteral("General"))->erase(QStringLiteral("b"));
    map.find(QStringLiteral("General"))->insert_or_assign(QStringLiteral("b"), QStringLiteral("two"));
    ASSERT_TRUE(save_data(map, 0, path()).ok());
    EXPECT_EQ(
        read_all(path()),
        QByteArray("{\n  \"snippets\": {\n    \"General\": {\n      \"a\": \"one\",\n      \"c\": \"3\",\n"
                   "      \"b\": \"two\"\n    },\n    \"Work\": {}\n  },\n  \"expansions\": 0\n}"));
    EXPECT_EQ(load_data(path()).snippets, map);
}

#ifndef _WIN32
// The file starts out as 0644, set with chmod so that the umask has no say, and must be 0600 after
// the save: the old file's wider mode is not carried over.
TEST_F(DataFileTest, SaveLeavesTheFileReadableByItsOwnerOnly) {
    write_all(path(), "{}");
    ASSERT_EQ(chmod(QFile::encodeName(path()).constData(), 0644), 0);
    ASSERT_TRUE(save_data(default_category_map(), 1, path()).ok());
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path()).constData(), &st), 0);
    // st_mode also holds the file type, so only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DataFileTest, ReadOnlyFileIsNotReplaced) {
    // A folder that is a regular file stops every user, root included.
    const QString not_a_folder = dir.filePath(QStringLiteral("not-a-folder"));
    write_all(not_a_folder, "{}");
    // The path leads through a regular file as if it were a folder, which the system refuses
    // whatever rights the user has.
    EXPECT_FALSE(
        save_data(default_category_map(), 1, not_a_folder + QStringLiteral("/.brevix_data.json")).ok());
    EXPECT_EQ(read_all(not_a_folder), QByteArray("{}"));

    // A read-only file stops everyone but root, who may write every file.
    if (geteuid() == 0) return;
    write_all(path(), "{}");
    // Renaming a new file over this one needs write permission on the folder only, which the user
    // has here. The save is refused only because the file's own mode is respected.
    ASSERT_EQ(chmod(QFile::encodeName(path()).constData(), 0444), 0);
    const Result<> saved = save_data(default_category_map(), 1, path());
    EXPECT_NE(saved.error().find("read-only"), std::string::npos) << saved.error();
    EXPECT_EQ(read_all(path()), QByteArray("{}"));
}
#endif

TEST_F(DataFileTest, FailedSaveSaysWhyAndKeepsThePreviousFile) {
    ASSERT_TRUE(save_data(default_category_map(), 5, path()).ok());
    const QByteArray before = read_all(path());
    const QString blocked = dir.filePath(QStringLiteral("no-such-folder/.brevix_data.json"));
    const Result<> saved = save_data(default_category_map(), 6, blocked);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the reason and the full path.
    EXPECT_EQ(saved.error().rfind("Cannot write " + blocked.toStdString(), 0), 0u) << saved.error();
    EXPECT_EQ(read_all(path()), before);
}

#ifndef _WIN32
// A save killed at any moment leaves a complete old or new file, never an empty or partial one.
TEST_F(DataFileTest, InterruptedSavesNeverLeaveAPartialFile) {
    // With 20000 shortcuts one save takes long enough for the kill to land in the middle of it.
    CategoryMap big;
    for (int i = 0; i < 20000; ++i)
        big[QStringLiteral("General")].insert_or_assign(QString::number(i), QStringLiteral("text %1").arg(i));
    // A complete file must be there before the first round, since a child may be killed before its
    // first save is done.
    ASSERT_TRUE(save_data(big, 0, path()).ok());
    std::mt19937 rng(7);
    for (int round = 0; round < 25; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop has no end on purpose: the child must never return into GoogleTest, where
            // it would run the remaining tests a second time. Only the kill stops it.
            for (ExpansionCount n = 1;; ++n) (void)save_data(big, n, path());
        }
        // Waits between 2 and about 32 milliseconds, so that the kills fall at different points of
        // a save.
        usleep(static_cast<useconds_t>(2000 + rng() % 30000));
        // SIGKILL cannot be caught, so the child gets no chance to tidy up. Waiting for it makes
        // sure that it no longer writes when the file is read.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The bytes are parsed directly because load_data would also deal with the temporary
        // copies left by the kill and could replace the file under test.
        const Result<ParsedData> parsed = parse_data_file(f.readAll());
        ASSERT_TRUE(parsed.ok()) << parsed.error();
        // The count is not compared, as nobody knows which save the child had reached; the map is
        // the same in each of them.
        EXPECT_EQ(parsed->snippets, big);
    }
}
#endif

// These files are readable, but a save would lose something they hold. Loading therefore gives one
// warning for each loss and keeps the original bytes in a copy named ".original-", apart from the
// ".unreadable-" ones.
TEST_F(DataFileTest, NamesWhatTheNextSaveDropsAndKeepsTheFileAsItWas) {
    struct Case {
        const char* name;
        QByteArray bytes;
        CategoryMap map;
        QStringList warnings;
    };
    const QString dup_shortcut = QStringLiteral(
        "The shortcut \"a\" in the category \"G\" is given more than once; only its last text is kept.");
    // A repeated category is replaced whole: of G with "a" and later G with "b", only "b" remains.
    // A repeated shortcut is expected in its first place with its last text. In the last row the
    // object takes 23 bytes, so the first NUL is byte 24, counted from one.
    const Case cases[] = {
        {"unknown members",
         R"({"x": [1], "snippets": {"A": {}}, "y": null})",
         map_of({{"A", {}}}),
         {QStringLiteral("The member \"x\" is not one Brevix keeps; it is dropped."),
          QStringLiteral("The member \"y\" is not one Brevix keeps; it is dropped.")}},
        {"snippets given twice",
         R"({"snippets": {"A": {}}, "snippets": {"B": {}}})",
         map_of({{"B", {}}}),
         {QStringLiteral("The member \"snippets\" is given more than once; only its last value is kept.")}},
        {"category given twice",
         R"({"snippets": {"G": {"a": "1"}, "H": {}, "G": {"b": "2"}}})",
         map_of({{"G", {{"b", "2"}}}, {"H", {}}}),
         {QStringLiteral("The category \"G\" is given more than once; only its last copy is kept, with its "
                         "shortcuts.")}},
        {"shortcut given twice",
         R"({"snippets": {"G": {"a": "1", "b": "", "a": "2"}}})",
         map_of({{"G", {{"a", "2"}, {"b", ""}}}}),
         {dup_shortcut}},
        {"flat map shortcut given twice",
         R"({"a": "1", "a": "2"})",
         map_of({{"General", {{"a", "2"}}}}),
         {QStringLiteral("The shortcut \"a\" is given more than once; only its last text is kept.")}},
        {"NULs after the object",
         QByteArray("{\"snippets\": {\"G\": {}}}") + QByteArray(4096, '\0'),
         map_of({{"G", {}}}),
         {QStringLiteral("The file holds 4096 bytes after its data, from a NUL byte at byte 24 on; they are "
                         "dropped.")}},
    };
    const QDateTime now(QDate(2026, 12, 18), QTime(10, 45, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows use the same time and so the same copy name, hence a folder for each of them.
        QTemporaryDir case_dir;
        const QString file = case_dir.filePath(QStringLiteral(".brevix_data.json"));
        write_all(file, c.bytes);
        const LoadedData loaded = load_data(file, now);
        EXPECT_FALSE(loaded.unreadable);
        EXPECT_EQ(loaded.snippets, c.map);
        EXPECT_EQ(loaded.warnings, c.warnings);
        EXPECT_EQ(loaded.original_copy, file + QStringLiteral(".original-20261218-104500"));
        EXPECT_EQ(read_all(loaded.original_copy), c.bytes);
        // The copy holds the user's texts just as the data file does, so it must be closed to the
        // group and to others as well.
        EXPECT_FALSE(QFile::permissions(loaded.original_copy) & kOthersOrGroup);
        const QString text = load_warning_text(loaded, file);
        EXPECT_TRUE(text.contains(c.warnings.front())) << text.toStdString();
        EXPECT_TRUE(text.contains(loaded.original_copy)) << text.toStdString();
    }
    // A clean file has nothing to say and keeps no copy.
    write_all(path(), R"({"snippets": {"G": {"a": "1"}}, "expansions": 2})");
    const LoadedData clean = load_data(path(), now);
    EXPECT_TRUE(clean.warnings.isEmpty());
    EXPECT_TRUE(clean.original_copy.isEmpty());
    EXPECT_TRUE(load_warning_text(clean, path()).isEmpty());
}

// LoadedData keeps all 25 warnings and only the text for the user is cut: it names m0 to m9 and
// sums up the other 15.
TEST_F(DataFileTest, ManyWarningsAreListedInShort) {
    QByteArray bytes = "{\"snippets\": {}";
    for (int i = 0; i < 25; ++i) bytes += ", \"m" + QByteArray::number(i) + "\": 0";
    write_all(path(), bytes + "}");
    const LoadedData loaded = load_data(path());
    ASSERT_EQ(loaded.warnings.size(), 25);
    const QString text = load_warning_text(loaded, path());
    // The quotes belong to the search: without them "m1" would also be found in "m10" and the
    // like.
    EXPECT_TRUE(text.contains(QStringLiteral("\"m9\""))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("\"m10\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("and 15 more"))) << text.toStdString();
}

// What an interrupted save leaves beside the file: QSaveFile's finished temporary copy
// "<name>.XXXXXX", linked but not yet renamed, or a partial one where it writes the copy in place.
TEST_F(DataFileTest, LeftoversOfAnInterruptedSaveAreFinishedOrRemoved) {
    // An empty optional means that there is no data file at all, which is not the same as a file
    // with zero bytes.
    struct Case {
        const char* name;
        std::optional<QByteArray> main;
        QByteArray stray;
        int stray_age_seconds;  // relative to the data file; positive is older
        ExpansionCount loaded_count;
        bool stray_remains;
    };
    // The two files differ in their count only, so the loaded count tells which one was taken: 1
    // for the data file, 2 for the leftover.
    const QByteArray old_file = R"({"snippets": {}, "expansions": 1})";
    const QByteArray new_file = R"({"snippets": {}, "expansions": 2})";
    const QByteArray partial = R"({"snippets": {"G": {"a": )";
    // A leftover is taken over only if it is whole and either newer than the data file or the only
    // one there. Otherwise it is removed, except beside an unreadable data file: there the
    // leftover may be the last good data, so it stays although it is older.
    const Case cases[] = {
        {"newer and whole: the save is finished", old_file, new_file, -5, 2, false},
        {"no data file yet: the first save is finished", std::nullopt, new_file, 0, 2, false},
        {"partial: removed", old_file, partial, -5, 1, false},
        {"older than the file: removed", old_file, new_file, 5, 1, false},
        {"the file is unreadable: nothing is removed", QByteArray("garbage"), new_file, 5, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir case_dir;
        const QString file = case_dir.filePath(QStringLiteral(".brevix_data.json"));
        const QString stray = file + QStringLiteral(".Ab3dE9");
        // Has seven characters after the dot instead of six. It is written just now and so is
        // newer than the data file, yet it must be neither taken over nor removed.
        const QString unrelated = file + QStringLiteral(".Ab3dE9x");
        // Lies 100 seconds back, so that a leftover five seconds newer still has a time in the
        // past.
        const QDateTime base = QDateTime::currentDateTime().addSecs(-100);
        if (c.main) {
            write_all(file, *c.main);
            QFile main_file(file);
            ASSERT_TRUE(main_file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(main_file.setFileTime(base, QFileDevice::FileModificationTime));
        }
        write_all(stray, c.stray);
        write_all(unrelated, c.stray);
        {
            QFile stray_file(stray);
            ASSERT_TRUE(stray_file.open(QIODevice::ReadWrite));
            // The sign turns age into time: an age of -5 gives base + 5 seconds, a leftover newer
            // than the data file.
            ASSERT_TRUE(stray_file.setFileTime(base.addSecs(-c.stray_age_seconds),
                                               QFileDevice::FileModificationTime));
        }
        const LoadedData loaded = load_data(file);
        EXPECT_EQ(loaded.expansions, c.loaded_count);
        EXPECT_EQ(QFile::exists(stray), c.stray_remains);
        EXPECT_TRUE(QFile::exists(unrelated)) << "only the exact temporary name is Brevix's";
    }
}

#ifndef _WIN32
// Opening a pipe without a writer normally blocks, and reading /dev/zero never ends, so a reader
// that did not check the kind of file first would hang this test instead of failing it.
TEST_F(DataFileTest, OnlyRegularFilesOfASaneSizeAreRead) {
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString big = dir.filePath(QStringLiteral("big"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(kLargestReadableFile + 1));  // sparse: no disk used
    }
    struct Case {
        const char* name;
        QString path;
        QString error;
    };
    const Case cases[] = {
        {"a named pipe without a writer", fifo, fifo + QStringLiteral(" is a named pipe")},
        {"a device that never ends", QStringLiteral("/dev/zero"), QStringLiteral("/dev/zero is a device")},
        {"a folder", dir.path(), dir.path() + QStringLiteral(" is a folder")},
        {"larger than the limit", big, big + QStringLiteral(" is larger than 64 MB")},
        {"missing", dir.filePath(QStringLiteral("none")), QStringLiteral("Cannot read ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileBytes read = read_regular_file(c.path);
        EXPECT_FALSE(read.ok());
        // Only the start of the message is compared, because the system's own reason may follow
        // it, as for the missing file.
        EXPECT_TRUE(QString::fromStdString(read.error()).startsWith(c.error)) << read.error();
    }
    // The data file in such a place is unreadable: nothing blocks, nothing is copied.
    for (const QString& target : {fifo, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(target.toStdString());
        // QFile::link does not replace an existing name, so the link of the round before has to go
        // first. This removes the link and not its target; in the first round there is nothing to
        // remove.
        QFile::remove(path());
        ASSERT_TRUE(QFile::link(target, path()));
        const LoadedData loaded = load_data(path());
        EXPECT_TRUE(loaded.unreadable);
        EXPECT_TRUE(loaded.unreadable_copy.isEmpty());
        EXPECT_EQ(loaded.snippets, default_category_map());
    }
    // The link to /dev/zero must go first, or the bytes would be written through it into the
    // device.
    QFile::remove(path());
    write_all(path(), "0123456789");
    // The limit itself is still allowed: ten bytes pass with a limit of 10 and fail with 9.
    EXPECT_TRUE(read_regular_file(path(), 10).ok());
    EXPECT_FALSE(read_regular_file(path(), 9).ok());
}

// A file checked while small and grown before it is read (by another program still writing it, say)
// is read no further than the limit.
TEST_F(DataFileTest, ReadingStopsAtTheLimitWhenTheFileGrewAfterItsSizeWasChecked) {
    constexpr qint64 kLimit = 1024 * 1024;
    const QString too_large = QStringLiteral("too large");
    struct Case {
        const char* name;
        qint64 grown_by;
        bool ok;
    };
    // The file starts with 1000 bytes and the limit is 1048576. Growing by 1047576 reaches exactly
    // the limit and is read; one byte more makes 1048577 and fails.
    const Case cases[] = {
        {"to the limit", kLimit - 1000, true},
        {"one byte past the limit", kLimit - 999, false},
        {"to many times the limit", 8 * kLimit, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_all(path(), QByteArray(1000, 'a'));
        // The file is opened and its size taken before it grows, so the size handed to read_to_end
        // is out of date on purpose.
        const int fd = ::open(QFile::encodeName(path()).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat info {};
        ASSERT_EQ(::fstat(fd, &info), 0);
        ASSERT_EQ(info.st_size, 1000);
        // A failed ASSERT in here leaves only this lambda and not the test; the size check further
        // down would then catch the missing growth in the row that expects success.
        std::thread writer([this, &c] {
            QFile f(path());
            ASSERT_TRUE(f.open(QIODevice::Append));
            // Writes pieces of 65536 bytes, the last one shorter if need be: std::min keeps it to
            // what is left, so the growth is exact to the byte.
            for (qint64 left = c.grown_by; left > 0; left -= 65536)
                f.write(QByteArray(std::min<qint64>(left, 65536), 'b'));
        });
        // Joined before the read, so the whole growth is there and the result does not depend on
        // timing.
        writer.join();
        const FileBytes read = read_to_end(fd, info.st_size, kLimit, path(), too_large);
        ::close(fd);
        EXPECT_EQ(read.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(read->size(), 1000 + c.grown_by) << "the growth is read too";
        } else {
            EXPECT_EQ(read.error(), too_large.toStdString());
        }
    }
}

#endif

// A cancel is not an error: the call succeeds with false, and true means that the file was
// replaced. Callers have to look at both.
TEST_F(DataFileTest, AWriteCancelledBeforeTheFileIsReplacedLeavesItAsItWas) {
    const QByteArray before = "{\"snippets\": {}, \"expansions\": 3}";
    struct Case {
        const char* name;
        QByteArray bytes;
        bool cancel;
    };
    const Case cases[] = {
        // Nothing to write: only the last look before the rename can see the cancel.
        {"empty, cancelled", QByteArray(), true},
        {"large, cancelled", QByteArray(20 * 1024 * 1024, 'x'), true},
        {"large, not cancelled", QByteArray(20 * 1024 * 1024, 'y'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_all(path(), before);
        // Set before the call and not changed during it, so the cancelled rows do not depend on
        // timing.
        const std::atomic<bool> cancel = c.cancel;
        const Result<bool> replaced = write_file_atomically(path(), c.bytes, cancel);
        ASSERT_TRUE(replaced.ok()) << replaced.error();
        EXPECT_EQ(*replaced, !c.cancel);
        EXPECT_EQ(read_all(path()), c.cancel ? before : c.bytes);
        // Hidden files are listed too, since a temporary copy named after the data file would
        // start with a dot.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{".brevix_data.json"})
            << "no temporary copy is left";
    }
}

// The count is unsigned, so a plain increment at the largest value would wrap to 0 and lose the
// user's total.
TEST(CountedOnceMore, StaysAtTheLargestCount) {
    constexpr ExpansionCount kMax = std::numeric_limits<ExpansionCount>::max();
    EXPECT_EQ(counted_once_more(0), 1u);
    EXPECT_EQ(counted_once_more(kMax - 1), kMax);
    EXPECT_EQ(counted_once_more(kMax), kMax);
}

#ifndef _WIN32
// Puts HOME back after the test, because the environment belongs to the whole process and later
// tests would see the change.
class HomeTest : public ::testing::Test {
protected:
    void TearDown() override {
        // With no saved value there is nothing to restore: the test below ends with HOME unset,
        // which is how it was then.
        if (saved_) qputenv("HOME", *saved_);
    }
    // Runs when the fixture is built, before the test body changes HOME. The optional keeps an
    // unset variable apart from one set to an empty text.
    std::optional<QByteArray> saved_ =
        qEnvironmentVariableIsSet("HOME") ? std::optional(qgetenv("HOME")) : std::nullopt;
};

TEST_F(HomeTest, ComesFromTheAccountWhenHomeIsUnsetOrEmpty) {
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    // The path is copied out at once, as getpwuid returns storage that a later call may overwrite.
    // It is cleaned so that a trailing slash in the account entry makes no difference.
    const QString account_home = QDir::cleanPath(QString::fromLocal8Bit(entry->pw_dir));
    qputenv("HOME", "/somewhere/else");
    EXPECT_EQ(user_home_directory(), QStringLiteral("/somewhere/else"));
    // An empty HOME must count as unset; taken literally it would turn paths below the home folder
    // into paths from the root or the current folder.
    qputenv("HOME", "");
    EXPECT_EQ(user_home_directory(), account_home);
    qunsetenv("HOME");
    EXPECT_EQ(user_home_directory(), account_home);
}

TEST(PrivateFiles, WhateverTheUmaskEverythingCreatedIsTheUsersAlone) {
    // In a child, so the test process keeps its own umask.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With a umask of 0 new folders would be open to everyone, so the private modes checked
        // below can come only from make_created_files_private. It has to run before anything is
        // created.
        umask(0);
        make_created_files_private();
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("made/by/mkpath"));
        QFile file(dir.filePath(QStringLiteral("plain")));
        const bool made = QDir().mkpath(folder) && file.open(QIODevice::WriteOnly);
        file.close();
        // Qt's own settings, as the file dialogs write them, into a config folder not there yet.
        const QString config = dir.filePath(QStringLiteral("config"));
        // Set before the QSettings object is built, so that the settings go into the temporary
        // folder and not into the user's own.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        {
            // The inner block matters: the destructor writes the settings to disk, so the file
            // exists by the time its mode is checked.
            QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
            settings.setValue(QStringLiteral("lastVisited"), QStringLiteral("/somewhere"));
        }
        // A path that cannot be examined counts as not private, so a file that was never created
        // fails the test too.
        const auto is_private = [](const QString& path) {
            struct stat info {};
            return stat(QFile::encodeName(path).constData(), &info) == 0 && (info.st_mode & 077) == 0;
        };
        // A failed EXPECT in the child would not reach the parent, so everything is folded into
        // one exit code. _exit skips the exit handlers and buffers inherited from the test
        // process.
        _exit(made && is_private(folder) && is_private(file.fileName()) && is_private(config) &&
                      is_private(config + QStringLiteral("/QtProject.conf"))
                  ? 0
                  : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The exit code means something only if the child ended by itself, so a child killed by a
    // signal fails here as well.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

#endif

}  // namespace
}  // namespace brevix
