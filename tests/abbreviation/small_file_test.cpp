/*
 * Checks read_small_file against real entries in a temporary folder: a readable file, a missing
 * one, a pipe, a folder and a file over the limit. The fixture makes the folder before the test
 * and deletes it afterwards.
 */
#include "abbreviation/small_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace brevix {
namespace {

class SmallFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's final name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/brevix-small-file-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    std::string folder_;
};

// The rules file is the user's to put anything at: a named pipe once hung the window for ever.
TEST_F(SmallFileTest, ReadsRegularFilesAndRefusesEverythingElseWithoutWaiting) {
    // The temporary stream closes at the end of the statement, so the content is on disk before it
    // is read.
    std::ofstream(path("rules")) << "xterm = type\n";
    // One byte over the limit of 2048 passed below.
    std::ofstream(path("large")) << std::string(2049, 'x');
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
    struct Case {
        std::string name;
        std::string error_part;  // empty: read
        std::optional<std::string> content;
    };
    // A missing file is no error: the read succeeds and holds no content.
    const Case cases[] = {
        {"rules", "", "xterm = type\n"},
        {"missing", "", std::nullopt},
        {"pipe", "is not a regular file", std::nullopt},
        {"folder", "is not a regular file", std::nullopt},
        {"large", "is larger than 2 KiB", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = read_small_file(path(c.name), 2048);
        if (c.error_part.empty()) {
            ASSERT_TRUE(read.ok()) << read.error();
            EXPECT_EQ(*read, c.content);
        } else {
            EXPECT_NE(read.error().find(c.error_part), std::string::npos) << read.error();
        }
    }
}

}  // namespace
}  // namespace brevix
