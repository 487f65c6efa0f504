/*
 * Asks for one date with a month calendar and hands the answer back through the session's
 * InputDateText. The first show stores the calendar's preset date there, so the caller has to set
 * that date before showing the dialog. Enter, a double click on a day or the X button replaces it
 * with the selected day and accepts. Until then the stored text is also what the reset button and
 * the title labels return to.
 */
#include "app/InputDate.h"

#include "app/Session.h"
#include "app/UsFormats.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

TFInputDate::TFInputDate(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint)  // sizing frame, no caption bar
{
    setObjectName(QStringLiteral("FInputDate"));
    // The dialog is gone once it closes, so the answer has to be read from the session and not
    // from the calendar.
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f = font();
    // A font sized in pixels reports a point size of -1 and is left unscaled; a 9 point font at
    // zoom 150 becomes 13.5.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * ScreenZoom / 100.0);
    setFont(f);

    auto* top = new QWidget(this);
    SpeedButton1 = new QToolButton(top);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("<"));
    SpeedButton1->setToolTip(QStringLiteral("Starting date"));
    auto* titles = new QVBoxLayout;
    TitleTicket_ID = new QLabel(top);
    TitleTicket_ID->setObjectName(QStringLiteral("TitleTicket_ID"));
    TitleDate = new QLabel(top);
    TitleDate->setObjectName(QStringLiteral("TitleDate"));
    for (QLabel* l : {TitleTicket_ID, TitleDate}) {
        l->setAlignment(Qt::AlignCenter);
        l->installEventFilter(this);
        titles->addWidget(l);
    }
    SpeedButton2 = new QToolButton(top);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("X"));
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(2, 2, 2, 2);
    topRow->addWidget(SpeedButton1);
    topRow->addLayout(titles, 1);
    topRow->addWidget(SpeedButton2);

    MyMonthCalendar = new QCalendarWidget(this);
    MyMonthCalendar->setObjectName(QStringLiteral("MyMonthCalendar"));
    MyMonthCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    MyMonthCalendar->installEventFilter(this);
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(MyMonthCalendar, 1);
    layout->addWidget(StatusBar);

    setMinimumHeight(Zoomed(204));
    // The layout's own hint wins where larger fonts or longer texts need more than the zoomed
    // size. Resizing comes before the move below, which centres by the current rect().
    resize(std::max(Zoomed(185), sizeHint().width()), std::max(Zoomed(204), sizeHint().height()));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    connect(SpeedButton1, &QToolButton::clicked, this, &TFInputDate::ResetToStartingDate);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFInputDate::SpeedButton2Click);
    // Enter or a double click on a day.
    connect(MyMonthCalendar, &QCalendarWidget::activated, this, [this] { TakeDateAndClose(); });
}

void TFInputDate::FormActivate()
{
    // Closing without a choice gives back the starting date.
    QVN_Login().InputDateText = UsDateText(MyMonthCalendar->selectedDate());
}

void TFInputDate::SpeedButton2Click()
{
    TakeDateAndClose();
}

void TFInputDate::ResetToStartingDate()
{
    QDate d;
    // Text that does not parse as a date leaves the selection as it is.
    if (UsParseDate(QVN_Login().InputDateText, d))
        MyMonthCalendar->setSelectedDate(d);
}

void TFInputDate::TakeDateAndClose()
{
    QVN_Login().InputDateText = UsDateText(MyMonthCalendar->selectedDate());
    accept();
}

void TFInputDate::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        TakeDateAndClose();
        return;
    }
    QDialog::keyPressEvent(event);  // Esc rejects and keeps the starting date
}

bool TFInputDate::eventFilter(QObject* watched, QEvent* event)
{
    // QLabel has no clicked signal, so a mouse release on either title stands for a click; the
    // other events, the calendar's included, go on to QDialog.
    if (event->type() == QEvent::MouseButtonRelease &&
        (watched == TitleTicket_ID || watched == TitleDate)) {
        ResetToStartingDate();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFInputDate::showEvent(QShowEvent* event)
{
    // Runs on the first show only: a second pass after a hide would replace the starting date with
    // whatever day is selected by then.
    if (!FActivated) {
        FActivated = true;
        FormActivate();
    }
    QDialog::showEvent(event);
}
