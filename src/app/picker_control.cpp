#include "app/picker_control.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>

#include "desktop/focus_return.h"
#include "desktop/global_hotkey.h"
#include "picker/picker_window.h"
#include "store/snippet_store.h"

namespace brevix {

namespace {

constexpr int kRebuildDelayMs = 300;

QString use_key(const PickerItem& item) {
    return item.category + QChar(0) + item.shortcut;
}

std::vector<PickerItem> items_of(const CategoryMap& map) {
    std::vector<PickerItem> items;
    items.reserve(total_shortcuts(map));
    for (const auto& [category, shortcuts] : map) {
        for (const auto& [shortcut, text] : shortcuts) items.push_back({category, shortcut, text});
    }
    return items;
}

}  // namespace

PickerControl::PickerControl(const SnippetStore& store, std::unique_ptr<GlobalHotkey> hotkey,
                             std::unique_ptr<FocusReturn> focus, Insert insert, QObject* parent)
    : QObject(parent),
      store_(store),
      hotkey_(std::move(hotkey)),
      focus_(std::move(focus)),
      insert_(std::move(insert)),
      window_(std::make_unique<PickerWindow>()) {
    rebuild_.setSingleShot(true);
    rebuild_.setInterval(kRebuildDelayMs);
    connect(&rebuild_, &QTimer::timeout, this, &PickerControl::build_index);
    const auto changed = [this] {
        items_stale_ = true;
        rebuild_.start();
    };
    connect(&store_, &SnippetStore::shortcuts_changed, this, changed);
    connect(&store_, &SnippetStore::categories_changed, this, changed);
    build_index();
    connect(window_.get(), &PickerWindow::chosen, this, &PickerControl::choose);
    connect(window_.get(), &PickerWindow::dismissed, this, &PickerControl::dismiss);
}

// Destroyed, a build still running is waited for (its future's destructor does).
PickerControl::~PickerControl() = default;

void PickerControl::build_index() {
    rebuild_.stop();
    // The map's copy shares its contents with the store's, so the UI thread hands it over at once; the
    // worker lists the items, builds the index and lets go of the one it replaces, all of which take a
    // while with a few hundred thousand shortcuts.
    building_ =
        std::async(std::launch::async, [map = store_.snippets(), replaced = std::move(building_)]() mutable {
            replaced = {};
            return PickerIndex(items_of(map));
        });
    items_stale_ = false;
}

void PickerControl::take_index() {
    // The chord came before the last change's build was started: built now, while the user waits.
    if (items_stale_) build_index();
    if (!building_.valid()) return;
    window_->set_index(building_.get(),
                       [this](const PickerItem& item) { return uses_.value(use_key(item)); });
}

Result<> PickerControl::set_chord(const QString& chord) {
    return hotkey_->set(QKeySequence(chord, QKeySequence::PortableText), [this] { open(); });
}

void PickerControl::open() {
    // A second press while it is open starts the search afresh over the same program.
    if (!window_->isVisible()) focus_->remember();
    take_index();
    std::optional<QPoint> near = focus_->caret();
    // The system's pixels; Qt places windows in its own.
    if (near) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
        *near = QPoint(static_cast<int>(near->x() / ratio), static_cast<int>(near->y() / ratio));
    }
    window_->open(near);
}

void PickerControl::choose(const PickerItem& item) {
    PickerUse& use = uses_[use_key(item)];
    ++use.count;
    use.last = ++picks_;
    focus_->give_back();
    insert_(item);
}

void PickerControl::dismiss() {
    focus_->give_back();
}

}  // namespace brevix
