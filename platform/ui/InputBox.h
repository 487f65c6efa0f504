#pragma once
// Modal one-line questions.  Cancel (or closing the box) returns the prefilled text.
#include <QDialog>
#include <QString>

class QLineEdit;

class TInputDialog : public QDialog {
    Q_OBJECT
public:
    TInputDialog(const QString& caption, const QString& prompt, const QString& value,
                 bool password, QWidget* parent = nullptr);
    QLineEdit* Edit() const { return edit_; }

private:
    QLineEdit* edit_;
};

// The text typed, or Default when the user cancels.
QString InputBox(const QString& caption, const QString& prompt, const QString& Default);
// As InputBox, the typed characters hidden.
QString PasswordBox(const QString& caption, const QString& prompt, const QString& Default);
// True when the user pressed OK; Value holds the text then and is untouched otherwise.
bool InputQuery(const QString& caption, const QString& prompt, QString& Value);
