/*
 * Runs SQL and metadata requests over one client socket and shows the answers in a tabbed window
 * of read-only grids. BtConnectClick logs in and loads the table list; the current row there names
 * the table that the field, index and key pages ask about when shown. Memo text goes through
 * BtSQLClick into ResultDataSet, whose fields then fill the field list, from which the included
 * ones are copied as source text. FLoggedIn gates the requests, and their errors, thrown or left
 * in LastSQLError, are handed to Message. The datasets share the socket, so Disconnect closes them
 * before it.
 */
#include "ThinPopulateForm.h"

#include "ThinNet/ThinSessionUi.h"
#include "platform/data/DBTypes.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

// Works on plain text without parsing the SQL: the first asterisk is replaced, and text without
// one comes back unchanged. With fields A and B, "SELECT * FROM T" becomes "SELECT  A, B  FROM T";
// the added blanks keep the names apart from their neighbours.
QString ExpandSelectStar(const QString& sql, const QStringList& fieldNames) {
    const int star = sql.indexOf(u'*');
    if (star < 0) return sql;
    return sql.left(star) + u' ' + fieldNames.join(QStringLiteral(", ")) + u' ' + sql.mid(star + 1);
}

// ------------------------------------------------------------------ field list grid

namespace {
// The order must match the header labels in the TFieldListGrid constructor and the cells array in
// FillFieldList. flColumns is the number of columns, so it stays last.
enum FieldListColumn { flNumber, flName, flType, flInclude, flData, flColumns };
// These texts are the include flag itself: no other state is kept, and ToggleInclude and
// CopyFastFieldsClick compare the cell text with kYes.
const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");

// Holds the socket's process-end hook for the length of a login: a refused login
// (which would end a client) is recorded and the workbench stays.
class TLoginGuard {
public:
    // The hook keeps a reference to refused, so that variable has to outlive the guard; the caller
    // passes a form member and reads it after the guard is gone.
    explicit TLoginGuard(bool& refused, bool& loggingIn) : FLoggingIn(loggingIn) {
        refused = false;
        loggingIn = true;
        FPrevious = SetTerminateProcessHook([&refused](int) { refused = true; });
    }
    // Running in a destructor, this puts the earlier hook back even when the connect throws. The
    // refused flag is left as it is, for the caller to judge.
    ~TLoginGuard() {
        SetTerminateProcessHook(FPrevious);
        FLoggingIn = false;
    }

private:
    bool& FLoggingIn;
    TTerminateProcessHook FPrevious;
};
}  // namespace

TFieldListGrid::TFieldListGrid(QWidget* parent) : QTableWidget(0, flColumns, parent) {
    setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Field Name"), QStringLiteral("Data Type"),
                               QStringLiteral("Include"), QStringLiteral("Data")});
    setToolTip(QStringLiteral("Double Click to Toggle Visible"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Without in-place editing, the Include cells can't be typed into and hold only the two texts
    // the code writes.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDropIndicatorShown(true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(true);
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { ToggleInclude(row); });
}

// Indexes outside the table, such as the -1 that rowAt gives for a drop below the last row, change
// nothing. The "#" cell travels with its row, so it still tells the field's place in the result.
void TFieldListGrid::SwapRows(int a, int b) {
    if (a == b || a < 0 || b < 0 || a >= rowCount() || b >= rowCount()) return;
    for (int c = 0; c < columnCount(); ++c) {
        // Both items are taken out before either is set: takeItem hands over ownership, whereas
        // setItem deletes an item still sitting in the target cell.
        QTableWidgetItem* ia = takeItem(a, c);
        QTableWidgetItem* ib = takeItem(b, c);
        setItem(a, c, ib);
        setItem(b, c, ia);
    }
}

void TFieldListGrid::ToggleInclude(int row) {
    if (QTableWidgetItem* it = item(row, flInclude)) it->setText(it->text() == kYes ? kNo : kYes);
}

void TFieldListGrid::dropEvent(QDropEvent* e) {
    // A row dropped on another trades places with it; nothing is inserted or lost.
    const int from = currentRow();
    const int to = rowAt(e->position().toPoint().y());
    // After a drag that ends as a move, the view removes the source row. Reporting IgnoreAction
    // prevents that, since the swap has already put both rows where they belong.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    SwapRows(from, to);
    if (to >= 0) selectRow(to);
}

// ------------------------------------------------------------------ window

namespace {
// Metadata names are declared 63 wide and flags 1 wide: columns fit what they hold.
void FitColumns(TwwDBGrid* grid) {
    grid->resizeColumnsToContents();
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        grid->setColumnWidth(c, std::min(grid->columnWidth(c), 360));
}
}  // namespace

TThinPopulateForm::TThinPopulateForm(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Thin SQL Workbench"));
    ThinClientSocket1.AutoLoginDlg = ltLoginNoDlg;
    ThinClientSocket1.ConnectAction = caNone;
    ThinClientSocket1.SQLErrorHandling = seAsExceptions;
    ThinClientSocket1.ApplicationVersion = QStringLiteral("thinsqlbench");
    ThinClientSocket1.OnConnectStatusChange = [this](TThinClientSocket&, const QString& text) {
        // The label is made near the end of BuildWindow and its pointer is cleared in the
        // destructor, while the socket can report outside that span; hence the test here and in
        // the other status handlers.
        if (LbStatus) LbStatus->setText(text);
    };
    ThinClientSocket1.OnError = [this](TThinClientSocket&, int code, const QString&) {
        if (LbStatus) LbStatus->setText(QStringLiteral("Design time socket Error ") + QString::number(code));
    };
    // The dataset that waits takes the text from here and raises it to the command.
    ThinClientSocket1.OnSQLError = [this](TThinClientSocket&, const QString& text) {
        if (LbStatus) LbStatus->setText(text.simplified());
    };
    // A connection that drops by itself also clears the flag, so the pages and buttons stop
    // sending requests until the next login.
    ThinClientSocket1.OnDisconnect = [this](TThinClientSocket&) { FLoggedIn = false; };
    ThinClientSocket1.OnServerUtilityInfoEvent = [this](TThinClientSocket&, int, TThinParamList& list) {
        // The row count has to be set first, because QTableWidget doesn't take items for rows it
        // doesn't have.
        ServerInfoGrid->setRowCount(list.Count());
        for (int i = 0; i < list.Count(); ++i) {
            ServerInfoGrid->setItem(i, 0, new QTableWidgetItem(list[i].Name()));
            ServerInfoGrid->setItem(i, 1, new QTableWidgetItem(list[i].AsString()));
        }
        ServerInfoGrid->resizeColumnToContents(0);
    };
    // Datasets are tied to the socket and given their request before BuildWindow hooks the grids
    // to them.
    PrepareDataSet(ResultDataSet, QStringLiteral("ResultDataSet"), mdNormalQuery);
    PrepareDataSet(MetaDataSet, QStringLiteral("MetaDataSet"), mdTables);
    PrepareDataSet(FieldsDataSet, QStringLiteral("FieldsDataSet"), mdFields);
    PrepareDataSet(IndexDataSet, QStringLiteral("IndexDataSet"), mdIndexes);
    PrepareDataSet(ForeignKeyDataSet, QStringLiteral("ForeignKeyDataSet"), mdForeignKeys);
    PrepareDataSet(PrimeKeyDataSet, QStringLiteral("PrimeKeyDataSet"), mdPrimeKeys);
    PrepareDataSet(ViewDataSet, QStringLiteral("ViewDataSet"), mdViews);
    PrepareDataSet(StoredProcDataSet, QStringLiteral("StoredProcDataSet"), mdStoredProcs);
    PrepareDataSet(StoredProcColumnDataSet, QStringLiteral("StoredProcColumnDataSet"), mdStoredProcColumns);
    BuildWindow();
}

TThinPopulateForm::~TThinPopulateForm() {
    // the grids let go of their datasets before the datasets go
    delete PageControl;
    PageControl = nullptr;
    // Disconnect may still set off status callbacks; with the pointer cleared they skip the label.
    LbStatus = nullptr;
    Disconnect();
}

void TThinPopulateForm::PrepareDataSet(TThinClientDataSet& ds, const QString& name, TThinMetaData request) {
    ds.Name = name;
    ds.SetThinClientSocket(&ThinClientSocket1);
    ds.AutoFetchPackets = false;
    // ResultDataSet alone stays a normal query, its text coming from the memo; the other datasets
    // keep one fixed metadata request for life.
    if (request != mdNormalQuery) ds.SetMetaDataRequest(request);
}

// Links dataset, source and grid in that order. The page owns the grid, while the source belongs
// to FSources, which the form holds.
TwwDBGrid* TThinPopulateForm::AddGrid(QWidget* page, TThinClientDataSet& ds, TDataSource& src, const QString& name) {
    src.SetDataSet(&ds);
    auto* grid = new TwwDBGrid(page);
    grid->setObjectName(name);
    grid->SetReadOnly(true);
    grid->SetDataSource(&src);
    return grid;
}

// Runs once, from the constructor. Widgets created without a parent get one when they are added to
// a layout or splitter whose widget is already in the window, so nothing here is deleted by hand.
void TThinPopulateForm::BuildWindow() {
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);

    // connection: asked every time, never stored
    auto* conn = new QHBoxLayout;
    EdHost = new QLineEdit(QStringLiteral("127.0.0.1"));
    EdPort = new QLineEdit(QStringLiteral("9000"));
    EdPort->setMaximumWidth(70);
    EdUser = new QLineEdit;
    EdPassword = new QLineEdit;
    EdPassword->setEchoMode(QLineEdit::Password);
    BtConnect = new QPushButton(QStringLiteral("&Connect"));
    const std::pair<const char*, QWidget*> fields[] = {
        {"Host", EdHost}, {"Port", EdPort}, {"User Name", EdUser}, {"Password", EdPassword}};
    for (const auto& [label, edit] : fields) {
        conn->addWidget(new QLabel(QString::fromLatin1(label)));
        conn->addWidget(edit);
    }
    conn->addWidget(BtConnect);
    outer->addLayout(conn);
    connect(BtConnect, &QPushButton::clicked, this, [this] { BtConnectClick(); });
    connect(EdPassword, &QLineEdit::returnPressed, this, [this] { BtConnectClick(); });

    auto* split = new QSplitter(Qt::Vertical);
    PageControl = new TPageControl;
    split->addWidget(PageControl);
    // The sources must exist before the first gridPage call, which dereferences its entry. Numbers
    // 0 to 7 go to the pages' main grids and 8 to the stored procedure columns.
    for (auto& s : FSources) s = std::make_unique<TDataSource>();

    const auto plainPage = [this](const QString& caption) {
        TTabSheet* p = PageControl->AddPage(caption);
        // A layout constructed with a widget installs itself there, which is why the pointer can
        // be dropped and p->layout() finds it later.
        new QVBoxLayout(p);
        return p;
    };
    // The grid pointer is passed by reference so that the call fills in the form's member, which
    // FitColumns and the row handlers use later.
    const auto gridPage = [&](const QString& caption, TThinClientDataSet& ds, int src, TwwDBGrid*& grid,
                              const QString& name) {
        TTabSheet* p = plainPage(caption);
        grid = AddGrid(p, ds, *FSources[src], name);
        p->layout()->addWidget(grid);
        return p;
    };
    PageResult = gridPage(QStringLiteral("SQL Result Set"), ResultDataSet, 0, ResultGrid, QStringLiteral("ResultGrid"));
    PageTables = gridPage(QStringLiteral("Tables"), MetaDataSet, 1, TablesGrid, QStringLiteral("TablesGrid"));
    PageFields = gridPage(QStringLiteral("Fields"), FieldsDataSet, 2, FieldsGrid, QStringLiteral("FieldsGrid"));
    PageIndexes = gridPage(QStringLiteral("Indexes"), IndexDataSet, 3, IndexGrid, QStringLiteral("IndexGrid"));
    PageForeignKeys = gridPage(QStringLiteral("Foreign Keys"), ForeignKeyDataSet, 4, ForeignKeyGrid,
                               QStringLiteral("ForeignKeyGrid"));
    PagePrimeKeys = gridPage(QStringLiteral("Prime Keys"), PrimeKeyDataSet, 5, PrimeKeyGrid,
                             QStringLiteral("PrimeKeyGrid"));
    PageViews = gridPage(QStringLiteral("Views"), ViewDataSet, 6, ViewGrid, QStringLiteral("ViewGrid"));
    PageStoredProcs = gridPage(QStringLiteral("Stored Procs"), StoredProcDataSet, 7, StoredProcGrid,
                               QStringLiteral("StoredProcGrid"));
    BtStoredProcColumns = new QPushButton(QStringLiteral("Stored Procedure Columns"));
    PageStoredProcs->layout()->addWidget(BtStoredProcColumns);
    StoredProcColumnGrid = AddGrid(PageStoredProcs, StoredProcColumnDataSet, *FSources[8],
                                   QStringLiteral("StoredProcColumnGrid"));
    PageStoredProcs->layout()->addWidget(StoredProcColumnGrid);
    connect(BtStoredProcColumns, &QPushButton::clicked, this, [this] { StoredProcColumnsClick(); });

    PageServerInfo = plainPage(QStringLiteral("Thin Server Info"));
    ServerInfoGrid = new QTableWidget(0, 2);
    ServerInfoGrid->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    ServerInfoGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ServerInfoGrid->horizontalHeader()->setStretchLastSection(true);
    ServerInfoGrid->verticalHeader()->hide();
    ServerInfoGrid->verticalHeader()->setDefaultSectionSize(ServerInfoGrid->fontMetrics().height() + 6);
    PageServerInfo->layout()->addWidget(ServerInfoGrid);

    PageFieldList = plainPage(QStringLiteral("Field list"));
    FieldGrid = new TFieldListGrid;
    PageFieldList->layout()->addWidget(FieldGrid);
    auto* flButtons = new QHBoxLayout;
    BtIncludeAll = new QPushButton(QStringLiteral("Include All"));
    BtExcludeAll = new QPushButton(QStringLiteral("Exclude All"));
    BtCopyFastFields = new QPushButton(QStringLiteral("Copy &FastFields"));
    flButtons->addWidget(BtIncludeAll);
    flButtons->addWidget(BtExcludeAll);
    flButtons->addStretch();
    flButtons->addWidget(BtCopyFastFields);
    // QLayout has no addLayout, so the cast is needed; it holds because plainPage gives each page
    // a QVBoxLayout.
    static_cast<QVBoxLayout*>(PageFieldList->layout())->addLayout(flButtons);
    FastFieldsMemo = new QPlainTextEdit;
    FastFieldsMemo->setReadOnly(true);
    FastFieldsMemo->setMaximumHeight(120);
    PageFieldList->layout()->addWidget(FastFieldsMemo);
    connect(BtIncludeAll, &QPushButton::clicked, this, [this] { IncludeAllClick(); });
    connect(BtExcludeAll, &QPushButton::clicked, this, [this] { ExcludeAllClick(); });
    connect(BtCopyFastFields, &QPushButton::clicked, this, [this] { CopyFastFieldsClick(); });

    // the SQL memo and its buttons under the pages
    auto* sqlPane = new QWidget;
    auto* sqlLayout = new QVBoxLayout(sqlPane);
    sqlLayout->setContentsMargins(0, 0, 0, 0);
    SQLMemo = new QPlainTextEdit;
    SQLMemo->setObjectName(QStringLiteral("SQLMemo"));
    sqlLayout->addWidget(SQLMemo);
    auto* sqlButtons = new QHBoxLayout;
    BtSQL = new QPushButton(QStringLiteral("&SQL"));
    BtClear = new QPushButton(QStringLiteral("&Clear"));
    BtExecSQL = new QPushButton(QStringLiteral("&Exec SQL"));
    EdMaxRows = new QSpinBox;
    // The lower bound of 1 means BtSQLClick never asks for zero or a negative number of rows.
    EdMaxRows->setRange(1, 1000000);
    EdMaxRows->setValue(100);
    sqlButtons->addWidget(BtSQL);
    sqlButtons->addWidget(BtClear);
    sqlButtons->addWidget(BtExecSQL);
    sqlButtons->addStretch();
    sqlButtons->addWidget(new QLabel(QStringLiteral("Max Rows")));
    sqlButtons->addWidget(EdMaxRows);
    sqlLayout->addLayout(sqlButtons);
    split->addWidget(sqlPane);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    outer->addWidget(split);
    connect(BtSQL, &QPushButton::clicked, this, [this] { BtSQLClick(); });
    connect(BtClear, &QPushButton::clicked, this, [this] { BtClearClick(); });
    connect(BtExecSQL, &QPushButton::clicked, this, [this] { BtExecSQLClick(); });
    setCentralWidget(central);

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    MiRefetchTables = options->addAction(QStringLiteral("&Refetch Table List"), this, [this] { RefetchTableListClick(); });
    MiExpandSelect = options->addAction(QStringLiteral("&Expand Select * Sql"), this, [this] { ExpandSelectSqlClick(); });
    MiFieldOrder = options->addAction(QStringLiteral("&Field Order"), this,
                                      [this] { PageControl->SetActivePage(PageFieldList); });
    MiBuildQuery = options->addAction(QStringLiteral("&Build Query from Table"), this,
                                      [this] { BuildQueryFromTableClick(); });
    options->addSeparator();
    MiExit = options->addAction(QStringLiteral("E&xit"), this, &QWidget::close);

    LbStatus = new QLabel(QStringLiteral("No Connection"));
    statusBar()->addWidget(LbStatus, 1);

    // Moving through the table list changes only the captions. The details are requested when one
    // of the table pages is shown, so scrolling causes no traffic.
    TablesGrid->OnRowChanged = [this](TwwDBGrid*) { CaptionTablePages(); };
    TablesGrid->OnDblClick = [this](TwwDBGrid*) { TablesGridDblClick(); };
    // The lambda copies p, since the loop variable is gone by the time the signal fires.
    for (TTabSheet* p : {PageFields, PageIndexes, PageForeignKeys, PagePrimeKeys})
        connect(p, &TTabSheet::shown, this, [this, p] { ShowTablePage(p); });
    // Views, like stored procedures below, don't depend on the current table, so they are loaded
    // on first showing and kept until Disconnect closes them.
    connect(PageViews, &TTabSheet::shown, this, [this] {
        if (FLoggedIn && !ViewDataSet.Active()) OpenMeta(ViewDataSet, QString());
    });
    connect(PageStoredProcs, &TTabSheet::shown, this, [this] {
        if (FLoggedIn && !StoredProcDataSet.Active()) OpenMeta(StoredProcDataSet, QString());
    });
    resize(1200, 760);
}

// A set OnMessage takes the text in place of the modal box, so a caller can run the form's actions
// without anyone there to press OK.
void TThinPopulateForm::Message(const QString& text) {
    if (OnMessage) OnMessage(text);
    else QMessageBox::information(this, windowTitle(), text);
}

// Closes the datasets while the socket they are tied to is still open, then the socket. Repeated
// calls are expected: each connect starts with one, and the destructor ends with one.
void TThinPopulateForm::Disconnect() {
    for (TThinClientDataSet* ds : {&ResultDataSet, &MetaDataSet, &FieldsDataSet, &IndexDataSet, &ForeignKeyDataSet,
                                   &PrimeKeyDataSet, &ViewDataSet, &StoredProcDataSet, &StoredProcColumnDataSet})
        ds->Close();
    FLoggedIn = false;
    if (ThinClientSocket1.Active()) ThinClientSocket1.Close();
}

// Returns true only after a verified login, when the table list has been requested and its page
// shown. Each failure gives one message and leaves FLoggedIn false.
bool TThinPopulateForm::BtConnectClick() {
    Disconnect();
    const QString address = EdHost->text().trimmed();
    const QString portText = EdPort->text().trimmed();
    bool portOk = false;
    const int port = portText.toInt(&portOk);
    const QString unable = QStringLiteral("Unable to Connect to ") + address + QStringLiteral(" Port ") + portText +
                           QStringLiteral("\rIs there an ThinServer running?");
    // The text can be a number and still not a port: "70000" converts but is refused by the range.
    // The test for an empty address also protects the front() call below.
    if (address.isEmpty() || !portOk || port <= 0 || port > 65535) {
        Message(unable);
        return false;
    }
    if (address.front().isLetter()) {
        ThinClientSocket1.Host = address;
    } else {
        ThinClientSocket1.Host.clear();
        ThinClientSocket1.Address = address;
    }
    ThinClientSocket1.Port = port;
    ThinClientSocket1.UserName = EdUser->text();
    ThinClientSocket1.Password = EdPassword->text();
    bool verified = false;
    // The handler writes to a local variable by reference, so it has to be removed again before
    // this method returns; that happens right after the guarded block.
    ThinClientSocket1.OnLoginAttempt = [&verified](TThinClientSocket&, bool ok, const QString&) { verified = ok; };
    bool connected = false;
    {
        // the login runs inside the connect: the reply has come when the wait returns
        TLoginGuard guard(FLoginRefused, FLoggingIn);
        ThinClientSocket1.Open();
        connected = ThinClientSocket1.WaitForConnected(5000);
    }
    ThinClientSocket1.OnLoginAttempt = nullptr;
    // A refused login can also leave the socket unconnected, and FLoginRefused tells the two
    // apart: without a refusal the server wasn't reached, with one the code goes on to the bad
    // login message.
    if (!connected && !FLoginRefused) {
        ThinClientSocket1.Close();
        Message(unable);
        return false;
    }
    if (!verified) {
        Disconnect();
        Message(QStringLiteral("Bad Login Attempt\r\r") + EdUser->text() +
                QStringLiteral("\r\rYour User Name or Password can not be validated."));
        return false;
    }
    // The flag must be set before the table list is fetched, because RefetchTableListClick returns
    // at once without it.
    FLoggedIn = true;
    RefetchTableListClick();
    PageControl->SetActivePage(PageTables);
    return true;
}

// Asks one metadata question; an empty table name is passed for the lists of tables, views and
// procedures. Failure is reported through Message and returned as false, so callers needn't show
// it again.
bool TThinPopulateForm::OpenMeta(TThinClientDataSet& ds, const QString& tableName) {
    ds.Close();
    ds.Loading = true;  // a table name on a metadata request is what it asks about, not SQL
    ds.SetTableName(tableName);
    ds.Loading = false;
    QString error;
    try {
        ds.Open();
        // An error can arrive in two ways, thrown by Open or left in LastSQLError, and both end up
        // in the same string.
        error = ds.LastSQLError();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (error.isEmpty()) {
        // Each grid has its own dataset, so just the one showing ds is refitted.
        for (TwwDBGrid* g : {ResultGrid, TablesGrid, FieldsGrid, IndexGrid, ForeignKeyGrid, PrimeKeyGrid, ViewGrid,
                             StoredProcGrid, StoredProcColumnGrid})
            if (g->DataSet() == &ds) FitColumns(g);
        return true;
    }
    Message(error);
    return false;
}

// The name is the first field of the row current in the Tables grid, without padding blanks. It is
// empty when the list is closed or has no rows or fields, and callers that build a request test
// for that.
QString TThinPopulateForm::CurrentTable() const {
    if (!MetaDataSet.Active() || MetaDataSet.IsEmpty() || MetaDataSet.FieldCount() == 0) return {};
    return MetaDataSet.Fields()[0]->AsString().trimmed();
}

void TThinPopulateForm::CaptionTablePages() {
    const QString table = CurrentTable();
    PageFields->SetCaption(QStringLiteral("Fields [") + table + u']');
    PageIndexes->SetCaption(QStringLiteral("Indexes [") + table + u']');
    PageForeignKeys->SetCaption(QStringLiteral("Foreign Keys [") + table + u']');
    PagePrimeKeys->SetCaption(QStringLiteral("Prime Keys [") + table + u']');
}

void TThinPopulateForm::ShowTablePage(TTabSheet* page) {
    CaptionTablePages();
    const QString table = CurrentTable();
    if (!FLoggedIn || table.isEmpty()) return;
    // The last branch takes whatever page is left, so a new table page needs its own case here or
    // it would show prime keys.
    TThinClientDataSet& ds = page == PageFields        ? FieldsDataSet
                             : page == PageIndexes     ? IndexDataSet
                             : page == PageForeignKeys ? ForeignKeyDataSet
                                                       : PrimeKeyDataSet;
    // Coming back to a page for the same table reuses the rows already loaded; another table, or a
    // dataset closed by Disconnect, leads to a new request.
    if (ds.Active() && ds.TableName() == table) return;
    OpenMeta(ds, table);
}

void TThinPopulateForm::RefetchTableListClick() {
    if (!FLoggedIn) return;
    OpenMeta(MetaDataSet, QString());
    // Going to the first row makes it the current table, which the captions then name.
    MetaDataSet.First();
    CaptionTablePages();
    LbStatus->setText(QString::number(MetaDataSet.RecordCount()) + QStringLiteral(" tables"));
}

// The old result is closed before anything else, so it disappears even when there is no connection
// or the new statement fails.
bool TThinPopulateForm::BtSQLClick() {
    ResultDataSet.Close();
    if (!FLoggedIn) {
        Message(QStringLiteral("Not connected to a ThinServer"));
        return false;
    }
    ResultDataSet.RowsToReturn = EdMaxRows->value();
    ResultDataSet.SetSQLText(SQLMemo->toPlainText());
    QString error;
    try {
        ResultDataSet.Open();
        error = ResultDataSet.LastSQLError();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (!error.isEmpty()) {
        // With the dataset closed, FillFieldList just empties the list, so no fields of an earlier
        // query stay behind for copying.
        ResultDataSet.Close();
        FillFieldList();
        Message(error);
        return false;
    }
    // the server keeps the rest of a larger result: only the rows asked for are shown
    ResultDataSet.CloseServerCursor();
    // The cursor must be on the first row before FillFieldList runs, as that takes its sample
    // values from the current row.
    ResultDataSet.First();
    FitColumns(ResultGrid);
    FillFieldList();
    LbStatus->setText(QString::number(ResultDataSet.RecordCount()) + QStringLiteral(" rows"));
    PageControl->SetActivePage(PageResult);
    return true;
}

void TThinPopulateForm::BtClearClick() { SQLMemo->clear(); }

// Executes the memo text without opening a result: the grid and field list stay as they were, and
// success shows only in the status line.
bool TThinPopulateForm::BtExecSQLClick() {
    if (!FLoggedIn) {
        Message(QStringLiteral("Not connected to a ThinServer"));
        return false;
    }
    try {
        ResultDataSet.ExecuteSQLText(SQLMemo->toPlainText());
    } catch (const std::exception& e) {
        Message(QString::fromUtf8(e.what()));
        return false;
    }
    LbStatus->setText(QStringLiteral("Executed"));
    return true;
}

// The query has to run first because the column names come from its result. If it fails, the memo
// keeps its text; the order and Include marks of the field list play no part.
void TThinPopulateForm::ExpandSelectSqlClick() {
    if (!BtSQLClick()) return;
    QStringList names;
    for (TField* f : ResultDataSet.Fields()) names << f->FieldName;
    SQLMemo->setPlainText(ExpandSelectStar(SQLMemo->toPlainText(), names));
}

void TThinPopulateForm::BuildQueryFromTableClick() {
    const QString table = CurrentTable();
    // The Tables page must be in front, so that the table meant is the one the user sees. A
    // successful run switches to the result page, so another build starts by going back.
    if (PageControl->ActivePage() != PageTables || table.isEmpty()) {
        Message(QStringLiteral("Click on a Table!"));
        return;
    }
    SQLMemo->setPlainText(QStringLiteral("SELECT * FROM ") + table);
    ExpandSelectSqlClick();
}

void TThinPopulateForm::TablesGridDblClick() {
    const QString table = CurrentTable();
    if (table.isEmpty()) return;
    SQLMemo->setPlainText(QStringLiteral("SELECT * FROM ") + table);
    BtSQLClick();
}

// Uses the first field of the current procedure row as the name. There is no reuse as in
// ShowTablePage: each click asks the server again.
void TThinPopulateForm::StoredProcColumnsClick() {
    if (!FLoggedIn || !StoredProcDataSet.Active() || StoredProcDataSet.IsEmpty()) return;
    OpenMeta(StoredProcColumnDataSet, StoredProcDataSet.Fields()[0]->AsString().trimmed());
}

// Rebuilds the list from the open result, so row swaps and Include choices made for the previous
// query are lost and all fields start as included.
void TThinPopulateForm::FillFieldList() {
    FieldGrid->setRowCount(0);
    if (!ResultDataSet.Active()) return;
    const std::vector<TField*>& fields = ResultDataSet.Fields();
    FieldGrid->setRowCount(int(fields.size()));
    // A result without rows still lists its fields, with the Data column left blank.
    const bool hasRow = !ResultDataSet.IsEmpty();
    for (int i = 0; i < int(fields.size()); ++i) {
        TField* f = fields[size_t(i)];
        const QString cells[flColumns] = {QString::number(i + 1), f->FieldName,
                                          QString::fromLatin1(FieldTypeName(f->DataType())), kYes,
                                          hasRow ? f->DisplayText() : QString()};
        for (int c = 0; c < flColumns; ++c) FieldGrid->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    FieldGrid->resizeColumnsToContents();
}

void TThinPopulateForm::SetAllIncluded(bool on) {
    for (int r = 0; r < FieldGrid->rowCount(); ++r)
        if (QTableWidgetItem* it = FieldGrid->item(r, flInclude)) it->setText(on ? kYes : kNo);
}

// Builds the lines in the grid's row order, so rows swapped by dragging change the output, and
// skips rows not marked Yes. The text goes to the memo and the clipboard and is also returned.
QString TThinPopulateForm::CopyFastFieldsClick() {
    // The result's own FastFields lines carry each field's type and size as they came.
    QStringList lines;
    for (int r = 0; r < FieldGrid->rowCount(); ++r) {
        if (FieldGrid->item(r, flInclude)->text() != kYes) continue;
        const QString name = FieldGrid->item(r, flName)->text();
        for (const QString& line : ResultDataSet.FastFields) {
            QString lineName;
            int type = 0, size = 0;
            TThinCustomDataset::ParseFastField(line, lineName, type, size);
            // Names are compared without regard to case, and the first matching line ends the
            // search, so a grid row gives at most one line. A field with no matching line is left
            // out.
            if (lineName.compare(name, Qt::CaseInsensitive) == 0) {
                lines << QStringLiteral("    QStringLiteral(\"") + line + QStringLiteral("\"),");
                break;
            }
        }
    }
    const QString text = QStringLiteral("FastFields = {\n") + lines.join(u'\n') + QStringLiteral("\n};\n");
    FastFieldsMemo->setPlainText(text);
    if (QClipboard* cb = QApplication::clipboard()) cb->setText(text);
    return text;
}
