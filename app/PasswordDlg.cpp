#include "PasswordDlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPasswordDlg::TPasswordDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Login Dialog"));
    auto* header = new QLabel(QStringLiteral("Please Login"), this);
    header->setAlignment(Qt::AlignCenter);
    eUserName = new QLineEdit(this);
    ePassword = new QLineEdit(this);
    ePassword->setEchoMode(QLineEdit::Password);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    OKBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("User Name"), eUserName);
    form->addRow(QStringLiteral("Password"), ePassword);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    eUserName->installEventFilter(this);
    ePassword->installEventFilter(this);
}

QStringList TPasswordDlg::Result() const
{
    if (result() == QDialog::Accepted)
        return {eUserName->text(), ePassword->text()};
    return {QStringLiteral("Terminate"), QString()};
}

QStringList TPasswordDlg::Ask(QWidget* parent)
{
    TPasswordDlg dlg(parent);
    dlg.exec();
    return dlg.Result();
}

void TPasswordDlg::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TPasswordDlg::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {  // eUserNameKeyDown
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}
