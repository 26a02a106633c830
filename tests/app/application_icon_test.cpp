#include "app/application_icon.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

namespace brevix {
namespace {

// Each size is drawn from the program's resources: clear outside the rounded tile, a white disc above
// a black letter.
TEST(ApplicationIcon, HasAPictureForEverySizeTheDesktopAsksFor) {
    const QIcon icon = application_icon();
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        ASSERT_EQ(image.size(), QSize(size, size)) << size;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size;
        const QRgb disc = image.pixel(size / 2, size * 14 / 64);
        EXPECT_GT(qRed(disc), 0xe0) << size;
        EXPECT_EQ(qAlpha(disc), 0xff) << size;
        const QRgb letter_stem = image.pixel(size * 26 / 64, size / 2);
        EXPECT_LT(qRed(letter_stem), 0x20) << size;
    }
    EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
}

}  // namespace
}  // namespace brevix
