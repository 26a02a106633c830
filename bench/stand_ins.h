/*
 * Replaces the keyboard backend and the dialog boxes so that a window can run with nobody at the
 * machine. The service passes registrations on to ServiceBase while keeping a count in a variable
 * the caller owns, which a caller can poll to learn when registering is done. The dialogs return
 * at once with preset answers and keep the latest message text.
 */
#pragma once
#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>
#include <vector>

#include "abbreviation/service_base.h"
#include "ui/dialogs.h"

namespace brevix {

// The matcher every real backend registers with, without a keyboard to watch.
class MatcherOnlyService final : public ServiceBase {
public:
    // Holds a reference to the caller's counter, so that variable must outlive the service.
    explicit MatcherOnlyService(std::size_t& registered) : registered_(registered) {}
    Result<> start() override { return {}; }
    void register_abbreviation(std::u32string shortcut, Replacement text, Report on_expanded) override {
        // Counts calls, not distinct shortcuts: registering the same one twice adds two until
        // remove_all sets the count back to zero.
        ++registered_;
        ServiceBase::register_abbreviation(std::move(shortcut), std::move(text), std::move(on_expanded));
    }
    void remove_all() override {
        registered_ = 0;
        ServiceBase::remove_all();
    }

private:
    std::size_t& registered_;
};

// Notes every box; none waits for a click. The open-file dialog answers `file_to_open`.
class NotingDialogs final : public Dialogs {
public:
    QString file_to_open;
    bool answer_yes = true;
    // Accepts every import preview as it stands; otherwise cancels it.
    bool accept_previews = false;
    // Overwritten by each warning, information or error, so an earlier text is lost; a question
    // leaves it as it was.
    QString last;

    void warning(QWidget*, const QString&, const QString& text) override { last = text; }
    void information(QWidget*, const QString&, const QString& text) override { last = text; }
    void error(QWidget*, const QString&, const QString& text) override { last = text; }
    bool question(QWidget*, const QString&, const QString&) override { return answer_yes; }
    int choose(QWidget*, const QString&, const QString&, const QStringList&) override { return 0; }
    std::optional<QString> get_text(QWidget*, const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    QString open_file(QWidget*, const QString&, const QString&) override { return file_to_open; }
    QString save_file(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
        return {};
    }
    std::optional<std::vector<ClashChoice>> preview_import(QWidget*, const ImportPreview&) override {
        // An engaged but empty vector means accepted with no clash choices, whereas nullopt means
        // cancelled.
        if (accept_previews) return std::vector<ClashChoice>{};
        return std::nullopt;
    }
    std::optional<SettingsChoice> edit_settings(QWidget*, const SettingsChoice&) override {
        return std::nullopt;
    }
    std::optional<QStringList> fill_in(QWidget*, const QStringList&, const QString&) override {
        return std::nullopt;
    }
};

}  // namespace brevix
