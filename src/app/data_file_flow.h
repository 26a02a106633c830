#pragma once
#include <QObject>
#include <functional>

class QWidget;

namespace brevix {

class Dialogs;
class Selection;
class SettingsKeeper;
class SnippetStore;

// What the data file's state means for the user: the boxes about a file that could not be read when
// Brevix started or was changed outside, the conflict copies that sync programs left beside it, and
// the current category kept after another program changed the file.
class DataFileFlow final : public QObject {
public:
    DataFileFlow(QWidget& window, Dialogs& dialogs, SnippetStore& store, Selection& selection,
                 const SettingsKeeper& settings);

    // Watches the data file; each box about a change outside is shown once its event is over.
    void follow();
    // Once the window shows: names what the next save would drop from the data file; tells the user
    // that the data file could not be read and where its copy is, or, when no copy could be kept,
    // lets them choose between keeping it (nothing is saved) and replacing it. Only the first time.
    void warn_unreadable_data();
    // Once the window shows: offers to merge the conflict copies that sync programs left beside the
    // data file. They are never deleted.
    void offer_conflict_copies();

private:
    // Keeps the current category after the store took in the data file as another program changed it.
    void follow_reload();
    void post(std::function<void()> work);

    QWidget& window_;
    Dialogs& dialogs_;
    SnippetStore& store_;
    Selection& selection_;
    const SettingsKeeper& settings_;
    bool unreadable_told_ = false;
};

}  // namespace brevix
