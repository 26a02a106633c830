#include <gtest/gtest.h>

#include <QString>
#include <optional>

#include "launched_program.h"
#include "store/data_file.h"

namespace brevix::e2e {
namespace {

// The text the data file holds for `shortcut` in "General", if any.
std::optional<QString> saved_text(const QString& data_file, const QString& shortcut) {
    const CategoryMap map = load_data(data_file).snippets;
    const Category* general = map.find(QStringLiteral("General"));
    const QString* text = general ? general->find(shortcut) : nullptr;
    if (!text) return std::nullopt;
    return *text;
}

// The real program used with the keyboard alone: Ctrl+F, the list, Delete and its question, Tab
// into the form and Ctrl+Enter.
TEST(KeyboardEndToEnd, AShortcutIsFoundDeletedAndAddedWithoutTheMouse) {
    if (const std::string missing = missing_session_tools(); !missing.empty()) GTEST_SKIP() << missing;
    std::string error;
    auto session = XvfbSession::start(error);
    ASSERT_NE(session, nullptr) << error;

    auto program = LaunchedProgram::start(
        *session, BREVIX_PROGRAM,
        R"json({"snippets": {"General": {"addr": "Main St", "sig": "Ann"}}, "expansions": 0})json", error);
    ASSERT_NE(program, nullptr) << error;
    const QString data_file = QString::fromStdString(program->data_file());
    const std::string& window = program->window();
    ASSERT_TRUE(session->focus(window));

    // Search for "sig", step into the list, and delete its only row: the question is answered Yes.
    ASSERT_TRUE(session->key({"ctrl+f"}));
    ASSERT_TRUE(session->type("sig"));
    ASSERT_TRUE(session->key({"Tab"}));
    ASSERT_TRUE(session->key({"Delete"}));
    const std::string question = session->find_window("Delete Shortcut", 10s);
    ASSERT_FALSE(question.empty()) << "Delete on a row did not ask";
    ASSERT_TRUE(session->key({"Return"}));
    EXPECT_TRUE(wait_until([&] { return !saved_text(data_file, QStringLiteral("sig")); }, 10s))
        << "the shortcut was not deleted";
    EXPECT_EQ(saved_text(data_file, QStringLiteral("addr")), QStringLiteral("Main St"));

    // Escape empties the search; Tab goes from the list to the form; Ctrl+Enter adds.
    ASSERT_TRUE(session->focus(window));
    ASSERT_TRUE(session->key({"ctrl+f", "Escape", "Tab", "Tab"}));
    ASSERT_TRUE(session->type("tel"));
    ASSERT_TRUE(session->key({"Tab"}));
    ASSERT_TRUE(session->type("555 0100"));
    ASSERT_TRUE(session->key({"ctrl+Return"}));
    EXPECT_TRUE(wait_until([&] { return saved_text(data_file, QStringLiteral("tel")).has_value(); }, 10s))
        << "the shortcut typed into the form was not added";
    EXPECT_EQ(saved_text(data_file, QStringLiteral("tel")), QStringLiteral("555 0100"));
}

}  // namespace
}  // namespace brevix::e2e
