#include "app/FBase.h"

#include "app/FormStyling.h"
#include "app/GridFit.h"
#include "app/MenuDrawing.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/SideWindows.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "platform/data/DataError.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/StatusBar.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QScreen>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <QCloseEvent>
#include <QDate>
#include <QSet>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

// ---- Program-wide state ----

bool DeleteMode = false;
TFBase* ActiveBaseForm = nullptr;
TFBase* LoginBaseForm = nullptr;
quint32 HighlightColor = 0xD8D8D8;
TThinClientSocket* BaseFormSocket = nullptr;
int DataModuleSetupTag = 0;

const QStringList DeskFormNames = {
    "FAdjustmentDesk", "FCreditDesk", "FFieldTransferDesk", "FOrderDesk", "FProductionRepDesk",
    "FReceiveDesk",    "FReceiveDesk", "FTransferDesk",     "FQuoteDesk", "FPODesk",
    "FTruckTicket",    "FVanTicket"};

TBaseFormServices& BaseFormServices()
{
    static TBaseFormServices services;
    return services;
}

TCachedDataSetList& DataModuleDataSets()
{
    static TCachedDataSetList list;
    return list;
}

void TCachedDataSetList::Remove(const TDataSet* ds)
{
    std::erase_if(FItems, [ds](const auto& l) { return l->DataSet() == ds; });
}

QSize DefaultFormSize(const QString& formName)
{
    static const QList<std::pair<const char*, QSize>> sizes = {
        {"FWarehousesMenu", {680, 612}},      {"FWarehousesOptions", {832, 668}},
        {"FTruckTicket", {782, 580}},         {"FVanTicket", {782, 540}},
        {"FCustomers", {660, 612}},           {"FCarriers", {600, 612}},
        {"FSites", {600, 612}},               {"FCustAccountIDs", {666, 612}},
        {"FCounties", {460, 612}},            {"FOrigSites", {600, 612}},
        {"FUsers", {716, 620}},               {"FMudProducts", {660, 668}},
        {"FSupplierMudProducts", {660, 668}}, {"FMSDS", {660, 612}},
        {"FMudCompaniesOptions", {660, 668}},
    };
    for (const auto& [name, size] : sizes)
        if (formName == QLatin1String(name)) return size;
    return {832, 612};
}

int ResolveInstanceNumber(int copiesFound, const QStringList& arguments)
{
    int n = copiesFound;
    if (!arguments.isEmpty()) {
        bool ok = false;
        const int first = arguments.first().trimmed().toInt(&ok);
        if (ok && first > 0) n = first;
    }
    return n;
}

// ---- The form ----

namespace {
QList<TFBase*>& LiveBaseForms()
{
    static QList<TFBase*> forms;
    return forms;
}
}  // namespace

const QList<TFBase*>& BaseForms() { return LiveBaseForms(); }

TFBase::TFBase(const QString& formName, QWidget* parent, bool screenFontsAtCreation) : QDialog(parent)
{
    LiveBaseForms().append(this);
    setObjectName(formName);
    FScreenFontsAtCreation = screenFontsAtCreation;
    BuildControls(screenFontsAtCreation);
    BuildMainMenu();
    TFormHooks* hooks = TFormHooks::Of(this);
    hooks->OnKeyDown = [this](QWidget*, TKeyInfo& key) { FormKeyDown(key); };
    hooks->OnKeyPress = [this](QWidget*, TKeyInfo& key) { FormKeyPress(key); };
    hooks->OnRestorePosition = [this](QWidget*) {
        if (FSavedPosition) {
            // A position saved on a screen that is gone, or with a larger zoom, would open
            // the form out of reach.
            QList<QRect> screens;
            for (const QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
            const QSize size = frameGeometry().size().expandedTo(this->size());
            const QPoint at = KeepOnDesktop(QRect(*FSavedPosition, size), screens);
            SetFormPosition(this, at.x(), at.y());
        }
        // Shown again after a hide (a desk or register stood in its place) the form stays
        // where it was; a dialog never moved would be centred over its owner once more,
        // and the login window that owns the menu waits off screen.
        setAttribute(Qt::WA_Moved);
    };
    hooks->OnSavePosition = [this](QWidget*) {
        if (!SavesPosition || PositionLeftName.isEmpty()) return;
        const QPoint p = FormPosition(this);
        WriteRegistryString(PositionLeftName, QString::number(p.x()));
        WriteRegistryString(PositionTopName, QString::number(p.y()));
    };
}

QPoint KeepOnDesktop(const QRect& frame, const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return frame.topLeft();
    QRect target;
    qint64 best = 0;
    for (const QRect& s : screens) {
        const QRect common = s.intersected(frame);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > best) {
            best = area;
            target = s;
        }
    }
    if (target.isNull()) {
        auto distance = [&frame](const QRect& s) {
            const QPoint c = frame.center();
            const int dx = std::max({s.left() - c.x(), 0, c.x() - s.right()});
            const int dy = std::max({s.top() - c.y(), 0, c.y() - s.bottom()});
            return qint64(dx) * dx + qint64(dy) * dy;
        };
        target = *std::min_element(screens.begin(), screens.end(),
                                   [&](const QRect& a, const QRect& b) { return distance(a) < distance(b); });
    }
    QPoint at = frame.topLeft();
    if (at.x() < target.left())
        at.rx() = target.left();
    else if (at.x() + frame.width() > target.right() + 1)
        at.rx() = std::max(target.left(), target.right() + 1 - frame.width());
    if (at.y() < target.top())
        at.ry() = target.top();
    else if (at.y() + frame.height() > target.bottom() + 1)
        at.ry() = std::max(target.top(), target.bottom() + 1 - frame.height());
    return at;
}

TFBase::~TFBase()
{
    LiveBaseForms().removeOne(this);
    if (ActiveBaseForm == this) ActiveBaseForm = nullptr;
    if (LoginBaseForm == this) LoginBaseForm = nullptr;
}

namespace {

TColorSpeedButton* makeButton(QWidget* parent, const char* name, const QString& caption, int width)
{
    auto* b = new TColorSpeedButton(parent);
    b->setObjectName(name);
    b->SetCaption(caption);
    b->setGeometry(0, 4, width, 36);
    return b;
}

// A toolbar comment: a text longer than its panel ends in "..." at the panel's edge
// instead of running on under the Close button.
class TCommentLabel : public QLabel {
public:
    explicit TCommentLabel(QWidget* parent) : QLabel(parent)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
        // What the panel has to cut (the greeting's last login, most often) stays readable.
        const QString tip = shown == text() ? QString() : text();
        if (toolTip() != tip) setToolTip(tip);
        style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
    }
};

}  // namespace

void TFBase::BuildControls(bool screenFonts)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    setFont(f);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName("MainMenu");
    MainMenu->setNativeMenuBar(false);
    lay->setMenuBar(MainMenu);

    PToolBar = new QFrame(this);
    PToolBar->setObjectName("PToolBar");
    PToolBar->setFixedHeight(44);
    PToolBar->setAutoFillBackground(true);
    PToolBar->setFocusPolicy(Qt::ClickFocus);  // takes the focus so that grid edits post
    lay->addWidget(PToolBar);

    BtName = makeButton(PToolBar, "BtName", QString(), 150);
    BtName->setEnabled(false);
    // The title stays readable on the disabled face.
    QPalette np = BtName->palette();
    np.setColor(QPalette::Disabled, QPalette::WindowText, Qt::black);
    BtName->setPalette(np);
    BtInsert = makeButton(PToolBar, "BtInsert", tr("Insert"), 60);
    BtDelete = makeButton(PToolBar, "BtDelete", tr("Delete"), 60);
    BtPost = makeButton(PToolBar, "BtPost", tr("Post"), 60);
    BtCancel = makeButton(PToolBar, "BtCancel", tr("Cancel"), 60);
    BtPrint = makeButton(PToolBar, "BtPrint", tr("Print"), 100);
    BtCreateRecipes = makeButton(PToolBar, "BtCreateRecipes", tr("Blend Sheet"), 100);
    BtClose = makeButton(PToolBar, "BtClose", tr("Close"), 60);
    BtComment = new QFrame(PToolBar);
    BtComment->setObjectName("BtComment");
    BtComment->setGeometry(0, 4, 100, 36);
    auto* cl = new QVBoxLayout(BtComment);
    cl->setContentsMargins(4, 1, 4, 1);
    cl->setSpacing(0);
    LComment1 = new TCommentLabel(BtComment);
    LComment1->setObjectName("LComment1");
    LComment2 = new TCommentLabel(BtComment);
    LComment2->setObjectName("LComment2");
    for (QLabel* l : {LComment1, LComment2}) {
        l->setStyleSheet(QStringLiteral("color: white;"));
        l->setTextFormat(Qt::PlainText);
        cl->addWidget(l);
    }
    // Only now: a control with a style sheet takes no font from its form, and the comment
    // lines keep the construction font.
    if (screenFonts) ApplyControlScreenFont(this);
    connect(BtInsert, &TColorSpeedButton::clicked, this, [this] { BtInsertClick(); });
    connect(BtDelete, &TColorSpeedButton::clicked, this, [this] { BtDeleteClick(); });
    connect(BtPost, &TColorSpeedButton::clicked, this, [this] { BtPostClick(); });
    connect(BtCancel, &TColorSpeedButton::clicked, this, [this] { BtCancelClick(); });
    connect(BtPrint, &TColorSpeedButton::clicked, this, [this] { BtPrintClick(); });
    connect(BtCreateRecipes, &TColorSpeedButton::clicked, this, [this] { BtCreateRecipesClick(); });
    connect(BtClose, &TColorSpeedButton::clicked, this, [this] { BtCloseClick(); });

    PageControl = new TPageControl(this);
    PageControl->setObjectName("PageControl");
    PageControl->OnChanging = [this](TPageControl*, bool& allow) { PageControlChanging(allow); };
    lay->addWidget(PageControl, 1);

    StatusBar = new TStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setToolTip(tr("Click to Align Title Bar"));
    StatusBar->AddPanel(260, Qt::AlignCenter);
    StatusBar->AddPanel(191);
    StatusBar->setAutoFillBackground(true);  // not the form's black
    connect(StatusBar, &TStatusBar::clicked, this, [this] { StatusBarClick(); });
    lay->addWidget(StatusBar);

    StaticInUseByUser = new QLabel(tr("In Use"), this);
    StaticInUseByUser->setObjectName("StaticInUseByUser");
    StaticInUseByUser->setFrameShape(QFrame::Box);
    StaticInUseByUser->setAutoFillBackground(true);
    QPalette ip = StaticInUseByUser->palette();
    ip.setColor(QPalette::Window, BgrColor(10943487));
    StaticInUseByUser->setPalette(ip);
    StaticInUseByUser->hide();

    PopupOthers = new TPopupMenu(this);
    PopupOthers->setObjectName("PopupOthers");
    PopUpWholeSalers = PopupOthers->AddItem(tr("Wholesalers"));
    PopUpWholeSalers->setObjectName("PopUpWholeSalers");

    TimerCheckIfTicketLocked = new QTimer(this);
    TimerCheckIfTicketLocked->setObjectName("TimerCheckIfTicketLocked");
    TimerCheckIfTicketLocked->setInterval(2000);
    connect(TimerCheckIfTicketLocked, &QTimer::timeout, this, [this] { TimerCheckIfTicketLockedTimer(); });
}

namespace {

// The user part FormCreate put in a form's caption.
const char* const UserCaptionProperty = "qvnUserCaption";

// A form made once for the whole run shows in many sessions: its caption names the user
// of the session it shows in, not the one it was first shown in.  A caption the form
// wrote itself since is left alone.
void ShowUserInCaption(QWidget* form)
{
    const QString was = form->property(UserCaptionProperty).toString();
    const QString now = "     User: " + QVN_Login().UserName;
    const QString caption = form->windowTitle();
    if (was.isEmpty() || was == now || !caption.endsWith(was)) return;
    form->setWindowTitle(caption.left(caption.size() - was.size()) + now);
    form->setProperty(UserCaptionProperty, now);
}

}  // namespace

void TFBase::FormCreate()
{
    FCreated = true;
    const TSettingsBatch batch;
    TQVN_Session& s = QVN_Login();
    // 1-3: no limits while sizing, single border, delete mode cleared.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    StaticInUseByUser->hide();
    WatchedTicketList = nullptr;
    IsDeskForm = DeskFormNames.contains(objectName(), Qt::CaseInsensitive);
    DeleteMode = false;

    // 4: year captions, then the settings into the menus.
    s.ProductYearText = QString::number(QDate::currentDate().year());
    if (FMainMenuItemsBuilt) ApplyCreateStateToMenus();
    if (LoginBaseForm && LoginBaseForm != this)
        MenuPrinter->menuAction()->setVisible(LoginBaseForm->MenuPrinter->menuAction()->isVisible());
    RunSetMenu();

    // 5: caption with the archive database and the user.
    QString caption = windowTitle();
    if (!CurrentDatabaseName.isEmpty() && !caption.contains("Database:"))
        caption += "     Database: " + CurrentDatabaseName;
    const QString user = "     User: " + s.UserName;
    setProperty(UserCaptionProperty, user);
    setWindowTitle(caption + user);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // 6: the place of this running copy.  Credentials never come from the command line:
    // a restart hands them over through the settings store (TakeRestartCredentials).
    if (InstanceNumber == 0)
        InstanceNumber = ResolveInstanceNumber(FocusOtherZandorApplication(false),
                                               QCoreApplication::arguments().mid(1));
    PositionLeftName = "FLeft" + QString::number(InstanceNumber);
    PositionTopName = "FTop" + QString::number(InstanceNumber);
    FSavedPosition.reset();
    const QString left = ReadRegistryString(PositionLeftName);
    if (!left.isEmpty())
        FSavedPosition = QPoint(left.trimmed().toInt(), ReadRegistryString(PositionTopName).trimmed().toInt());

    // 7: default size; the user cannot resize (the zoom scales the fixed size).
    setFixedSize(DefaultFormSize(objectName()));

    // 8: once per run, the data module's float fields edit without separators.
    if (DataModuleSetupTag == 0) {
        DataModuleSetupTag = 1;
        for (const auto& link : DataModuleDataSets().Items())
            for (TField* fld : link->DataSet()->Fields())
                if (fld->DisplayFormat == "#,0.00") fld->EditFormat = "#0.00";
    }

    // 9-10.
    BtCreateRecipes->hide();
    HighlightColor = s.PrintInColor ? 0x00FFFF : 0xD8D8D8;
    for (const auto& link : ClientDataSets.Items())
        for (TField* fld : link->DataSet()->Fields())
            if (fld->DisplayFormat == "#,0.00") fld->EditFormat = "#0.00";
    for (QWidget* w : findChildren<QWidget*>()) TreatControl(w);

    // 11.
    ScaleFormByZoom(this, ScreenZoom);
    if (FScreenFontsAtCreation) ApplyFormScreenFonts();
}

void TFBase::ApplyCreateStateToMenus()
{
    const TQVN_Session& s = QVN_Login();
    MenuPrinterStatus->setVisible(true);
    MenuLogo->setTitle("QVN " + s.ProductYearText + " Logo Folder");
    MenuHelpCaption->setText("Tallyvane " + s.ProductYearText);
}

void TFBase::ApplyShowStateToMenus()
{
    MenuFullRepaint->menuAction()->setVisible(FSetupMenusShown);
    MenuScrollReportsSelection->menuAction()->setVisible(false);
}

void TFBase::StyleLateControls(QWidget* root, const QList<QWidget*>& before)
{
    const QSet<QWidget*> old(before.begin(), before.end());
    const int zoom = FormZoom(this);
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (old.contains(w)) continue;
        TreatControl(w);
        QWidget* parent = w->parentWidget();
        if (w->isWindow() || !parent || !old.contains(parent)) continue;
        // The screen fonts come only once the form has them: the others got them then too.
        if (zoom != 100) ScaleFormByZoom(w, zoom);
        if (ScreenFontsApplied()) ApplyScreenFonts(w);
        if (parent->isVisible() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide)) w->show();
    }
}

void TFBase::TreatControl(QWidget* control)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control);
        edit && ControlIs(edit, "TEdit") && edit->objectName().startsWith("ELOOK", Qt::CaseInsensitive)) {
        edit->setToolTip("TEXT  Searches for data starting with TEXT\r\\TEXT Searches for data containing TEXT");
        // Qt's "no limit" is 32767 characters.
        if (edit->maxLength() == 32767) edit->setMaxLength(38);
    }
    if (auto* label = qobject_cast<QLabel*>(control)) label->setTextFormat(Qt::PlainText);
    if (auto* tabs = qobject_cast<TPageControl*>(control)) tabs->OnDrawTab = PageControlDrawTab;
    if (auto* menu = qobject_cast<TPopupMenu*>(control);
        menu && menu->Tag != 111 && menu->objectName() != "TrayIconPopupMenu")
        AttachMenuDrawing(menu);
    if (auto* grid = qobject_cast<TwwDBGrid*>(control); grid && grid->objectName() != "DBGridBlendSheetItems") {
        SetupDBGrid(grid);
        // The registers ask for every title and value whole.
        if (property("GridsFitTheirTexts").toBool()) FitGridColumnsToTexts(grid);
    }
    if (auto* button = qobject_cast<TColorSpeedButton*>(control)) ApplyButtonStyle(button);
    if (auto* qty = qobject_cast<TAdvEdit*>(control)) {
        // Decimal entry without thousands separators; totals show two decimals.  The box is
        // built signed: a desk's own refusal of a minus stays, also when its lines are built
        // on first use and treated here after the desk set it.
        if (qty->objectName().toUpper().contains("TOTAL")) {
            qty->SetPrecision(2);
            qty->FixedDecimals = true;
            qty->resize(80, qty->height());
            qty->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        } else {
            qty->FixedDecimals = false;
            if (qty->width() < 48) qty->resize(48, qty->height());
            qty->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    if (BaseFormServices().StyleControl) BaseFormServices().StyleControl(this, control);
}

void TFBase::FormShow()
{
    FlushInputMessages();
    LComment1->clear();
    LComment2->clear();
    AdJustToolBar();
    FSetupMenusShown = !QVN_Login().HideSetupMenus;
    for (QMenu* m : {MenuConnection, MenuZoomPercentage, MenuReports, MenuPrinter, MenuHelp})
        m->menuAction()->setVisible(FSetupMenusShown);
    if (LoginBaseForm && LoginBaseForm != this)
        StatusBar->SetPanelText(0, LoginBaseForm->StatusBar->PanelText(0));
    QCoreApplication::processEvents();
    SetUsFormats();
    QVN_Login().ProductValuesChanged = false;
    FFormShowRan = true;
    if (FMainMenuItemsBuilt) ApplyShowStateToMenus();
    WriteRegistryString("ScrollReportsSelection", "F");
    ActiveBaseForm = this;
}

void TFBase::paintEvent(QPaintEvent*)
{
    // The form's own colour shows around the controls; the controls keep theirs.
    QPainter(this).fillRect(rect(), Color);
}

void TFBase::ApplyFormScreenFonts()
{
    FScreenFontsApplied = true;
    if (BaseFormServices().ApplyScreenFonts) BaseFormServices().ApplyScreenFonts(this);
    else ApplyScreenFonts(this);
    // The page tabs take the new font's size (the tab widget lays out its bar only on
    // resizes and style changes).
    for (TPageControl* pages : findChildren<TPageControl*>()) {
        QEvent relayout(QEvent::StyleChange);
        QCoreApplication::sendEvent(pages, &relayout);
    }
}

void TFBase::FormActivate() { ApplyFormScreenFonts(); }

void TFBase::setVisible(bool visible)
{
    // Fonts changed on a shown window measure and lay out every control a second time.
    // The activation applies them again (over whatever the show handlers changed), which
    // then changes nothing that the first layout did not already measure.
    if (visible && FontsBeforeFirstShow && !FShownOnce && !isVisible()) {
        FShownOnce = true;
        // A form that took them at its creation has them already.
        if (!FScreenFontsAtCreation) ApplyFormScreenFonts();
    }
    QDialog::setVisible(visible);
}

void TFBase::FormClose()
{
    TimerCheckIfTicketLocked->stop();
    // A form opened from a side window (the LSD correction's site picker) leaves the side
    // windows alone: closing them would free the window that owns this form.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        for (const QPointer<QWidget>* side : {&FShowTrans, &FShowDeleted, &FShowWarehouseTrans, &FShowCorrectLSD})
            if (*side == w) return;
    if (BaseFormServices().CloseSideWindows) BaseFormServices().CloseSideWindows(this);
    else CloseSideWindows();
}

bool TFBase::FormCloseQuery() { return !MsgNeedToPost(); }

void TFBase::showEvent(QShowEvent* e)
{
    if (!FCreated) FormCreate();
    if (!e->spontaneous()) ShowUserInCaption(this);
    QDialog::showEvent(e);
    if (!e->spontaneous()) {
        QScopedValueRollback showing(FInShow, true);
        FormShow();
    }
    // Queued, so that a modal form's exec() is waiting when the close comes.
    if (FCloseAfterShow && !FInShow) {
        FCloseAfterShow = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void TFBase::closeEvent(QCloseEvent* e)
{
    // The show handler lets events through: a close taken then would hide a modal form
    // before exec() waits for it, and exec() would wait for ever on a hidden form.
    if (FInShow) {
        FCloseAfterShow = true;
        e->ignore();
        return;
    }
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    FormClose();
    FInClose = true;
    QDialog::closeEvent(e);
    FInClose = false;
}

void TFBase::reject()
{
    // Every way out goes through the close query.
    if (FInClose) QDialog::reject();
    else close();
}

void TFBase::keyPressEvent(QKeyEvent* e)
{
    // Escape closes only through the key policy, never by the dialog's own rule.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFBase::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(e);
}

namespace {
bool ChangingApplicationState = false;
}

void MinimizeApplication()
{
    ApplicationMinimized = true;
    const QScopedValueRollback busy(ChangingApplicationState, true);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            w->showMinimized();  // not menus, tool tips or splash banners
}

void RestoreApplication()
{
    ApplicationMinimized = false;
    const QScopedValueRollback busy(ChangingApplicationState, true);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isMinimized()) w->showNormal();
}

void BringApplicationForward()
{
    QWidget* main = LoginBaseForm;
    QWidget* target = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : main;
    if (!target) return;
    target->raise();
    target->activateWindow();
}

void TFBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::WindowStateChange && !ChangingApplicationState) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(e);
        const bool was = change->oldState() & Qt::WindowMinimized;
        const bool is = windowState() & Qt::WindowMinimized;
        // A form minimised takes the program with it; restored, it brings the program back.
        if (is && !was) {
            MinimizeApplication();
        } else if (was && !is) {
            RestoreApplication();
            BringApplicationForward();
        }
    }
    QDialog::changeEvent(e);
}

// ---- Post, cancel, apply ----

bool TFBase::NeedToPost() const
{
    for (const TCachedDataSetList* list : {static_cast<const TCachedDataSetList*>(&DataModuleDataSets()), &ClientDataSets})
        for (const auto& link : list->Items())
            if (link->DataSet()->Active() && link->HasPendingChanges()) return true;
    return false;
}

bool TFBase::MsgNeedToPost()
{
    if (!NeedToPost()) return false;
    const QString tail = " pending. Please " + BtPost->Caption() + " or " + BtCancel->Caption() + " First";
    QString text;
    if (!DeleteMode) text = "Changes" + tail;
    else if (BtDelete->Caption() == "Delete") text = "Deletions" + tail;
    else text = BtDelete->Caption() + tail;
    ShowMessageBox(text, mtWarning, mbOK);
    return true;
}

void TFBase::ApplyOne(TCachedDataSetLink& link)
{
    TDataSet* ds = link.DataSet();
    if (!ds->Active() || !link.HasPendingChanges()) return;
    if (ds->State() != dsBrowse) ds->Post();
    if (!ds->IsEmpty()) {
        for (TField* f : ds->Fields()) {
            if (f->DataType() != ftString && f->DataType() != ftWideString && f->DataType() != ftFixedChar)
                continue;
            if (f->FieldKind != fkData) continue;
            const QString text = f->AsString();
            const QString clean = CleanFieldText(text);
            if (clean == text) continue;
            ds->Edit();
            f->SetAsString(clean);
            ds->Post();
        }
    }
    QString errorText;
    link.ApplyCachedUpdates(2, &errorText);
}

void TFBase::DoApplyUpdates()
{
    StoreShowingError([this] {
        for (TCachedDataSetList* list : {&DataModuleDataSets(), &ClientDataSets})
            for (const auto& link : list->Items()) ApplyOne(*link);
    });
}

void TFBase::StoreShowingError(const std::function<void()>& store)
{
    SQLErrorRaised = false;
    // A text is held back only when the socket's handler showed it during this run: the
    // same refusal met on a later Post must show again, or that Post fails without a word.
    LastShownServerError.clear();
    try {
        store();
    } catch (const EDatabaseError& e) {
        const QString text = e.Message();
        LastServerError = text;
        QString shown;
        if (!text.startsWith('!')) {
            const int at = int(text.indexOf("for field"));
            shown = at >= 0 ? text.left(at) : text.left(4095);
        } else {
            shown = text + " !\r\rCorrect or Cancel Changes to continue";
        }
        if (LastShownServerError != text) {
            LastShownServerError = text;
            ShowMessageBox(shown, mtError, mbOK, 777);
        }
        SQLErrorRaised = true;
    }
}

void TFBase::DoCancelUpdates()
{
    for (TCachedDataSetList* list : {&DataModuleDataSets(), &ClientDataSets})
        for (const auto& link : list->Items()) {
            try {
                if (link->DataSet()->Active() && link->HasPendingChanges()) link->CancelPendingChanges();
            } catch (...) {
                // Cancelling never reports errors.
            }
        }
}

void TFBase::BtPostClick()
{
    SafeSetFocus(PToolBar);
    // A validator that refuses the row has said why and aborts; the button's work ends
    // there, the row stays as typed.
    const auto applied = [this] {
        try {
            DoApplyUpdates();
            return true;
        } catch (const EAbort&) {
            return false;
        }
    };
    if (!DeleteMode) {
        if (!applied()) return;
        StatusBar->SetPanelText(1, QString());
        QCoreApplication::processEvents();
        return;
    }
    if (!NeedToPost()) return;
    const QString question = BtDelete->Caption() == "Delete" ? QStringLiteral("Apply Deletions?")
                                                              : "Apply " + BtDelete->Caption();
    if (ShowMessageBox(question, mtConfirmation, mbYes | mbNo) == mrYes) {
        if (!applied()) return;
    } else {
        DoCancelUpdates();
    }
    DeleteMode = false;
    StatusBar->SetPanelText(1, QString());
    QCoreApplication::processEvents();
}

void TFBase::BtCancelClick()
{
    if (!NeedToPost()) return;
    QString question;
    if (!DeleteMode) question = BtCancel->Caption() + " Changes?";
    else if (BtDelete->Caption() == "Delete") question = BtCancel->Caption() + " Deletions?";
    else question = BtCancel->Caption() + " " + BtDelete->Caption();
    if (ShowMessageBox(question, mtConfirmation, mbYes | mbNo) == mrYes) DoCancelUpdates();
    else DoApplyUpdates();
    DeleteMode = false;
    StatusBar->SetPanelText(1, QString());
    QCoreApplication::processEvents();
}

void TFBase::BtDeleteClick() { DeleteMode = true; }

void TFBase::BtPrintClick()
{
    if (QVN_Login().PrintQueueRunning && PrintMode == 0) return;
    SafeSetFocus(PToolBar);
}

void TFBase::BtCloseClick() { close(); }

bool TFBase::PrintQueue(QWidget*) { return false; }

void TFBase::StatusBarClick() { move(x(), 0); }

void TFBase::PageControlChanging(bool&) { StaticInUseByUser->hide(); }
