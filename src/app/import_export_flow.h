#pragma once
#include <QString>

#include "app/other_expanders.h"
#include "base/result.h"

class QWidget;

namespace brevix {

class Dialogs;
class ShortcutRegistrar;
class SnippetStore;

// What Export and Import do: a backup (or a CSV file) written beside the data file, never over it; a
// backup read and merged on a worker thread; another expander's file previewed, then merged as the
// user chose. Each ends in a box that says what came of it.
class ImportExportFlow final {
public:
    // `registrar`: an import is over once the shortcuts it brought are registered too.
    ImportExportFlow(QWidget& window, Dialogs& dialogs, SnippetStore& store,
                     const ShortcutRegistrar& registrar);

    void export_snippets();
    void import_snippets();

private:
    // Another expander's file, read: shows its preview and merges it as the user chose, or says why not.
    void import_other_expander(const QString& path, Result<OtherExpanderFile> read);

    QWidget& window_;
    Dialogs& dialogs_;
    SnippetStore& store_;
    const ShortcutRegistrar& registrar_;
};

}  // namespace brevix
