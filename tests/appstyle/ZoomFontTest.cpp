// Zoom, screen fonts, button style and record-key edits.
#include "ThinNet/ThinDataSet.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "platform/data/DataSource.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/InputBox.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/StatusBar.h"

#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// A small form laid out by hand, as the forms are.
struct Form {
    // The widgets below are children of this one and are deleted with it, so the raw pointers need
    // no cleanup.
    QWidget form;
    TPageControl* pages;
    TwwDBGrid* grid;
    TwwDBGrid* houses;
    QLabel* label;
    QPushButton* bold;
    TStatusBar* status;
    TThinDataSet ds;
    TDataSource src{nullptr};
    Form()
    {
        // The field list is set before Open, and AppendRecord gives its values in the same order:
        // one text and two numbers.
        ds.FastFields = {"PROD_NAME,1,40", "QTY,6,0", "UNITWEIGHT,6,0"};
        ds.Open();
        ds.AppendRecord({"BARITE", 1.0, 2.0});
        src.SetDataSet(&ds);
        form.setGeometry(0, 0, 400, 300);
        pages = new TPageControl(&form);
        pages->setGeometry(10, 10, 380, 200);
        pages->SetTabWidth(80);
        pages->SetTabHeight(20);
        pages->AddPage(QStringLiteral("ONE"));
        grid = new TwwDBGrid(&form);
        grid->setObjectName(QStringLiteral("DBGridProducts"));
        grid->SetDataSource(&src);
        // Three columns are selected, which is where the 3 extra pixels in the 80 percent zoom
        // case come from.
        grid->SetSelected({"PROD_NAME\t10\tP", "QTY\t6\tQ", "UNITWEIGHT\t6\tW"});
        grid->setGeometry(10, 220, 300, 60);
        houses = new TwwDBGrid(&form);
        // The object name, not the type, picks the smaller font sizes for this grid. The grid
        // named DBGridProducts takes the normal ones.
        houses->setObjectName(QStringLiteral("DBGridMudWarehouses"));
        label = new QLabel(QStringLiteral("Plain"), &form);
        label->setGeometry(320, 220, 60, 20);
        bold = new QPushButton(QStringLiteral("Own font"), &form);
        // Calling setFont gives the button a font of its own and sets WA_SetFont, which the label
        // never gets. The font tests rely on that difference.
        QFont f = bold->font();
        f.setItalic(true);
        bold->setFont(f);
        status = new TStatusBar(&form);
        status->setFont(f);
    }
};

}  // namespace

TEST(ScaleFormByZoom, ScalesOncePerPercent)
{
    struct Case {
        int percent;
        QRect grid;
        int tabWidth;
        int gridExtra;  // pixels per column below 100
    };
    // At 150 percent 10, 220, 300, 60 become 15, 330, 450, 90. At 80 percent the width is 300 * 80
    // / 100 = 240 plus one pixel for each of the three columns, 243 in all.
    const Case cases[] = {
        {100, {10, 220, 300, 60}, 80, 0},
        {150, {15, 330, 450, 90}, 120, 0},
        {80, {8, 176, 240, 48}, 64, 3},
    };
    for (const Case& c : cases) {
        // Scaling changes the form itself, so each percent starts from a new one at its original
        // size.
        Form f;
        ScaleFormByZoom(&f.form, c.percent);
        const QRect g = f.grid->geometry();
        EXPECT_EQ(g.topLeft(), c.grid.topLeft()) << c.percent;
        EXPECT_EQ(g.width(), c.grid.width() + c.gridExtra) << c.percent;
        EXPECT_EQ(g.height(), c.grid.height()) << c.percent;
        EXPECT_EQ(f.pages->TabWidth(), c.tabWidth) << c.percent;
        EXPECT_EQ(f.form.width(), 400 * c.percent / 100) << c.percent;
        // The same percent again changes nothing.
        ScaleFormByZoom(&f.form, c.percent);
        EXPECT_EQ(f.grid->geometry(), g) << c.percent << " twice";
        EXPECT_EQ(f.pages->TabWidth(), c.tabWidth) << c.percent << " twice";
    }
}

// The size tests go from the bare arithmetic to a styled form, and the table further down builds
// on the base size of 8 asserted first.
TEST(ScreenFonts, SizesFromResolutionAndZoom)
{
    ASSERT_EQ(ScreenFontBaseSize(96), 8.0);
    // At 120 dpi the starting size is 9 instead of 8, giving 9 * 96 / 120 = 7.2, which rounds to
    // 7.
    EXPECT_DOUBLE_EQ(ScreenFontBaseSize(120), 9.0 * 96 / 120);
    EXPECT_DOUBLE_EQ(ScreenFontBaseSize(72), 8.0 * 96 / 72);
    // Halves round to the even number: 13.5 goes up to 14 and 12.5 goes down to 12. The first
    // matters below, since a title at zoom 150 is 9 * 150 / 100 = 13.5.
    EXPECT_EQ(RoundFontSize(13.5), 14);
    EXPECT_EQ(RoundFontSize(12.5), 12);
    EXPECT_EQ(RoundFontSize(7.2), 7);

    // Zoom and font name are globals shared with the other tests, so both are set again at the
    // end.
    const int savedZoom = ScreenZoom;
    ScreenFontName = QStringLiteral("Carlito");
    struct Case {
        int zoom;
        int title, cells, housesTitle, housesCells;
    };
    // 96 dpi: cells round(8), titles round(9 x zoom / 100); the two named grids take the
    // cell size for the title and one point less for the cells.
    const Case cases[] = {{100, 9, 8, 8, 7}, {150, 14, 8, 8, 7}};
    for (const Case& c : cases) {
        Form f;
        ASSERT_EQ(f.form.logicalDpiY(), 96) << "the table assumes a 96-dpi screen";
        // ApplyScreenFonts takes the zoom from this global and not from an argument, so it must be
        // set before the call. Just the normal grid's title grows with it; cell sizes stay the
        // same at 150.
        ScreenZoom = c.zoom;
        ApplyScreenFonts(&f.form);
        const QFont title = f.grid->horizontalHeader()->font();
        EXPECT_EQ(title.pointSize(), c.title) << c.zoom;
        EXPECT_TRUE(title.bold());
        EXPECT_EQ(title.family(), "Carlito");
        EXPECT_EQ(f.grid->font().pointSize(), c.cells) << c.zoom;
        EXPECT_FALSE(f.grid->font().bold());
        EXPECT_EQ(f.houses->horizontalHeader()->font().pointSize(), c.housesTitle) << c.zoom;
        EXPECT_EQ(f.houses->font().pointSize(), c.housesCells) << c.zoom;
        // Controls with a font of their own take the screen font in bold; the others
        // keep following their parent.
        EXPECT_EQ(f.bold->font().family(), "Carlito");
        EXPECT_TRUE(f.bold->font().bold());
        // The italic set in Form survives, so family and weight are replaced within the control's
        // own font and its other traits are kept.
        EXPECT_TRUE(f.bold->font().italic());
        // Giving the label a font would set this flag and stop it following its parent.
        EXPECT_FALSE(f.label->testAttribute(Qt::WA_SetFont));
        // The status bar has a font of its own too, yet it is an exception: 7 points and not bold.
        EXPECT_EQ(f.status->font().pointSize(), 7);
        EXPECT_FALSE(f.status->font().bold());
    }
    ScreenZoom = savedZoom;
    ScreenFontName = QStringLiteral("Arial");
}

TEST(ScreenFonts, RecordKeysOnlyForTheSupportUser)
{
    const int savedUser = QVN_Login().UserUniqueNum;
    for (bool support : {false, true}) {
        // Adding 1000 gives a number that is certain to differ from the support user's.
        QVN_Login().UserUniqueNum = support ? SupportUserUniqueNum() : SupportUserUniqueNum() + 1000;
        QWidget form;
        // A key is recognised by its field name together with being read-only, or, for a label, by
        // its object name. The last edit has the same field but is not read-only, so it must stay
        // visible to everyone.
        auto* key = new TDBEdit(&form);
        key->SetDataField(QStringLiteral("PROD_UNIQUENUM"));
        key->SetReadOnlyData(true);
        auto* wwKey = new TwwDBEdit(&form);
        wwKey->SetDataField(QStringLiteral("HOUSE_UNIQUENUM"));
        wwKey->SetReadOnlyData(true);
        wwKey->resize(90, 20);
        auto* text = new QLabel(&form);
        text->setObjectName(QStringLiteral("StaticTextUNIQUENUM"));
        auto* editable = new TDBEdit(&form);
        editable->SetDataField(QStringLiteral("PROD_UNIQUENUM"));
        // The form is shown first because isVisible() is false for children of a hidden form.
        // Without this the support case would fail and the other would pass without proving
        // anything.
        form.show();
        ApplyScreenFonts(&form);
        for (QWidget* w : std::initializer_list<QWidget*>{key, wwKey, text}) {
            EXPECT_EQ(w->isVisible(), support) << w->metaObject()->className();
            // Colour and weight are checked for both users, so the styling is applied even to keys
            // that end up hidden.
            EXPECT_EQ(w->palette().color(QPalette::Text), ToQColor(clBlue)) << w->metaObject()->className();
            EXPECT_TRUE(w->font().bold()) << w->metaObject()->className();
        }
        EXPECT_FALSE(key->hasFrame());
        // The two edit classes differ here: a TDBEdit key is set to 52 pixels, while a TwwDBEdit
        // key keeps the 90 it was given.
        EXPECT_EQ(key->width(), 52);
        EXPECT_EQ(wwKey->width(), 90);
        EXPECT_TRUE(editable->isVisible()) << "an editable key field is left alone";
    }
    QVN_Login().UserUniqueNum = savedUser;
}

TEST(ScreenFonts, RecordKeyColourReportedOnTheLocalNetworkOnly)
{
    // Port 81 stands for any port other than LanPort, where the same wrong colour must raise no
    // message.
    for (int port : {LanPort, 81}) {
        ClientSocketPort = port;
        QWidget form;
        form.setObjectName(QStringLiteral("FProducts"));
        auto* key = new TDBEdit(&form);
        // The names of the form and this edit appear in the message text, so changing either one
        // changes the expected string.
        key->setObjectName(QStringLiteral("DBEditUniqueNum"));
        key->SetDataField(QStringLiteral("PROD_UNIQUENUM"));
        key->SetReadOnlyData(true);
        QPalette pal = key->palette();
        pal.setColor(QPalette::Base, Qt::red);
        key->setPalette(pal);
        // This key has an accepted background, so one message in total shows that it was passed
        // over.
        auto* fine = new TDBEdit(&form);
        fine->SetDataField(QStringLiteral("HOUSE_UNIQUENUM"));
        fine->SetReadOnlyData(true);
        pal.setColor(QPalette::Base, ToQColor(clInfoBk));
        fine->setPalette(pal);
        // The recorder must exist before ApplyScreenFonts runs, since the message is raised during
        // that call.
        TMessageBoxRecorder boxes;
        ApplyScreenFonts(&form);
        if (port == LanPort) {
            // The count is asserted, not just expected, because the next line reads the first
            // entry.
            ASSERT_EQ(boxes.Calls().size(), 1u);
            EXPECT_EQ(boxes.Calls()[0].Text, "Form: FProducts  Object: DBEditUniqueNum Color not clInfoBk or clWindow");
        } else {
            EXPECT_TRUE(boxes.Calls().empty());
        }
    }
    ClientSocketPort = 0;
}

TEST(ApplyButtonStyle, ColoursFontAndTheCloseButton)
{
    AssignColourSet();
    ScreenFontName = QStringLiteral("Carlito");
    // The caption alone decides the text colour: "X" gets the window colour and any other caption
    // here black. All other properties must be the same for both.
    for (const char* caption : {"Post", "X"}) {
        TColorSpeedButton b;
        b.SetCaption(QString::fromLatin1(caption));
        ApplyButtonStyle(&b);
        EXPECT_EQ(b.font().family(), "Carlito");
        EXPECT_TRUE(b.font().bold());
        EXPECT_EQ(b.Alignment(), taCenter);
        EXPECT_EQ(b.Color(), 0xDADADAu);
        EXPECT_EQ(b.ColorEnd(), 0xFFE1C4u);
        EXPECT_EQ(b.BorderColor(), 0x808080u);
        EXPECT_EQ(b.OverColor(), 0xFFEAD5u);
        EXPECT_EQ(b.DownColor(), 0xFFFFFFu);
        EXPECT_EQ(b.DisabledColor(), 0xFFFFFFu);
        EXPECT_EQ(b.GradientStyle(), gsNone);
        EXPECT_EQ(b.Spacing(), 0);
        EXPECT_EQ(b.palette().color(QPalette::WindowText),
                  QString(caption) == "X" ? ToQColor(clWindow) : ToQColor(clBlack));
    }
    ScreenFontName = QStringLiteral("Arial");
}

TEST(ProgramFonts, EveryKindOfWindowTakesTheScreenFontsInstalledTwin)
{
    // Lookup ignores case, as "calibri" shows. An installed face is returned as it is, and an
    // empty or unknown name falls back to Liberation Sans.
    const std::pair<const char*, const char*> faces[] = {
        {"Arial", "Liberation Sans"}, {"calibri", "Carlito"}, {"Courier New", "Liberation Mono"},
        {"", "Liberation Sans"},      {"Liberation Serif", "Liberation Serif"}, {"No Such Face", "Liberation Sans"},
    };
    for (const auto& [name, face] : faces)
        EXPECT_EQ(ScreenFontFace(QString::fromLatin1(name)), QString::fromLatin1(face)) << name;

    const QString saved = ScreenFontName;
    for (const auto& [screenFont, face] : {std::pair{"Arial", "Liberation Sans"}, std::pair{"Calibri", "Carlito"}}) {
        SCOPED_TRACE(screenFont);
        ScreenFontName = QString::fromLatin1(screenFont);
        // The class fonts are derived from ScreenFontName when this runs, so it must follow the
        // assignment and come before the widgets are made.
        ApplyProgramFonts();
        // A form with the base form's own font, its menu bar and a plain button on it; the
        // message box, an input box and a popup menu as windows of their own.
        QWidget form;
        QFont arial(QStringLiteral("Arial"));
        arial.setPixelSize(11);
        form.setFont(arial);
        auto* bar = new QMenuBar(&form);
        auto* button = new QPushButton(QStringLiteral("Login"), &form);
        QMenu popup;
        TMessageDialog box(QStringLiteral("Bad Login Attempt"), mtError, mbOK, 0);
        TInputDialog input(QStringLiteral("Printer"), QStringLiteral("Top Margin"), QStringLiteral("0.25"), false);
        // Controls on a form keep the form's font ("Arial" on every base form).
        const struct { const char* what; QWidget* w; const char* face; } windows[] = {
            {"menu bar", bar, "Liberation Sans"},    {"button", button, "Liberation Sans"},
            {"popup menu", &popup, face},            {"message box", box.TextLabel(), face},
            {"input box", input.Edit(), face},
        };
        for (const auto& c : windows) {
            c.w->ensurePolished();  // as before it shows: class fonts are resolved then
            // QFontInfo reports the face really used for drawing, while font().family() would just
            // repeat the name asked for.
            EXPECT_EQ(QFontInfo(c.w->font()).family().toStdString(), c.face) << c.what;
        }
        EXPECT_TRUE(popup.font().bold());
        EXPECT_TRUE(QApplication::font("QMenuBar").bold());
    }
    // Class fonts belong to the application and outlive this test, so putting the name back is not
    // enough: they must be applied again.
    ScreenFontName = saved;
    ApplyProgramFonts();
}
