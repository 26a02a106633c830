/*
 * Reads shortcut tables from CSV with libcsv and writes them back out. parse_csv_file feeds the
 * parser one line at a time; the callbacks on_field and on_row fill a shared Rows, which also
 * tracks line numbers for error messages. Rows are checked and passed to an ImportCollector only
 * after the whole file has parsed, so a syntax error anywhere means nothing is imported.
 * csv_file_bytes writes the same columns under a header that the reader recognizes and skips.
 */
#include "import/csv_file.h"

#include <csv.h>

#include <QStringList>
#include <memory>
#include <vector>

#include "import/foreign_import.h"
#include "import/import_collector.h"
#include "import/import_text.h"
#include "store/json_layout.h"

namespace brevix {

namespace {

// Owns the libcsv parser's buffer. Copying is deleted because two copies would free the same
// buffer, and ready keeps the destructor from freeing a parser that csv_init did not set up.
struct CsvParser final {
    csv_parser parser{};
    bool ready = false;
    explicit CsvParser(unsigned char options) { ready = csv_init(&parser, options) == 0; }
    CsvParser(const CsvParser&) = delete;
    CsvParser& operator=(const CsvParser&) = delete;
    ~CsvParser() {
        if (ready) csv_free(&parser);
    }
};

struct Row {
    std::vector<QString> fields;
    qsizetype first_line = 0;
};

struct Rows {
    std::vector<Row> rows;
    Row current;
    qsizetype line = 1;
    qsizetype last_end = 0;
    bool too_many = false;
};

// libcsv calls this as each field ends. A fourth field is still stored, so that parse_csv_file can
// see the row is too wide; later ones are dropped.
void on_field(void* data, std::size_t size, void* out) {
    auto* rows = static_cast<Rows*>(out);
    if (rows->current.fields.empty()) rows->current.first_line = rows->last_end + 1;
    // More columns than any CSV Brevix reads: stop collecting, the row is refused anyway.
    if (rows->current.fields.size() > 3) return;
    // text_from_utf8 keeps a field's leading U+FEFF, which QString::fromUtf8 drops as a byte-order mark.
    rows->current.fields.push_back(text_from_utf8(std::string_view(static_cast<const char*>(data), size)));
}

void on_row(int, void* out) {
    auto* rows = static_cast<Rows*>(out);
    rows->last_end = rows->line;
    rows->rows.push_back(std::move(rows->current));
    // on_field takes an empty field list as the sign of a new row, so the moved-from row must be
    // reset.
    rows->current = {};
}

// Used for tab-separated files, where a tab parts the fields and must not count as padding.
int is_space_only(unsigned char c) {
    return c == CSV_SPACE ? 1 : 0;
}

int is_line_end(unsigned char c) {
    return c == CSV_CR || c == CSV_LF ? 1 : 0;
}

// ',' unless the first line has none and holds ';' (spreadsheets in many languages) or a tab.
unsigned char delimiter_of(const QByteArray& bytes) {
    const qsizetype end = bytes.indexOf('\n');
    const QByteArrayView first = QByteArrayView(bytes).first(end < 0 ? bytes.size() : end);
    if (first.contains(',')) return ',';
    if (first.contains(';')) return ';';
    if (first.contains('\t')) return '\t';
    return ',';
}

bool is_one_of(const QString& cell, const QStringList& names) {
    return names.contains(cell.trimmed().toLower());
}

bool is_header(const Row& row) {
    static const QStringList kShortcut = {QStringLiteral("shortcut"), QStringLiteral("abbreviation"),
                                          QStringLiteral("keyword"), QStringLiteral("trigger")};
    static const QStringList kText = {QStringLiteral("text"), QStringLiteral("expansion"),
                                      QStringLiteral("replacement"), QStringLiteral("snippet"),
                                      QStringLiteral("phrase")};
    // Both names must match, so a first row such as "trigger,hello" is kept as data.
    return row.fields.size() >= 2 && is_one_of(row.fields[0], kShortcut) && is_one_of(row.fields[1], kText);
}

// A field as RFC 4180 writes it; quoted where a reader would otherwise split, join or trim it.
void append_field(QByteArray& out, const QString& field) {
    const QByteArray utf8 = field.toUtf8();
    // The empty case is settled first because front() and back() need at least one byte.
    const bool quote = utf8.isEmpty() ? false
                                      : utf8.contains(',') || utf8.contains('"') || utf8.contains('\n') ||
                                            utf8.contains('\r') || utf8.contains(';') ||
                                            utf8.contains('\t') || utf8.front() == ' ' || utf8.back() == ' ';
    if (!quote) {
        out += utf8;
        return;
    }
    // The first csv_write only measures; the second fills the space made for it. The three bytes
    // a"b need six: two enclosing quotes and a doubled inner one.
    const std::size_t size = csv_write(nullptr, 0, utf8.constData(), static_cast<std::size_t>(utf8.size()));
    const qsizetype at = out.size();
    out.resize(at + static_cast<qsizetype>(size));
    csv_write(out.data() + at, size, utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

}  // namespace

Result<ForeignImport> parse_csv_file(const QByteArray& file_bytes) {
    auto text = import_file_text(file_bytes, QStringLiteral("the CSV file"));
    if (!text) return fail(text.error() + " Nothing was imported.");
    const QByteArray bytes = text->toUtf8();

    // CSV_STRICT makes misplaced quotes an error, and CSV_STRICT_FINI makes csv_fini fail when the
    // file ends inside a quoted field.
    CsvParser csv(CSV_STRICT | CSV_STRICT_FINI);
    if (!csv.ready) return fail("There was not enough memory to read the file. Nothing was imported.");
    const unsigned char delimiter = delimiter_of(bytes);
    csv_set_delim(&csv.parser, delimiter);
    if (delimiter == '\t') csv_set_space_func(&csv.parser, is_space_only);
    csv_set_term_func(&csv.parser, is_line_end);

    Rows rows;
    // Line by line, so that an error can say where it is.
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', at);
        end = end < 0 ? bytes.size() : end + 1;
        const auto size = static_cast<std::size_t>(end - at);
        // The parser keeps its state between calls, so a quoted field may run over several lines.
        // A result short of size means it stopped at an error; rows.line is raised only
        // afterwards, so it still names the line at fault.
        if (csv_parse(&csv.parser, bytes.constData() + at, size, on_field, on_row, &rows) != size) {
            return fail(
                QStringLiteral("Line %1 of the file is not valid CSV: %2 (a quote inside a field must be "
                               "doubled, and a quoted field must end with a quote). Nothing was imported.")
                    .arg(rows.line)
                    .arg(QString::fromLatin1(csv_strerror(csv_error(&csv.parser))))
                    .toStdString());
        }
        rows.line += 1;
        at = end;
    }
    // csv_fini also delivers a last row that has no line end, so it must run before the rows are
    // read. When the unclosed field is the first in its row, first_line is still 0 and last_end +
    // 1 stands in for it.
    if (csv_fini(&csv.parser, on_field, on_row, &rows) != 0)
        return fail(QStringLiteral("The file ends inside a quoted field that begins on line %1. Nothing was "
                                   "imported.")
                        .arg(rows.current.first_line ? rows.current.first_line : rows.last_end + 1)
                        .toStdString());

    ImportCollector collector(ImportKind::Csv);
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        const Row& row = rows.rows[i];
        if (i == 0 && is_header(row)) continue;
        if (row.fields.size() < 2 || row.fields.size() > 3) {
            return fail(
                QStringLiteral("Line %1 of the file has %2 %3; each row holds a shortcut, its text and "
                               "optionally a category. Nothing was imported.")
                    .arg(row.first_line)
                    .arg(row.fields.size() > 3 ? QStringLiteral("more than 3") : QStringLiteral("1"))
                    .arg(row.fields.size() == 1 ? QStringLiteral("column") : QStringLiteral("columns"))
                    .toStdString());
        }
        const QString category = row.fields.size() == 3 && !row.fields[2].trimmed().isEmpty()
                                     ? row.fields[2].trimmed()
                                     : kForeignImportCategory;
        collector.add(category, row.fields[0], row.fields[1]);
        if (collector.too_large()) break;
    }
    return std::move(collector).finish();
}

QByteArray csv_file_bytes(const CategoryMap& map) {
    // The commas here also make delimiter_of choose ',' when the file is read again, whatever the
    // texts contain.
    QByteArray out = "shortcut,text,category\r\n";
    for (const auto& [name, shortcuts] : map) {
        for (const auto& [shortcut, text] : shortcuts) {
            append_field(out, shortcut);
            out += ',';
            append_field(out, text);
            out += ',';
            append_field(out, name);
            out += "\r\n";
        }
    }
    return out;
}

}  // namespace brevix
