#include <gtest/gtest.h>
// File modes and processes: the tests that use them run where they mean something.
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>

#include "map_fixtures.h"
#include "qt_print.h"
#include "store/data_file.h"
#include "store/json_layout.h"

namespace brevix {
namespace {

using testing::map_of;

using testing::read_all;

using testing::write_all;

class DataFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral(".brevix_data.json")); }
    QStringList copies() const {
        return QDir(dir.path())
            .entryList({QStringLiteral(".brevix_data.json.unreadable-*")}, QDir::Hidden | QDir::Files);
    }
};

TEST_F(DataFileTest, LoadsEachKindOfFile) {
    struct Case {
        const char* name;
        QByteArray bytes;
        CategoryMap map;
        ExpansionCount count;
        bool unreadable;
    };
    const CategoryMap general = default_category_map();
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

TEST_F(DataFileTest, MissingFileGivesTheDefaultAndCreatesNothing) {
    const LoadedData loaded = load_data(path());
    EXPECT_EQ(loaded.snippets, default_category_map());
    EXPECT_EQ(loaded.expansions, 0u);
    EXPECT_FALSE(loaded.unreadable);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(DataFileTest, UnreadableFileIsCopiedAsideByteForByte) {
    const QByteArray broken = R"({"snippets": {"General": {"addr": "12 Main St")";
    write_all(path(), broken);
    const LoadedData loaded = load_data(path(), QDateTime(QDate(2026, 12, 18), QTime(10, 45, 0)));
    ASSERT_TRUE(loaded.unreadable);
    EXPECT_EQ(loaded.unreadable_copy, path() + QStringLiteral(".unreadable-20261218-104500"));
    EXPECT_EQ(read_all(loaded.unreadable_copy), broken);
    EXPECT_FALSE(loaded.unreadable_reason.isEmpty());

    // A second failed start the same second keeps the first copy and makes another.
    const LoadedData again = load_data(path(), QDateTime(QDate(2026, 12, 18), QTime(10, 45, 0)));
    EXPECT_EQ(again.unreadable_copy, path() + QStringLiteral(".unreadable-20261218-104500-2"));
    EXPECT_EQ(copies().size(), 2);

    // The next save replaces the file, the copy stays.
    save_data(loaded.snippets, 0, path());
    EXPECT_EQ(read_all(loaded.unreadable_copy), broken);
}

TEST_F(DataFileTest, ReadableFilesAndEmptyFilesMakeNoCopy) {
    for (const QByteArray& bytes : {QByteArray(), QByteArray("  \n"), QByteArray("{}")}) {
        write_all(path(), bytes);
        EXPECT_FALSE(load_data(path()).unreadable);
    }
    EXPECT_TRUE(copies().isEmpty());
}

TEST_F(DataFileTest, FileThatCannotBeOpenedCountsAsUnreadable) {
    // A folder in the file's place cannot be read, even by root.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".brevix_data.json")));
    const LoadedData loaded = load_data(path());
    EXPECT_TRUE(loaded.unreadable);
    EXPECT_TRUE(loaded.unreadable_copy.isEmpty());
    EXPECT_EQ(loaded.snippets, default_category_map());
}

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

TEST_F(DataFileTest, RandomMapsRoundTripThroughAnAsciiFile) {
    std::mt19937 rng(20261218);
    const std::vector<char32_t> alphabet = {U'a',      U'Z',          U' ',          U'"',      U'\\',
                                            U'/',      U'\n',         U'\r',         U'\t',     U'\x01',
                                            U'\x1f',   U'\x7f',       U'\u00e9',     U'\u00ef', U'\u2014',
                                            U'\u20ac', U'\U0001F600', U'\U00010348', U'\uFFFD'};
    auto random_text = [&](std::size_t max_len) {
        std::u32string s(rng() % max_len, U'a');
        for (auto& ch : s) ch = alphabet[rng() % alphabet.size()];
        return QString::fromStdU32String(s);
    };
    for (int round = 0; round < 20; ++round) {
        CategoryMap map;
        const int categories = static_cast<int>(rng() % 5);
        for (int c = 0; c < categories; ++c) {
            Category& cat = map[random_text(12) + QString::number(c)];
            const int shortcuts = static_cast<int>(rng() % 8);
            for (int s = 0; s < shortcuts; ++s)
                cat.insert_or_assign(random_text(10) + QString::number(s), random_text(40));
        }
        const ExpansionCount count = rng();
        // The direct writer and the JSON library's own layout agree byte for byte.
        Json reference = Json::object();
        reference["snippets"] = category_map_to_json(map);
        reference["expansions"] = count;
        EXPECT_EQ(data_file_bytes(map, count).toStdString(), layout_json(reference));
        save_data(map, count, path());
        const QByteArray bytes = read_all(path());
        for (const char ch : bytes) ASSERT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f)) << int(ch);
        EXPECT_FALSE(bytes.endsWith('\n'));
        const LoadedData loaded = load_data(path());
        EXPECT_EQ(loaded.snippets, map);
        EXPECT_EQ(loaded.expansions, count);
    }
}

TEST_F(DataFileTest, KeepsOrderAfterReplaceDeleteAndReadd) {
    CategoryMap map = map_of({{"General", {{"a", "1"}, {"b", "2"}, {"c", "3"}}}, {"Work", {}}});
    map.find(QStringLiteral("General"))->insert_or_assign(QStringLiteral("a"), QStringLiteral("one"));
    map.find(QStringLiteral("General"))->erase(QStringLiteral("b"));
    map.find(QStringLiteral("General"))->insert_or_assign(QStringLiteral("b"), QStringLiteral("two"));
    save_data(map, 0, path());
    EXPECT_EQ(
        read_all(path()),
        QByteArray("{\n  \"snippets\": {\n    \"General\": {\n      \"a\": \"one\",\n      \"c\": \"3\",\n"
                   "      \"b\": \"two\"\n    },\n    \"Work\": {}\n  },\n  \"expansions\": 0\n}"));
    EXPECT_EQ(load_data(path()).snippets, map);
}

#ifndef _WIN32
TEST_F(DataFileTest, SaveLeavesTheFileReadableByItsOwnerOnly) {
    write_all(path(), "{}");
    ASSERT_EQ(chmod(QFile::encodeName(path()).constData(), 0644), 0);
    save_data(default_category_map(), 1, path());
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DataFileTest, ReadOnlyFileIsNotReplaced) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write every file";
    write_all(path(), "{}");
    ASSERT_EQ(chmod(QFile::encodeName(path()).constData(), 0444), 0);
    EXPECT_THROW(save_data(default_category_map(), 1, path()), SaveError);
    EXPECT_EQ(read_all(path()), QByteArray("{}"));
}
#endif

TEST_F(DataFileTest, FailedSaveThrowsAndKeepsThePreviousFile) {
    save_data(default_category_map(), 5, path());
    const QByteArray before = read_all(path());
    const QString blocked = dir.filePath(QStringLiteral("no-such-folder/.brevix_data.json"));
    EXPECT_THROW(save_data(default_category_map(), 6, blocked), SaveError);
    EXPECT_EQ(read_all(path()), before);
}

#ifndef _WIN32
// A save killed at any moment leaves a complete old or new file, never an empty or partial one.
TEST_F(DataFileTest, InterruptedSavesNeverLeaveAPartialFile) {
    CategoryMap big;
    for (int i = 0; i < 20000; ++i)
        big[QStringLiteral("General")].insert_or_assign(QString::number(i), QStringLiteral("text %1").arg(i));
    save_data(big, 0, path());
    std::mt19937 rng(7);
    for (int round = 0; round < 25; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (ExpansionCount n = 1;; ++n) save_data(big, n, path());
        }
        usleep(static_cast<useconds_t>(2000 + rng() % 30000));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const ParsedData parsed = parse_data_file(f.readAll());
        ASSERT_TRUE(parsed.ok) << parsed.error.toStdString();
        EXPECT_EQ(parsed.snippets, big);
    }
}
#endif

}  // namespace
}  // namespace brevix
