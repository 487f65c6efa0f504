// TFUtils: the shared routines' own small confirmation form.

#include "app/MyMessages.h"
#include "app/Utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

TFUtils* FUtils = nullptr;

TFUtils::TFUtils(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FUtils"));
    setWindowTitle(QStringLiteral("Confirmation"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    setPalette(pal);

    Message = new QLabel(QStringLiteral("Utilities Only"), this);
    Message->setObjectName(QStringLiteral("Message"));
    Message->setAlignment(Qt::AlignCenter);
    QFont bold = Message->font();
    bold.setBold(true);
    Message->setFont(bold);

    PMessage = new QWidget(this);
    PMessage->setObjectName(QStringLiteral("PMessage"));
    BTYes = new QPushButton(QStringLiteral("YES"), PMessage);
    BTOk = new QPushButton(QStringLiteral("OK"), PMessage);
    BTNo = new QPushButton(QStringLiteral("NO"), PMessage);
    BTYes->setObjectName(QStringLiteral("BTYes"));
    BTOk->setObjectName(QStringLiteral("BTOk"));
    BTNo->setObjectName(QStringLiteral("BTNo"));
    auto* row = new QHBoxLayout(PMessage);
    row->addWidget(BTYes);
    row->addWidget(BTOk);
    row->addWidget(BTNo);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Message);
    layout->addWidget(PMessage);

    connect(BTYes, &QPushButton::clicked, this, &TFUtils::BTYesClick);
    connect(BTOk, &QPushButton::clicked, this, &TFUtils::BTOkClick);
    connect(BTNo, &QPushButton::clicked, this, &TFUtils::BTNoClick);
}

void TFUtils::BTYesClick() { done(mrYes); }
void TFUtils::BTOkClick() { done(mrYes); }
void TFUtils::BTNoClick() { done(mrNo); }

void TFUtils::showEvent(QShowEvent* event)
{
    // The client area holds exactly the message and the button panel; the frame adds
    // the caption.
    resize(width(), Message->sizeHint().height() + PMessage->sizeHint().height());
    QDialog::showEvent(event);
}
