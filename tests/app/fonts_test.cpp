/*
 * Checks how the fonts are found and registered. load_custom_fonts() runs over a temporary folder
 * with a scripted registrar, and the lines it prints and the calls it makes are both compared, in
 * order. base_dir_for() is then tried on a small tree of folders, and last the real registrar
 * loads the shipped files and meets one that is not a font.
 */
#include "app/fonts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <sstream>

#include "qt_print.h"

namespace brevix {
namespace {

// Answers each registration from a script; an answer of -1 throws, as a system without private
// registration does.
class ScriptedRegistrar final : public FontRegistrar {
public:
    // Used up from the front, one for each registration; once it is empty the answer is 1. With
    // {0, 1} the first file fails and the second is registered.
    std::vector<int> answers;
    bool announce_throws = false;
    std::vector<std::string> calls;

    int add_private_font(const std::string& path) override {
        // Noted before the script can throw, so a call that fails is still in the list: {-1}
        // leaves "add {T}" there.
        calls.push_back("add " + path);
        const int answer = answers.empty() ? 1 : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        if (answer < 0) throw std::runtime_error("no private fonts here");
        return answer;
    }
    void announce_font_change() override {
        calls.push_back("announce");
        if (announce_throws) throw std::runtime_error("no broadcast here");
    }
};

// Makes an empty file, which is enough where only its presence counts. It returns void because
// ASSERT_TRUE needs that, and a failure leaves this function only, not the calling test.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(LoadCustomFonts, ReportsEachFileAndAnnouncesUnlessSomethingThrows) {
    struct Case {
        const char* name;
        bool teko, outfit;
        // One answer for each file that exists, not for each font: a missing file is reported
        // without asking the registrar, so "only the second present" has the single answer 2.
        std::vector<int> answers;
        bool announce_throws;
        // With {T} and {O} for the two full paths.
        std::string lines;
        std::vector<std::string> calls;
    };
    // An answer of 0 and a throw end differently. After 0 the next file is still tried and the
    // change announced; after a throw neither happens, and the message becomes the last line. An
    // answer above 1 is reported as OK, just like 1.
    const Case cases[] = {
        {"both present",
         true,
         true,
         {1, 1},
         false,
         "Font Teko-Light.ttf: OK at {T}\nFont Outfit-ExtraLight.ttf: OK at {O}\n",
         {"add {T}", "add {O}", "announce"}},
        {"only the second present",
         false,
         true,
         {2},
         false,
         "Font not found: {T}\nFont Outfit-ExtraLight.ttf: OK at {O}\n",
         {"add {O}", "announce"}},
        {"only the first present",
         true,
         false,
         {1},
         false,
         "Font Teko-Light.ttf: OK at {T}\nFont not found: {O}\n",
         {"add {T}", "announce"}},
        {"none present", false, false, {}, false, "Font not found: {T}\nFont not found: {O}\n", {"announce"}},
        {"a registration that fails",
         true,
         true,
         {0, 1},
         false,
         "Font Teko-Light.ttf: FAILED at {T}\nFont Outfit-ExtraLight.ttf: OK at {O}\n",
         {"add {T}", "add {O}", "announce"}},
        {"a registrar that throws at the first existing file",
         false,
         true,
         {-1},
         false,
         "Font not found: {T}\nFont load error: no private fonts here\n",
         {"add {O}"}},
        {"a registrar that throws stops the sequence",
         true,
         true,
         {-1},
         false,
         "Font load error: no private fonts here\n",
         {"add {T}"}},
        {"none present and the broadcast throws",
         false,
         false,
         {},
         true,
         "Font not found: {T}\nFont not found: {O}\nFont load error: no broadcast here\n",
         {"announce"}},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        // Native separators, because the printed lines and the registrar's calls are expected to
        // carry the path in that form.
        const std::string teko = QDir::toNativeSeparators(dir.filePath("Teko-Light.ttf")).toStdString();
        const std::string outfit =
            QDir::toNativeSeparators(dir.filePath("Outfit-ExtraLight.ttf")).toStdString();
        // Puts the real paths in place of the marks, working on its own copy of the text. The
        // search starts again from the beginning after each replacement, so it ends only if a path
        // does not contain its mark; the 3 is the length of "{T}".
        const auto fill = [&](std::string text) {
            for (const auto& [mark, path] : {std::pair{"{T}", teko}, std::pair{"{O}", outfit}}) {
                for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
                    text.replace(at, 3, path);
            }
            return text;
        };
        if (c.teko) touch(dir.filePath("Teko-Light.ttf"));
        if (c.outfit) touch(dir.filePath("Outfit-ExtraLight.ttf"));
        // A new registrar for each case, so no answers or calls carry over.
        ScriptedRegistrar registrar;
        registrar.answers = c.answers;
        registrar.announce_throws = c.announce_throws;
        std::ostringstream out;

        load_custom_fonts(dir.path(), registrar, out);

        EXPECT_EQ(out.str(), fill(c.lines)) << c.name;
        std::vector<std::string> calls;
        for (const auto& call : c.calls) calls.push_back(fill(call));
        EXPECT_EQ(registrar.calls, calls) << c.name;
    }
}

TEST(BaseDir, IsTheProgramsFolderOrTheInstalledFontFolderRelativeToIt) {
    QTemporaryDir root;
    // mkpath also makes the parent folders. The folders have to exist before touch(), which
    // creates files only.
    for (const char* dir : {"build", "usr/bin", "usr/share/brevix/fonts", "opt/brevix/libexec",
                            "opt/brevix/data/fonts", "empty/bin", "both/bin", "both/share/brevix/fonts"})
        QDir(root.path()).mkpath(dir);
    touch(root.filePath("build/Teko-Light.ttf"));
    touch(root.filePath("usr/share/brevix/fonts/Outfit-ExtraLight.ttf"));
    touch(root.filePath("opt/brevix/data/fonts/Teko-Light.ttf"));
    touch(root.filePath("both/bin/Teko-Light.ttf"));
    touch(root.filePath("both/share/brevix/fonts/Teko-Light.ttf"));

    struct Case {
        const char* program_dir;
        const char* installed_font_dir;
        const char* base_dir;
    };
    // "usr/bin" with "../share/brevix/fonts" leads to "usr/share/brevix/fonts", where one of the
    // two fonts is enough. Where that folder does not exist, the program's own folder is the
    // answer, even with no font in it. In "both" each place has a font and the program's folder
    // wins.
    const Case cases[] = {
        {"build", "../share/brevix/fonts", "build"},
        {"usr/bin", "../share/brevix/fonts", "usr/share/brevix/fonts"},
        {"opt/brevix/libexec", "../data/fonts", "opt/brevix/data/fonts"},
        {"opt/brevix/libexec", "../share/brevix/fonts", "opt/brevix/libexec"},
        {"empty/bin", "../share/brevix/fonts", "empty/bin"},
        {"both/bin", "../share/brevix/fonts", "both/bin"},
    };
    for (const auto& c : cases) {
        // This compares text, so the result must come back with its ".." already resolved.
        EXPECT_EQ(base_dir_for(root.filePath(c.program_dir), QString::fromLatin1(c.installed_font_dir)),
                  root.filePath(c.base_dir))
            << c.program_dir << " with " << c.installed_font_dir;
    }
}

TEST(QtFontRegistrar, RegistersTheShippedFilesUnderTheFamiliesTheWindowAsksFor) {
    const auto registrar = make_font_registrar();
    std::ostringstream out;
    // BREVIX_FONT_DIR must be a string literal set by the build, since it is also joined to other
    // literals below.
    load_custom_fonts(QStringLiteral(BREVIX_FONT_DIR), *registrar, out);

    EXPECT_EQ(out.str(), "Font Teko-Light.ttf: OK at " BREVIX_FONT_DIR
                         "/Teko-Light.ttf\n"
                         "Font Outfit-ExtraLight.ttf: OK at " BREVIX_FONT_DIR "/Outfit-ExtraLight.ttf\n");
    // The family names are not the file names: "Teko-Light.ttf" registers as "Teko Light". Fonts
    // are looked up by family, so an OK line alone would not show that they can be used.
    EXPECT_TRUE(QFontDatabase::hasFamily(QStringLiteral("Teko Light")));
    EXPECT_TRUE(QFontDatabase::hasFamily(QStringLiteral("Outfit ExtraLight")));

    QTemporaryDir dir;
    QFile bad(dir.filePath("Teko-Light.ttf"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a font");
    // Closing writes out the buffered bytes before the registrar opens the file by its path.
    bad.close();
    // A file that is no font gives 0, which load_custom_fonts() reports as FAILED, and not an
    // exception, which would end the loading.
    EXPECT_EQ(registrar->add_private_font(bad.fileName().toStdString()), 0);
}

}  // namespace
}  // namespace brevix
