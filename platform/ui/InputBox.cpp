#include "platform/ui/InputBox.h"
#include "platform/ui/BoxKeys.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TInputDialog::TInputDialog(const QString& caption, const QString& prompt, const QString& value,
                           bool password, QWidget* parent)
    : QDialog(parent) {
    setObjectName("InputBox");
    setWindowTitle(caption);
    auto* lay = new QVBoxLayout(this);
    auto* label = new QLabel(prompt, this);
    label->setTextFormat(Qt::PlainText);
    lay->addWidget(label);
    edit_ = new QLineEdit(value, this);
    edit_->setObjectName("InputBoxEdit");
    if (password) edit_->setEchoMode(QLineEdit::Password);
    edit_->selectAll();
    lay->addWidget(edit_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
    setMinimumWidth(300);
}

namespace {
QString ask(const QString& caption, const QString& prompt, const QString& value, bool password,
            bool* ok) {
    TInputDialog dlg(caption, prompt, value, password, QApplication::activeWindow());
    const bool accepted = ExecBox(dlg) == QDialog::Accepted;
    if (ok) *ok = accepted;
    return accepted ? dlg.Edit()->text() : value;
}
}  // namespace

QString InputBox(const QString& caption, const QString& prompt, const QString& Default) {
    return ask(caption, prompt, Default, false, nullptr);
}

QString PasswordBox(const QString& caption, const QString& prompt, const QString& Default) {
    return ask(caption, prompt, Default, true, nullptr);
}

bool InputQuery(const QString& caption, const QString& prompt, QString& Value) {
    bool ok = false;
    const QString text = ask(caption, prompt, Value, false, &ok);
    if (ok) Value = text;
    return ok;
}
