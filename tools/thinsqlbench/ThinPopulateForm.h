#pragma once
// "Thin SQL Workbench": a developer's window onto a running thinserver.  It logs in like
// any client, lists the database's tables, fields, keys, indexes, views and stored
// procedures through the metadata requests, runs SQL typed into its memo, and turns the
// fields of a result into a FastFields declaration for a dataset written in code.
// Nothing it is given (address, user, password) is stored.

#include "ThinNet/ThinClientDataSet.h"
#include "ThinNet/ThinClientSocket.h"
#include "platform/data/DataSource.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TPageControl;
class TTabSheet;
class TwwDBGrid;

/// The memo's SQL with its first "*" replaced by " " + the field names joined by ", " + " ";
/// every other "*" stays.  Without a "*" the text is returned unchanged.
QString ExpandSelectStar(const QString& sql, const QStringList& fieldNames);

/// The "Field list" grid: dragging a row onto another swaps the two rows' cells; a
/// double click toggles "Include".
class TFieldListGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TFieldListGrid(QWidget* parent = nullptr);
    /// Swaps every cell of the two rows.
    void SwapRows(int a, int b);
    /// Turns "Include" of the row between "Yes" and "No".
    void ToggleInclude(int row);

protected:
    void dropEvent(QDropEvent* e) override;
};

class TThinPopulateForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TThinPopulateForm(QWidget* parent = nullptr);
    ~TThinPopulateForm() override;

    /// Where a message goes instead of a message box (tests); empty: a message box.
    std::function<void(const QString& text)> OnMessage;

    // ---- connection ----
    QLineEdit* EdHost;
    QLineEdit* EdPort;
    QLineEdit* EdUser;
    QLineEdit* EdPassword;
    QPushButton* BtConnect;
    /// Connects to the host and port typed, logs in with the user and password typed and
    /// reads the table list; false (with a message) when that fails.  Waits at most a few
    /// seconds for the connection and the login reply.
    bool BtConnectClick();
    bool LoggedIn() const { return FLoggedIn; }
    /// Set while the login is under way: a refused login then reports instead of ending.
    bool LoggingIn() const { return FLoggingIn; }
    void LoginRefused() { FLoginRefused = true; }

    // ---- pages ----
    TPageControl* PageControl;
    TTabSheet *PageResult, *PageTables, *PageFields, *PageIndexes, *PageForeignKeys, *PagePrimeKeys, *PageViews,
        *PageStoredProcs, *PageServerInfo, *PageFieldList;
    TThinClientDataSet ResultDataSet, MetaDataSet, FieldsDataSet, IndexDataSet, ForeignKeyDataSet, PrimeKeyDataSet,
        ViewDataSet, StoredProcDataSet, StoredProcColumnDataSet;
    TwwDBGrid *ResultGrid, *TablesGrid, *FieldsGrid, *IndexGrid, *ForeignKeyGrid, *PrimeKeyGrid, *ViewGrid,
        *StoredProcGrid, *StoredProcColumnGrid;
    QPushButton* BtStoredProcColumns;
    QTableWidget* ServerInfoGrid;
    TFieldListGrid* FieldGrid;
    QPushButton *BtIncludeAll, *BtExcludeAll, *BtCopyFastFields;
    QPlainTextEdit* FastFieldsMemo;

    // ---- SQL ----
    QPlainTextEdit* SQLMemo;
    QSpinBox* EdMaxRows;
    QPushButton *BtSQL, *BtClear, *BtExecSQL;
    QAction *MiRefetchTables, *MiExpandSelect, *MiFieldOrder, *MiBuildQuery, *MiExit;
    QLabel* LbStatus;

    /// The table selected on the Tables page ("" when none).
    QString CurrentTable() const;
    /// Runs the memo's SQL into the result page, at most the row count typed.
    bool BtSQLClick();
    void BtClearClick();
    /// Executes the memo's SQL on the server without a result.
    bool BtExecSQLClick();
    void RefetchTableListClick();
    void ExpandSelectSqlClick();
    void BuildQueryFromTableClick();
    void TablesGridDblClick();
    void StoredProcColumnsClick();
    void IncludeAllClick() { SetAllIncluded(true); }
    void ExcludeAllClick() { SetAllIncluded(false); }
    /// The included fields of the last result, in grid order, as a FastFields declaration;
    /// also put on the clipboard and shown below the grid.
    QString CopyFastFieldsClick();

private:
    void BuildWindow();
    TwwDBGrid* AddGrid(QWidget* page, TThinClientDataSet& ds, TDataSource& src, const QString& name);
    void PrepareDataSet(TThinClientDataSet& ds, const QString& name, TThinMetaData request);
    /// Opens a metadata dataset, reporting a failure instead of raising it.
    bool OpenMeta(TThinClientDataSet& ds, const QString& tableName);
    /// Opens the page's entries for the current table (Fields, Indexes, Foreign / Prime Keys).
    void ShowTablePage(TTabSheet* page);
    void CaptionTablePages();
    void FillFieldList();
    void SetAllIncluded(bool on);
    void Message(const QString& text);
    void Disconnect();

    TThinClientSocket ThinClientSocket1;
    std::unique_ptr<TDataSource> FSources[9];
    bool FLoggedIn = false;
    bool FLoggingIn = false;
    bool FLoginRefused = false;
};
