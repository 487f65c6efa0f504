// The settings menus, the toolbar, the mud company's options, window positions, zoom and
// the restart hand-over.

#include "Support.h"

#include "app/MyMessages.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/PageControl.h"

#include <QGuiApplication>
#include <QScreen>
#include <QAction>
#include <QFrame>
#include <QLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// A form whose settings menus are made at once, as a user opening them would have them.
class TPlainForm : public TFBase {
public:
    explicit TPlainForm(const QString& name = "FPlain", QWidget* parent = nullptr, bool entriesNow = true)
        : TFBase(name, parent)
    {
        // The entries are made before FormCreate, so they get their share of what the creation
        // does. With entriesNow false they are left for the first opening of a menu.
        if (entriesNow) EnsureMainMenuItems();
        FormCreate();
    }
};

// Every entry under the menu bar, a line each: name, text, check and visibility, depth first.
std::string MenuEntries(TFBase& form)
{
    // Adds a submenu's entries directly below the entry that opens it, so two forms give equal
    // text only if order, nesting and states all agree. The walk calls itself, which a plain
    // lambda cannot do by name; hence the std::function.
    QStringList out;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                       .arg(a->objectName(), a->text())
                       .arg(a->isCheckable())
                       .arg(a->isChecked())
                       .arg(a->isVisible())
                       .arg(a->isEnabled());
            if (a->menu()) walk(a->menu());
        }
    };
    for (QMenu* top : {form.MenuConnection, form.MenuZoomPercentage, form.MenuReports, form.MenuPrinter, form.MenuHelp})
        walk(top);
    return out.join('\n').toStdString();
}

}  // namespace

class Menus : public BaseFormTest {};

// A form makes its menu entries only when one of its menus is first opened, and they come
// with what its create, show and the settings gave the entries of a form that made them first.
TEST_F(Menus, EntriesMadeOnFirstOpenMatchThoseMadeWithTheForm)
{
    // Settings that give the entries a state to carry, so that a late entry made without reading
    // them would differ from its counterpart.
    WriteRegistryString("ZandorSMTPAuth", "3");
    WriteRegistryString("PrintInColor", "T");
    WriteRegistryString("SendEmailViaMSOutLook", "F");
    for (const bool hideSetup : {false, true}) {
        SCOPED_TRACE(hideSetup);
        QVN_Login().HideSetupMenus = hideSetup;
        TPlainForm made("FPlain");
        made.show();
        TPlainForm late("FPlain", nullptr, false);
        late.show();
        EXPECT_FALSE(late.MainMenuItemsBuilt());
        for (QMenu* top : {late.MenuConnection, late.MenuZoomPercentage, late.MenuReports, late.MenuPrinter, late.MenuHelp})
            EXPECT_EQ(top->menuAction()->isVisible(), !hideSetup) << top->objectName().toStdString();
        EXPECT_EQ(late.MenuZoomPercentage->title(), made.MenuZoomPercentage->title());
        // Opening one menu must build the entries of all five. It is hidden again before the
        // comparison, which covers the other four although they were not opened.
        late.MenuConnection->popup(late.mapToGlobal(QPoint(0, late.MainMenu->height())));
        late.MenuConnection->hide();
        ASSERT_TRUE(late.MainMenuItemsBuilt());
        EXPECT_TRUE(late.MenuMD5Auth->isChecked());
        EXPECT_EQ(MenuEntries(late), MenuEntries(made));
    }
    // The session is shared, so the flag is cleared for the tests that follow.
    QVN_Login().HideSetupMenus = false;
}

TEST_F(Menus, RowsToReturnAnswers)
{
    TPlainForm form;
    const int fallback = QVN_Login().DefaultRowsToReturn;
    // A word other than ALL falls back to the default number of rows. ALL in either case, zero and
    // negative numbers are all stored as -1, and a positive number is stored as it is.
    const std::pair<const char*, QString> cases[] = {
        {"abc", QString::number(fallback)}, {"all", "-1"}, {"ALL", "-1"}, {"0", "-1"},
        {"-5", "-1"}, {"30", "30"},
    };
    for (const auto& [answer, stored] : cases) {
        SCOPED_TRACE(answer);
        // Every answer starts from the same state: the same default, a set tag that the handler
        // must bring back to 0, and a stored -1, which the box offers as ALL.
        QVN_Login().DefaultRowsToReturn = fallback;
        DataModuleSetupTag = 1;
        WriteRegistryString("Rows_To_Return", "-1");
        TInputBoxAnswer box(answer);
        form.MenuRowstoReturnClick();
        ASSERT_TRUE(box.Asked);
        EXPECT_EQ(box.Caption, "Grids");
        EXPECT_EQ(box.Prompt, "Rows to Return");
        EXPECT_EQ(box.Default, "ALL");
        EXPECT_EQ(ReadRegistryString("Rows_To_Return"), stored);
        EXPECT_EQ(DataModuleSetupTag, 0);
    }
    // The last answer was 30, and the menu shows it.
    EXPECT_EQ(form.MenuRowstoReturnCount->text(), "30");
}

TEST_F(Menus, ScreenFontChoices)
{
    struct Case {
        const char* Name;
        int Size;
        bool Bold;
        const char* StoredName;
        const char* StoredSize;
        const char* Style;
    };
    // A name that starts with @ or is empty gives Arial, and the given size is dropped with it: 12
    // and 10 both become 8. With a usable name the size counts, but 6 is raised to 8 while 11
    // stays. The bold choice is kept in all four cases.
    const Case cases[] = {
        {"@MS Mincho", 12, true, "Arial", "8", "Bold"},
        {"", 10, false, "Arial", "8", "Regular"},
        {"Calibri", 6, true, "Calibri", "8", "Bold"},
        {"Carlito", 11, false, "Carlito", "11", "Regular"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        StoreScreenFont(c.Name, c.Size, c.Bold);
        EXPECT_EQ(ReadRegistryString("MenuScreenFontNameValue"), c.StoredName);
        EXPECT_EQ(ReadRegistryString("MenuScreenFontSizeValue"), c.StoredSize);
        EXPECT_EQ(ReadRegistryString("MenuScreenFontStyleValue"), c.Style);
    }
    TPlainForm form;
    int applied = 0;
    // Adds one when the call is for this form, so the check proves that choosing a font applied it
    // to the open form once.
    BaseFormServices().ApplyScreenFonts = [&](QWidget* w) { applied += w == &form; };
    form.MenuScreenFontCalibriClick();
    EXPECT_EQ(form.MenuScreenFontNameValue->text(), "Calibri");
    EXPECT_EQ(applied, 1);
}

TEST_F(Menus, TheFirstShowingIsLaidOutInTheScreenFonts)
{
    TPlainForm form;
    form.FontsBeforeFirstShow = true;
    auto* caption = new QLabel("Warehouse Product Location", &form);
    form.layout()->addWidget(caption);
    // Makes sure the label is not bold beforehand; otherwise the bold font found after the show
    // would prove nothing.
    ASSERT_FALSE(caption->font().bold());
    form.show();
    // No activation has reached the form yet: the show itself brought the screen fonts,
    // and the layout measured them.
    EXPECT_TRUE(caption->font().bold());
    // Bold text is wider than regular text. Had the layout measured the label before the fonts
    // came, the caption could be wider than its label and be cut off.
    EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()));
    form.close();
}

TEST_F(Menus, ClearingStartupCoordinatesEmptiesExactlyTheFortyTwoValues)
{
    // Writes one pair more than is to be cleared. Numbers 0 to 20 are 21 pairs, which makes 42
    // values; pair 21 and the Server setting must survive.
    for (int i = 0; i <= 21; ++i) {
        WriteRegistryString("FLeft" + QString::number(i), "10");
        WriteRegistryString("FTop" + QString::number(i), "20");
    }
    WriteRegistryString("Server", "127.0.0.1");
    TPlainForm form;
    form.MemoClearQVNStartupCoordinatesClick();
    int cleared = 0;
    for (int i = 0; i <= 20; ++i)
        for (const char* name : {"FLeft", "FTop"}) cleared += ReadRegistryString(name + QString::number(i)).isEmpty();
    EXPECT_EQ(cleared, 42);
    EXPECT_EQ(ReadRegistryString("FLeft21"), "10");
    EXPECT_EQ(ReadRegistryString("FTop21"), "20");
    EXPECT_EQ(ReadRegistryString("Server"), "127.0.0.1");
}

TEST_F(Menus, ZoomIsBroughtIntoRangeWhereRead)
{
    // A value that is no number or lies outside 100 to 200 becomes 110, not the nearest limit: 201
    // gives 110 and not 200. Both limits are allowed.
    const std::pair<const char*, int> cases[] = {
        {"250", 110}, {"50", 110}, {"abc", 110}, {"", 110}, {"99", 110}, {"201", 110},
        {"100", 100}, {"150", 150}, {"200", 200},
    };
    for (const auto& [stored, percent] : cases) {
        SCOPED_TRACE(stored);
        WriteRegistryString("ScreenZoomFactor", stored);
        EXPECT_EQ(ReadScreenZoomSetting(), percent);
        EXPECT_EQ(ScreenZoom, percent);
        // The corrected value is written back to the store, so the next read finds a valid one.
        EXPECT_EQ(ReadRegistryString("ScreenZoomFactor"), QString::number(percent));
    }
}

TEST_F(Menus, ZoomChangeRestartsThroughTheInstalledRestart)
{
    WriteRegistryString("ScreenZoomFactor", "110");
    TPlainForm form;
    std::vector<bool> restarts;
    // Records the force argument of each restart in place of ending the program.
    BaseFormServices().Restart_QVN = [&](bool force) { restarts.push_back(force); };
    {
        // Answering with the percentage already stored must not restart. The block ends this
        // answer's life before the next one is set up.
        TInputBoxAnswer same("110");
        form.MenuZoomFactorClick();
        EXPECT_EQ(same.Prompt, "Screen Zoom (100 to 200% )");
    }
    EXPECT_TRUE(restarts.empty());
    TInputBoxAnswer changed("150");
    form.MenuZoomFactorClick();
    EXPECT_EQ(ReadRegistryString("ScreenZoomFactor"), "150");
    // One restart, with force true, and the new percentage is already in the store by then.
    EXPECT_EQ(restarts, std::vector<bool>{true});
}

TEST_F(Menus, ToolbarOrderSizesAndTheNarrowPrintOfTheMsdsForm)
{
    for (const int zoom : {100, 150}) {
        ScreenZoom = zoom;
        // Scales a design size and rounds it to whole pixels. At 150 percent a gap of 4 becomes 6,
        // the button height of 36 becomes 54, and the Print button of FMSDS is 75 wide where the
        // other form's is 150.
        auto z = [zoom](int n) { return int(std::lround(n * zoom / 100.0)); };
        for (const char* name : {"FOrderDesk", "FMSDS"}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(zoom));
            TPlainForm form(name);
            // Shown by hand so that it takes part in the row; the positions of the buttons after
            // it are worked out from its right edge.
            form.BtCreateRecipes->show();
            form.show();
            form.AdJustToolBar();
            EXPECT_EQ(form.BtPrint->width(), std::string(name) == "FMSDS" ? z(50) : z(100));
            EXPECT_EQ(form.BtCreateRecipes->width(), z(100));
            EXPECT_EQ(form.BtPost->height(), z(36));
            // The left margin is 2 pixels at both zooms. From there each button is placed from the
            // one before it: related buttons touch, and groups are a scaled 4 apart.
            EXPECT_EQ(form.BtName->x(), 2);
            EXPECT_EQ(form.BtInsert->x(), form.BtName->x() + form.BtName->width() + z(4));
            EXPECT_EQ(form.BtDelete->x(), form.BtInsert->x() + form.BtInsert->width());
            EXPECT_EQ(form.BtCancel->x(), form.BtDelete->x() + form.BtDelete->width() + z(4));
            EXPECT_EQ(form.BtPost->x(), form.BtCancel->x() + form.BtCancel->width());
            EXPECT_EQ(form.BtPrint->x(), form.BtPost->x() + form.BtPost->width() + z(4));
            EXPECT_EQ(form.BtCreateRecipes->x(), form.BtPrint->x() + form.BtPrint->width() + z(4));
            // Close is placed from the right edge of the form. The comment area takes what is left
            // between Create Recipes and Close, less a gap on both sides.
            EXPECT_EQ(form.BtClose->x(), form.width() - form.BtClose->width() - z(18));
            EXPECT_EQ(form.BtComment->x(), form.BtCreateRecipes->x() + form.BtCreateRecipes->width() + z(4));
            EXPECT_EQ(form.BtComment->x() + form.BtComment->width(), form.BtClose->x() - z(4));
            // A hidden Insert: Delete takes its place with the gap.
            form.BtInsert->hide();
            form.AdJustToolBar();
            EXPECT_EQ(form.BtDelete->x(), form.BtName->x() + form.BtName->width() + z(4));
        }
    }
}

TEST_F(Menus, ChemtrecForUsWarehousesCanutecForOthers)
{
    ChemtrecCaption = "Chemtrec";
    ChemtrecStatement1 = "CHEMTREC 1";
    ChemtrecStatement2 = "CHEMTREC 2";
    CanutecCaption = "Canutec";
    CanutecStatement1 = "CANUTEC 1";
    CanutecStatement2 = "CANUTEC 2";
    TThinDataSet mud, house;
    mud.FastFields << "MUD_UNIQUENUM,3,0" << "MUD_NAME,1,40" << "MUDBUYSELL_UNIQUENUM,3,0"
                   << "NAVISION_TYPE,1,1" << "AX_TYPE,1,1" << "USE_PRODUCT_VALUES,1,1" << "COUNTRY,1,20"
                   << "TEL_FOR_EMERGENCY,1,1";
    house.FastFields << "HOUSE_UNIQUENUM,3,0" << "PRINT_PRODUCT_VALUES,1,1" << "PICKLIST_PRINT_OPTION,1,1"
                     << "ADD_USA_DOT_STATEMENT,1,1" << "CANUTEC,1,1" << "COUNTRY,1,20";
    mud.Open();
    house.Open();
    // The mud company's country is CANADA in all the cases, including the one that expects the
    // Chemtrec texts, so it must be the warehouse's country that decides.
    mud.AppendRecord({5, "ACME MUD", 9, "F", "T", "T", "CANADA", "T"});
    TPlainForm form;
    int sessionUpdates = 0;
    BaseFormServices().UpdateSessionVars = [&] { ++sessionUpdates; };
    QVN_Login().CurrentHouseName = "NORTH YARD";

    struct Case {
        const char* Country;
        const char* Canutec;
        const char* Caption;
        const char* S1;
        const char* S2;
        bool UsaDot;
    };
    // The second and third rows differ just in the warehouse's CANUTEC value. It leaves the
    // emergency texts alone but turns the USA DOT statement off, although the warehouse asks for
    // that statement in each row.
    const Case cases[] = {
        {"USA", "F", "Chemtrec", "CHEMTREC 1", "CHEMTREC 2", true},
        {"CANADA", "F", "Canutec", "CANUTEC 1", "CANUTEC 2", true},
        {"CANADA", "T", "Canutec", "CANUTEC 1", "CANUTEC 2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Country) + c.Canutec);
        // Reopened for each case so that the new row is the one SetMudName reads. The values
        // follow the order of the fields above: key, product values, picklist option, DOT
        // statement, CANUTEC, country.
        house.Close();
        house.Open();
        house.AppendRecord({1, "T", "2", "T", c.Canutec, c.Country});
        form.SetMudName(&mud, &house);
        const TQVN_Session& s = QVN_Login();
        EXPECT_EQ(s.EmergencyCaption, c.Caption);
        EXPECT_EQ(s.EmergencyStatement1, c.S1);
        EXPECT_EQ(s.EmergencyStatement2, c.S2);
        EXPECT_EQ(s.UsaDotStatementWanted, c.UsaDot);
        EXPECT_EQ(s.CurrentMudUniqueNum, 5);
        EXPECT_EQ(s.CurrentMudName, "ACME MUD");
        EXPECT_EQ(s.MudNameChosen, "ACME MUD");
        EXPECT_EQ(s.MudBuySellUniqueNum, 9);
        EXPECT_TRUE(s.AxExport);
        EXPECT_FALSE(s.NavisionExport);
        EXPECT_TRUE(s.EmergencyPhoneOnTickets);
        EXPECT_EQ(s.PicklistPrintOption, "2");
        EXPECT_EQ(form.LComment1->text(), "NORTH YARD");
        EXPECT_EQ(form.LComment2->text(), "ACME MUD");
    }
    EXPECT_EQ(ReadRegistryString("FixedLengthExport"), "F");
    // Three calls of SetMudName, so one session update for each.
    EXPECT_EQ(sessionUpdates, 3);
}

TEST_F(Menus, SettingsValuesOfTheSimpleEntries)
{
    TPlainForm form;
    struct Case {
        void (TFBase::*Handler)();
        const char* Name;
        const char* Value;
    };
    // The order of the rows matters. Several of them write the same setting, and the checks after
    // the loop read what the last one left: the WAN server 1 default, MD5 as the mail login and
    // ZOOMED for the reports.
    const Case cases[] = {
        {&TFBase::MenuHTTP80Click, "ServerPort", "80"},
        {&TFBase::MenuRAW81Click, "ServerPort", "81"},
        {&TFBase::MenuLANServerClick, "Server", "127.0.0.1"},
        {&TFBase::MenuWANServer2DefaultClick, "Server", "10.0.0.99"},
        {&TFBase::MenuWANServer1DefaultClick, "Server", DefaultWanServer1Host},
        {&TFBase::MenuAuthLoginClick, "ZandorSMTPAuth", "2"},
        {&TFBase::MenuMD5AuthClick, "ZandorSMTPAuth", "3"},
        {&TFBase::MenuFullRepaintNoClick, "FullRepaint", "F"},
        {&TFBase::MenuRowsLInesNoClick, "DisplayRows", "F"},
        {&TFBase::MenuRowLinesYesClick, "DisplayRows", ""},
        {&TFBase::MenuReports_FitClick, "Reports", "FITSCREEN"},
        {&TFBase::MenuReports_ZoomClick, "Reports", "ZOOMED"},
        {&TFBase::MenuPrintInColorYesClick, "PrintInColor", "T"},
        {&TFBase::MenuSendEmailViaMSOutLookNoClick, "SendEmailViaMSOutLook", "F"},
        {&TFBase::MenuOtherSuppliersPopUpNoClick, "SuppliersPopUp", "F"},
        {&TFBase::MenuInstantLookUpNoClick, "InstantLookUp", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name + std::string("=") + c.Value);
        // Junk is stored first, so a handler that writes nothing is noticed, also where the
        // expected value is empty.
        WriteRegistryString(c.Name, "junk");
        (form.*c.Handler)();
        EXPECT_EQ(ReadRegistryString(c.Name), c.Value);
    }
    // SetMenu ran after each: the menus show the last state.
    EXPECT_TRUE(form.MenuWANServer1Default->isChecked());
    EXPECT_TRUE(form.MenuMD5Auth->isChecked());
    EXPECT_TRUE(form.MenuPrintInColor->menuAction()->isChecked());
    EXPECT_TRUE(QVN_Login().PrintInColor);
    // The Fit entry was chosen first and then Zoom, so Fit must have lost its check mark.
    EXPECT_FALSE(form.MenuReports_Fit->isChecked());
    EXPECT_TRUE(form.SMTPAuth->menuAction()->isVisible());
}

TEST_F(Menus, SmtpPasswordIsStoredAndNeverShownAndMarginsDefaultToAQuarterInch)
{
    TPlainForm form;
    {
        TInputBoxAnswer box("s3cret");
        form.MenuSMTPPasswordClick();
        EXPECT_EQ(box.Caption, "SMTP Auth Password");
    }
    EXPECT_EQ(ReadRegistryString("ZandorAuthPassword"), "s3cret");
    // The entry shows asterisks in place of the text that was typed.
    EXPECT_EQ(form.MenuSMTPPassword->text(), "******");
    {
        TInputBoxAnswer box("0.5");
        form.MenuTopMarginClick();
        EXPECT_EQ(box.Caption, "Printer");
        EXPECT_EQ(box.Prompt, "Top Margin");
        // No top margin has been stored in this test, so the box offers a quarter inch.
        EXPECT_EQ(box.Default, "0.25");
    }
    EXPECT_DOUBLE_EQ(QVN_Login().TopMargin, 0.5);
    {
        TInputBoxAnswer box("2525");
        // A stored port that is not a number is not offered back to the user; the box proposes 25.
        WriteRegistryString("ZandorSMTPPort", "smtp");
        form.MenuSmtpPortClick();
        EXPECT_EQ(box.Default, "25");
    }
    EXPECT_EQ(form.MenuSMTPPort->text(), "2525");
}

TEST_F(Menus, NumericSettingsRefuseWhatIsNoNumberAndKeepTheOldValue)
{
    TPlainForm form;
    // The accepted zoom of 125 asks for a restart, which must do nothing here.
    BaseFormServices().Restart_QVN = [](bool) {};
    struct Case {
        void (TFBase::*Handler)();
        const char* Name;
        const char* Before;
        const char* Answer;
        const char* After;  // the stored value afterwards
        const char* Box;    // the start of the message, none when accepted
    };
    // A refused answer leaves the stored value untouched, and an accepted one is stored as typed,
    // blanks included. Margins take 0 but no minus sign, decimal comma or unit. Port and zoom take
    // whole numbers within their range, so 1e2 is refused although it could be read as 100.
    const Case cases[] = {
        {&TFBase::MenuTopMarginClick, "TopMargin", "0.25", "abc", "0.25", "Top Margin: 'abc' is not a number of 0 or more."},
        {&TFBase::MenuBottomMarginClick, "BottomMargin", "0.4", "1,5", "0.4", "Bottom Margin: '1,5' is not"},
        {&TFBase::MenuLeftMarginClick, "LeftMargin", "", "", "", "Left Margin: '' is not"},
        {&TFBase::MenuLeftMarginClick, "LeftMargin", "0.3", "-0.1", "0.3", "Left Margin: '-0.1' is not"},
        {&TFBase::RightRightMarginClick, "RightMargin", "0.25", "0.5in", "0.25", "Right Margin: '0.5in' is not"},
        {&TFBase::MenuTopMarginClick, "TopMargin", "0.25", " 0.75 ", " 0.75 ", nullptr},
        {&TFBase::MenuTopMarginClick, "TopMargin", "0.25", "0", "0", nullptr},
        // A value stored by an older version is left alone when the answer keeps it.
        {&TFBase::MenuTopMarginClick, "TopMargin", "abc", "abc", "abc", nullptr},
        {&TFBase::MenuSmtpPortClick, "ZandorSMTPPort", "25", "smtp", "25", "SMTP Port: 'smtp' is not a whole number from 1 to 65535."},
        {&TFBase::MenuSmtpPortClick, "ZandorSMTPPort", "25", "70000", "25", "SMTP Port: '70000' is not"},
        {&TFBase::MenuSmtpPortClick, "ZandorSMTPPort", "25", "25.5", "25", "SMTP Port: '25.5' is not"},
        {&TFBase::MenuSmtpPortClick, "ZandorSMTPPort", "25", "587", "587", nullptr},
        {&TFBase::MenuZoomFactorClick, "ScreenZoomFactor", "110", "big", "110", "Screen Zoom: 'big' is not a whole number from 100 to 200."},
        {&TFBase::MenuZoomFactorClick, "ScreenZoomFactor", "110", "250", "110", "Screen Zoom: '250' is not"},
        {&TFBase::MenuZoomFactorClick, "ScreenZoomFactor", "110", "1e2", "110", "Screen Zoom: '1e2' is not"},
        {&TFBase::MenuZoomFactorClick, "ScreenZoomFactor", "110", "125", "125", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " <- '" + c.Answer + "'");
        WriteRegistryString(c.Name, c.Before);
        TMessageBoxRecorder boxes;
        TInputBoxAnswer box(c.Answer);
        (form.*c.Handler)();
        // If the handler did not ask, the checks below would be comparing a value it never had the
        // chance to change.
        ASSERT_TRUE(box.Asked);
        EXPECT_EQ(ReadRegistryString(c.Name), c.After);
        if (!c.Box) {
            EXPECT_TRUE(boxes.Calls().empty());
            continue;
        }
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_TRUE(boxes.Calls()[0].Text.startsWith(QString::fromUtf8(c.Box))) << boxes.Calls()[0].Text.toStdString();
        // The message ends with the value that remains in force. For the row with nothing stored
        // that is the default, so the text says 0.25 while the store stays empty.
        EXPECT_TRUE(boxes.Calls()[0].Text.endsWith(" stays " + QString::fromUtf8(c.Before[0] ? c.Before : "0.25") + "."))
            << boxes.Calls()[0].Text.toStdString();
        EXPECT_EQ(boxes.Calls()[0].DialogType, mtError);
    }
    // The session keeps reading the margin that stayed.
    WriteRegistryString("TopMargin", "0.5");
    // Writing to the store does not by itself change the session; this call loads the 0.5, which
    // the refused answer must then leave in place.
    RunSetMenu();
    {
        TMessageBoxRecorder boxes;
        TInputBoxAnswer box("half");
        form.MenuTopMarginClick();
    }
    EXPECT_DOUBLE_EQ(QVN_Login().TopMargin, 0.5);
}

TEST_F(Menus, SplashLogoAndLogoRefresh)
{
    TPlainForm form;
    WriteRegistryString("QVNLogo", "/pics/same.jpg");
    TMessageBoxRecorder boxes("&Yes");
    // Choosing the picture that is already set must neither show a message nor end the program,
    // but the logo still counts as checked.
    form.TallyvaneLogoChosen("/pics/same.jpg");
    EXPECT_EQ(Terminated, 0);
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(ReadRegistryString("QVNLogoChecked"), "T");
    // The blanks around the path are cut off before it is stored, and a changed picture ends the
    // program once after its message.
    form.TallyvaneLogoChosen(" /pics/new.jpg ");
    EXPECT_EQ(Terminated, 1);
    EXPECT_EQ(ReadRegistryString("QVNLogo"), "/pics/new.jpg");
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, "Updating Tallyvane Logo");

    QDir dir(FDir.filePath("logos"));
    // The folder has to exist before the files can be created. Each temporary QFile makes an empty
    // file and closes it at the end of the statement.
    dir.mkpath(".");
    for (const char* f : {"1.jpg", "2.jpg", "keep.bmp"}) QFile(dir.filePath(f)).open(QIODevice::WriteOnly);
    WriteRegistryString("ZandorLogosPath", dir.path());
    form.MenuRefreshLogosClick();
    EXPECT_EQ(boxes.Calls().back().Text, "Refresh Logos ?");
    // The recorder answered Yes, so the two jpg copies are deleted, while a file with another
    // extension in the same folder stays.
    EXPECT_EQ(dir.entryList(QDir::Files), QStringList{"keep.bmp"});
}

TEST_F(Menus, PositionPerRunningCopyAndCaption)
{
    // A number given as the first argument wins over the counted one, so 3 beats 1. Without
    // arguments, or with a first argument that is no number or is 0, the counted one is used.
    EXPECT_EQ(ResolveInstanceNumber(1, {}), 1);
    EXPECT_EQ(ResolveInstanceNumber(2, {}), 2);
    EXPECT_EQ(ResolveInstanceNumber(1, {"3", "RESTART", "ZOOM"}), 3);
    EXPECT_EQ(ResolveInstanceNumber(2, {"abc"}), 2);
    EXPECT_EQ(ResolveInstanceNumber(2, {"0"}), 2);

    // Set before the form is made, because the names of its two position settings end in this
    // number.
    InstanceNumber = 3;
    WriteRegistryString("FLeft3", "120");
    WriteRegistryString("FTop3", "x");
    QVN_Login().UserName = "CLERK";
    CurrentDatabaseName = "ARCHIVE2020";
    TPlainForm form;
    EXPECT_EQ(PositionLeftName, "FLeft3");
    EXPECT_EQ(PositionTopName, "FTop3");
    ASSERT_TRUE(form.SavedPosition());
    // The stored top is x, which is no number, so it counts as 0 while the left of 120 is still
    // used.
    EXPECT_EQ(*form.SavedPosition(), QPoint(120, 0));
    form.show();
    // The saved place, kept on the screen the test has.
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
    // The screen the test runs on may be too small for the form at 120, so the expected place is
    // worked out by the same rule. On a desktop of 4000 by 3000 that rule must not move it.
    EXPECT_EQ(FormPosition(&form), KeepOnDesktop(QRect(QPoint(120, 0), form.frameGeometry().size()), screens));
    EXPECT_EQ(KeepOnDesktop(QRect(QPoint(120, 0), form.frameGeometry().size()), {QRect(0, 0, 4000, 3000)}),
              QPoint(120, 0));
    // A form that keeps its place writes it when it closes.
    form.SavesPosition = true;
    // Moved after the show, so the values written at the close can come from nowhere but the
    // form's current place.
    SetFormPosition(&form, 33, 44);
    form.close();
    EXPECT_EQ(ReadRegistryString("FLeft3"), "33");
    EXPECT_EQ(ReadRegistryString("FTop3"), "44");
    EXPECT_EQ(form.windowTitle(), "     Database: ARCHIVE2020     User: CLERK");
    form.setWindowTitle("Desk     Database: X");
    // A title that already names a database keeps it; just the user is added. Creating the form
    // again therefore does not repeat the database part.
    form.FormCreate();
    EXPECT_EQ(form.windowTitle(), "Desk     Database: X     User: CLERK");
    // The name is a global, so it is emptied to keep it out of the titles of later forms.
    CurrentDatabaseName.clear();
}

TEST_F(Menus, AFormShownAgainComesBackWhereItWas)
{
    // The menu hides while a desk stands in its place; its owner (the login window) has
    // moved off screen meanwhile.  Shown again, the menu must not be centred over it.
    QWidget owner;
    owner.setGeometry(100, 100, 400, 300);
    owner.show();
    InstanceNumber = 5;
    // With no saved place, the form's first position is chosen by the show itself, which is the
    // situation this test needs.
    DeleteRegistryValue("FLeft5");
    TPlainForm form("FPlain", &owner);
    form.setFixedSize(300, 200);
    form.show();
    // Gives the window system time to settle the window before its position is read, here and
    // after the second show.
    QTest::qWait(50);
    const QPoint at = form.pos();
    form.hide();
    owner.move(owner.screen()->geometry().right() + 10, 100);
    form.show();
    QTest::qWait(50);
    EXPECT_EQ(form.pos(), at);
}

TEST_F(Menus, ZoomScalesTheDefaultSize)
{
    for (const int zoom : {100, 125}) {
        ScreenZoom = zoom;
        TPlainForm menu("FWarehousesMenu");
        // The size depends on the form's name and is scaled by the zoom. At 125 percent the menu
        // is 850 by 765 and the desk 1040 by 765.
        EXPECT_EQ(menu.size(), QSize(680 * zoom / 100, 612 * zoom / 100));
        TPlainForm desk("FOrderDesk");
        EXPECT_EQ(desk.size(), QSize(832 * zoom / 100, 612 * zoom / 100));
        EXPECT_TRUE(desk.IsDeskForm);
        EXPECT_FALSE(menu.IsDeskForm);
    }
}

TEST_F(Menus, RestartHandsCredentialsOverThroughTheStoreNeverTheCommandLine)
{
    InstanceNumber = 2;
    // The password contains a quote on purpose: the stored text separates its parts with three
    // quotes in a row, and a single one must not split it.
    HandOverRestartCredentials(rkZoom, "CLERK", "pa'ss");
    EXPECT_FALSE(ReadRegistryString("DT MIN").contains("pa'ss"));
    const QStringList args = RestartArguments(rkZoom);
    // The first argument is the number of the running copy, so the restarted program can keep the
    // same position settings.
    EXPECT_EQ(args.first(), "2");
    EXPECT_FALSE(args.join(' ').contains("pa'ss"));
    EXPECT_FALSE(args.join(' ').contains("CLERK"));
    TRestartCredentials c = TakeRestartCredentials();
    EXPECT_EQ(c.Kind, rkZoom);
    EXPECT_EQ(c.UserName, "CLERK");
    EXPECT_EQ(c.Password, "pa'ss");
    // Taking the credentials also empties the setting, so they serve one restart. A second take
    // finds nothing and reports rkNone.
    EXPECT_TRUE(ReadRegistryString("DT MIN").isEmpty());
    EXPECT_EQ(TakeRestartCredentials().Kind, rkNone);

    HandOverRestartCredentials(rkMinimised, "ADMIN", "x");
    EXPECT_EQ(TakeRestartCredentials().Kind, rkMinimised);
    // A value written without a kind is the minimised restart's.
    WriteRegistryString("DT MIN", ScrambleText("ADMIN'''secret"));
    c = TakeRestartCredentials();
    EXPECT_EQ(c.Kind, rkMinimised);
    EXPECT_EQ(c.UserName, "ADMIN");
    EXPECT_EQ(c.Password, "secret");
}

TEST_F(Menus, CreationTreatsLookupEditsAndQuantityEdits)
{
    class TEditsForm : public TFBase {
    public:
        // The controls are made before FormCreate, which looks for them by name. The lookup names
        // are written in different case because the match must not depend on it.
        TEditsForm() : TFBase("FEdits")
        {
            Lookup = new TLookupEdit(PageControl);
            Lookup->setObjectName("ElookupCustomer");
            Limited = new TLookupEdit(PageControl);
            Limited->setObjectName("ELOOKUPSHORT");
            Limited->setMaxLength(10);
            Qty = new TAdvEdit(PageControl);
            Qty->setObjectName("Eqty");
            Qty->setGeometry(0, 0, 30, 20);
            Total = new TAdvEdit(PageControl);
            Total->setObjectName("EqtyTotal");
            FormCreate();
        }
        TLookupEdit* Lookup;
        TLookupEdit* Limited;
        TAdvEdit* Qty;
        TAdvEdit* Total;
    };
    TEditsForm form;
    // A lookup edit without a limit of its own gets 38 characters; the one set to 10 keeps its 10.
    EXPECT_EQ(form.Lookup->maxLength(), 38);
    EXPECT_EQ(form.Limited->maxLength(), 10);
    EXPECT_EQ(form.Lookup->toolTip(),
              "TEXT  Searches for data starting with TEXT\r\\TEXT Searches for data containing TEXT");
    // Eqty is widened from 30 to 48, aligned left and has no fixed decimals. EqtyTotal is 80 wide,
    // aligned right and shows two decimals. The alignment is a set of flags, so just the
    // horizontal bit is tested.
    EXPECT_EQ(form.Qty->width(), 48);
    EXPECT_FALSE(form.Qty->FixedDecimals);
    EXPECT_TRUE(form.Qty->alignment() & Qt::AlignLeft);
    EXPECT_EQ(form.Total->width(), 80);
    EXPECT_EQ(form.Total->Precision(), 2);
    EXPECT_TRUE(form.Total->FixedDecimals);
    EXPECT_TRUE(form.Total->alignment() & Qt::AlignRight);
}

namespace {

// A form whose show handler lets a close through, as a user's click on the close box
// would while the form still reads the server.
class TCloseWhileShowingForm : public TFBase {
public:
    TCloseWhileShowingForm() : TFBase("FCloseWhileShowing") {}
    // Closes the form in the middle of its own show, after the base class has done its part. Shown
    // is set after the close, so it also proves that the handler ran to its end.
    void FormShow() override
    {
        TFBase::FormShow();
        // Asks goes up with every run, so the close is requested in the first run and not again if
        // the handler runs once more.
        if (Asks++ == 0) close();
        Shown = true;
    }
    int Asks = 0;
    bool Shown = false;
};

}  // namespace

TEST_F(Menus, ACloseWhileShowingEndsTheModalRunOnceShown)
{
    TCloseWhileShowingForm form;
    // Without the deferral exec() waits for ever on a form that was hidden before it began.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        ADD_FAILURE() << "the modal run did not end";
        form.done(0);
    });
    guard.start(60000);
    form.exec();
    guard.stop();
    EXPECT_TRUE(form.Shown);
    EXPECT_FALSE(form.isVisible());
    // The deferred close must also clear the showing state; were it left set, a later close could
    // be held back as well.
    EXPECT_FALSE(form.FormShowing());
}
