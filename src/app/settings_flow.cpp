/*
 * Carries the user's choices into the settings, the picker's chord, the data file and the
 * autostart entry, and reports failures in a box. open_dialog compares what was chosen with a
 * snapshot taken before the dialog and acts on what differs. The chord is tried first because it
 * can be refused; the data file and autostart follow only once the settings are saved. A new data
 * file is recorded for the next start, and the store in use is not switched.
 */
#include "app/settings_flow.h"

#include <QFileInfo>

#include "app/autostart.h"
#include "app/picker_control.h"
#include "app/settings_keeper.h"
#include "store/data_file.h"
#include "store/file_access.h"
#include "store/settings_file.h"
#include "store/snippet_store.h"
#include "ui/dialogs.h"

namespace brevix {

namespace {

const QString kTitle = QStringLiteral("Brevix");

}  // namespace

SettingsFlow::SettingsFlow(QWidget& window, Dialogs& dialogs, SettingsKeeper& settings,
                           const SnippetStore& store, Autostart* autostart, PickerControl* picker)
    : window_(window),
      dialogs_(dialogs),
      settings_(settings),
      store_(store),
      autostart_(autostart),
      picker_(picker) {}

void SettingsFlow::open_dialog() {
    SettingsChoice current{settings_.settings(), autostart_ && autostart_->enabled(), store_.path()};
    const std::optional<SettingsChoice> chosen = dialogs_.edit_settings(&window_, current);
    if (!chosen) return;
    Settings settings = chosen->settings;
    if (picker_ && settings.picker_chord != current.settings.picker_chord) {
        // A chord that cannot be had is said, and the one held stays.
        if (Result<> held = picker_->set_chord(settings.picker_chord); !held) {
            dialogs_.error(&window_, kTitle, QString::fromStdString(held.error()));
            settings.picker_chord = current.settings.picker_chord;
        }
    }
    if (Result<> saved = settings_.change(settings); !saved) {
        // The new chord may already be held, so the old one is taken back to match the settings
        // that stay in force.
        if (picker_) (void)picker_->set_chord(current.settings.picker_chord);
        dialogs_.error(&window_, kTitle,
                       QStringLiteral("The settings could not be saved, so they are as they were:\n\n%1")
                           .arg(QString::fromStdString(saved.error())));
        return;
    }
    // Comes after the save: choose_data_file builds on the settings now held, and a later
    // change(settings) would overwrite the data_file it records.
    if (!chosen->data_file.isEmpty() && chosen->data_file != current.data_file)
        choose_data_file(chosen->data_file);
    if (autostart_ && chosen->start_at_sign_in != current.start_at_sign_in) {
        if (Result<> set = autostart_->set_enabled(chosen->start_at_sign_in); !set) {
            dialogs_.error(&window_, kTitle, QString::fromStdString(set.error()));
        }
    }
}

void SettingsFlow::choose_data_file(const QString& path) {
    // The choice lives beside the default data file, where the next start looks for it.
    const QString home_settings = settings_path_for(DATA_FILE());
    // When the settings in use come from another file than the one beside the default data file,
    // that one is loaded, so that its other values survive the save below.
    Settings chooser =
        home_settings == settings_.path() ? settings_.settings() : load_settings(home_settings).settings;
    // The default file is recorded as an empty string, not by its path; equal paths count even if
    // is_same_file says no.
    chooser.data_file = is_same_file(path, DATA_FILE()) || path == DATA_FILE() ? QString() : path;
    // A new place starts with the shortcuts there are; a file already there (another machine's, through
    // a sync folder) is opened as it is, and this one stays as it is.
    const bool existed = QFileInfo::exists(path);
    // `existed` is read before the copy creates the file, so the closing message can still tell
    // the two cases apart. A failed copy returns before the choice is recorded.
    if (!existed) {
        if (Result<> copied = save_data(store_.snippets(), store_.expansions(), path); !copied) {
            dialogs_.error(
                &window_, kTitle,
                QStringLiteral("Brevix cannot keep the shortcuts in %1, so it keeps them where they "
                               "are:\n\n%2")
                    .arg(path, QString::fromStdString(copied.error())));
            return;
        }
    }
    // Settings the keeper holds must change through it: written straight to the file, the choice
    // would be lost at the keeper's next save.
    const Result<> saved =
        home_settings == settings_.path() ? settings_.change(chooser) : save_settings(chooser, home_settings);
    if (!saved) {
        dialogs_.error(&window_, kTitle,
                       QStringLiteral("The choice of data file could not be saved:\n\n%1")
                           .arg(QString::fromStdString(saved.error())));
        return;
    }
    dialogs_.information(
        &window_, kTitle,
        existed ? QStringLiteral("Brevix opens %1 from its next start, with the shortcuts it holds. The "
                                 "shortcuts in %2 stay there; Import can merge them.")
                      .arg(path, store_.path())
                : QStringLiteral("Your shortcuts are copied to %1, which Brevix opens from its next start. "
                                 "%2 stays as it is.")
                      .arg(path, store_.path()));
}

void SettingsFlow::switch_category(const QString& name, bool on) {
    if (Result<> saved = settings_.switch_category(name, on); !saved) {
        dialogs_.error(&window_, kTitle,
                       QStringLiteral("The category could not be switched %1:\n\n%2")
                           .arg(on ? QStringLiteral("on") : QStringLiteral("off"),
                                QString::fromStdString(saved.error())));
    }
}

}  // namespace brevix
