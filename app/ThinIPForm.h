#pragma once
// The server-address chooser: remembered addresses under Software\Brevlin\ThinServer,
// subkey "Misc"; the last one chosen is IPForTesting.

#include <QDialog>
#include <functional>

class QComboBox;
class QPushButton;

class TThinIPForm : public QDialog {
    Q_OBJECT
public:
    /// Reads the remembered addresses (FormCreate).
    explicit TThinIPForm(QWidget* parent = nullptr);
    /// Writes the list back (FormDestroy), also after Cancel.
    ~TThinIPForm() override;

    QComboBox* IPComboBox = nullptr;
    QPushButton* BitBtn3 = nullptr;  // "&Add"
    QPushButton* BitBtn4 = nullptr;  // "&Delete"
    QPushButton* BtOK = nullptr;
    QPushButton* BtCancel = nullptr;

    /// Asks for an address; a new one is added and selected.  Test hook: when set,
    /// it answers instead of the prompt (a null text is Cancel).
    void BitBtn3Click();
    std::function<QString()> PromptHook;
    /// Removes the entry equal to the box's text and selects the first.
    void BitBtn4Click();

    /// Shows the chooser modally: OK gives the box's text, Cancel an empty text.
    static QString Choose(QWidget* parent = nullptr);

private:
    void FormCreate();
    void FormDestroy();
};
