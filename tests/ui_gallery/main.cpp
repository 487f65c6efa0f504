// Shows every control kind of platform/ui bound to a small demo dataset.
#include <QApplication>
#include <QBuffer>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ThinNet/ThinDataSet.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/StatusBar.h"

namespace {

// Paints a 120 by 60 gradient with centred text and returns it as JPEG bytes, the form in which
// the LOGO field of the records takes it.
QByteArray demoLogo() {
    QImage img(120, 60, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 120, 60);
    g.setColorAt(0, QColor(0, 90, 160));
    g.setColorAt(1, QColor(200, 230, 255));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::white);
    p.setFont(QFont("Liberation Sans", 14, QFont::Bold));
    p.drawText(img.rect(), Qt::AlignCenter, "MUD CO");
    // Painting is ended before the image is read by save().
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG");
    return bytes;
}

// Builds a strip of two 16 by 16 pictures side by side: the ellipse in the given colour at x 2,
// and the darker one at x 18, which is 16 + 2. Both therefore sit at the same place within their
// half.
QImage demoGlyph(QColor c) {
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(QColor(128, 128, 0));  // olive: transparent
    QPainter p(&strip);
    p.setBrush(c);
    p.setPen(Qt::black);
    p.drawEllipse(2, 2, 11, 11);
    p.setBrush(c.darker());
    p.drawEllipse(18, 2, 11, 11);
    return strip;
}

}  // namespace

int main(int argc, char** argv) {
    // QApplication picks its platform plugin while it is constructed, so the variable has to be
    // set before that. A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString shot;
    // Stops one short of the last argument so that argv[i + 1] exists. A trailing --shot without a
    // path is ignored, and when it is given twice the last path wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (QString(argv[i]) == "--shot") shot = argv[i + 1];

    TThinDataSet ds;
    ds.Name = "ThinProducts";
    // Ten fields; AppendRecord below passes its ten values by position, so a field added or moved
    // here needs the same change there.
    ds.FastFields = {"PROD_NAME,1,40", "QTY_ONHAND,6,0", "QTY_ALLOCATED,6,0", "PROD_STATUS,1,1",
                     "SALES_TYPE,1,1", "ISSUEDATE,11,0", "HOUSE_UNIQUENUM,3,0", "DESCRIPTION,16,0",
                     "LOGO,15,0", "DECIMALS,3,0"};
    ds.Open();
    const QByteArray logo = demoLogo();
    const char* names[] = {"BARITE", "BENTONITE", "CAUSTIC SODA", "DEFOAMER", "GEL CHEM", "LIME",
                           "MICA FINE", "POLYMER XC", "SALT", "SODA ASH", "WALNUT MEDIUM", "ZINC"};
    // The remainders spread the values so that the grid's colour rules all meet a row. Quantity is
    // 0 in row 0, 12.5 in row 1 and -3 in rows 2, 6 and 10; status is F in rows 0, 5 and 10; the
    // warehouse number runs 1, 2, 3, matching the keys of houses below.
    for (int i = 0; i < 12; ++i) {
        ds.AppendRecord({names[i], (i % 4 == 2) ? -3.0 : i * 12.5, (i % 3) * 1.0, (i % 5) ? "T" : "F",
                         QString("WCM").mid(i % 3, 1), QDateTime(QDate(2024, 3, 1 + i), QTime(9, 30)),
                         1 + i % 3, QString("Bag %1 kg, keep dry").arg(20 + i), logo, 2});
    }
    // Back to the first record after the appends, so that the Next calls near the end count from
    // row 0.
    ds.First();
    ds.FieldByName("QTY_ONHAND")->DisplayFormat = "#,0.00";
    ds.FieldByName("QTY_ALLOCATED")->DisplayFormat = "#,0.00";
    TDataSource src(&ds);

    TThinDataSet houses;
    houses.FastFields = {"HOUSE_UNIQUENUM,3,0", "HOUSE_NAME,1,30"};
    houses.Open();
    houses.AppendRecord({1, "CALGARY"});
    houses.AppendRecord({2, "EDMONTON"});
    houses.AppendRecord({3, "GRANDE PRAIRIE"});

    // Declared after the datasets and the source, so the form and the controls it owns are
    // destroyed first, while what they are bound to still exists.
    QWidget form;
    form.setWindowTitle(" Control Gallery     User: DEMO");
    form.resize(1180, 860);
    auto* root = new QVBoxLayout(&form);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Toolbar of styled buttons in their states.
    auto* bar = new QWidget(&form);
    // A child widget does not paint its palette's window colour by itself; without this the black
    // set below would not show.
    bar->setAutoFillBackground(true);
    QPalette bp = bar->palette();
    bp.setColor(QPalette::Window, Qt::black);
    bar->setPalette(bp);
    bar->setFixedHeight(44);
    auto* barLay = new QHBoxLayout(bar);
    barLay->setContentsMargins(4, 4, 4, 4);
    // Gives the toolbar buttons their common look and returns the new button, so that the caller
    // can add what is special to it. The height of 34 fits the bar: 44 less the margins of 4 above
    // and below leaves 36.
    auto addButton = [&](const QString& caption, TGradientStyle style, int width = 86) {
        auto* b = new TColorSpeedButton(bar);
        b->SetCaption(caption);
        b->SetColor(0xDADADA);
        b->SetColorEnd(0xFFE1C4);
        b->SetDownColor(0xFFFFFF);
        b->SetDisabledColor(0xFFFFFF);
        b->SetBorderColor(0x808080);
        b->SetGradientStyle(style);
        b->SetAlignment(taCenter);
        b->SetSpacing(0);
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        b->setFixedSize(width, 34);
        barLay->addWidget(b);
        return b;
    };
    auto* title = addButton(" Order Desk", gsNone, 110);
    // Disabled on purpose, to show the disabled look beside the live buttons.
    title->setEnabled(false);
    addButton("Insert", gsLinearH)->SetGlyph(demoGlyph(Qt::green));
    addButton("Delete", gsLinearV)->SetGlyph(demoGlyph(Qt::red));
    auto* post = addButton("Post", gsRadialC);
    // Post and Cancel share group 1, and Post is put down once both belong to it, so the bar shows
    // a pressed button beside a raised one of the same group.
    post->SetGroupIndex(1);
    auto* cancel = addButton("Cancel", gsDiagonalRF);
    cancel->SetGroupIndex(1);
    post->SetDown(true);
    addButton("Print", gsReflectedH);
    addButton("Diamond", gsDiamond);
    // Has no caption of its own: prefix, null caption and field are set so that its text can
    // follow QTY_ONHAND of the current record.
    auto* qtyButton = addButton("", gsButterfly, 120);
    qtyButton->SetDSCaptionPrefix("On hand");
    qtyButton->SetNullCaption("none");
    qtyButton->SetDataField("QTY_ONHAND");
    qtyButton->SetDataSource(&src);
    barLay->addStretch();
    addButton("Close", gsArrowR, 70);
    root->addWidget(bar);

    // Pages with owner-drawn gradient tabs.
    auto* pages = new TPageControl(&form);
    // Draws the whole tab, text included. The fill stops one pixel short on the right, which
    // leaves a gap between neighbouring tabs.
    pages->OnDrawTab = [](TPageControl* pc, QPainter& p, int i, const QRect& r, bool active) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, ToQColor(active ? 0xA4FFA4 : 0xFFE1C4));
        p.fillRect(r.adjusted(0, 0, -1, 0), g);
        p.setPen(Qt::black);
        p.drawText(r.adjusted(0, 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop, pc->tabText(i));
    };
    pages->SetTabHeight(22);
    TTabSheet* tabOrders = pages->AddPage("Orders");
    TTabSheet* tabEdit = pages->AddPage("Edit Ticket");
    TTabSheet* hidden = pages->AddPage("Hidden");
    pages->AddPage("Reprint");
    // Hidden after Reprint was added behind it, so the gallery shows that a hidden page in the
    // middle leaves the tabs around it in order.
    hidden->SetTabVisible(false);
    pages->OnChanging = [](TPageControl*, bool& allow) { allow = true; };
    root->addWidget(pages, 1);

    // Orders page: the grid, and beside it every edit kind.
    auto* lay = new QHBoxLayout(tabOrders);
    auto* grid = new TwwDBGrid(tabOrders);
    grid->setObjectName("DBGridInventory");
    // Parts are separated by tabs: field, width and title, then for the two quantity columns an
    // empty part and the word Stock, which they share.
    grid->SetSelected({"PROD_NAME\t16\tProduct", "QTY_ONHAND\t9\tOn~Hand\t\tStock",
                       "QTY_ALLOCATED\t9\tQty~Alloc\t\tStock", "PROD_STATUS\t6\tActive",
                       "SALES_TYPE\t9\tSales~Type", "HOUSE_UNIQUENUM\t13\tWarehouse",
                       "ISSUEDATE\t10\tDate"});
    grid->SetCheckBoxColumn("PROD_STATUS");
    // The part after the tab is what the records hold: W, C or M, as filled in by the loop above.
    grid->SetPickListColumn("SALES_TYPE", {"Wellsite\tW", "Customer\tC", "MudCo\tM"});
    grid->SetLookupColumn("HOUSE_UNIQUENUM", &houses, "HOUSE_UNIQUENUM", "HOUSE_NAME");
    grid->SetDateColumn("ISSUEDATE");
    grid->SetTitleColor(0xA4FFA4);
    grid->SetIndicatorColor(clBlack);
    grid->SetAlternatingRowColor(0xEFEFEF, true);
    // Paints the gradient only; no title text is drawn here.
    grid->OnDrawTitleCell = [](TwwDBGrid*, QPainter& p, const QRect& r, int) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, ToQColor(0xA4FFA4));
        p.fillRect(r, g);
    };
    // Called for the colours of a cell. The bold font is set before the highlight check, so it
    // also applies to highlighted cells, while the early return keeps the quantity colours off
    // them.
    grid->OnCalcCellColors = [](TGridCell& c, TCellColors& col) {
        if (c.Field->DataType() != ftString) col.Font.setBold(true);
        if (c.Highlight) {
            col.Brush = ToQColor(clInfoBk);
            col.FontColor = Qt::black;
            return;
        }
        if (c.Field->FieldName == "QTY_ONHAND") {
            const double v = c.Value().toDouble();
            // Three outcomes: 12.5 colours the background, 0 only turns the text white so that the
            // figure fades on a white row, and -3 changes both background and text.
            if (v > 0) col.Brush = ToQColor(0xFFFF00);
            else if (v == 0) col.FontColor = Qt::white;
            else { col.Brush = ToQColor(0x0000DD); col.FontColor = Qt::white; }
        }
        if (c.Field->FieldName == "QTY_ALLOCATED" && c.Value().toDouble() == 0) col.FontColor = Qt::white;
    };
    grid->SetMultiSelect(true);
    grid->SetMultiSelectOptions(msoAutoUnselect | msoShiftSelect);
    grid->SetShowFooter(true);
    grid->SetColumnFooter("PROD_NAME", "12 products");
    grid->SetColumnFooter("QTY_ONHAND", "783.50");
    grid->IndicatorButton()->setText("S");
    auto* popup = new TPopupMenu(grid);
    popup->AddItem("Print Directions", 1);
    popup->AddItem("-");
    popup->AddItem("Lock Processed Tickets", 2, true);
    grid->SetPopupMenu(popup);
    // Attached after the columns, colours and handlers are in place, so the grid has its full
    // set-up when the records reach it.
    grid->SetDataSource(&src);
    lay->addWidget(grid, 3);

    auto* side = new QWidget(tabOrders);
    auto* form2 = new QFormLayout(side);
    auto* look = new TLookupEdit(side);
    look->setObjectName("ELookUpInventory");
    look->setPlaceholderText("lookup");
    look->setText("BAR");
    // Nothing here ends the busy state, so the edit stays in it for the picture.
    look->SetBusy(true);
    form2->addRow("Lookup", look);
    auto* edit = new TwwDBEdit(side);
    // The bound controls on this side share src with the grid, so moving ds moves them together.
    edit->SetDataSource(&src);
    edit->SetDataField("PROD_NAME");
    form2->addRow("Product", edit);
    auto* check = new TwwCheckBox(side);
    check->setText("Active");
    check->SetDataSource(&src);
    check->SetDataField("PROD_STATUS");
    form2->addRow("", check);
    auto* combo = new TwwDBComboBox(side);
    combo->SetItems({"Wellsite\tW", "Customer\tC", "MudCo\tM"});
    combo->SetDataSource(&src);
    combo->SetDataField("SALES_TYPE");
    form2->addRow("Sales type", combo);
    auto* lcombo = new TwwDBLookupCombo(side);
    lcombo->LookupField = "HOUSE_UNIQUENUM";
    lcombo->LookupDisplay = "HOUSE_NAME";
    lcombo->SetLookupTable(&houses);
    lcombo->SetDataSource(&src);
    lcombo->SetDataField("HOUSE_UNIQUENUM");
    form2->addRow("Warehouse", lcombo);
    auto* date = new TwwDBDateTimePicker(side);
    date->SetDataSource(&src);
    date->SetDataField("ISSUEDATE");
    form2->addRow("Issued", date);
    auto* text = new TDBText(side);
    text->SetDataSource(&src);
    text->SetDataField("QTY_ONHAND");
    form2->addRow("On hand", text);
    auto* qty = new TAdvEdit(side);
    qty->setObjectName("Eqty");
    // This edit is not bound to the dataset; its value is set directly, with three decimals.
    qty->SetFloatValue(12.125);
    form2->addRow("Quantity", qty);
    auto* spin = new TwwDBSpinEdit(side);
    spin->SetDataSource(&src);
    spin->SetDataField("DECIMALS");
    form2->addRow("Decimals", spin);
    auto* memo = new TDBMemo(side);
    memo->SetDataSource(&src);
    memo->SetDataField("DESCRIPTION");
    memo->setFixedHeight(60);
    form2->addRow("Comments", memo);
    auto* image = new TDBImage(side);
    image->SetDataSource(&src);
    image->SetDataField("LOGO");
    image->setFixedSize(160, 80);
    image->setFrameStyle(QFrame::Box);
    form2->addRow("Logo", image);
    auto* list = new TCheckListBox(side);
    list->SetTabWidth(40);
    list->AddItem("1\t  \tLow stock");
    list->AddItem("2\t  \tNegative stock");
    list->AddItem("3\t  \tUnused products");
    // Indexes start at 0: the second item is checked and the third disabled, so the list shows
    // three different states.
    list->SetChecked(1, true);
    list->SetItemEnabled(2, false);
    list->setFixedHeight(70);
    form2->addRow("Notices", list);
    lay->addWidget(side, 2);

    auto* editLay = new QVBoxLayout(tabEdit);
    editLay->addWidget(new QLabel("Edit ticket page", tabEdit));

    auto* status = new TStatusBar(&form);
    status->AddPanel(260, Qt::AlignCenter);
    status->AddPanel(191);
    status->SetPanelText(0, "Ready");
    status->SetPanelText(1, "Server 127.0.0.1:9000   12 ms");
    root->addWidget(status);

    // The second row selected and current, to show the highlight.
    ds.Next();
    // Marks the record at the cursor, row 1, BENTONITE. The two Next calls after it move the
    // cursor on to row 3, DEFOAMER, so the marked row and the current row can be told apart.
    grid->SelectRecord();
    ds.Next();
    ds.Next();

    form.show();
    if (!shot.isEmpty()) {
        // The wait gives the window time to lay out and paint once the event loop runs. The exit
        // code is 0 when the picture was saved and 1 when it was not; without --shot the window
        // stays until it is closed.
        QTimer::singleShot(300, [&] {
            const bool ok = form.grab().save(shot);
            QApplication::exit(ok ? 0 : 1);
        });
    }
    return app.exec();
}
