#pragma once
// The memo dialog: edits one memo field of a dataset in a large upper-case edit with a
// character counter, Save, Cancel and Clear Text.

#include <QDialog>
#include <QPlainTextEdit>

class QLabel;
class QWidget;
class TColorSpeedButton;
class TDBMemo;
class TField;

/// The visible edit: a typed letter a-z is upper-cased, text never grows beyond MaxLength
/// bytes (UTF-8, as the field counts them; 0 = no limit), Esc closes the dialog.  OnKey
/// runs before each key takes effect (the counter).
class TFDBMemoEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TFDBMemoEdit(QWidget* parent = nullptr);
    int MaxLength = 0;
    std::function<void()> OnKey;
    std::function<void()> OnEscape;
    /// The text's size as the field counts it.
    int UsedLength() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    /// What of text fits beside the current text (the selection being replaced).
    QString Fitting(const QString& text) const;
};

/// Created by a window with itself as owner; the caller binds DBMemo (data source and
/// field), optionally sets the caption, and shows it modally.  The result is Accepted after
/// Save.  The dialog frees itself when it closes.
class TFDBMemo : public QDialog {
    Q_OBJECT
public:
    explicit TFDBMemo(QWidget* owner = nullptr);

    TFDBMemoEdit* Memo;
    TDBMemo* DBMemo;               // hidden; bound by the caller
    QPlainTextEdit* MemoSave;      // hidden; the text as it was when the dialog opened
    QWidget* Panel1;
    QWidget* Panel2;
    TColorSpeedButton* BtSave1;
    TColorSpeedButton* BtCancel1;
    TColorSpeedButton* BtSave2;
    TColorSpeedButton* BTCancel2;
    TColorSpeedButton* BTClear2;
    QLabel* LUsed;

    /// Save: the field takes the text (trimmed) and, on a server dataset, is applied as a
    /// named transaction and the dataset reopened on the same row; then the dialog closes.
    /// A failure is shown and the dialog stays open with the text, nothing lost.
    void BtSaveClick();
    /// Cancel: the opening text back in the edit and in the field (posted, not applied).
    void BtCancelClick();
    /// Clear Text: the edit emptied and the field set to null (posted, not applied).
    void BTClearClick();
    /// Refreshes "Used " + n + " of available " + max + " chars".
    void ShowUsed();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TField* BoundField() const;
    bool FShownOnce = false;
};
