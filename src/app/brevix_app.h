#pragma once
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "abbreviation/service.h"
#include "app/autostart.h"
#include "app/other_expanders.h"
#include "desktop/focus_return.h"
#include "desktop/global_hotkey.h"
#include "expansion/variables.h"
#include "store/category_map.h"
#include "store/data_file.h"
#include "store/snippet_store.h"
#include "ui/dialogs.h"
#include "ui/observable_text.h"

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSystemTrayIcon;

namespace brevix {

class CategoryListView;
class CategorySidebar;
class HeaderBar;
class ShortcutListPanel;
class ShortcutListView;
class Selection;
class ShortcutRegistrar;
class PickerControl;
struct PickerItem;
class InsertionFlow;
class SettingsFlow;
class SettingsKeeper;
class SnippetEditor;
class Toolbar;

using Clock = std::function<Moment()>;

// What the window object is handed at construction; tests hand in fakes.
struct BrevixAppDeps {
    std::unique_ptr<AbbreviationService> service;
    std::unique_ptr<Dialogs> dialogs;
    Clock clock = local_moment_now;
    // Starting at sign-in; without it the settings dialog leaves that choice as it is.
    std::unique_ptr<Autostart> autostart = nullptr;
    // The picker's chord and the focus it gives back; without a hotkey there is no picker.
    std::unique_ptr<GlobalHotkey> hotkey = nullptr;
    std::unique_ptr<FocusReturn> focus = nullptr;
};

// The one main window and the place where the user's actions start; it builds the widgets and wires
// them. The map and the count live in its SnippetStore, whose changes are transactions; what the window
// looks at lives in its Selection. The sidebar, the list panel and the editor follow both through
// signals, and the registrations follow the store, so a change that could not be saved shows and
// registers nothing.
class BrevixApp final : public QWidget {
    Q_OBJECT
public:
    // `data_file` has no default, so that nothing but main ever opens the user's own file.
    BrevixApp(const QString& data_file, BrevixAppDeps deps);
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
    void _select_category(const QString& name);
    void add_category();
    void delete_category(const QString& name);
    void rename_category(const QString& name);
    // The menu a category's row opens on a right-click: "Rename Category" and "Delete Category".
    QMenu* _make_cat_menu(const QString& name, QWidget* parent);

    void _refresh_list();

    void _insert_variable(const QString& variable);
    void _select_row(const QString& shortcut, const QString& expansion);
    void _clear_form();
    void add_snippet();
    void delete_selected();

    void export_snippets();
    void import_snippets();

    // The settings dialog: what the user chose is saved, then applied.
    void open_settings();
    // Switches a category's shortcuts off (they stay listed, dimmed, and do not expand) or on again.
    void switch_category(const QString& name, bool on);

    void toggle_active();
    void _start_listener();
    void _restart_listener();
    void _count_expansion();

    // Once the window shows: names what the next save would drop from the data file; tells the user
    // that the data file could not be read and where its copy
    // is, or, when no copy could be kept, lets them choose between keeping it (nothing is saved) and
    // replacing it.
    void _warn_unreadable_data();
    // Once the window shows: offers to merge the conflict copies that sync programs left beside the
    // data file. They are never deleted.
    void _offer_conflict_copies();

    SnippetStore& store() { return *store_; }
    AbbreviationService& service() { return *service_; }
    Dialogs& dialogs() { return *dialogs_; }
    SettingsKeeper& settings() { return *settings_; }
    // Only where one was handed in.
    Autostart& autostart() { return *autostart_; }
    // Only where a hotkey was handed in.
    PickerControl* picker() const { return picker_; }
    const QString& data_file() const { return store_->path(); }

    // State. The map and the count are the store's, as saved; the rest is the selection's.
    const CategoryMap& snippets() const { return store_->snippets(); }
    ExpansionCount expansion_count() const { return store_->expansions(); }
    bool active() const { return active_; }
    Selection& selection() { return *selection_; }
    const QString& current_category() const;
    const QString& selected_key() const;
    const QString& selected_category() const;
    QSystemTrayIcon* tray_icon() const { return tray_icon_; }
    // The tray keeper names the icon while a tray is there to show it, and nothing otherwise.
    void set_tray_icon(QSystemTrayIcon* icon) { tray_icon_ = icon; }
    ObservableText* search_var() const { return search_var_; }

    // Widgets that other operations fill or restyle, as the parts of the window hold them.
    QFrame* status_frame() const { return status_frame_; }
    QLabel* status_lbl() const { return status_lbl_; }
    QPushButton* toggle_btn() const { return toggle_btn_; }
    CategoryListView* cat_frame() const { return cat_frame_; }
    ShortcutListView* list_frame() const { return list_frame_; }
    QLabel* snippet_count() const { return snippet_count_; }
    QLabel* form_title() const { return form_title_; }
    QLineEdit* key_entry() const { return key_entry_; }
    QPlainTextEdit* val_entry() const { return val_entry_; }
    QPushButton* add_btn() const { return add_btn_; }
    QPushButton* delete_btn() const { return delete_btn_; }
    QPushButton* clear_btn() const { return clear_btn_; }
    QLabel* use_count_lbl() const { return use_count_lbl_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Tells the user that a change could not be saved and so was not made; false then.
    bool _saved(const StoreResult& result, const QString& heading);
    // The Delete key on a list row: loads it into the form, asks, then deletes as the Delete button does.
    void _delete_row(const QString& shortcut, const QString& expansion);
    void _set_tab_order();
    // Another expander's file, read: shows its preview and merges it as the user chose, or says why not.
    void _import_other_expander(const QString& path, Result<OtherExpanderFile> read);
    // Keeps the current category after the store took in the data file as another program changed it;
    // the form keeps what it holds.
    void _follow_reload();
    // Hooks the boxes that tell about a data file changed outside; each is shown once its event is over.
    void _follow_data_file();
    // Hands one shortcut to the service: nothing for a switched-off category, a question for a text
    // with fields.
    void _register(const QString& category, const QString& shortcut, const QString& text);
    // Hands the settings to the service and the views.
    void _apply_settings();
    // The user's Backspace took the last expansion back.
    void _take_back_expansion();
    void _count_not_saved(const QString& reason);

    SnippetStore* store_;
    SettingsKeeper* settings_;
    Selection* selection_;
    ObservableText* search_var_;
    bool active_ = false;
    QSystemTrayIcon* tray_icon_ = nullptr;
    HeaderBar* header_ = nullptr;
    Toolbar* toolbar_ = nullptr;
    CategorySidebar* sidebar_ = nullptr;
    ShortcutListPanel* list_panel_ = nullptr;
    SnippetEditor* editor_ = nullptr;
    QFrame* status_frame_ = nullptr;
    QLabel* status_lbl_ = nullptr;
    QPushButton* toggle_btn_ = nullptr;
    CategoryListView* cat_frame_ = nullptr;
    ShortcutListView* list_frame_ = nullptr;
    QLabel* snippet_count_ = nullptr;
    QLabel* form_title_ = nullptr;
    QLineEdit* key_entry_ = nullptr;
    QPlainTextEdit* val_entry_ = nullptr;
    QPushButton* add_btn_ = nullptr;
    QPushButton* delete_btn_ = nullptr;
    QPushButton* clear_btn_ = nullptr;
    QLabel* use_count_lbl_ = nullptr;
    std::unique_ptr<AbbreviationService> service_;
    std::unique_ptr<Dialogs> dialogs_;
    Clock clock_;
    std::unique_ptr<Autostart> autostart_;
    PickerControl* picker_ = nullptr;
    std::unique_ptr<InsertionFlow> insertion_flow_;
    std::unique_ptr<SettingsFlow> settings_flow_;
    // Hands the shortcuts to the service, in slices when there are many.
    ShortcutRegistrar* registrar_ = nullptr;
    bool unreadable_told_ = false;
    bool quitting_ = false;
    bool fitted_to_screen_ = false;
    bool count_save_failure_shown_ = false;
};

}  // namespace brevix
