#pragma once
#include <QString>

class QWidget;

namespace brevix {

class Autostart;
class Dialogs;
class PickerControl;
class SettingsKeeper;
class SnippetStore;

// What the Settings dialog and a category's switch do: the user's choice is saved, then applied, and
// what could not be done is said in a box, with nothing half changed.
class SettingsFlow final {
public:
    // `autostart` and `picker` may be null: that choice is then left as it is.
    SettingsFlow(QWidget& window, Dialogs& dialogs, SettingsKeeper& settings, const SnippetStore& store,
                 Autostart* autostart, PickerControl* picker);

    void open_dialog();
    void switch_category(const QString& name, bool on);

private:
    // Keeps `path` as the data file of the next start, the shortcuts copied there when it is new.
    void choose_data_file(const QString& path);

    QWidget& window_;
    Dialogs& dialogs_;
    SettingsKeeper& settings_;
    const SnippetStore& store_;
    Autostart* autostart_;
    PickerControl* picker_;
};

}  // namespace brevix
