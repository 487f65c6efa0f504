#pragma once
// The socket's login dialog: user name and password; Enter moves to the next control.

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPushButton;

class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget* parent = nullptr);

    QLineEdit* eUserName = nullptr;
    QLineEdit* ePassword = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    /// {user name, password} after OK, {"Terminate", ""} after any other close.
    QStringList Result() const;
    /// Shows the dialog modally and returns Result().
    static QStringList Ask(QWidget* parent = nullptr);

protected:
    /// Enter in the window or an edit moves the focus on instead of closing.
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};
