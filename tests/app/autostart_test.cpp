/*
 * Switches the desktop's autostart entry on and off in a temporary configuration folder and checks
 * the file.
 */
#include "app/autostart.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace brevix {
namespace {

// The entry the README once told users to write by hand: hidden in the tray, expansion on.
TEST(Autostart, WritesAndRemovesTheDesktopsAutostartEntry) {
    QTemporaryDir config;
    // Keeps the test away from the user's real autostart folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const auto autostart = make_autostart(QStringLiteral("/opt/my \"apps\"/brevix"));
    EXPECT_FALSE(autostart->enabled());
    ASSERT_TRUE(autostart->set_enabled(true).ok());
    EXPECT_TRUE(autostart->enabled());
    QFile entry(config.filePath(QStringLiteral("autostart/org.brevix.Brevix.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    // Quotes inside the path are escaped with backslashes within the quoted argument. The newlines
    // at both ends make the match cover the whole line.
    EXPECT_TRUE(text.contains("\nExec=\"/opt/my \\\"apps\\\"/brevix\" --hidden --enable\n"))
        << text.constData();
    EXPECT_TRUE(text.contains("\nStartupNotify=false\n"));
    ASSERT_TRUE(autostart->set_enabled(false).ok());
    EXPECT_FALSE(autostart->enabled());
    EXPECT_FALSE(entry.exists());
    qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace brevix
