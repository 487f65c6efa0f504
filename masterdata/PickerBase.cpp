/*
 * Builds a one-tab pick window, runs its lookup and decides whether a close counts as a pick. A
 * changed lookup text reaches ELookUpChange, which prepares it into LastLookup and lets the
 * descendant open its list; a double click runs the descendant's PickRow and closes. FPicked
 * carries the outcome: FormShow clears it, a successful pick sets it before close(), FormClose
 * calls NoPick while it is false, and Execute returns it. That order has to be kept, or a real
 * choice would be wiped as a cancelled one.
 */
#include "masterdata/PickerBase.h"

#include "app/FormStyling.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/FormHooks.h"
#include "platform/ui/PageControl.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

/// Holds the session's ForceLookup for the length of one forced lookup.
class TForcedLookup {
public:
    // The former value is saved instead of assuming false, so a forced lookup inside another one
    // leaves the outer still forced.
    TForcedLookup() : FWas(QVN_Login().ForceLookup) { QVN_Login().ForceLookup = true; }
    ~TForcedLookup() { QVN_Login().ForceLookup = FWas; }
    TForcedLookup(const TForcedLookup&) = delete;
    TForcedLookup& operator=(const TForcedLookup&) = delete;

private:
    bool FWas;
};

/// Hides the Close of the window a picker opens over for the length of the pick.  The picker
/// stands on the caller's place and is narrower: the caller's Close, of no use while the
/// picker is open, showed beside the picker's own.
class TCallerCloseHidden {
public:
    explicit TCallerCloseHidden(QWidget* caller)
    {
        auto* form = caller ? qobject_cast<TFBase*>(caller->window()) : nullptr;
        // With no caller, a caller that is no TFBase or a Close that is already hidden, FClose
        // stays null and the destructor shows nothing. A button hidden for another reason is
        // therefore not brought up by a pick.
        if (!form || !form->BtClose || form->BtClose->isHidden()) return;
        FClose = form->BtClose;
        FClose->hide();
    }
    ~TCallerCloseHidden()
    {
        if (FClose) FClose->show();
    }
    TCallerCloseHidden(const TCallerCloseHidden&) = delete;
    TCallerCloseHidden& operator=(const TCallerCloseHidden&) = delete;

private:
    // Becomes null if the caller's button is destroyed during the pick, so the destructor does not
    // touch a dead widget.
    QPointer<TColorSpeedButton> FClose;
};

}  // namespace

TFPickerBase::TFPickerBase(const QString& formName, const QString& tabCaption, const QString& tabName,
                           const QString& gridName, const QString& lookupName, QWidget* owner,
                           bool screenFontsAtCreation)
    : TFBase(formName, owner, screenFontsAtCreation)
{
    setProperty("GridsFitTheirTexts", true);
    TabPick = PageControl->AddPage(tabCaption);
    TabPick->setObjectName(tabName);
    TabLayout = new QVBoxLayout(TabPick);
    LookupRow = new QHBoxLayout;
    LLookUp = new QLabel(QStringLiteral("LookUp"), TabPick);
    LLookUp->setObjectName("LLookUp");
    ELookUp = new TLookupEdit(TabPick);
    ELookUp->setObjectName(lookupName);
    LookupRow->addWidget(LLookUp);
    LookupRow->addWidget(ELookUp, 1);
    TabLayout->addLayout(LookupRow);
    DBGrid = new TwwDBGrid(TabPick);
    DBGrid->setObjectName(gridName);
    DBGrid->SetDataSource(&DSPick);
    DBGrid->SetReadOnly(true);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(DBGrid, 1);
    PDetails = new QWidget(TabPick);
    PDetails->setObjectName("PDetails");
    DetailsLayout = new QFormLayout(PDetails);
    DetailsLayout->setContentsMargins(4, 0, 0, 0);
    PDetails->hide();
    listRow->addWidget(PDetails);
    SideColumn = new QVBoxLayout;
    listRow->addLayout(SideColumn);
    TabLayout->addLayout(listRow, 1);

    // These handlers lead to pure virtual methods, so no lookup or pick may run before the
    // descendant's constructor has taken over.
    ELookUp->OnChange = [this](TLookupEdit*) { ELookUpChange(); };
    DBGrid->OnDblClick = [this](TwwDBGrid*) { DBGridDblClick(); };
}

TDBEdit* TFPickerBase::AddDetailEdit(const QString& name, const QString& caption, const QString& field, int maxChars)
{
    auto* edit = new TDBEdit(PDetails);
    edit->setObjectName(name);
    edit->SetDataSource(&DSPick);
    edit->SetDataField(field);
    if (maxChars > 0) edit->SetMaxChars(maxChars);
    DetailsLayout->addRow(caption, edit);
    PDetails->setMinimumWidth(Zoomed(290));
    PDetails->show();
    return edit;
}

TColorSpeedButton* TFPickerBase::AddTabButton(const QString& name, const QString& caption, int width,
                                             std::function<void()> click)
{
    // The row is made with the first button, so a picker without buttons has no empty strip under
    // its grid.
    if (!FButtonRow) {
        FButtonRow = new QHBoxLayout;
        FButtonRow->addStretch(1);
        TabLayout->addLayout(FButtonRow);
    }
    auto* b = new TColorSpeedButton(TabPick);
    b->setObjectName(name);
    b->setFixedSize(Zoomed(width), Zoomed(26));
    b->SetCaption(caption);
    // Inserting before the last item keeps the stretch at the end and the buttons on the left in
    // order of creation: the first goes to index 0 (count 1), the second to index 1 (count 2).
    FButtonRow->insertWidget(FButtonRow->count() - 1, b);
    connect(b, &TColorSpeedButton::clicked, this, std::move(click));
    return b;
}

TwwCheckBox* TFPickerBase::AddDetailCheck(const QString& name, const QString& caption, const QString& field)
{
    auto* check = new TwwCheckBox(PDetails);
    check->setObjectName(name);
    check->setText(caption);
    check->SetDataSource(&DSPick);
    check->SetDataField(field);
    DetailsLayout->addRow(QString(), check);
    PDetails->show();
    return check;
}

void TFPickerBase::RowColors(const TGridCell& cell, TCellColors& colors, bool active)
{
    // The highlight wins over the stock colour. The inactive text colour is set last and so also
    // applies to a highlighted cell.
    if (cell.Highlight) GridCellHighlight(colors);
    else if (!cell.Value(QStringLiteral("HAS_STOCK")).isNull()) colors.Brush = BgrColor(MarkedRowColor);
    if (!active) colors.FontColor = BgrColor(InactiveTextColor);
}

bool TFPickerBase::Execute(QWidget* caller)
{
    // Without a caller the stored position stays as it was, and FormShow uses that.
    if (caller) {
        const QPoint at = FormPosition(caller->window());
        WriteRegistryString(PositionLeftName, QString::number(at.x()));
        WriteRegistryString(PositionTopName, QString::number(at.y()));
    }
    // Must outlive exec(), which returns when the picker has closed.
    const TCallerCloseHidden callerClose(caller);
    exec();
    return FPicked;
}

bool TFPickerBase::ListHasRows() const
{
    const TDataSet* ds = DSPick.DataSet();
    return ds && ds->Active() && !ds->IsEmpty();
}

void TFPickerBase::ForceLookup(const QString& start, const QStringList& placeholders)
{
    const TForcedLookup forced;
    const bool placeholder = start.trimmed().isEmpty() || placeholders.contains(start, Qt::CaseInsensitive);
    ELookUp->SetLookupText(placeholder ? QStringLiteral("#") : start);
    // A real start that finds nothing gets a second lookup: "Bar" with no match becomes "#". A
    // placeholder has already listed everything, so repeating it would gain nothing.
    if (!placeholder && !ListHasRows()) ELookUp->SetLookupText(QStringLiteral("#"));
}

void TFPickerBase::LookupAgain()
{
    const TForcedLookup forced;
    ELookUp->SetLookupText(ELookUp->text().isEmpty() ? QStringLiteral("#") : ELookUp->text());
}

void TFPickerBase::ELookUpChange()
{
    // Texts set while the edit is hidden or disabled open no list.
    if (!ELookUp->isVisible() || !ELookUp->isEnabled() || !TabPick->isEnabled()) return;
    if (MsgNeedToPost()) return;
    BeginWait();
    if (PrepareLookupText(ELookUp, LastLookup)) {
        ELookUp->SetBusy(true);
        try {
            OpenPickList();
        } catch (...) {
            // Busy mark and wait state are undone before the error goes on; otherwise the edit
            // would stay busy after a failed query.
            ELookUp->SetBusy(false);
            EndWait();
            throw;
        }
        ELookUp->SetBusy(false);
    }
    EndWait();
}

void TFPickerBase::DBGridDblClick()
{
    // Stops a second double click that arrives while PickRow is still running, for instance from a
    // message it shows.
    if (FPicking) return;
    FPicking = true;
    try {
        if (ListHasRows()) {
            PickRow();
            // Set after PickRow has returned, so a pick that throws does not count.
            FPicked = true;
        }
    } catch (...) {
        // A pick that fails leaves the window open, as if nothing was clicked.
    }
    FPicking = false;
    // If the close is refused, the window is still open and the pick is withdrawn; a later Close
    // then runs NoPick as usual.
    if (FPicked && !close()) FPicked = false;
}

void TFPickerBase::FormShow()
{
    // The same window can be shown again, so the last show's result must not carry over.
    FPicked = false;
    TFBase::FormShow();
    BtPrint->hide();  // a picker prints nothing
    AdJustToolBar();
    // The long-lived pickers are created once: the caller's place is read at every show.
    const QString left = ReadRegistryString(PositionLeftName).trimmed();
    if (!left.isEmpty())
        SetFormPosition(this, left.toInt(), ReadRegistryString(PositionTopName).trimmed().toInt());
}

void TFPickerBase::FormClose()
{
    TFBase::FormClose();
    if (!FPicked) NoPick();
}

void TFPickerBase::BtCloseClick()
{
    // Cleared before close(), because FormClose reads it to decide on NoPick.
    FPicked = false;
    close();
}
