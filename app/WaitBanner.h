#pragma once
// The wait banner: a small blue window with one line of text, shown while a logo is
// fetched or another slow step runs.  At most one is referenced at a time.

#include <QDialog>

class QLabel;

class TFUpdatingLogo : public QDialog {
    Q_OBJECT
public:
    explicit TFUpdatingLogo(QWidget* owner = nullptr);
    ~TFUpdatingLogo() override;
    QLabel* LLogo;
    /// Scales the banner by the screen zoom.
    void FormCreate();
};

/// The banner on the screen, or null.
extern TFUpdatingLogo* FUpdatingLogo;
/// Creates the banner (freeing one left from before), sets its text, shows it centred
/// and lets pending messages run.
TFUpdatingLogo* ShowUpdatingLogo(const QString& text, QWidget* owner = nullptr);
/// Frees the banner, if any, and empties FUpdatingLogo.
void FreeUpdatingLogo();
