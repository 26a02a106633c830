#pragma once
#include <QObject>
#include <QString>

#include "abbreviation/service.h"
#include "base/result.h"
#include "store/settings_file.h"

namespace brevix {

// The user's settings as the settings file beside the data file holds them, and the one place that
// changes them: a change is saved first, and one that cannot be saved is not made.
class SettingsKeeper final : public QObject {
    Q_OBJECT
public:
    // Reads the file; a missing one means the defaults, a broken one the defaults and a warning.
    explicit SettingsKeeper(QString path, QObject* parent = nullptr);

    const Settings& settings() const { return settings_; }
    // What could not be read at the start, in one sentence naming the line; empty when all was.
    const QString& load_warning() const { return load_warning_; }
    const QString& path() const { return path_; }

    Result<> change(const Settings& settings);
    Result<> switch_category(const QString& category, bool on);
    // A category renamed keeps its switch; a deleted one drops it. Saved quietly: a failure keeps the
    // old name in the file, which then names nothing.
    void follow_rename(const QString& from, const QString& to);
    void forget_category(const QString& category);

signals:
    void changed();

private:
    QString path_;
    Settings settings_;
    QString load_warning_;
};

// The service's form of the ending keys the settings hold.
EndingKeySet ending_key_set(const EndingKeys& keys);

}  // namespace brevix
