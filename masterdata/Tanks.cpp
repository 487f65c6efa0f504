/*
 * Lets the user pick, start, close or disable storage tanks for one ticket line and hands the
 * choice back in the dialog's own fields. SelectTank loads the caller's line into those fields and
 * the edits, opens the tank list through ShowPage and blocks in exec. BTAcceptClick then compares
 * the edits with the loaded values and writes back only a change. The second page updates the
 * database and passes the started tank's name through E_StartATank, so ShowPage can pick it on the
 * first page. Row actions use the current row of the page's dataset, and quantities are compared
 * as whole ten-thousandths.
 */
#include "masterdata/Tanks.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

TFTanks* FTanks = nullptr;

namespace {

const QString CR = QStringLiteral("\r");

// Gives 0 when HasRow finds no row or there is no field, so the colour rule and the close check
// can do their arithmetic without testing for an empty list first.
double Num(const TDataSet& ds, const char* field)
{
    TField* f = HasRow(&ds) ? ds.FieldByName(QLatin1String(field)) : nullptr;
    return f ? f->AsFloat() : 0.0;
}

// Blank or non-numeric text counts as 0: " 70 " gives 70, "" and "7x" give 0.
int EditNumber(const TEdit* edit)
{
    bool ok = false;
    const int v = edit->text().trimmed().toInt(&ok);
    return ok ? v : 0;
}

}  // namespace

TFTanks::TFTanks(QWidget* owner) : QDialog(owner, Qt::Tool)
{
    setObjectName("FTanks");
    setWindowTitle(QStringLiteral("    Tanks"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, BgrColor(clInfoBk));
    setPalette(pal);
    // Both lists are set up alike and differ only in statement; an empty variant name goes to
    // StatementText for the second. They are read-only because the changes to tanks go through
    // separate update statements, after which a list is reopened.
    for (auto [ds, name, variant] : {std::tuple{&ThinTanks, "ThinTanks", "GET_TANKS_MUDCO_PRODUCT_HOUSE_UNIQUENUM"},
                                      std::tuple{&ThinStartATank, "ThinStartATank", ""}}) {
        ds->Name = QLatin1String(name);
        ds->SetSQLText(StatementText(QLatin1String(name), QLatin1String(variant)));
        ds->ReadOnly = true;
        // Without DM the lists are built but get no socket here.
        if (DM) ds->SetThinClientSocket(DM->ThinQuery.ThinClientSocket());
    }
    DSThinTanks.SetDataSet(&ThinTanks);
    DSThinStartATank.SetDataSet(&ThinStartATank);

    auto* top = new QVBoxLayout(this);
    PMudCo = new QLabel(this);
    PMudCo->setObjectName("PMudCo");
    PMudCo->setAlignment(Qt::AlignRight);
    top->addWidget(PMudCo);
    PageControl = new TPageControl(this);
    top->addWidget(PageControl, 1);
    auto button = [](QWidget* parent, const char* name, const char* caption) {
        auto* b = new QPushButton(QLatin1String(caption), parent);
        b->setObjectName(QLatin1String(name));
        // Qt makes push buttons in a dialog auto-default, so Enter in an edit could click one of
        // them; this turns that off.
        b->setAutoDefault(false);
        return b;
    };

    Tab_Tanks = PageControl->AddPage(QStringLiteral("Tanks"));
    Tab_Tanks->setObjectName("Tab_Tanks");
    auto* t = new QVBoxLayout(Tab_Tanks);
    LTanks = new QLabel(Tab_Tanks);
    LTanks->setObjectName("LTanks");
    t->addWidget(LTanks);
    DBGridTanks = new TwwDBGrid(Tab_Tanks);
    DBGridTanks->setObjectName("DBGridTanks");
    DBGridTanks->SetDataSource(&DSThinTanks);
    DBGridTanks->SetReadOnly(true);
    DBGridTanks->SetSelected({QStringLiteral("TANK_NAME\t8\tTank"), QStringLiteral("QTY_MAX\t6\tMax~Cap"),
                              QStringLiteral("CONTAINS\t9\tContains"), QStringLiteral("ONRETURN\t9\tOn Return"),
                              QStringLiteral("ALLOCATED\t9\tAllocated"), QStringLiteral("AV_INVERT_O\t3\tO\tF\tFluid"),
                              QStringLiteral("AV_INVERT_W\t3\tW\tF\tFluid"), QStringLiteral("DATE_OPENED\t10\tStarted")});
    t->addWidget(DBGridTanks, 1);
    POilWater = new QWidget(Tab_Tanks);
    POilWater->setObjectName("POilWater");
    auto* ow = new QHBoxLayout(POilWater);
    ow->setContentsMargins(0, 0, 0, 0);
    Eqty = new TAdvEdit(POilWater);
    Eqty->setObjectName("Eqty");
    Eqty->SetPrecision(3);
    Eqty->SetSigned(true);
    Eqty->setAlignment(Qt::AlignLeft);
    E_Tank = new TEdit(POilWater);
    E_Tank->setObjectName("E_Tank");
    E_Tank->setMaxLength(8);
    E_Invert_O = new TEdit(POilWater);
    E_Invert_O->setObjectName("E_Invert_O");
    E_Invert_O->setMaxLength(3);
    E_Invert_W = new TEdit(POilWater);
    E_Invert_W->setObjectName("E_Invert_W");
    // Two characters for water against three for oil: 100 can be typed as oil only.
    E_Invert_W->setMaxLength(2);
    for (TEdit* e : {E_Invert_O, E_Invert_W}) {
        e->setFixedWidth(36);
        e->installEventFilter(this);
    }
    // This filter turns Enter and Tab in the quantity into an accept, while the one on the split
    // edits restricts their keys.
    Eqty->installEventFilter(this);
    ow->addWidget(Eqty);
    ow->addWidget(E_Tank);
    ow->addWidget(new QLabel(QStringLiteral("Oil"), POilWater));
    ow->addWidget(E_Invert_O);
    ow->addWidget(new QLabel(QStringLiteral("/ "), POilWater));
    ow->addWidget(E_Invert_W);
    ow->addWidget(new QLabel(QStringLiteral("Water"), POilWater));
    t->addWidget(POilWater);
    auto* tb = new QHBoxLayout;
    BTAccept = button(Tab_Tanks, "BTAccept", "Accept");
    BTExit = button(Tab_Tanks, "BTExit", "Exit or Ignore");
    BtRemoveTankInfo = button(Tab_Tanks, "BtRemoveTankInfo", "Remove Tank and Fluid Info");
    BtRemoveTankInfo->setProperty("Tag", 1);
    BTCloseTank = button(Tab_Tanks, "BTCloseTank", "Close Tank");
    for (QPushButton* b : {BTAccept, BTExit, BtRemoveTankInfo, BTCloseTank}) tb->addWidget(b);
    tb->addStretch(1);
    t->addLayout(tb);

    Tab_StartATank = PageControl->AddPage(QStringLiteral("Start / Re-Start a Tank"));
    Tab_StartATank->setObjectName("Tab_StartATank");
    auto* st = new QVBoxLayout(Tab_StartATank);
    LStartATank = new QLabel(QStringLiteral("Available Empty Tanks"), Tab_StartATank);
    LStartATank->setObjectName("LStartATank");
    st->addWidget(LStartATank);
    DBGridStartATank = new TwwDBGrid(Tab_StartATank);
    DBGridStartATank->setObjectName("DBGridStartATank");
    DBGridStartATank->SetDataSource(&DSThinStartATank);
    DBGridStartATank->SetReadOnly(true);
    DBGridStartATank->SetSelected({QStringLiteral("TANK_NAME\t8\tTank"), QStringLiteral("QTY_MAX\t6\tMax~Cap"),
                                   QStringLiteral("MUD_NAME\t20\tOwner~Mud Co"),
                                   QStringLiteral("PROD_NAME\t20\tPrevious Contents")});
    st->addWidget(DBGridStartATank, 1);
    E_StartATank = new TEdit(Tab_StartATank);
    E_StartATank->setObjectName("E_StartATank");
    st->addWidget(E_StartATank);
    auto* sb = new QHBoxLayout;
    BTAcceptStartATank = button(Tab_StartATank, "BTAcceptStartATank", "Accept");
    BtExitStartATank = button(Tab_StartATank, "BtExitStartATank", "Exit");
    BTRemovePrevMudCo = button(Tab_StartATank, "BTRemovePrevMudCo", "Remove Mud Co");
    BTRemovePrevFluid = button(Tab_StartATank, "BTRemovePrevFluid", "Remove Prev Fluid");
    BTDisableATank = button(Tab_StartATank, "BTDisableATank", "Disable Tank");
    for (QPushButton* b : {BTAcceptStartATank, BtExitStartATank, BTRemovePrevMudCo, BTRemovePrevFluid, BTDisableATank})
        sb->addWidget(b);
    sb->addStretch(1);
    st->addLayout(sb);

    // The lambda matters: clicked carries a bool, which a direct connection would pass on as
    // fromTag1.
    connect(BTAccept, &QPushButton::clicked, this, [this] { BTAcceptClick(); });
    // Both exits only reject; neither writes the result fields.
    connect(BTExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtExitStartATank, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtRemoveTankInfo, &QPushButton::clicked, this, [this] { BtRemoveTankInfoClick(); });
    connect(BTCloseTank, &QPushButton::clicked, this, [this] { BTCloseTankClick(); });
    connect(BTAcceptStartATank, &QPushButton::clicked, this, [this] { BTAcceptStartATankClick(); });
    connect(BTRemovePrevMudCo, &QPushButton::clicked, this, [this] { BTRemovePrevMudCoClick(); });
    connect(BTRemovePrevFluid, &QPushButton::clicked, this, [this] { BTRemovePrevFluidClick(); });
    connect(BTDisableATank, &QPushButton::clicked, this, [this] { BTDisableATankClick(); });
    DBGridTanks->OnDblClick = [this](TwwDBGrid*) { DBGridTanksDblClick(); };
    DBGridStartATank->OnDblClick = [this](TwwDBGrid*) { DBGridStartATankDblClick(); };
    DBGridTanks->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) { CellColors(c, colors); };
    DBGridStartATank->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) { CellColors(c, colors); };
    // A page change must run ShowPage, since that is where each page's list is opened.
    PageControl->OnChange = [this](TPageControl*) { ShowPage(PageControl->ActivePage()); };

    resize(460, 272);
    ScaleFormByZoom(this, ScreenZoom);
    PageControl->SetActivePage(Tab_Tanks);
    BTRemovePrevMudCo->show();
    BTRemovePrevFluid->show();
}

TFTanks::~TFTanks()
{
    // Clearing the global lets the free SelectTank build a new dialog instead of calling a deleted
    // one; another instance's pointer is left alone.
    if (FTanks == this) FTanks = nullptr;
}

void SelectTank(int mudUniqueNum, const QString& mudName, const QString& prodName, int tankUniqueNum,
                const QString& tankName, int invertO, int invertW, qint64 quantity)
{
    // Falls back to an ownerless dialog when none exists yet, and keeps it for later calls.
    if (!FTanks) FTanks = new TFTanks();
    FTanks->SelectTank(mudUniqueNum, mudName, prodName, tankUniqueNum, tankName, invertO, invertW, quantity);
}

// Parses the edit's text anew on each call, so the result follows what is typed: "12.5" gives
// 125000.
qint64 TFTanks::EqtyCount() const
{
    const QByteArray text = Eqty->text().trimmed().toLatin1();
    if (text.isEmpty()) return 0;
    char* end = nullptr;
    const long double value = std::strtold(text.constData(), &end);
    // The number counts only if strtold consumed the whole text; "12x" stops at the x and becomes
    // 0, not 12. FromValue does the rounding and the range check.
    return FixedPoint4::FromValue(end && *end == '\0' ? value : 0.0L).Count();
}

void TFTanks::SelectTank(int mudUniqueNum, const QString& mudName, const QString& prodName, int tankUniqueNum,
                         const QString& tankName, int invertO, int invertW, qint64 quantity)
{
    // The Selected fields start out as the caller's values, so a dialog that is left without
    // accepting still holds the original line.
    TankMudUniqueNum = mudUniqueNum;
    TankMudName = mudName;
    TankProdName = prodName;
    SelectedTankUniqueNum = tankUniqueNum;
    SelectedTankName = tankName;
    SelectedInvertO = invertO;
    SelectedInvertW = invertW;
    // The edit shows whole ten-thousandths without a detour through binary fractions.
    QString qty = QString::number(quantity / 10000) + QLatin1Char('.') +
                  QStringLiteral("%1").arg(std::llabs(quantity % 10000), 4, 10, QLatin1Char('0'));
    // Integer division loses the sign of values between -1 and 0: -2500 divides to 0 and would
    // show as 0.25, so the minus is put back to give -0.25. For -15000 the quotient -1 already
    // carries it.
    if (quantity < 0 && quantity / 10000 == 0) qty.prepend(QLatin1Char('-'));
    while (qty.endsWith(QLatin1Char('0'))) qty.chop(1);
    // Zeros are cut before the point, and the point stops that cutting: 100000 goes from "10.0000"
    // to "10." and then "10", never to "1".
    if (qty.endsWith(QLatin1Char('.'))) qty.chop(1);
    Eqty->setText(qty);
    // Read back from the edit, not copied from the argument, so that untouched text parses to the
    // same count when BTAcceptClick looks for changes.
    SelectedQuantity = EqtyCount();
    TankAccepted = false;
    // Must come before ShowPage, which would otherwise pick the tank whose name was left here by
    // an earlier start.
    E_StartATank->clear();
    PageControl->SetActivePage(Tab_Tanks);
    // Called directly so that the list is opened for the new product even if this page was already
    // the active one.
    ShowPage(Tab_Tanks);
    // A negative id only shows the list: the edits, the buttons that change something and the
    // start page are hidden. As the same dialog is used again, the other branch has to show them
    // once more.
    if (tankUniqueNum < 0) {
        for (QWidget* w : {POilWater, static_cast<QWidget*>(BTAccept), static_cast<QWidget*>(BtRemoveTankInfo),
                           static_cast<QWidget*>(BTCloseTank)})
            w->hide();
        Tab_StartATank->SetTabVisible(false);
    } else {
        POilWater->show();
        BtRemoveTankInfo->show();
        Tab_StartATank->SetTabVisible(true);
        if (tankUniqueNum != 0) {
            E_Tank->setText(tankName);
            E_Invert_O->setText(QString::number(invertO));
            E_Invert_W->setText(QString::number(invertW));
            // Accept and Close read the id from the current row, so the cursor is moved to the
            // line's own tank. This works only after ShowPage has opened the list.
            ThinTanks.Locate(QStringLiteral("Tank_UniqueNum"), tankUniqueNum, {});
            BTAccept->show();
            BTCloseTank->show();
        } else {
            // Id 0 means the line has no tank yet. Accept and Close stay hidden until a
            // double-click, or a tank just started, fills these edits.
            for (TEdit* e : {E_Tank, E_Invert_O, E_Invert_W}) e->clear();
            BTAccept->hide();
            BTCloseTank->hide();
        }
    }
    // Returns only when the dialog closes; the caller can read TankAccepted and the Selected
    // fields right after it.
    exec();
}

void TFTanks::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Runs from exec, after SelectTank has opened the list, so the tooltip below can depend on
    // whether the list has rows.
    PageControl->SetActivePage(Tab_Tanks);
    Eqty->SetSigned(true);
    if (BTAccept->isVisible()) DBGridStartATank->setToolTip(QString());
    else
        DBGridTanks->setToolTip(ListHasRows(ThinTanks) ? QStringLiteral("Click on a displayed Tank to use it.")
                                                       : QStringLiteral("No Tanks containg this Product") + CR +
                                                             QStringLiteral("Start Tank or Re-Start a Tank"));
}

void TFTanks::ShowPage(TTabSheet* page)
{
    const int house = QVN_Login().CurrentHouseUniqueNum;
    if (page == Tab_Tanks) {
        PMudCo->setText(QStringLiteral("MudCo: ") + TankMudName);
        LTanks->setText(QStringLiteral("Contains: ") + TankProdName);
        // The parameters go by position: house, mud company, product, then the constant "T".
        // Reopening on each visit brings in tanks that were started on the other page.
        ThinOpen(&ThinTanks, {house, TankMudUniqueNum, TankProdName, QStringLiteral("T")});
        const QString started = E_StartATank->text().trimmed();
        // A name left by BTAcceptStartATankClick is looked up in the fresh list and picked as if
        // double-clicked. If the name is blank or not found, nothing is picked.
        if (!started.isEmpty() && ListHasRows(ThinTanks) && ThinTanks.Locate(QStringLiteral("Tank_Name"), started, {}))
            DBGridTanksDblClick();
    } else if (page == Tab_StartATank) {
        PMudCo->clear();
        LStartATank->setText(QStringLiteral("Available Empty Tanks for: ") + TankProdName);
        E_StartATank->clear();
        // Accept and Disable come back only when a double-click has picked a row.
        BTAcceptStartATank->hide();
        BTDisableATank->hide();
        ThinOpen(&ThinStartATank, {house, TankMudUniqueNum, QStringLiteral("T")});
        if (!ListHasRows(ThinStartATank)) {
            ShowMessageBox(QStringLiteral("No more Storage Tanks available for ") + TankMudName + CR + CR +
                               QStringLiteral("Edit/Add Storage Tanks via") + CR +
                               QStringLiteral("Administration -> Warehouse Maintenance"),
                           mtInformation, mbOK);
            // With nothing to start, the user is sent back to the first page. The nested call ends
            // there, because the Tanks branch does not switch pages, and E_StartATank was cleared
            // above, so no tank is picked.
            PageControl->SetActivePage(Tab_Tanks);
            ShowPage(Tab_Tanks);
        }
    }
}

// Fills the edits from the current row and moves on to the quantity. The id is not stored here;
// BTAcceptClick takes it from the row itself.
void TFTanks::DBGridTanksDblClick()
{
    if (!ListHasRows(ThinTanks)) return;
    try {
        E_Tank->setText(FieldText(ThinTanks, "TANK_NAME"));
        E_Invert_O->setText(QString::number(FieldInt(ThinTanks, "AV_INVERT_O")));
        E_Invert_W->setText(QString::number(FieldInt(ThinTanks, "AV_INVERT_W")));
        BTAccept->show();
        BTCloseTank->show();
        Eqty->show();
        Eqty->setFocus();
    } catch (...) {
        // A row that cannot be read is not picked.
    }
}

bool TFTanks::BTAcceptClick(bool fromTag1)
{
    if (!ListHasRows(ThinTanks)) return false;
    qint64 typed = 0;
    try {
        // The conversion comes before the writes below, so a quantity that does not fit leaves the
        // fields as they are. For example, 1000000000000000 would need 10^19 ten-thousandths, more
        // than 64 bits hold.
        typed = EqtyCount();
    } catch (const std::exception&) {
        ShowMessageBox(QStringLiteral("Quantity ") + Eqty->text().trimmed() + QStringLiteral(" is out of range"), mtError, mbOK);
        Eqty->setFocus();
        return false;
    }
    // Remove Tank Info has already put 0 here, and reading the row again would bring the tank
    // back.
    if (!fromTag1) PickedTankUniqueNum = FieldInt(ThinTanks, "TANK_UNIQUENUM");
    const int oil = EditNumber(E_Invert_O);
    const int water = EditNumber(E_Invert_W);
    // A line accepted as it came leaves TankAccepted false: tank 7 with 12.5 and 70/30 reopened
    // and accepted unedited is no change, but 12.6 is. The test for 0 is needed because Remove
    // Tank Info sets both ids to 0; they would compare equal and the removal would not be
    // reported.
    const bool unchanged = SelectedTankUniqueNum != 0 && SelectedTankUniqueNum == PickedTankUniqueNum &&
                           typed == SelectedQuantity && oil == SelectedInvertO && water == SelectedInvertW;
    if (!unchanged) {
        TankAccepted = true;
        SelectedTankUniqueNum = PickedTankUniqueNum;
        SelectedTankName = E_Tank->text();
        SelectedQuantity = typed;
        SelectedInvertO = oil;
        SelectedInvertW = water;
    }
    if (PickedTankUniqueNum >= 0) accept();
    // True says that the entry was read, not that anything changed; TankAccepted tells that.
    return true;
}

void TFTanks::BtRemoveTankInfoClick()
{
    if (!ListHasRows(ThinTanks)) return;
    // Both ids are set to 0 before the accept, which then sees a change and reports a line without
    // a tank.
    PickedTankUniqueNum = 0;
    SelectedTankUniqueNum = 0;
    BTAcceptClick(true);
}

void TFTanks::BTCloseTankClick()
{
    if (!ListHasRows(ThinTanks)) return;
    const QString name = FieldText(ThinTanks, "TANK_NAME");
    // Refuses a tank that holds nothing but still has returns or allocations pending: contents 0
    // with 500 allocated is refused, while 0 with neither goes on to the question.
    if (Num(ThinTanks, "CONTAINS") == 0 && (Num(ThinTanks, "ONRETURN") != 0 || Num(ThinTanks, "ALLOCATED") != 0)) {
        ShowMessageBox(QStringLiteral("Cannot close an empty Tank ") + name, mtError, mbOK);
        return;
    }
    if (name.trimmed().isEmpty()) return;
    // Anything but OK leaves the tank open.
    if (ShowMessageBox(QStringLiteral("Close Tank ") + name + QStringLiteral(" ?"), mtConfirmation, mbOK | mbNo) != mrOk)
        return;
    ExecSQLAndCommit(StatementText(QStringLiteral("ThinTanks"), QStringLiteral("UPDATE_TANKS"),
                                   {{QStringLiteral("VALUE"), FieldInt(ThinTanks, "TANK_UNIQUENUM")}}));
    CommitRetain();
    // Reads the list again so that the grid shows the tank's new state, keeping the user's place.
    ThinTanks.ReopenKeepPosition();
}

void TFTanks::DBGridStartATankDblClick()
{
    if (!ListHasRows(ThinStartATank)) return;
    try {
        const QString previous = FieldText(ThinStartATank, "PROD_NAME").trimmed();
        // Asks only when the tank last held another product; the same product or an empty tank is
        // picked at once. The comparison is case-sensitive, and only the tank's side is trimmed.
        if (!previous.isEmpty() && previous != TankProdName &&
            ShowMessageBox(QStringLiteral("Restart Tank ") + FieldText(ThinStartATank, "TANK_NAME") + CR +
                               QStringLiteral("which previously contained ") + previous + CR + QStringLiteral("with ") +
                               TankProdName,
                           mtConfirmation, mbOK | mbNo) != mrOk)
            return;
        E_StartATank->setText(FieldText(ThinStartATank, "TANK_NAME"));
        BTAcceptStartATank->show();
        BTDisableATank->show();
    } catch (...) {
        // A row that cannot be read is not picked.
    }
}

void TFTanks::BTAcceptStartATankClick()
{
    if (ListHasRows(ThinStartATank)) {
        // Assigns the tank on the current row to this mud company and product. This has to be done
        // before the first page reopens its list, as that list is selected by both.
        ExecSQLAndCommit(StatementText(QStringLiteral("Update_TANKS"), QStringLiteral("MUD_UNIQUENUM_VALUE"),
                                       {{QStringLiteral("MUD_UNIQUENUM"), TankMudUniqueNum},
                                        {QStringLiteral("PROD_NAME"), TankProdName},
                                        {QStringLiteral("TANK_UNIQUENUM"), FieldInt(ThinStartATank, "TANK_UNIQUENUM")}}));
        CommitRetain();
    }
    // The name is kept in a local across the page switch and put back, because ShowPage needs it
    // in E_StartATank to find the started tank.
    const QString started = E_StartATank->text();
    PageControl->SetActivePage(Tab_Tanks);
    E_StartATank->setText(started);
    ShowPage(Tab_Tanks);
}

void TFTanks::BTRemovePrevMudCoClick()
{
    if (!ListHasRows(ThinStartATank)) return;
    const QString mud = FieldText(ThinStartATank, "MUD_NAME").trimmed();
    // A tank without an owner has nothing to remove, so no question is asked.
    if (mud.isEmpty()) return;
    if (ShowMessageBox(QStringLiteral("Remove Mud Co ") + FieldText(ThinStartATank, "MUD_NAME") + CR +
                           QStringLiteral("from Tank ") + FieldText(ThinStartATank, "TANK_NAME") + QStringLiteral(" ?"),
                       mtConfirmation, mbOK | mbNo) != mrOk)
        return;
    ExecSQLAndCommit(StatementText(QStringLiteral("Update_TANKS"), QStringLiteral("MUD_UNIQUENUM_NULL"),
                                   {{QStringLiteral("VALUE"), FieldInt(ThinStartATank, "TANK_UNIQUENUM")}}));
    CommitRetain();
    // The grid goes on showing the old owner until the list is read again.
    ThinStartATank.ReopenKeepPosition();
}

void TFTanks::BTRemovePrevFluidClick()
{
    if (!ListHasRows(ThinStartATank)) return;
    const QString fluid = FieldText(ThinStartATank, "PROD_NAME").trimmed();
    // A tank with no previous fluid is passed over silently, as with the owner above.
    if (fluid.isEmpty()) return;
    if (ShowMessageBox(QStringLiteral("Remove Previous Fluid ") + FieldText(ThinStartATank, "PROD_NAME") + CR +
                           QStringLiteral("from Tank ") + FieldText(ThinStartATank, "TANK_NAME") + QStringLiteral(" ?"),
                       mtConfirmation, mbOK | mbNo) != mrOk)
        return;
    ExecSQLAndCommit(StatementText(QStringLiteral("Update_TANKS"), QStringLiteral("TANK_UNIQUENUM_VALUE"),
                                   {{QStringLiteral("VALUE"), FieldInt(ThinStartATank, "TANK_UNIQUENUM")}}));
    CommitRetain();
    ThinStartATank.ReopenKeepPosition();
}

// The tank's name in the question and the id in the update come from the same current row.
void TFTanks::BTDisableATankClick()
{
    if (!ListHasRows(ThinStartATank)) return;
    if (ShowMessageBox(QStringLiteral("Disable Tank ") + FieldText(ThinStartATank, "TANK_NAME") + QStringLiteral(" ?") + CR,
                       mtConfirmation, mbOK | mbNo) != mrOk)
        return;
    ExecSQLAndCommit(StatementText(QStringLiteral("Update_TANKS"), QStringLiteral("MUD_STATUS_F"),
                                   {{QStringLiteral("VALUE"), FieldInt(ThinStartATank, "TANK_UNIQUENUM")}}));
    CommitRetain();
}

void TFTanks::E_Invert_OExit()
{
    const int oil = EditNumber(E_Invert_O);
    // Fills in the water share when the oil edit loses focus: 70 gives 30. Oil of 0, 100 or blank
    // leaves the water as typed.
    if (oil >= 1 && oil <= 99) E_Invert_W->setText(QString::number(100 - oil));
}

bool TFTanks::eventFilter(QObject* watched, QEvent* e)
{
    // Returning true swallows the key. Keys without printable text, such as the arrows or Tab,
    // pass through, so the user can still move about and leave the edit.
    if ((watched == E_Invert_O || watched == E_Invert_W) && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        const QString text = key->text();
        // Digits only; Backspace is refused too, as the form always did.
        if (key->key() == Qt::Key_Backspace || (!text.isEmpty() && text[0].isPrint() && !text[0].isDigit())) return true;
    }
    // The event is not consumed, so the edit still does its own focus handling.
    if (watched == E_Invert_O && e->type() == QEvent::FocusOut) E_Invert_OExit();
    if (watched == Eqty && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Tab) {
            BTAcceptClick();
            // Consumed so that the key does not also move the focus or reach the dialog's own
            // Enter handling.
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// Projects the level after this ticket as contents plus or minus the typed quantity, plus returns,
// less allocations. With 100 in the tank, 80 allocated and 25 typed, a code starting with D gives
// 100 - 25 - 80 = -5, so CONTAINS is red. With another first letter it gives 45, and QTY_MAX is
// red if the capacity is 40.
bool TFTanks::RedCell(const QString& fieldName, double contains, double onReturn, double allocated, double qtyMax,
                      qint64 typedCount, const QString& deskModeCode)
{
    const QString name = fieldName.toUpper();
    if (name != QLatin1String("QTY_MAX") && name != QLatin1String("CONTAINS")) return false;
    // A desk code shorter than two characters leaves the typed quantity out, and the level rests
    // on the stored values alone.
    qint64 q = 0;
    if (deskModeCode.size() >= 2)
        q = deskModeCode.startsWith(QLatin1Char('D')) || deskModeCode.startsWith(QLatin1Char('S')) ? -typedCount : typedCount;
    // One rounding of the whole projected level, ties to even.
    const long double level = std::nearbyint(static_cast<long double>(contains) * 10000.0L + q +
                                             static_cast<long double>(onReturn) * 10000.0L -
                                             static_cast<long double>(allocated) * 10000.0L);
    // Contents already below zero turn both columns red, whatever the ticket does.
    if (contains < 0) return true;
    // A tank filled exactly to capacity is not red; one ten-thousandth more is.
    if (name == QLatin1String("QTY_MAX")) return level > static_cast<long double>(qtyMax) * 10000.0L;
    return level < 0;
}

void TFTanks::CellColors(TGridCell& cell, TCellColors& colors)
{
    // The highlighted cell takes its colours from GridCellHighlight alone; none of the rules below
    // apply to it.
    if (cell.Highlight) {
        GridCellHighlight(colors);
        return;
    }
    if (!cell.Field) return;
    const QString name = cell.Field->FieldName.toUpper();
    if (!dynamic_cast<TStringField*>(cell.Field)) colors.Font.setBold(true);
    if (name.startsWith(QLatin1String("TANK_")) || name.startsWith(QLatin1String("AV_IN"))) colors.Brush = BgrColor(clScrollBar);
    qint64 typed = 0;
    // Painting happens while the user types, so a quantity that is out of range for the moment
    // counts as 0 here instead of throwing out of the paint; BTAcceptClick is where it is
    // reported.
    try {
        typed = EqtyCount();
    } catch (...) {
        typed = 0;
    }
    // The cell supplies only its field name; the figures come from the current row of ThinTanks,
    // for both grids.
    if (RedCell(name, Num(ThinTanks, "CONTAINS"), Num(ThinTanks, "ONRETURN"), Num(ThinTanks, "ALLOCATED"),
                Num(ThinTanks, "QTY_MAX"), typed, QVN_Login().DeskModeCode))
        colors.FontColor = BgrColor(0x0000DD);
}
