/*
 * Lets the user pick, add or delete an address in an editable combo box that is kept in the
 * settings between uses. The constructor ends by loading the box and the destructor saves it, so
 * the dialog's lifetime is also the load and save cycle. Insertion ignores case when it looks for
 * a place, while the duplicate and delete lookups use findText, which by default wants an exact
 * match.
 */
#include "ThinIPForm.h"

#include "ThinNet/wire/ThinRoutines.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <functional>

TThinIPForm::TThinIPForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Choose IP Address"));
    auto* group = new QGroupBox(QStringLiteral("IP Address"), this);
    IPComboBox = new QComboBox(group);
    IPComboBox->setEditable(true);
    IPComboBox->setInsertPolicy(QComboBox::InsertAlphabetically);
    BitBtn3 = new QPushButton(QStringLiteral("&Add"), group);
    BitBtn4 = new QPushButton(QStringLiteral("&Delete"), group);
    auto* row = new QHBoxLayout(group);
    row->addWidget(IPComboBox, 1);
    row->addWidget(BitBtn3);
    row->addWidget(BitBtn4);
    auto* buttons = new QDialogButtonBox(this);
    BtOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    BtCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    connect(BitBtn3, &QPushButton::clicked, this, &TThinIPForm::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TThinIPForm::BitBtn4Click);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    FormCreate();
}

TThinIPForm::~TThinIPForm() { FormDestroy(); }

namespace {
void AddSorted(QComboBox* box, const QString& text)
{
    int at = 0;
    while (at < box->count() && box->itemText(at).compare(text, Qt::CaseInsensitive) < 0)
        ++at;
    box->insertItem(at, text);
}
}  // namespace

void TThinIPForm::FormCreate()
{
    auto s = ThinServerSettings();
    s->beginGroup(QStringLiteral("Misc"));
    const int count = s->value(QStringLiteral("IP Address Count"), 0).toInt();
    const QString current = s->value(QStringLiteral("IPForTesting")).toString();
    for (int i = 0; i < count; ++i) {
        const QString a = s->value(QStringLiteral("IPAddress %1").arg(i)).toString();
        // The current address is left out here and added once after the loop, so it gets a single
        // row even when the stored list holds it in another case.
        if (!a.trimmed().isEmpty() && a.compare(current, Qt::CaseInsensitive) != 0)
            AddSorted(IPComboBox, a);
    }
    AddSorted(IPComboBox, current);
    IPComboBox->setCurrentIndex(IPComboBox->findText(current));
}

void TThinIPForm::FormDestroy()
{
    const QString text = IPComboBox->currentText().trimmed();
    // Text that was typed but never added joins the list here, so it is still offered next time.
    if (!text.isEmpty() && IPComboBox->findText(text) < 0)
        AddSorted(IPComboBox, text);
    auto s = ThinServerSettings();
    s->beginGroup(QStringLiteral("Misc"));
    s->setValue(QStringLiteral("IPForTesting"), text);
    // The count bounds the next load. When the list shrinks from 5 to 3, entries 0 to 2 are
    // rewritten; 3 and 4 stay in the settings but are not read.
    s->setValue(QStringLiteral("IP Address Count"), IPComboBox->count());
    for (int i = 0; i < IPComboBox->count(); ++i)
        s->setValue(QStringLiteral("IPAddress %1").arg(i), IPComboBox->itemText(i));
}

void TThinIPForm::BitBtn3Click()
{
    const QString text = PromptHook ? PromptHook()
                                    : QInputDialog::getText(this, QStringLiteral("Server IP Address"),
                                                            QStringLiteral("Enter IP Address"));
    // A cancelled prompt gives empty text, and an address already listed changes neither the list
    // nor the selection.
    if (text.isEmpty() || IPComboBox->findText(text) >= 0)
        return;
    AddSorted(IPComboBox, text);
    IPComboBox->setCurrentIndex(IPComboBox->findText(text));
}

void TThinIPForm::BitBtn4Click()
{
    if (IPComboBox->count() == 0)
        return;
    // Text that matches no entry removes nothing, yet the selection still moves to the first
    // entry, or to none (-1) when the list is empty.
    const int at = IPComboBox->findText(IPComboBox->currentText());
    if (at >= 0)
        IPComboBox->removeItem(at);
    IPComboBox->setCurrentIndex(IPComboBox->count() > 0 ? 0 : -1);
}

QString TThinIPForm::Choose(QWidget* parent)
{
    TThinIPForm form(parent);
    return form.exec() == QDialog::Accepted ? form.IPComboBox->currentText() : QString();
}
