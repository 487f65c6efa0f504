#pragma once
// TFInputDate: the small calendar dialog that asks for one date.  The caller sets the
// two titles and the calendar's date and shows it modally; the chosen date comes back
// in the session's InputDateText ("MM/dd/yy").  The dialog frees itself on close.

#include <QDialog>

class QCalendarWidget;
class QLabel;
class QStatusBar;
class QToolButton;

class TFInputDate : public QDialog {
    Q_OBJECT
public:
    explicit TFInputDate(QWidget* parent = nullptr);

    QLabel* TitleTicket_ID;
    QLabel* TitleDate;
    QToolButton* SpeedButton1;  // back to the starting date
    QToolButton* SpeedButton2;  // "X": take the date and close
    QCalendarWidget* MyMonthCalendar;
    QStatusBar* StatusBar;

    void FormActivate();
    void SpeedButton2Click();
    void ResetToStartingDate();  // title labels and SpeedButton1

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void TakeDateAndClose();
    bool FActivated = false;
};
