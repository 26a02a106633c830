#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <future>
#include <memory>

#include "base/result.h"
#include "picker/picker_index.h"

namespace brevix {

class FocusReturn;
class GlobalHotkey;
class PickerWindow;
class SnippetStore;

// The picker on its global hotkey: the chord opens it over the program that had the focus, with every
// shortcut of every category (switched-off ones too); what is chosen goes back to that program through
// `insert`, and Escape gives the focus back untouched. It works whether expansion is on or off.
class PickerControl final : public QObject {
    Q_OBJECT
public:
    using Insert = std::function<void(const PickerItem& item)>;

    PickerControl(const SnippetStore& store, std::unique_ptr<GlobalHotkey> hotkey,
                  std::unique_ptr<FocusReturn> focus, Insert insert, QObject* parent = nullptr);
    ~PickerControl() override;

    // Takes `chord` (Qt's portable text) in place of the one held; a chord that is taken or cannot be
    // had fails with words to show, and the one held before stays.
    Result<> set_chord(const QString& chord);
    // What the chord does.
    void open();

    PickerWindow* window() const { return window_.get(); }
    // Also what a fill-in form gives the focus back with.
    FocusReturn& focus() { return *focus_; }

private:
    void choose(const PickerItem& item);
    void dismiss();
    // Builds the index on a worker thread, so that the chord finds it ready.
    void build_index();
    void take_index();

    const SnippetStore& store_;
    std::unique_ptr<GlobalHotkey> hotkey_;
    std::unique_ptr<FocusReturn> focus_;
    Insert insert_;
    std::unique_ptr<PickerWindow> window_;
    bool items_stale_ = true;
    std::future<PickerIndex> building_;
    // Bursts of changes (an import, a reload) build once.
    QTimer rebuild_;
    // What was picked in this run, for the order of the matches: how often, and when last.
    QHash<QString, PickerUse> uses_;
    std::int64_t picks_ = 0;
};

}  // namespace brevix
