#include "app/brevix_app.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMetaObject>
#include <QPalette>
#include <QSystemTrayIcon>

#include "ui/theme.h"

namespace brevix {

QString count_label_text(ExpansionCount count) {
    return QStringLiteral("%1 total expansions").arg(count);
}

BrevixApp::BrevixApp(BrevixAppDeps deps)
    : QWidget(nullptr),
      service_(std::move(deps.service)),
      dialogs_(std::move(deps.dialogs)),
      data_file_(std::move(deps.data_file)),
      clock_(std::move(deps.clock)) {
    setWindowTitle(QStringLiteral("Brevix"));
    resize(theme::kWindowSize);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(theme::kWindowBackground));
    setPalette(palette);
    setAutoFillBackground(true);

    LoadedData loaded = load_data(data_file_);
    snippets = std::move(loaded.snippets);
    expansion_count = loaded.expansions;
    data_unreadable_ = loaded.unreadable;
    unreadable_copy_ = loaded.unreadable_copy;
    unreadable_reason_ = loaded.unreadable_reason;
    load_warning_ = load_warning_text(loaded, data_file_);

    active = false;
    selected_key.clear();
    selected_category.clear();
    current_category = kGeneralCategory;
    tray_icon = nullptr;

    search_var = new ObservableText(this);
    connect(search_var, &ObservableText::changed, this, [this] { _refresh_list(); });

    _build_ui();
    _refresh_categories();
    _refresh_list();
    use_count_lbl->setText(count_label_text(expansion_count));
}

BrevixApp::~BrevixApp() {
    // The service's threads may still post reports; stop them while this object is whole.
    if (service_) service_->remove_all();
    service_.reset();
}

void BrevixApp::post(std::function<void()> work) {
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

bool BrevixApp::_save(SaveCause cause) {
    try {
        save_data(snippets, expansion_count, data_file_);
        count_save_failure_shown_ = false;
        return true;
    } catch (const SaveError& e) {
        // A change the user made is always answered; a burst of expansions gets one box until a save
        // succeeds again, rather than a stack of them.
        if (cause == SaveCause::kExpansionCount && count_save_failure_shown_) return false;
        if (cause == SaveCause::kExpansionCount) count_save_failure_shown_ = true;
        // The import answers its failures with its own heading, as every other step of it does.
        const QString heading = cause == SaveCause::kImport
                                    ? QStringLiteral("Failed to import:")
                                    : QStringLiteral("Your change could not be saved:");
        dialogs_->error(
            this, QStringLiteral("Brevix"),
            QStringLiteral("%1\n%2\n\nIt is kept while Brevix runs and saved with the next change "
                           "that succeeds.")
                .arg(heading, QString::fromStdString(e.what())));
        return false;
    }
}

void BrevixApp::_warn_unreadable_data() {
    if (!load_warning_.isEmpty())
        dialogs_->warning(this, QStringLiteral("Brevix"), std::exchange(load_warning_, {}));
    if (!data_unreadable_) return;
    data_unreadable_ = false;
    QString text =
        QStringLiteral("Your data file could not be read:\n%1\n\n%2\n\nBrevix started with no shortcuts.")
            .arg(data_file_, unreadable_reason_);
    if (!unreadable_copy_.isEmpty()) {
        text += QStringLiteral(" A copy of the file was kept at:\n%1").arg(unreadable_copy_);
    } else {
        text += QStringLiteral(" No copy of it could be made.");
    }
    dialogs_->warning(this, QStringLiteral("Brevix"), text);
}

void BrevixApp::closeEvent(QCloseEvent* event) {
    if (quitting_) {
        event->accept();
        return;
    }
    event->ignore();
    on_closing();
}

void BrevixApp::on_closing() {
    if (tray_icon) {
        hide();
    } else {
        force_quit();
    }
}

void BrevixApp::minimize_to_tray() {
    if (tray_icon) {
        hide();
    } else {
        showMinimized();
    }
}

void BrevixApp::show_again() {
    // Clearing only the minimised flag brings a maximised window back maximised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void BrevixApp::force_quit() {
    if (quitting_) return;
    service_->remove_all();
    quitting_ = true;
    hide();
    deleteLater();
    QCoreApplication::quit();
}

}  // namespace brevix
