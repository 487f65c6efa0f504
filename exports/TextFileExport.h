#pragma once
// The text-file export engine of the warehouse menu: the column chooser on the menu's
// "Columns" tab, the fixed-width or delimited layout of a dataset's rows, the list of
// created files, the abort when the menu closes mid-file and the offer to lock the
// exported tickets.  One engine per menu, made on first use; every text export of the menu
// and the well-site CSV write through it and the process-wide output file writer.

#include "ThinNet/ThinCustomDataset.h"
#include "platform/data/DataSource.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QLabel;
class QListWidget;
class QProgressBar;
class TColorSpeedButton;
class TDataSet;
class TField;
class TFWarehousesMenu;
class TThinClientDataSet;
class TTabSheet;
class TwwDBGrid;

/// What the save dialog of a text export is asked.
struct TTextSaveRequest {
    QString Title, Folder, FileName;
};
/// The save dialog ("Text files (*.txt)", ".txt" added, overwrite prompt): the chosen path,
/// empty when cancelled.  Tests replace it.
std::function<QString(const TTextSaveRequest&)>& TextSaveDialog();
/// The local clock of a run (its time stamp and the dates in file names).  Tests replace it.
std::function<QDateTime()>& TextExportClock();
/// Opens a listed file with the desktop's handler.  Tests replace it.
std::function<void(const QString& file)>& OpenListedFile();
/// Called when the chooser starts waiting for "Export File"; tests tick columns and press a
/// button from here.  Empty: the user does.
std::function<void()>& ColumnsChooserHook();

/// One column of a run as the header pass settled it.
struct TExportColumn {
    TField* Field = nullptr;
    int Index = 0;           // position in the dataset
    bool Written = false;    // goes into the file
    bool Text = false;
    int Width = 0;           // text: the export width; others: the display width
};

/// The layout rules of one file, apart from the menu: the engine and the benches use them.
struct TExportLayout {
    bool Fixed = false;
    char Delimiter = '\t';
    bool LowerCaseHeader = false;
    bool SingleColumn = false;
    /// Display width of a field as the files count it: text its size, numbers, dates and
    /// times 10, date-times 18.
    static int DisplayWidth(const TField* field);
    /// Whether the field type can be written (text, integer, float, date, time, date-time).
    static bool Supported(const TField* field);
    /// The header line (CR LF included), empty for a single-column file.
    QByteArray Header(const std::vector<TExportColumn>& columns) const;
    /// The current record's line, CR LF included, appended in Windows-1252.
    void AppendRecord(QByteArray& out, const std::vector<TExportColumn>& columns, int fieldCount) const;
};

class TTextFileExport : public QObject {
    Q_OBJECT
public:
    /// The menu's engine (made and parented to the menu the first time).
    static TTextFileExport& Of(TFWarehousesMenu* menu);

    // ---- run state, set by the exporters before DoExportColumns ----
    TDataSet* ExportDataSet = nullptr;
    /// The component name of ExportDataSet ("ThinMonthly"): the settings' key part.
    QString ExportDataSetName;
    bool ExportSingleColumn = false, NavisionExportRun = false, AxExportRun = false, DelimitedOnly = false,
         AllTicketsRun = false;
    QString NavisionTicketKind, AxTicketKind;
    QDateTime ExportTimeStamp;
    QDate ReportStartDate, ReportEndDate;
    bool ColumnsChosen = false, ColumnsAborted = false;
    /// Files written in the current run.
    int FilesWritten = 0;
    /// True when the last DoExportColumns wrote its file whole.
    bool LastFileWritten = false;

    // ---- the chooser ----
    TThinDataSet ThinDBExportColumns;
    TDataSource DSThinDBExportColumns{nullptr};
    TwwDBGrid* DBExportColumns = nullptr;
    TColorSpeedButton *BTDoExportFile = nullptr, *BtColumnsAbort = nullptr;
    QProgressBar* ExportListBar = nullptr;

    /// Fills the chooser, lets the user choose when needed, then writes the file.  The
    /// output file is open and ExportDataSet set.
    void DoExportColumns();
    void BtDoExportFileClick();
    void BtColumnsAbortClick();
    /// Writes the whole file and closes it; any failure aborts it.
    void DoExportFile();
    /// Closes and deletes a file being written, empties PROCESS_LOCKED_TICKETS and says so;
    /// true when one was being written.
    bool AbortExportingFiles(bool fromMenuClose = false);
    /// Ends a run in the export list and offers the processed-lock.
    void ShowExportCompleted(const QString& message, bool exported);
    void Apply_Processed_Locked_Tickets() {}
    /// Opens the file named by the clicked "Created Report File" line.
    void ExportListBoxClick();
    /// The quoted path of a listed line, empty for other lines.
    static QString ListedPath(const QString& line);

    /// Starts a run: the list emptied, the bar at 0, the rebalance button hidden.
    void BeginRun(bool emptyLocks);
    /// Opens the output file for path; false (with "Cannot create file ..." shown and listed)
    /// when it cannot be created.
    bool OpenOutput(const QString& path);
    /// Deletes from PROCESS_LOCKED_TICKETS the tickets of the dataset's TICKET_UNIQUENUM
    /// column: they went into no file.
    void ForgetTickets(TDataSet& data);
    /// Adds a line to the export list and selects it.
    void Log(const QString& line);
    /// Adds lines and selects the last: one scroll of the list, not one a line.
    void Log(const QStringList& lines);
    /// Lets the menu repaint and take a click, at most every EventsInterval ms; a barValue of
    /// 0 or more is set on the progress bar first.
    void ProcessEvents(bool force = false, int barValue = -1);
    /// Milliseconds between two passes of the events while records are written (0: at every
    /// record).
    int EventsInterval = 50;
    /// Sets the progress bar without repainting it at once: it paints with the next events.
    void SetBarValue(int value);

    TFWarehousesMenu* Menu() const { return FMenu; }

    /// The dataset of a run by its component name, closed and set to sql.  The engine keeps
    /// it from run to run as the menu keeps its own datasets: a reopen whose columns are the
    /// last ones' keeps their fields.
    TThinClientDataSet& RunDataSet(const QString& name, const QString& sql);

    ~TTextFileExport() override;

private:
    explicit TTextFileExport(TFWarehousesMenu* menu);
    void BuildChooser();
    QString SettingName(const QString& column) const;
    /// Settles the written columns and their widths from the chooser and stores them.
    std::vector<TExportColumn> HeaderPass();
    void EndFailedFile(const QString& message, bool show);

    static qint64 EventsClock();

    TFWarehousesMenu* FMenu;
    /// The column settings as the chooser was filled from them (value name to text).
    QHash<QString, QString> FReadSettings;
    bool FWaiting = false;
    bool FWriting = false;
    /// The page the Columns page was opened from.
    QPointer<TTabSheet> FReturnPage;
    qint64 FLastEvents = 0;
    struct TKeptDataSet {
        std::unique_ptr<TThinClientDataSet> DataSet;
        QString SQL;
    };
    std::map<QString, TKeptDataSet> FRunDataSets;
};

/// An integer as printf's "%lld" writes it, into buf (NUL-terminated); its length.
int IntegerBytes(qint64 v, char* buf, size_t size);
/// A float as printf's "%9.3f" writes it, into buf (NUL-terminated); its length, which
/// is the whole length even where buf was too short (as printf).
int FloatBytes(double v, char* buf, size_t size);

class TThinClientSocket;
/// The connection the exports' own datasets use.
TThinClientSocket* ExportSocket();

/// The menu's text exports registered under their handler names.
void RegisterTextFileExports();
