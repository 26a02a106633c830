#pragma once
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "abbreviation/service.h"
#include "expansion/variables.h"
#include "store/category_map.h"
#include "store/data_file.h"
#include "ui/dialogs.h"
#include "ui/observable_text.h"

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSystemTrayIcon;

namespace brevix {

class ShortcutListView;

using Clock = std::function<Moment()>;

// What the window object is handed at construction; tests hand in fakes.
struct BrevixAppDeps {
    std::unique_ptr<AbbreviationService> service;
    std::unique_ptr<Dialogs> dialogs;
    QString data_file = DATA_FILE();
    Clock clock = local_moment_now;
};

// The one main window. It owns the state every part shares and is the only place where it changes;
// every change is saved, then the views are rebuilt, then the listener restarted.
class BrevixApp final : public QWidget {
    Q_OBJECT
public:
    explicit BrevixApp(BrevixAppDeps deps);
    ~BrevixApp() override;

    // Runs `work` on the UI thread as soon as the event loop is free; safe from any thread.
    void post(std::function<void()> work);

    void minimize_to_tray();
    void on_closing();
    void force_quit();
    // Brings the window back from hidden or minimised, in the state it left.
    void show_again();

    void _build_ui();
    void _apply_switch_look();

    void _refresh_categories();
    void _make_cat_btn(const QString& name);
    void _select_category(const QString& name);
    void add_category();
    void delete_category(const QString& name);
    void rename_category(const QString& name);
    // The menu a category button opens on a right-click: "Rename Category" and "Delete Category".
    QMenu* _make_cat_menu(const QString& name, QWidget* parent);

    void _refresh_list();

    void _insert_variable(const QString& variable);
    void _select_row(const QString& shortcut, const QString& expansion);
    void _clear_form();
    void add_snippet();
    void delete_selected();

    void export_snippets();
    void import_snippets();

    void toggle_active();
    void _start_listener();
    void _restart_listener();
    void _count_expansion();

    // Tells the user, once the window shows, that the data file could not be read, or holds what the
    // next save drops, and where its copy is.
    void _warn_unreadable_data();

    // State.
    CategoryMap snippets;
    ExpansionCount expansion_count = 0;
    bool active = false;
    QString selected_key;
    QString selected_category;
    QString current_category;
    QSystemTrayIcon* tray_icon = nullptr;
    ObservableText* search_var = nullptr;

    // Widgets that other operations fill or restyle.
    QFrame* status_frame = nullptr;
    QLabel* status_lbl = nullptr;
    QPushButton* toggle_btn = nullptr;
    QScrollArea* cat_frame = nullptr;
    ShortcutListView* list_frame = nullptr;
    QLabel* snippet_count = nullptr;
    QLabel* form_title = nullptr;
    QLineEdit* key_entry = nullptr;
    QPlainTextEdit* val_entry = nullptr;
    QPushButton* add_btn = nullptr;
    QPushButton* delete_btn = nullptr;
    QPushButton* clear_btn = nullptr;
    QLabel* use_count_lbl = nullptr;

    AbbreviationService& service() { return *service_; }
    Dialogs& dialogs() { return *dialogs_; }
    const QString& data_file() const { return data_file_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Saves the map and the count; on failure tells the user and returns false, and the calling
    // operation stops there, as it would on any failed step.
    enum class SaveCause { kUserChange, kImport, kExpansionCount };
    bool _save(SaveCause cause = SaveCause::kUserChange);

    std::unique_ptr<AbbreviationService> service_;
    std::unique_ptr<Dialogs> dialogs_;
    QString data_file_;
    Clock clock_;
    bool data_unreadable_ = false;
    QString unreadable_copy_;
    QString unreadable_reason_;
    QString load_warning_;
    bool quitting_ = false;
    bool count_save_failure_shown_ = false;
};

QString count_label_text(ExpansionCount count);

}  // namespace brevix
