/*
 * Builds the main window and routes what the user does in it to the store, the selection and the
 * flow objects. A change goes to the store first; the store's signals then update the selection
 * and the settings, while a failed save ends in an error box. Work that arrives from the service's
 * callbacks, or that would alter the widget whose event is still running, goes through post() and
 * runs in a later turn of the event loop. The constructor's order matters, as later flows borrow
 * objects made by earlier ones.
 */
#include "app/brevix_app.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <utility>

#include "app/data_file_flow.h"
#include "app/expansion_flow.h"
#include "app/import_export_flow.h"
#include "app/insertion_flow.h"
#include "app/picker_control.h"
#include "app/settings_flow.h"
#include "app/settings_keeper.h"
#include "app/user_messages.h"
#include "store/settings_file.h"
#include "ui/category_list_view.h"
#include "ui/category_names.h"
#include "ui/category_sidebar.h"
#include "ui/header_bar.h"
#include "ui/passive_warning.h"
#include "ui/placement.h"
#include "ui/search_entry.h"
#include "ui/selection.h"
#include "ui/shortcut_list_panel.h"
#include "ui/shortcut_list_view.h"
#include "ui/snippet_editor.h"
#include "ui/switch_look.h"
#include "ui/theme.h"
#include "ui/toolbar.h"
#include "ui/widget_makers.h"
#include "ui/window_fit.h"

namespace brevix {

namespace {

const QString kTitle = QStringLiteral("Brevix");

}  // namespace

// The store, the settings, the selection and the search text are made with this window as their
// parent, so Qt deletes them with it; what comes in through `deps` is owned by the unique_ptr
// members.
BrevixApp::BrevixApp(const QString& data_file, BrevixAppDeps deps)
    : QWidget(nullptr),
      store_(new SnippetStore(data_file, this)),
      settings_(new SettingsKeeper(settings_path_for(data_file), this)),
      selection_(new Selection(this)),
      search_var_(new ObservableText(this)),
      service_(std::move(deps.service)),
      dialogs_(std::move(deps.dialogs)),
      clock_(std::move(deps.clock)),
      autostart_(std::move(deps.autostart)) {
    if (deps.hotkey) {
        // The lambda reads insertion_flow_ when an item is picked, not now: the member is still
        // empty here and is filled just below.
        picker_ = new PickerControl(
            *store_, std::move(deps.hotkey), std::move(deps.focus),
            [this](const PickerItem& item) { insertion_flow_->insert_picked(item); }, this);
        // Taken while Brevix starts, where nobody waits for it: said in a box that takes no focus.
        if (Result<> held = picker_->set_chord(settings_->settings().picker_chord); !held) {
            // Queued, so the box waits until the constructor is done and the event loop runs. The
            // reason is copied into the lambda because `held` ends with this if.
            post([this, why = QString::fromStdString(held.error())] {
                show_passive_warning(this, kTitle, why);
            });
        }
    }
    // Without a picker there is no focus to give back, hence the null pointer. The callback posts
    // the counting, which goes through expansion_flow_, made further down.
    insertion_flow_ = std::make_unique<InsertionFlow>(*this, *service_, *dialogs_, clock_,
                                                      picker_ ? &picker_->focus() : nullptr,
                                                      [this] { post([this] { _count_expansion(); }); });
    // Both autostart_ and picker_ may be null here, when the matching dependency was not handed
    // in.
    settings_flow_ =
        std::make_unique<SettingsFlow>(*this, *dialogs_, *settings_, *store_, autostart_.get(), picker_);
    setWindowTitle(kTitle);
    resize(theme::kWindowSize);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(theme::kWindowBackground));
    setPalette(palette);
    setAutoFillBackground(true);

    _build_ui();

    // Made after the widgets, because its callback restyles the toolbar and the header, and after
    // insertion_flow_, which it borrows.
    expansion_flow_ = new ExpansionFlow(*this, *service_, *dialogs_, *store_, *settings_, *insertion_flow_,
                                        clock_, [this] { _apply_switch_look(); });

    // The widgets follow the store and the selection themselves, the registrations follow the store in
    // the expansion flow; what is left is what a change of the store means for the selection.
    connect(store_, &SnippetStore::category_renamed, selection_, &Selection::follow_rename);
    // The selection may still point at the category that has gone, so it falls back to General,
    // which delete_category() refuses to delete.
    connect(store_, &SnippetStore::category_removed, selection_,
            [this] { selection_->set_current_category(kGeneralCategory); });
    connect(store_, &SnippetStore::category_renamed, settings_, &SettingsKeeper::follow_rename);
    connect(store_, &SnippetStore::category_removed, settings_, &SettingsKeeper::forget_category);
    connect(settings_, &SettingsKeeper::changed, this, &BrevixApp::_apply_settings);
    // The signal tells of later changes only, so the settings loaded at the start are applied by
    // hand. This can restart the listener and so needs expansion_flow_ to exist.
    _apply_settings();
    // Borrows the registrar that belongs to the expansion flow, so it cannot be made before it.
    import_export_flow_ =
        std::make_unique<ImportExportFlow>(*this, *dialogs_, *store_, expansion_flow_->registrar());
    data_file_flow_ = new DataFileFlow(*this, *dialogs_, *store_, *selection_, *settings_);
    data_file_flow_->follow();
}

void BrevixApp::_apply_settings() {
    const Settings& settings = settings_->settings();
    service_->set_ending_keys(ending_key_set(settings.ending_keys));
    // The undo callback only posts, so the expansion is taken back on the UI thread, whichever
    // thread the service calls from.
    service_->set_undo(settings.undo, [this] { post([this] { expansion_flow_->take_back_expansion(); }); });
    // Compared before the selection takes the new set; afterwards both would be equal and the
    // restart would never happen. Other changes, such as new ending keys, leave the registrations
    // alone.
    const bool registrations_change = selection_->switched_off() != settings.switched_off;
    selection_->set_switched_off(settings.switched_off);
    if (registrations_change) _restart_listener();
}

void BrevixApp::open_settings() {
    settings_flow_->open_dialog();
}

void BrevixApp::switch_category(const QString& name, bool on) {
    settings_flow_->switch_category(name, on);
}

void BrevixApp::_offer_conflict_copies() {
    data_file_flow_->offer_conflict_copies();
}

BrevixApp::~BrevixApp() {
    // The service's threads may still post reports; stop them while this object is whole.
    if (service_) service_->stop();
    service_.reset();
    // The store is a child object that the QWidget base deletes after this body, so it can still
    // write what is waiting.
    store_->finish_saving();
}

// Even a call from the UI thread is queued and not run on the spot. The window is the context
// object, so work still waiting when it is destroyed is dropped and never sees a dead `this`.
void BrevixApp::post(std::function<void()> work) {
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

// Creates the parts from top to bottom and keeps direct pointers to some of their inner widgets.
// Those pointers are borrowed: the parts own the widgets, and nothing here deletes them.
void BrevixApp::_build_ui() {
    auto* window = column_layout(this);
    // The window may be made smaller than its contents, which are then cut off.
    window->setSizeConstraint(QLayout::SetNoConstraint);

    header_ = new HeaderBar(this);
    status_frame_ = header_->status_frame();
    status_lbl_ = header_->status_lbl();
    connect(header_, &HeaderBar::minimize_requested, this, &BrevixApp::minimize_to_tray);
    window->addWidget(header_);

    auto* divider = make_frame(this, theme::kLine);
    divider->setFixedHeight(theme::kDividerHeight);
    window->addWidget(divider);

    toolbar_ = new Toolbar(this);
    toggle_btn_ = toolbar_->toggle_btn();
    connect(toolbar_, &Toolbar::toggle_requested, this, &BrevixApp::toggle_active);
    connect(toolbar_, &Toolbar::import_requested, this, &BrevixApp::import_snippets);
    connect(toolbar_, &Toolbar::export_requested, this, &BrevixApp::export_snippets);
    // Queued, so that the dialog opens after the button's click has been handled.
    connect(toolbar_, &Toolbar::settings_requested, this, [this] { post([this] { open_settings(); }); });
    window->addWidget(toolbar_);

    auto* content = bare_frame(this);
    auto* content_grid = grid_layout(content);
    content_grid->setContentsMargins(theme::kContentPad);
    content_grid->setHorizontalSpacing(theme::kSidebarGap);
    // The spare width goes to column 1, the shortcut list; the sidebar in column 0 gets no share
    // of it.
    content_grid->setColumnStretch(1, 1);
    content_grid->setRowStretch(0, 1);
    sidebar_ = new CategorySidebar(*store_, *selection_, content);
    cat_frame_ = sidebar_->list();
    // Choices change the sidebar's rows, the one whose click or menu is being handled among them: they
    // run once that event is over.
    connect(sidebar_, &CategorySidebar::category_chosen, this,
            [this](const QString& name) { post([this, name] { _select_category(name); }); });
    connect(sidebar_, &CategorySidebar::add_requested, this, &BrevixApp::add_category);
    connect(sidebar_, &CategorySidebar::rename_requested, this,
            [this](const QString& name) { post([this, name] { rename_category(name); }); });
    connect(sidebar_, &CategorySidebar::delete_requested, this,
            [this](const QString& name) { post([this, name] { delete_category(name); }); });
    connect(sidebar_, &CategorySidebar::switch_requested, this,
            [this](const QString& name, bool on) { post([this, name, on] { switch_category(name, on); }); });
    content_grid->addWidget(sidebar_, 0, 0);

    list_panel_ = new ShortcutListPanel(*store_, *selection_, *search_var_, content);
    list_frame_ = list_panel_->list();
    snippet_count_ = list_panel_->count_label();
    connect(list_panel_, &ShortcutListPanel::row_chosen, this,
            [this](const QString& shortcut, const QString& text) {
                // The row's own list changes with the selection, so it runs once the click is over.
                post([this, shortcut, text] { _select_row(shortcut, text); });
            });
    connect(list_panel_, &ShortcutListPanel::delete_requested, this,
            [this](const QString& shortcut, const QString& text) {
                post([this, shortcut, text] { _delete_row(shortcut, text); });
            });
    content_grid->addWidget(list_panel_, 0, 1);
    // The one item with a stretch factor: extra height goes to the lists, while the header, the
    // toolbar and the form keep theirs.
    window->addWidget(content, 1);

    editor_ = new SnippetEditor(*store_, *selection_, this);
    form_title_ = editor_->form_title();
    key_entry_ = editor_->key_entry();
    val_entry_ = editor_->val_entry();
    add_btn_ = editor_->add_btn();
    delete_btn_ = editor_->delete_btn();
    clear_btn_ = editor_->clear_btn();
    use_count_lbl_ = editor_->use_count_lbl();
    connect(editor_, &SnippetEditor::submit_requested, this, &BrevixApp::add_snippet);
    connect(editor_, &SnippetEditor::delete_requested, this, &BrevixApp::delete_selected);
    connect(editor_, &SnippetEditor::clear_requested, this, &BrevixApp::_clear_form);
    connect(editor_, &SnippetEditor::variable_chosen, this, &BrevixApp::_insert_variable);
    window->addLayout(padded(editor_, theme::kFormPad));

    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        list_panel_->search_entry()->setFocus(Qt::ShortcutFocusReason);
        // With the old search selected, the next key typed replaces it.
        list_panel_->search_entry()->selectAll();
    });

    // Both calls use the header and the toolbar, and the tab order also the sidebar, the list and
    // the editor, so they come after all parts exist.
    _set_tab_order();
    _apply_switch_look();
}

void BrevixApp::_set_tab_order() {
    QList<QWidget*> chain{header_->minimize_btn(), toggle_btn()};
    for (QPushButton* button : toolbar_->other_buttons()) chain << button;
    chain << cat_frame() << sidebar_->new_category_btn() << list_panel_->search_entry() << list_frame()
          << key_entry();
    // Links neighbours from front to back: A, B, C gives (A, B) and then (B, C). Qt needs the
    // pairs in this order, as a later call moves its second widget to just behind its first.
    for (qsizetype i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
    // The editor orders its own fields after the Shortcut entry.
}

void BrevixApp::_apply_switch_look() {
    const SwitchLook look = switch_look(active());
    toolbar_->show_switch(look);
    header_->show_switch(look);
}

// Callers go on only when this returns true, so a failed save leaves the form and the selection as
// they were.
bool BrevixApp::_saved(const StoreResult& result, const QString& heading) {
    if (result) return true;
    dialogs_->error(this, kTitle, not_saved_text(heading, result.error()));
    return false;
}

void BrevixApp::_warn_unreadable_data() {
    data_file_flow_->warn_unreadable_data();
}

void BrevixApp::closeEvent(QCloseEvent* event) {
    // force_quit() sets the flag before it ends the loop, so a close that arrives then goes
    // through. Any earlier close is refused, and on_closing() decides between hiding and quitting.
    if (quitting_) {
        event->accept();
        return;
    }
    event->ignore();
    on_closing();
}

void BrevixApp::showEvent(QShowEvent* event) {
    // Only the first time: after that the size is the user's. The content band's lists take what a
    // small screen lacks, so the form stays whole on it.
    if (!std::exchange(fitted_to_screen_, true)) fit_to_screen(*this, theme::kWindowSize);
    QWidget::showEvent(event);
}

bool BrevixApp::active() const {
    // The switch is drawn while the window is built, before the flow exists.
    return expansion_flow_ && expansion_flow_->active();
}

const QString& BrevixApp::current_category() const {
    return selection_->current_category();
}

const QString& BrevixApp::selected_key() const {
    return selection_->selected_key();
}

const QString& BrevixApp::selected_category() const {
    return selection_->selected_category();
}

void BrevixApp::on_closing() {
    // Without a tray icon a hidden window could not be brought back by the user, so closing it
    // quits instead.
    if (tray_icon_) {
        hide();
    } else {
        force_quit();
    }
}

void BrevixApp::minimize_to_tray() {
    // Without a tray the window stays reachable as an ordinary minimised one.
    if (tray_icon_) {
        hide();
    } else {
        showMinimized();
    }
}

void BrevixApp::show_again() {
    // Clearing only the minimised flag brings a maximised window back maximised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    // Shown first, since a hidden window can be neither raised nor activated.
    show();
    raise();
    activateWindow();
}

// Ends the program once, however often it is asked. The expansion flow stops first, so the save
// below comes after its last work. The window deletes itself through deleteLater(), so it must
// have been made with new and must not be deleted by its creator as well.
void BrevixApp::force_quit() {
    if (quitting_) return;
    expansion_flow_->quit();
    quitting_ = true;
    // Expansions counted a moment ago wait for their save: written now, before the loop ends.
    store_->finish_saving();
    hide();
    deleteLater();
    QCoreApplication::quit();
}

void BrevixApp::_refresh_categories() {
    sidebar_->refresh();
}

QMenu* BrevixApp::_make_cat_menu(const QString& name, QWidget* parent) {
    return sidebar_->make_menu(name, parent);
}

void BrevixApp::_select_category(const QString& name) {
    selection_->set_current_category(name);
    // The form may hold a shortcut of the category just left; clearing it keeps a later Delete
    // from reaching back into that one.
    _clear_form();
}

void BrevixApp::add_category() {
    const std::optional<QString> name = category_name_from_input(
        dialogs_->get_text(this, QStringLiteral("New Category"), QStringLiteral("Category name:")));
    // An empty optional means there is nothing to add, and the action ends without a message.
    if (!name) return;
    if (!_saved(store_->add_category(*name), QStringLiteral("The category could not be added:"))) return;
    // A name that exists already is made current too.
    selection_->set_current_category(*name);
}

void BrevixApp::delete_category(const QString& name) {
    // The request was queued by the sidebar, so the category may have gone by the time this runs.
    // The same check opens rename_category().
    if (!snippets().contains(name)) return;
    if (name == kGeneralCategory) {
        dialogs_->warning(this, kTitle, QStringLiteral("Cannot delete the General category."));
        return;
    }
    if (!dialogs_->question(this, QStringLiteral("Delete Category"),
                            QStringLiteral("Delete '%1' and all its shortcuts?").arg(name))) {
        return;
    }
    // On success the store's signals make "General" current, update the views and re-register.
    _saved(store_->delete_category(name), QStringLiteral("The category could not be deleted:"));
}

void BrevixApp::rename_category(const QString& name) {
    if (!snippets().contains(name)) return;
    const std::optional<QString> input =
        dialogs_->get_text(this, QStringLiteral("Rename Category"), QStringLiteral("New name:"), name);
    // An empty optional is a cancelled dialog; an emptied text field still goes on to the check
    // below.
    if (!input) return;
    // Trimmed before the check, so the name that is checked is the name that is stored: " Work "
    // counts as "Work".
    const QString new_name = input->trimmed();
    // Checked against the map before the store is asked, so a refused name gives a warning with
    // its reason and not the message about a failed save.
    if (const Result<> checked = check_rename(snippets(), name, new_name); !checked) {
        dialogs_->warning(this, kTitle, QString::fromStdString(checked.error()));
        return;
    }
    _saved(store_->rename_category(name, new_name), QStringLiteral("The category could not be renamed:"));
}

void BrevixApp::_refresh_list() {
    list_panel_->refresh();
}

void BrevixApp::_insert_variable(const QString& variable) {
    editor_->insert_variable(variable);
}

void BrevixApp::_select_row(const QString& shortcut, const QString& expansion) {
    selection_->select(shortcut, expansion);
}

void BrevixApp::_clear_form() {
    selection_->clear();
}

void BrevixApp::add_snippet() {
    // Read once, so the text that is checked is the text that is saved. A refused input leaves the
    // form untouched for correction.
    const SnippetInput input = editor_->input();
    if (const Result<> checked = check_snippet_input(input); !checked) {
        dialogs_->warning(this, kTitle, QString::fromStdString(checked.error()));
        return;
    }
    // On failure the form keeps what was typed, so nothing the user wrote is lost.
    if (!_saved(store_->set_shortcut(current_category(), input.shortcut, input.text),
                QStringLiteral("The shortcut could not be saved:"))) {
        return;
    }
    // Reached only after a successful save, so the form is ready for the next shortcut.
    _clear_form();
}

void BrevixApp::delete_selected() {
    if (selected_key().isEmpty()) return;
    // A selection that names no category is taken to belong to the current one.
    const QString category_name = selected_category().isEmpty() ? current_category() : selected_category();
    // Held as values, not as references into the selection, because the store's signals may change
    // the selection while the deletion runs.
    const QString shortcut = selected_key();
    if (!_saved(store_->delete_shortcut(category_name, shortcut),
                QStringLiteral("The shortcut could not be deleted:"))) {
        return;
    }
    _clear_form();
}

void BrevixApp::_delete_row(const QString& shortcut, const QString& expansion) {
    // Selecting first gives delete_selected() its target, and shows in the form what the question
    // is about. After a "no" the row stays selected.
    _select_row(shortcut, expansion);
    // A key press is easier to make by mistake than a click on Delete, so it asks first.
    if (!dialogs_->question(this, QStringLiteral("Delete Shortcut"),
                            QStringLiteral("Delete the shortcut '%1'?").arg(shortcut))) {
        return;
    }
    // The question waits for the user, and this then deletes whatever is selected at that moment,
    // with the same error handling as the Delete button.
    delete_selected();
}

void BrevixApp::export_snippets() {
    import_export_flow_->export_snippets();
}

void BrevixApp::import_snippets() {
    import_export_flow_->import_snippets();
}

void BrevixApp::toggle_active() {
    expansion_flow_->toggle();
}

void BrevixApp::_start_listener() {
    expansion_flow_->start();
}

void BrevixApp::_restart_listener() {
    expansion_flow_->restart();
}

// Runs on the UI thread: the insertion flow's callback posts it instead of calling it directly.
void BrevixApp::_count_expansion() {
    expansion_flow_->count_expansion();
}

}  // namespace brevix
