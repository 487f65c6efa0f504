/*
 * Puts up a non-modal wait banner and returns at once, so the caller does its slow work and then
 * calls FreeUpdatingLogo. FUpdatingLogo is the shared pointer that both functions work through.
 */
#include "app/WaitBanner.h"

#include "app/Session.h"
#include "platform/ui/FormHooks.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>

TFUpdatingLogo* FUpdatingLogo = nullptr;

TFUpdatingLogo::TFUpdatingLogo(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("FUpdatingLogo");
    setWindowTitle("  PLEASE WAIT !!");
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::blue);
    setPalette(p);
    // Leaves the label an 8 pixel margin on every side: 8 + 366 + 8 = 382 and 8 + 27 + 8 = 43.
    setFixedSize(382, 43);
    LLogo = new QLabel(this);
    LLogo->setObjectName("LLogo");
    LLogo->setTextFormat(Qt::PlainText);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    f.setBold(true);
    LLogo->setFont(f);
    LLogo->setStyleSheet(QStringLiteral("color: white;"));
    LLogo->setGeometry(8, 8, 366, 27);
    FormCreate();
}

// Freed with its owner too: the variable never points at a freed banner.
TFUpdatingLogo::~TFUpdatingLogo()
{
    if (FUpdatingLogo == this) FUpdatingLogo = nullptr;
}

void TFUpdatingLogo::FormCreate() { ScaleForm(this, ScreenZoom); }

TFUpdatingLogo* ShowUpdatingLogo(const QString& text, QWidget* owner)
{
    FreeUpdatingLogo();
    FUpdatingLogo = new TFUpdatingLogo(owner);
    FUpdatingLogo->LLogo->setText(text);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        FUpdatingLogo->move(r.center() - QPoint(FUpdatingLogo->width() / 2, FUpdatingLogo->height() / 2));
    }
    FUpdatingLogo->show();
    // Lets the banner paint before the caller blocks the event loop. Handlers run here too, so the
    // pointer returned is null if one of them freed the banner.
    QCoreApplication::processEvents();
    return FUpdatingLogo;
}

void FreeUpdatingLogo()
{
    if (!FUpdatingLogo) return;
    delete FUpdatingLogo;
    FUpdatingLogo = nullptr;
}
