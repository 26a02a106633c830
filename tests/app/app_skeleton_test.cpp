#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <limits>

#include "app/brevix_app.h"
#include "qt_print.h"
#include "scripted_dialogs.h"

namespace brevix {
namespace {

class NullService final : public AbbreviationService {
public:
    bool start(std::string&) override { return true; }
    void register_abbreviation(std::u32string, Replacement, Report) override {}
    void remove_all() override {}
};

class AppSkeletonTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    testing::ScriptedDialogs* dialogs = nullptr;
    QString path() const { return dir.filePath(QStringLiteral(".brevix_data.json")); }

    std::unique_ptr<BrevixApp> make_app() {
        BrevixAppDeps deps;
        deps.service = std::make_unique<NullService>();
        auto scripted = std::make_unique<testing::ScriptedDialogs>();
        dialogs = scripted.get();
        deps.dialogs = std::move(scripted);
        deps.data_file = path();
        return std::make_unique<BrevixApp>(std::move(deps));
    }
};

TEST_F(AppSkeletonTest, StartsWithItsWindowPropertiesAndFirstState) {
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"snippets": {"Work": {"sig": "Best"}}, "expansions": 42})");
    }
    auto app = make_app();
    EXPECT_EQ(app->windowTitle(), QStringLiteral("Brevix"));
    EXPECT_EQ(app->size(), QSize(680, 740));
    EXPECT_EQ(app->palette().color(QPalette::Window), QColor(QStringLiteral("#080808")));
    EXPECT_EQ(app->minimumSize(), QSize(0, 0));
    EXPECT_EQ(app->expansion_count, 42u);
    EXPECT_TRUE(app->snippets.contains(QStringLiteral("Work")));
    EXPECT_FALSE(app->active);
    EXPECT_TRUE(app->selected_key.isEmpty());
    EXPECT_TRUE(app->selected_category.isEmpty());
    // "General" stays current even when the loaded map has no such category.
    EXPECT_EQ(app->current_category, QStringLiteral("General"));
    EXPECT_EQ(app->tray_icon, nullptr);
    EXPECT_TRUE(app->search_var->text().isEmpty());
    EXPECT_EQ(app->use_count_lbl->text(), QStringLiteral("42 total expansions"));
    app->_warn_unreadable_data();
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(AppSkeletonTest, UnreadableDataFileIsReportedOnceWithWhereItsCopyIs) {
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{ not json");
    }
    auto app = make_app();
    EXPECT_EQ(app->snippets, default_category_map());
    app->_warn_unreadable_data();
    app->_warn_unreadable_data();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].kind, QStringLiteral("warning"));
    EXPECT_TRUE(dialogs->shown[0].text.contains(QStringLiteral("could not be read")));
    EXPECT_TRUE(dialogs->shown[0].text.contains(QStringLiteral("started with no shortcuts")));
    EXPECT_TRUE(dialogs->shown[0].text.contains(path() + QStringLiteral(".unreadable-")));
}

TEST_F(AppSkeletonTest, WhatTheNextSaveDropsIsReportedOnceWithWhereTheOriginalIs) {
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"snippets": {"General": {"a": "1", "a": "2"}}, "theme": "dark"})");
    }
    auto app = make_app();
    EXPECT_EQ(app->snippets.find(QStringLiteral("General"))->size(), 1u);
    app->_warn_unreadable_data();
    app->_warn_unreadable_data();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].kind, QStringLiteral("warning"));
    EXPECT_TRUE(dialogs->shown[0].text.contains(QStringLiteral("\"theme\"")))
        << dialogs->shown[0].text.toStdString();
    EXPECT_TRUE(dialogs->shown[0].text.contains(QStringLiteral("\"a\"")))
        << dialogs->shown[0].text.toStdString();
    EXPECT_TRUE(dialogs->shown[0].text.contains(path() + QStringLiteral(".original-")));
}

TEST_F(AppSkeletonTest, CountingStaysAtTheLargestCount) {
    auto app = make_app();
    app->expansion_count = std::numeric_limits<ExpansionCount>::max();
    app->_count_expansion();
    EXPECT_EQ(app->expansion_count, std::numeric_limits<ExpansionCount>::max());
}

TEST_F(AppSkeletonTest, StartingWritesNoDataFile) {
    auto app = make_app();
    EXPECT_FALSE(QFile::exists(path()));
}

TEST(CountLabel, PluralForEveryCount) {
    EXPECT_EQ(count_label_text(0), QStringLiteral("0 total expansions"));
    EXPECT_EQ(count_label_text(1), QStringLiteral("1 total expansions"));
    EXPECT_EQ(count_label_text(1234567), QStringLiteral("1234567 total expansions"));
}

}  // namespace
}  // namespace brevix
