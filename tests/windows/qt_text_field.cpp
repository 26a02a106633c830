// A Qt window with one multi-line text field, built with the same Qt as brevix.exe: a Qt program for
// Brevix to type and paste into. Sent the registered message "BrevixSaveFieldText", it writes its
// text as UTF-8 to the file named on its command line before it answers, so that a test reads back
// exactly what the field holds. (Saved on every change instead, a save would fail whenever the test
// has the file open: Windows does not replace an open file.)
#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>

namespace {

class SaveRequests final : public QAbstractNativeEventFilter {
public:
    SaveRequests(const QPlainTextEdit& field, QString path)
        : field_(field), path_(std::move(path)), message_(RegisterWindowMessageW(L"BrevixSaveFieldText")) {}

    bool nativeEventFilter(const QByteArray&, void* event, qintptr* result) override {
        const auto* msg = static_cast<const MSG*>(event);
        if (message_ == 0 || msg->message != message_) return false;
        QFile file(path_);
        *result = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                  file.write(field_.toPlainText().toUtf8()) >= 0 && file.flush();
        return true;
    }

private:
    const QPlainTextEdit& field_;
    QString path_;
    UINT message_;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) return 2;
    QPlainTextEdit field;
    field.setWindowTitle(QStringLiteral("Qt text field"));
    field.setGeometry(760, 440, 480, 300);
    SaveRequests requests(field, arguments.at(1));
    app.installNativeEventFilter(&requests);
    field.show();
    return QApplication::exec();
}
