#include "desks/common/DeskMemos.h"

#include "app/FDBMemo.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/ui/DBControls.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <exception>
#include <tuple>

namespace DeskMemos {

bool EditMemo(QWidget* owner, TDataSource* source, const QString& field, const QString& caption)
{
    // On the heap: the dialog deletes itself when it closes.
    auto* memo = new TFDBMemo(owner);
    memo->setWindowTitle(caption);
    memo->DBMemo->SetDataSource(source);
    memo->DBMemo->SetDataField(field);
    return memo->exec() == QDialog::Accepted;
}

bool EditLineMemo(QWidget* owner, TDataSource* lines, const QString& field, const QString& caption)
{
    TDataSet* items = lines ? lines->DataSet() : nullptr;
    if (!items || !items->Active() || items->IsEmpty()) return false;
    const QVariant entry = items->FieldByName(QStringLiteral("TICKET_ENTRYNO"))->Value();
    const bool saved = EditMemo(owner, lines, field, caption);
    // Storing reopens the lines, maybe in another order: the user's line stays current.
    try {
        if (items->Active()) items->Locate(QStringLiteral("TICKET_ENTRYNO"), entry, {});
    } catch (const std::exception&) {
    }
    return saved;
}

QWidget* MakeLotsPanel(QWidget* parent, const char* name, TDataSource* source, TDBMemo*& lots, TDBMemo*& note,
                       std::function<void()> onClose)
{
    auto* p = new QWidget(parent);
    p->setObjectName(QLatin1String(name));
    auto* l = new QHBoxLayout(p);
    l->setContentsMargins(0, 0, 0, 0);
    const QString suffix = QLatin1String(name).mid(5);  // "PLots2" -> "2"
    for (auto [memo, field, title, memoName] :
         {std::tuple{&lots, "LOTS", "Product Lot #'s", "DBItemLots"}, std::tuple{&note, "NOTE", "Product Note", "DBItemNote"}}) {
        auto* box = new QVBoxLayout;
        box->addWidget(new QLabel(QLatin1String(title), p));
        *memo = new TDBMemo(p);
        (*memo)->setObjectName(QLatin1String(memoName) + suffix);
        (*memo)->SetDataSource(source);
        (*memo)->SetDataField(QLatin1String(field));
        (*memo)->setMaximumHeight(70);
        box->addWidget(*memo);
        l->addLayout(box, 1);
    }
    auto* close = new TColorSpeedButton(p);
    close->setObjectName(QLatin1String(name) + QStringLiteral("Close"));
    close->SetCaption(QStringLiteral("Close"));
    close->setMinimumWidth(64);
    QObject::connect(close, &TColorSpeedButton::clicked, p, [onClose] {
        if (onClose) onClose();
    });
    l->addWidget(close, 0, Qt::AlignBottom);
    p->hide();
    return p;
}

}  // namespace DeskMemos
