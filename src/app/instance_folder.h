#pragma once
#include <QString>
#include <optional>

#include "base/result.h"

namespace brevix {

// The folder of Brevix's one-copy locks and sockets: the account's own (from the user database, not
// the environment, so that a changed HOME or XDG_RUNTIME_DIR cannot make a second copy look alone),
// created private when missing.
Result<QString> instance_folder();

// Checks that `folder` exists, is a folder (not a link to one) of this user's that nobody else can
// enter, creating it when missing; the folder's owner is never changed.
Result<> make_private_folder(const QString& folder);

}  // namespace brevix
