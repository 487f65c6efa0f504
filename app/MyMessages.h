#pragma once
// The program's only message box, the folder chooser, the forgiving number parser and
// the reversible text scrambler.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;

/// Dialog types of ShowMessageBox.
enum TMsgDlgType : int { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

/// Button-set bits, in the order the buttons are shown.
enum TMsgDlgBtn : int {
    mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16, mbRetry = 32, mbIgnore = 64,
    mbAll = 128, mbNoToAll = 256, mbYesToAll = 512, mbHelp = 1024,
};

/// Modal results.
enum TModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
    mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10,
};

/// The text of a message cut into the lines the box shows: every line longer than 100
/// characters is cut after its last blank at or before the 100th character (after the
/// 100th when there is none); "\r", "\n" and "\r\n" end lines.
QStringList MessageBoxLines(const QString& text);

/// The message box window, built complete (texts, colours, zoom, layout) before it shows.
class TMessageDialog : public QDialog {
    Q_OBJECT
public:
    TMessageDialog(const QString& text, int dlgType, int buttons, int helpCtx,
                   QWidget* parent = nullptr);

    QString Text() const { return FText; }
    int DialogType() const { return FType; }
    int Buttons() const { return FButtonSet; }
    int HelpContext() const { return FHelpCtx; }
    QStringList Lines() const { return FLines; }
    /// Button captions as shown, left to right ("&No", "&Yes").
    QStringList ButtonCaptions() const;
    QPushButton* Button(const QString& caption) const;
    /// The modal result a button gives; mrNone for an unknown caption.
    int ResultOf(const QString& caption) const;
    /// The result of the button that Enter presses.
    int DefaultResult() const;
    QLabel* TextLabel() const { return FLabel; }
    QLabel* IconLabel() const { return FIcon; }

protected:
    void reject() override;  // Esc: only through a Cancel, No or lone OK button

private:
    QString FText;
    int FType;
    int FButtonSet;
    int FHelpCtx;
    QStringList FLines;
    QLabel* FIcon = nullptr;
    QLabel* FLabel = nullptr;
    std::vector<std::pair<QPushButton*, int>> FButtonResults;
    QPushButton* FCancelButton = nullptr;
    QPushButton* FDefaultButton = nullptr;
};

/// Shows a message and returns the modal result of the button pressed.  The help
/// context is accepted and not used.  An empty button set shows OK.
int ShowMessageBox(const QString& text, int dlgType, int buttons, int helpCtx = 0);

/// Test double: while a hook is installed, ShowMessageBox builds the dialog, hands it to
/// the hook instead of showing it and returns the hook's result.  Returns the previous hook.
using TMessageBoxHook = std::function<int(TMessageDialog& dialog)>;
TMessageBoxHook SetMessageBoxHook(TMessageBoxHook hook);

/// Records every message box while it lives and answers each with a chosen button
/// caption (the default button when none is chosen).
class TMessageBoxRecorder {
public:
    struct Call {
        QString Text;
        int DialogType;
        int Buttons;
        QString Caption;
        QStringList Lines;
        QStringList ButtonCaptions;
    };
    explicit TMessageBoxRecorder(QString answerCaption = QString());
    ~TMessageBoxRecorder();
    TMessageBoxRecorder(const TMessageBoxRecorder&) = delete;
    TMessageBoxRecorder& operator=(const TMessageBoxRecorder&) = delete;

    void SetAnswer(const QString& caption) { FAnswer = caption; }
    const std::vector<Call>& Calls() const { return FCalls; }

private:
    QString FAnswer;
    std::vector<Call> FCalls;
    TMessageBoxHook FPrevious;
};

/// The folder chooser: folders only, with or without the new-folder button, starting at
/// initialFolder when given.  Empty when cancelled or when the choice is not a folder.
QString BrowseForFolderDialog(const QString& title, const QString& initialFolder,
                              bool allowNewFolder);

/// The trimmed text as a number in the program's fixed format; the default on any error.
double ParseFloatOr(const QString& text, double defaultValue);

/// Reversible scrambling of a short text (credentials handed to the next process).  The
/// result is plain ASCII letters, safe on a command line and in the settings store.
QString ScrambleText(const QString& text);
/// Undoes ScrambleText; a text that does not carry its markers comes back unchanged.
QString UnscrambleText(const QString& text);
/// Every character code moved up (down) by the same small amount.
QString ShiftCharsUp(const QString& text);
QString ShiftCharsDown(const QString& text);
