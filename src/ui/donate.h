#pragma once
#include <QString>

namespace brevix {

// The donation page the Donate button opens in the default browser.
inline const QString DONATE_URL = QStringLiteral("https://ko-fi.com/brevix");

}  // namespace brevix
