#pragma once
#include <QString>
#include <QStringList>
#include <string_view>
#include <vector>

#include "store/json_layout.h"

namespace brevix {

// The JSON reader stops at a NUL byte as if the text ended there, so whatever follows one would be
// ignored without a word. The length of the text before the first NUL.
qsizetype json_text_length(QByteArrayView bytes);

// Keys an object gives more than once, each once, in the order of their first appearance. The readers
// keep the first place and the last value of such a key, so the earlier values are lost.
std::vector<std::string_view> duplicate_keys(const Json& object);

// A name in quotes for a message, shortened when long.
QString quoted_name(const QString& name);

}  // namespace brevix
