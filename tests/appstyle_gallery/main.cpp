/*
 * Builds one sample form from made-up stock records, with tabs, a coloured grid, buttons and a
 * popup menu, and runs it through the same styling calls as the tests. Global settings come first,
 * then data, widgets and their styling, and last zoom and fonts for the form as a whole. Without a
 * --shots folder the window stays open until closed; with one, the form and menu are saved as
 * pictures and the program quits.
 */
#include "ThinNet/ThinDataSet.h"
#include "app/FormStyling.h"
#include "app/MenuDrawing.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "platform/data/DataSource.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/StatusBar.h"

#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTimer>

int main(int argc, char** argv)
{
    // Qt picks its platform when QApplication is constructed, so this must come first. A value
    // already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setApplicationDisplayName(QStringLiteral("QVN"));
    SetUsFormats();
    AssignColourSet();
    ScreenFontName = QStringLiteral("Liberation Sans");
    AlternatingRowColoring = true;
    QVN_Login().CurrentMudName = QStringLiteral("ACME MUD");
    const QStringList args = app.arguments();
    const int at = int(args.indexOf(QStringLiteral("--shots")));
    // If --shots is the last argument the folder stays empty, and the program runs as an ordinary
    // window.
    const QString shots = at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
    if (at >= 0 && args.indexOf(QStringLiteral("--zoom")) > 0)
        ScreenZoom = args.at(args.indexOf(QStringLiteral("--zoom")) + 1).toInt();

    // Data set and source are declared before the form, so they outlive the grid that reads them.
    TThinDataSet stock;
    stock.Name = QStringLiteral("ThinStock");
    stock.FastFields = {"PROD_NAME,1,40", "QTY_ONHAND,6,0", "QTY_ALLOCATED,6,0", "UNITWEIGHT,6,0",
                        "DANGEROUSGOODS,1,1", "BULKPRODUCT,1,1", "WHOLE_NAME,1,40", "LOCK_USER_NAME,1,20"};
    stock.Open();
    // The rows cover different stock states: 120 - 20 = 100 left, zero, negative, and 8 - 8 = 0
    // with all of it allocated. Four belong to the current ACME MUD and two to other names.
    stock.AppendRecord({"BARITE 4.1", 120.0, 20.0, 100.0, "F", "T", "ACME MUD", ""});
    stock.AppendRecord({"BENTONITE", 0.0, 0.0, 50.0, "F", "T", "ACME MUD", ""});
    stock.AppendRecord({"CAUSTIC SODA", 14.0, 2.0, 25.0, "T", "F", "OTHER MUD", ""});
    stock.AppendRecord({"DEFOAMER", -3.0, 0.0, 5.0, "F", "F", "ACME MUD", ""});
    stock.AppendRecord({"LIME", 60.0, 0.0, 22.68, "F", "F", "WEST FLUIDS", ""});
    stock.AppendRecord({"XANTHAN GUM", 8.0, 8.0, 11.34, "F", "F", "ACME MUD", ""});
    // Appending moves through the records, so the cursor is put back on the first row before the
    // grid is attached.
    stock.First();
    TDataSource src(&stock);

    QWidget form;
    form.setObjectName(QStringLiteral("FGallery"));
    form.setWindowTitle(QStringLiteral("  Form styling"));
    form.setGeometry(0, 0, 640, 330);
    auto* pages = new TPageControl(&form);
    pages->setGeometry(8, 8, 624, 270);
    pages->SetTabWidth(120);
    pages->SetTabHeight(22);
    pages->OnDrawTab = PageControlDrawTab;
    TTabSheet* stockPage = pages->AddPage(QStringLiteral("Inventory"));
    pages->AddPage(QStringLiteral("Transactions"));
    pages->AddPage(QStringLiteral("Reorder"));

    auto* grid = new TwwDBGrid(stockPage);
    grid->setObjectName(QStringLiteral("DBGridInventory"));
    grid->setGeometry(4, 4, 610, 230);
    grid->SetReadOnly(true);
    grid->SetSelected({"PROD_NAME\t18\tProduct", "QTY_ONHAND\t8\tOn~Hand", "QTY_ALLOCATED\t10\tAllocated",
                       "UNITWEIGHT\t8\tUnit~Weight", "BULKPRODUCT\t5\tBulk", "LOCK_USER_NAME\t10\tIn Use",
                       "WHOLE_NAME\t14\tWholesaler"});
    grid->SetDataSource(&src);
    SetupDBGrid(grid);
    grid->OnCalcCellColors = DBGridInventoryCellColors;
    grid->OnTitleButtonClick = [](TwwDBGrid* g, const QString& field) { SortGridByField(g, field); };

    auto* post = new TColorSpeedButton(&form);
    post->setGeometry(8, 288, 110, 32);
    post->SetCaption(QStringLiteral("Post"));
    ApplyButtonStyle(post);
    auto* print = new TColorSpeedButton(&form);
    print->setGeometry(126, 288, 110, 32);
    print->SetCaption(QStringLiteral("Print"));
    ApplyButtonStyle(print);
    auto* close = new TColorSpeedButton(&form);
    close->setGeometry(600, 288, 32, 32);
    close->SetCaption(QStringLiteral("X"));
    ApplyButtonStyle(close);
    // This must follow ApplyButtonStyle, which sets the button colour itself and would overwrite
    // the red.
    close->SetColor(0x0000C0);
    QObject::connect(close, &TColorSpeedButton::clicked, &form, &QWidget::close);

    TPopupMenu menu;
    menu.AddItem(QStringLiteral("&Open Ticket"));
    menu.AddItem(QStringLiteral("Print Queue"), 0, true);
    menu.AddItem(QStringLiteral("-"));
    menu.AddItem(QStringLiteral("Void Ticket"));
    menu.AddItem(QStringLiteral("Supervisor Only"), -1);
    // One checked item stands outside the group and one inside, so both kinds appear in the menu
    // picture. Being declared after the menu, the group is destroyed before its parent.
    QActionGroup group(&menu);
    TMenuItem* arial = menu.AddItem(QStringLiteral("Arial"), 0, true);
    TMenuItem* calibri = menu.AddItem(QStringLiteral("Calibri"));
    calibri->setCheckable(true);
    group.addAction(arial);
    group.addAction(calibri);
    AttachMenuDrawing(&menu);
    grid->SetPopupMenu(&menu);

    ScaleFormByZoom(&form, ScreenZoom);
    ApplyScreenFonts(&form);
    form.show();

    if (shots.isEmpty())
        return app.exec();
    // Saving an image does not create missing folders.
    QDir().mkpath(shots);
    // The delay gives the form time to be laid out and painted once the event loop runs. Capturing
    // by reference works because the locals live until exec() returns.
    QTimer::singleShot(200, [&] {
        form.grab().save(QDir(shots).filePath(QStringLiteral("window.png")));
        // Index 3 is "Void Ticket", counting the separator as 2. Making it active shows the
        // selected look in the picture.
        menu.setActiveAction(menu.actions().at(3));
        // The menu is never popped up, so it has to be sized here before it is grabbed.
        menu.adjustSize();
        menu.grab().save(QDir(shots).filePath(QStringLiteral("menu.png")));
        app.quit();
    });
    return app.exec();
}
