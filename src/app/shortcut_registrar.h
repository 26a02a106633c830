#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

#include "store/category_map.h"

namespace brevix {

// Hands every shortcut of a map to the abbreviation service, in map order. A large map (an import of
// hundreds of thousands) goes in slices on the UI thread's event loop, so the window never waits long
// for it; a small one is done before start() returns.
class ShortcutRegistrar final : public QObject {
    Q_OBJECT
public:
    using Register =
        std::function<void(const QString& category, const QString& shortcut, const QString& text)>;

    explicit ShortcutRegistrar(Register register_one, QObject* parent = nullptr);

    // Starts over with `map`, which must outlive the registration. The map may grow categories or be
    // renamed meanwhile, which moves no shortcut; any change of its shortcuts must be followed by
    // another start (or a stop), as the window's restart of the listener does.
    void start(const CategoryMap& map);
    // Registers nothing more.
    void stop();
    // Whether every shortcut of the last start has been handed over (or it was stopped).
    bool idle() const { return map_ == nullptr; }

signals:
    void finished();

private:
    // Registers until the slice's time is up; false once the map is done.
    bool register_slice(qint64 budget_ns);

    Register register_one_;
    const CategoryMap* map_ = nullptr;
    std::size_t category_ = 0;
    std::size_t shortcut_ = 0;
    QTimer next_slice_;
};

}  // namespace brevix
