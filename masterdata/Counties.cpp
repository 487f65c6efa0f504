/*
 * Shows the counties of USA_COUNTIES as a pick list, hands the chosen one to the session, and lets
 * a superuser edit the table or fill it from a text file. Lookup text leads to OpenPickList, which
 * opens the list for it, and PickRow or NoPick writes the outcome into the session. Rows typed in
 * or imported gather in the cache of ThinUSA_Counties and stay pending until they are posted. A
 * second, read-only dataset runs the same statement, so the import can test for duplicates against
 * the whole table while the list stays filtered.
 */
#include "masterdata/Counties.h"

#include "app/CenteredDialogs.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace {

// The column widths of USA_COUNTIES as the register keeps them.
constexpr int CountyNameWidth = 30, CountyStateWidth = 4, CountyStateFullWidth = 20;

// The separator U+001F keeps the parts apart, so "AB" with "C" and "A" with "BC" give different
// keys. DecodeLine refuses that character, so no imported line can contain it.
QString CountyKey(const QString& state, const QString& name, const QString& stateFull)
{
    return state + QLatin1Char('\x1f') + name + QLatin1Char('\x1f') + stateFull;
}

// Trims the stored fields because the import trims the parts of a line; padding blanks in a row
// would otherwise make it look like a different county.
QString KeyOfRow(const TDataSet& ds)
{
    return CountyKey(FieldText(&ds, "COUNTY_STATE").trimmed(), FieldText(&ds, "COUNTY_NAME").trimmed(),
                     FieldText(&ds, "COUNTY_STATE_FULL").trimmed());
}

// Whether a line read from the file is text: valid UTF-8 without control characters.
bool DecodeLine(const QByteArray& bytes, QString& text)
{
    // Stateless: each line is decoded on its own, and a sequence cut off at the line's end counts
    // as an error instead of waiting for the next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = utf8(bytes);
    // The conversion runs when the result is assigned to text, so the error flag can be asked only
    // after that line.
    if (utf8.hasError()) return false;
    for (QChar c : std::as_const(text))
        if (c.unicode() < 0x20 && c != u'\t') return false;
    return true;
}

}  // namespace

TFCounties::TFCounties(QWidget* owner)
    : TFPickerBase(QStringLiteral("FCounties"), QStringLiteral("Counties"), QStringLiteral("Tab_Counties"),
                   QStringLiteral("DBGridCounties"), QStringLiteral("ELookUpCounty"), owner)
{
    setWindowTitle(QStringLiteral("Counties"));
    BtName->SetCaption(QStringLiteral("Select County"));
    BtName->resize(Zoomed(100), BtName->height());  // the narrow window keeps Post clear of Close
    // Both datasets get the same statement, with the lookup pattern as its one parameter.
    for (TThinClientDataSet* ds : {&ThinUSA_Counties, &FAllCounties}) {
        ds->SetSQLText(StatementText(QStringLiteral("ThinUSA_Counties")));
        if (DM) ds->SetThinClientSocket(DM->ThinQuery.ThinClientSocket());
    }
    ThinUSA_Counties.Name = QStringLiteral("ThinUSA_Counties");
    ThinUSA_Counties.SetUpdateMethod(umCached);
    ThinUSA_Counties.UpdateTableName = QStringLiteral("USA_COUNTIES");
    ThinUSA_Counties.PrimeFields = {QStringLiteral("COUNTY_UNIQUENUM")};
    // Runs for each inserted row, from the button and from the import alike. The key is drawn
    // here, before the row is posted, and status "T" makes a new county active.
    ThinUSA_Counties.OnNewRecord = [](TDataSet* ds) {
        ds->FieldByName(QStringLiteral("COUNTY_UNIQUENUM"))->SetAsInteger(DM ? DM->UniqueNum() : 0);
        ds->FieldByName(QStringLiteral("COUNTY_STATUS"))->SetAsString(QStringLiteral("T"));
    };
    FAllCounties.Name = QStringLiteral("ThinUSA_CountiesAll");
    FAllCounties.ReadOnly = true;
    // FAllCounties is not added: it is read only and has no changes to post.
    ClientDataSets.Add(&ThinUSA_Counties);
    DSPick.SetDataSet(&ThinUSA_Counties);

    LHeader1 = new QLabel(TabPick);
    LHeader1->setObjectName("LHeader1");
    LHeader2 = new QLabel(TabPick);
    LHeader2->setObjectName("LHeader2");
    // Each label goes in at position 0, so the one inserted last, LHeader1, ends up on top.
    for (QLabel* l : {LHeader2, LHeader1}) {
        l->setTextFormat(Qt::PlainText);
        TabLayout->insertWidget(0, l);
    }
    DBGrid->SetSelected({QStringLiteral("COUNTY_STATE_FULL\t20\tState"), QStringLiteral("COUNTY_STATE\t4\tCode"),
                         QStringLiteral("COUNTY_NAME\t30\tCounty")});
    AddDetailCheck("DBCheckActive", QStringLiteral("Active"), QStringLiteral("COUNTY_STATUS"));

    BtRemoveCountyInfo = AddTabButton("BtRemoveCountyInfo", QStringLiteral("Remove County Info from Ticket"), 220,
                                      [this] { BtRemoveCountyInfoClick(); });
    BtImportCounties = AddTabButton("BtImportCounties", QStringLiteral("Import Counties"), 130,
                                    [this] { BtImportCountiesClick(); });

    DBGrid->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        RowColors(cell, colors, cell.AsString(QStringLiteral("COUNTY_STATUS")) == QLatin1String("T"));
    };
    FormCreate();
    // Set last, so the title given by this constructor is not taken as the caller's heading;
    // titles set from now until FormShow are.
    FTakeCallerTitle = true;
}

void TFCounties::changeEvent(QEvent* e)
{
    // Qt sends this event after the title is stored, so windowTitle() already returns the new
    // text.
    if (e->type() == QEvent::WindowTitleChange && FTakeCallerTitle) CountyHeader = windowTitle();
    TFPickerBase::changeEvent(e);
}

void TFCounties::FormShow()
{
    FTakeCallerTitle = false;
    TFPickerBase::FormShow();
    // Splits the heading at "County:", colon included. "Set County Info on Ticket: 12 County:
    // HARRIS" gives "Set County Info on Ticket: 12 " and "County: HARRIS"; the earlier "County
    // Info" does not match. Without the marker the whole heading goes into the first label.
    const qsizetype at = CountyHeader.indexOf(QStringLiteral("County:"));
    LHeader1->setText(at >= 0 ? CountyHeader.left(at) : CountyHeader);
    LHeader2->setText(at >= 0 ? CountyHeader.mid(at) : QString());
    QVN_Login().InventoryNameView = true;
    LComment1->setText(QVN_Login().CurrentHouseName);
    BtImportCounties->setVisible(HasRight(urSuperUser));
    // Must be set before TabEntry starts its lookup, because OpenPickList counts it down.
    FLocateRuns = 2;
    TabEntry();
}

void TFCounties::TabEntry()
{
    const bool superUser = HasRight(urSuperUser);
    for (TColorSpeedButton* b : {BtInsert, BtDelete, BtCancel, BtPost}) b->setVisible(superUser);
    DBGrid->SetReadOnly(!superUser);
    AdJustToolBar();
    // The same text that Show All sets in the customer pickers.
    ELookUp->SetLookupText(QStringLiteral("#"));
}

void TFCounties::OpenPickList()
{
    // The pattern has a percent sign at both ends, so "DAL" becomes "%DAL%" and matches inside a
    // value too; the customer lists add only the trailing one.
    ThinOpen(&ThinUSA_Counties, {QStringLiteral("%") + LastLookup + QStringLiteral("%")});
    if (FLocateRuns > 0) {
        // Counts down even when there is no county to find. After two runs the lookups leave the
        // cursor alone, so typing is not pulled back to the caller's county.
        --FLocateRuns;
        const int county = QVN_Login().SessionCountyUniqueNum;
        if (county != 0 && HasRow(&ThinUSA_Counties)) {
            ThinUSA_Counties.Locate(QStringLiteral("County_UniqueNum"), county, {});
            SafeSetFocus(DBGrid);
        }
    }
}

void TFCounties::PickRow()
{
    TQVN_Session& s = QVN_Login();
    s.SessionCountyUniqueNum = FieldInt(ThinUSA_Counties, "COUNTY_UNIQUENUM");
    // Name and code are joined for display: "HARRIS" and "TX" give "HARRIS, TX".
    s.SessionCountyName = FieldText(ThinUSA_Counties, "COUNTY_NAME").trimmed() + QStringLiteral(", ") +
                          FieldText(ThinUSA_Counties, "COUNTY_STATE").trimmed();
}

// Clears the name only; the session's county number keeps its value.
void TFCounties::NoPick() { QVN_Login().SessionCountyName.clear(); }

void TFCounties::BtRemoveCountyInfoClick()
{
    TQVN_Session& s = QVN_Login();
    s.SessionCountyUniqueNum = 0;
    s.SessionCountyName.clear();
    close();
}

void TFCounties::BtInsertClick()
{
    if (!ThinUSA_Counties.Active()) return;
    ThinUSA_Counties.Insert();
    SafeSetFocus(DBGrid);
}

void TFCounties::BtDeleteClick()
{
    TFPickerBase::BtDeleteClick();
    // The base step can leave the list without a row, so it is tested again before deleting. The
    // deletion stays in the cache until Post.
    if (HasRow(&ThinUSA_Counties)) ThinUSA_Counties.Delete();
}

void TFCounties::BtPostClick()
{
    TFPickerBase::BtPostClick();
    // After a failed post the list is read again from the server, at the same position.
    if (SQLErrorRaised) ThinUSA_Counties.ReopenKeepPosition();
}

void TFCounties::BtImportCountiesClick()
{
    QFileDialog dialog(this, QStringLiteral("Select a County Flat file"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Any case of ".txt": files on this system keep the case they were written with.
    dialog.setNameFilter(QStringLiteral("County Flat file (*.[Tt][Xx][Tt])"));
    // The dialog is centred over the caller's top-level window, or over this one when it has no
    // parent.
    QWidget* over = parentWidget() ? parentWidget()->window() : this;
    if (!ExecuteDialogCentered(&dialog, over) || dialog.selectedFiles().isEmpty()) return;
    ImportCounties(dialog.selectedFiles().constFirst());
}

// A line without a comma names the state for the lines after it; a line with one is a county and a
// state code. "Texas" followed by "Harris, TX" adds HARRIS, TX, TEXAS.
int TFCounties::ImportCounties(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageBox(fileName + QStringLiteral("\r") + file.errorString(), mtError, mbOK);
        return 0;
    }
    // Rows can be inserted only into an open list.
    if (!ThinUSA_Counties.Active()) ThinOpen(&ThinUSA_Counties, {QStringLiteral("%")});
    // Duplicates are judged against the whole table and the rows already pending, not
    // only against the rows the lookup happens to show.
    QSet<QString> present;
    ThinOpen(&FAllCounties, {QStringLiteral("%")});
    for (FAllCounties.First(); !FAllCounties.Eof(); FAllCounties.Next()) present.insert(KeyOfRow(FAllCounties));
    FAllCounties.Close();

    int added = 0, lineNo = 0;
    QString stateFull, refusal;
    {
        // Keeps the grid from following the scan and every insert; it ends with this block, before
        // the message box below.
        const TControlsDisabled quiet(&ThinUSA_Counties);
        const TBookmark start = ThinUSA_Counties.GetBookmark();
        for (ThinUSA_Counties.First(); !ThinUSA_Counties.Eof(); ThinUSA_Counties.Next())
            present.insert(KeyOfRow(ThinUSA_Counties));
        if (!start.isEmpty()) ThinUSA_Counties.GotoBookmark(start);
        while (!file.atEnd()) {
            QByteArray bytes = file.readLine();
            // A failed read also returns an empty array, so the error state is checked before the
            // bytes count as a line.
            if (file.error() != QFileDevice::NoError) {
                refusal = fileName + QStringLiteral("\r") + file.errorString();
                break;
            }
            ++lineNo;
            while (bytes.endsWith('\n') || bytes.endsWith('\r')) bytes.chop(1);
            QString line;
            if (!DecodeLine(bytes, line)) {
                refusal = QStringLiteral("Line %1 of %2 is not text: nothing from it on was imported").arg(lineNo).arg(fileName);
                break;
            }
            // Upper case makes "Harris, tx" and "HARRIS,TX" the same county for the duplicate test
            // and in the table.
            line = line.trimmed().toUpper();
            const qsizetype comma = line.indexOf(u',');
            if (comma < 0) {
                if (line.size() > CountyStateFullWidth) {
                    refusal = QStringLiteral("Line %1: the state name is longer than %2 characters").arg(lineNo).arg(CountyStateFullWidth);
                    break;
                }
                stateFull = line;
            } else {
                const QString name = line.left(comma).trimmed(), state = line.mid(comma + 1).trimmed();
                if (name.size() > CountyNameWidth || state.size() > CountyStateWidth) {
                    refusal = QStringLiteral("Line %1: a county name is at most %2 characters, a state code %3")
                                  .arg(lineNo).arg(CountyNameWidth).arg(CountyStateWidth);
                    break;
                }
                const QString key = CountyKey(state, name, stateFull);
                if (!present.contains(key)) {
                    // Added at once, so a county that stands twice in the file is inserted only
                    // the first time.
                    present.insert(key);
                    ThinUSA_Counties.Insert();
                    ThinUSA_Counties.FieldByName(QStringLiteral("COUNTY_STATE_FULL"))->SetAsString(stateFull);
                    ThinUSA_Counties.FieldByName(QStringLiteral("COUNTY_STATE"))->SetAsString(state);
                    ThinUSA_Counties.FieldByName(QStringLiteral("COUNTY_NAME"))->SetAsString(name);
                    ThinUSA_Counties.FieldByName(QStringLiteral("COUNTY_STATUS"))->SetAsString(QStringLiteral("T"));
                    // Goes into the cache only; the server sees the row when the window's changes
                    // are posted.
                    ThinUSA_Counties.Post();
                    ++added;
                }
            }
            BtImportCounties->SetCaption(QString::number(lineNo));
            // Lets the button repaint its count during a long import. Other waiting events are
            // handled here as well, between two lines.
            QCoreApplication::processEvents();
        }
    }
    file.close();
    if (!refusal.isEmpty()) ShowMessageBox(refusal, mtError, mbOK);
    return added;
}
